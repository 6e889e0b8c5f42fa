// The 80x25 text screen of the PC colour adapter, kept in memory: four pages of
// character cells, an active page that receives drawing and a visible page that is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz9 {

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;
constexpr int PageCount = 4;

// Display page roles.
constexpr int WorkPage = 0;
constexpr int TitlePage = 1;
constexpr int MenuPage = 2;
constexpr int ParametersPage = 3;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 0-15, 16-31 blinking
  std::uint8_t bg = 0;  // 0-15
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Page = std::array<std::array<Cell, ScreenColumns>, ScreenRows>;

// Colour numbers as the parameter file gives them, folded into what the display shows:
// foreground 0-31 (16-31 blink), background 0-15.
std::uint8_t ForegroundColour(int number);
std::uint8_t BackgroundColour(int number);

class Screen {
 public:
  Screen();

  // 80x25 text mode, page 0 active and visible, 7 on 0, cleared.
  void SetTextMode();
  void SetColours(int foreground, int background, int border);
  void SetColours(int foreground, int background) { SetColours(foreground, background, border_); }
  void SetForeground(int foreground);
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  int Border() const { return border_; }

  // Fills the active page with blanks in the current colours; cursor to row 1, column 1.
  void Clear();
  // Rows and columns from 1; 0 keeps the present value.
  void MoveCursor(int row, int column = 0);
  void MoveToColumn(int column) { MoveCursor(0, column); }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  void SetCursor(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }
  // 0 or less keeps the present line.
  void SetCursorShape(int firstLine, int lastLine = -1);
  int CursorFirstLine() const { return cursorFirst_; }
  int CursorLastLine() const { return cursorLast_; }

  // Writes bytes of code page 437 at the cursor and leaves the cursor behind them.
  // Writing past column 80 wraps to the next row; past row 25 the page scrolls up.
  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});
  // A row of the active page ends: cursor to column 1 of the next row (scrolling at the bottom).
  void NewLine();

  void SetActivePage(int page);
  void SetVisiblePage(int page);
  int ActivePage() const { return active_; }
  int VisiblePage() const { return visible_; }

  const Page& PageCells(int page) const;
  const Cell& At(int page, int row, int column) const { return Row(page, row)[column - 1]; }
  // Puts a cell back where it was taken from (row and column from 1, the active page).
  void Put(int row, int column, const Cell& cell) {
    Row(active_, row)[column - 1] = cell;
    ++generation_;
  }
  // The characters of one row of a page (80 bytes of code page 437).
  std::string RowText(int page, int row) const;

  // Counts every change, so that a display can tell when it must look again.
  std::uint64_t Generation() const { return generation_; }

 private:
  using CellRow = std::array<Cell, ScreenColumns>;
  // Row 1 to 25 of a page where it is stored: a scroll moves where row 1 begins, not the rows.
  CellRow& Row(int page, int row) const {
    return pages_[page][static_cast<std::size_t>((top_[page] + row - 1) % ScreenRows)];
  }
  void PutChar(std::uint8_t ch);
  void Scroll();

  mutable std::array<Page, PageCount> pages_{};
  mutable std::array<int, PageCount> top_{};  // where each page's row 1 is stored
  int active_ = 0;
  int visible_ = 0;
  int fg_ = 7;
  int bg_ = 0;
  int border_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  int cursorFirst_ = 7;
  int cursorLast_ = 7;
  std::uint64_t generation_ = 0;
};

}  // namespace qz9
