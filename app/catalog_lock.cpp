// The question a screen program asks when another program keeps the catalogue's lock.
#include "app/catalog_lock.h"

#include <algorithm>
#include <vector>

#include "app/context.h"

namespace qz9 {

bool AskToWaitForLock(Context& p) {
  Console& c = p.console;
  // Row 25 up to the lock indicator, given back as it was once answered.
  std::vector<Cell> saved;
  for (int column = 1; column <= 72; ++column) saved.push_back(c.Screen.At(c.Screen.ActivePage(), 25, column));
  const int row = c.Screen.CursorRow(), column = c.Screen.CursorColumn();
  PrintAt(c, 25, 1, std::string(72, ' '));
  const std::string text = LockFailureText(p).substr(0, 72);
  PrintAt(c, 25, 1, text);
  // The keys after the text, where they fit before the lock indicator.
  constexpr int KeysWidth = 28;
  const int keys = std::max(44, static_cast<int>(text.size()) + 2);
  if (keys + KeysWidth - 1 <= 72) {
    c.Screen.MoveCursor(25, keys);
    HighlightText(c, "|Enter| try again, |Esc| cancel");
  }
  // A field of no width: only Enter and Esc end it.
  c.Screen.MoveCursor(25, 75);
  c.FieldMode = 0;
  EditField(c);
  const int key = c.LastKey;
  for (int k = 1; k <= 72; ++k) c.Screen.Put(25, k, saved[static_cast<std::size_t>(k - 1)]);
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
