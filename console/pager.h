// Lists shown a page at a time: items laid down in columns of rows, and the pause between
// full pages.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "console/console.h"

namespace qz9 {

class Pager {
 public:
  // rows a column from firstRow, the columns' first screen columns from left to right;
  // newPage draws the next page's empty screen (its heading). With escapeEnds, Esc at a
  // page's pause ends the list.
  Pager(Console& console, int firstRow, int rows, std::vector<int> columns, std::function<void()> newPage,
        bool escapeEnds = true);

  // Where the next item goes.
  int Row() const { return row_; }
  int Column() const { return columns_[column_]; }

  // After an item: the next row, the next column's top, or (the page full) a page break.
  // False when the list was left with Esc at the pause.
  bool Advance();
  // The page is full: a pause at the bottom (when pause), then a new page from the first
  // column's top. False, and no new page, when the pause was left with Esc.
  bool Break(bool pause = true);

 private:
  Console& c_;
  int firstRow_;
  int rows_;
  std::vector<int> columns_;
  std::function<void()> newPage_;
  bool escapeEnds_;
  int row_;
  std::size_t column_ = 0;
};

// A window of rows over count lines: top, the first line shown, and a bar kept in view.
struct PageWindow {
  int rows = 1;
  int count = 0;
  int top = 0;
  int bar = 0;

  // The top that shows the last line on the window's last row (0 for a short list).
  int LastTop() const { return std::max(0, count - rows); }
  // top moved by delta lines (a page is rows), kept from 0 to LastTop.
  void Scroll(int delta) { top = std::clamp(top + delta, 0, LastTop()); }
  // top moved the least that shows the bar.
  void FollowBar() {
    if (bar < top) top = bar;
    if (bar >= top + rows) top = bar - rows + 1;
  }
  // For a list shown in whole pages: top the first line of the page that holds the bar.
  void TurnToBar() { top = bar / rows * rows; }
  // The page shown (from 1) and the pages of the list (1 for an empty one).
  int Page() const { return top / rows + 1; }
  int Pages() const { return std::max(1, (count + rows - 1) / rows); }
  // The bar moved by delta lines, kept on the list (0 to count - 1).
  void MoveBar(int delta) { bar = std::clamp(bar + delta, 0, std::max(0, count - 1)); }
  // The bar's move for a key: Up and Down a line, PgUp and PgDn a page (rows lines), first and
  // last the list's ends (Home and End, or Ctrl-PgUp and Ctrl-PgDn where Home and End edit a
  // field). False, the bar kept, for any other key.
  bool MoveBarForKey(int key, int first = KeyCode::Home, int last = KeyCode::End);
};

}  // namespace qz9
