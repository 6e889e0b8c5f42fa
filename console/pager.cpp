// The paged lists' layout and page breaks.
#include "console/pager.h"

#include <utility>

namespace qz9 {

Pager::Pager(Console& console, int firstRow, int rows, std::vector<int> columns, std::function<void()> newPage,
             bool escapeEnds)
    : c_(console),
      firstRow_(firstRow),
      rows_(rows),
      columns_(std::move(columns)),
      newPage_(std::move(newPage)),
      escapeEnds_(escapeEnds),
      row_(firstRow) {
  // Column() reads an entry of columns_ from the first item on, so there must be at least one.
  if (columns_.empty()) columns_.push_back(1);
}

// With firstRow 3 and 20 rows, the item after row 22 goes to row 3 of the next column. After
// false, column_ stands past the last column, so Column() must not be called.
bool Pager::Advance() {
  if (++row_ < firstRow_ + rows_) return true;
  row_ = firstRow_;
  if (++column_ < columns_.size()) return true;
  return Break();
}

bool Pager::Break(bool pause) {
  if (pause) {
    PauseAtBottom(c_);
    if (escapeEnds_ && c_.LastKey == KeyCode::Esc) return false;
  }
  row_ = firstRow_;
  column_ = 0;
  if (newPage_) newPage_();
  return true;
}

// Moves the bar alone; top follows through FollowBar or TurnToBar. For last, MoveBar's clamp
// absorbs the overshoot: with count 5, bar 3 goes to 8 and is held at 4.
bool PageWindow::MoveBarForKey(int key, int first, int last) {
  if (key == first) bar = 0;
  else if (key == last) MoveBar(count);
  else if (key == KeyCode::Up) MoveBar(-1);
  else if (key == KeyCode::Down) MoveBar(1);
  else if (key == KeyCode::PgUp) MoveBar(-rows);
  else if (key == KeyCode::PgDn) MoveBar(rows);
  else return false;
  return true;
}

}  // namespace qz9
