// The question a screen program asks when another program keeps the catalogue's lock.
#include "app/catalog_lock.h"

#include <algorithm>
#include <vector>

#include "app/context.h"
#include "console/status_row.h"

namespace qz9 {

bool AskToWaitForLock(Context& p) {
  Console& c = p.console;
  // Row 25 up to the lock indicator, given back as it was once answered.
  std::vector<Cell> saved;
  for (int column = 1; column <= StatusWidth; ++column)
    saved.push_back(c.Screen.At(c.Screen.ActivePage(), BottomRow, column));
  const int row = c.Screen.CursorRow(), column = c.Screen.CursorColumn();
  const std::string text = LockFailureText(p).substr(0, StatusWidth);
  StatusRow(c).Show(text);
  // The keys after the text, where they fit before the lock indicator.
  constexpr int KeysWidth = 28;
  const int keys = std::max(44, static_cast<int>(text.size()) + 2);
  if (keys + KeysWidth - 1 <= StatusWidth) {
    c.Screen.MoveCursor(BottomRow, keys);
    HighlightText(c, "|Enter| try again, |Esc| cancel");
  }
  // A field of no width: only Enter and Esc end it.
  c.Screen.MoveCursor(BottomRow, 75);
  c.FieldMode = 0;
  EditField(c);
  const int key = c.LastKey;
  for (int k = 1; k <= StatusWidth; ++k) c.Screen.Put(BottomRow, k, saved[static_cast<std::size_t>(k - 1)]);
  c.Screen.MoveCursor(row, column);
  Present(c);
  if (key == KeyCode::Esc) {
    c.LastKey = KeyCode::Esc;
    return false;
  }
  return true;
}

std::unique_ptr<FileLock> LockCatalog(Context& p, LockMode mode) {
  for (;;) {
    if (auto lock = LockCatalogWaiting(p, mode, ScreenLockWaitMs)) return lock;
    if (!AskToWaitForLock(p)) return nullptr;
  }
}

}  // namespace qz9
