// The in-memory text screen.
#include "screen/screen.h"

#include <algorithm>

namespace qz9 {

// Numbers the display cannot show are taken modulo its range, as the adapter's
// attribute byte would keep only the low bits.
std::uint8_t ForegroundColour(int number) { return static_cast<std::uint8_t>(((number % 32) + 32) % 32); }
// C++ gives a remainder the sign of its left operand, so 16 is added before the second modulo: -1
// becomes 15 and 17 becomes 1.
std::uint8_t BackgroundColour(int number) { return static_cast<std::uint8_t>(((number % 16) + 16) % 16); }

Screen::Screen() { SetTextMode(); }

void Screen::SetTextMode() {
  active_ = visible_ = 0;
  fg_ = 7;
  bg_ = 0;
  border_ = 0;
  for (auto& page : pages_)
    for (auto& row : page) row.fill(Cell{});
  top_.fill(0);
  row_ = column_ = 1;
  cursorVisible_ = false;
  ++generation_;
}

void Screen::SetColours(int foreground, int background, int border) {
  fg_ = ForegroundColour(foreground);
  bg_ = BackgroundColour(background);
  border_ = BackgroundColour(border);
}

void Screen::SetForeground(int foreground) { fg_ = ForegroundColour(foreground); }

void Screen::Clear() {
  Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (auto& row : pages_[active_]) row.fill(blank);
  row_ = column_ = 1;
  ++generation_;
}

void Screen::MoveCursor(int row, int column) {
  if (row > 0) row_ = row > ScreenRows ? ScreenRows : row;
  if (column > 0) column_ = column > ScreenColumns ? ScreenColumns : column;
  ++generation_;
}

void Screen::SetCursorShape(int firstLine, int lastLine) {
  if (firstLine >= 0) cursorFirst_ = firstLine;
  if (lastLine >= 0) cursorLast_ = lastLine;
  ++generation_;
}

void Screen::Scroll() {
  top_[active_] = (top_[active_] + 1) % ScreenRows;
  Row(active_, ScreenRows).fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
}

const Page& Screen::PageCells(int page) const {
  // The rows put back in order when a page is looked at whole.
  Page& cells = pages_[page];
  if (top_[page] != 0) std::rotate(cells.begin(), cells.begin() + top_[page], cells.end());
  top_[page] = 0;
  return cells;
}

void Screen::NewLine() {
  column_ = 1;
  if (row_ == ScreenRows)
    Scroll();
  else
    ++row_;
  ++generation_;
}

void Screen::PutChar(std::uint8_t ch) {
  if (column_ > ScreenColumns) NewLine();
  Row(active_, row_)[column_ - 1] = Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  ++column_;
}

void Screen::Print(std::string_view text) {
  const auto fg = static_cast<std::uint8_t>(fg_), bg = static_cast<std::uint8_t>(bg_);
  // A row at a time: the cells up to column 80, then the wrap to the next row.
  for (std::size_t i = 0; i < text.size();) {
    if (column_ > ScreenColumns) NewLine();
    CellRow& row = Row(active_, row_);
    for (; i < text.size() && column_ <= ScreenColumns; ++i, ++column_)
      row[static_cast<std::size_t>(column_ - 1)] = Cell{static_cast<std::uint8_t>(text[i]), fg, bg};
  }
  // The cursor stands behind the text; a full row leaves it at column 1 of the next.
  if (column_ > ScreenColumns) NewLine();
  ++generation_;
}

// A text of exactly 80 characters ends with column_ at 81, so the single NewLine advances one row.
// Print followed by NewLine would advance two.
void Screen::PrintLine(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
  NewLine();
}

// A number outside 0 to 3 is ignored. The cursor and colours are shared by the pages, so they
// carry over to the new one, and generation_ stays because the visible picture is unchanged.
void Screen::SetActivePage(int page) {
  if (page >= 0 && page < PageCount) active_ = page;
}

void Screen::SetVisiblePage(int page) {
  if (page >= 0 && page < PageCount) visible_ = page;
  ++generation_;
}

std::string Screen::RowText(int page, int row) const {
  std::string text;
  for (const Cell& cell : Row(page, row)) text.push_back(static_cast<char>(cell.ch));
  return text;
}

}  // namespace qz9
