// Taking the catalogue's lock, and the question when another program keeps it.
#include "app/catalog_lock.h"

#include <algorithm>
#include <vector>

#include "app/context.h"

namespace qz9 {

std::string LockFileName(const ParameterTable& table) { return DataFileName(table, ".lck"); }

std::string LockFailureText(const Context& p) {
  return p.catalog.lockRefusal.empty() ? std::string(CatalogInUseText) : p.catalog.lockRefusal;
}

namespace {

// One hold of the program's catalogue lock; the lock goes when its last hold does.
class CatalogLockHold : public FileLock {
 public:
  explicit CatalogLockHold(Catalog& c) : c_(c) { ++c_.lockHolds; }
  ~CatalogLockHold() override {
    if (--c_.lockHolds <= 0) {
      c_.lockHolds = 0;
      c_.lock.reset();
    }
  }

 private:
  Catalog& c_;
};

// Whether the data drive holds anything to lock: a folder, or a diskette in its drive. A name
// no drive can hold (a data drive typed as ":") names no files either.
bool DataDriveHoldsFiles(Context& p) {
  Drives& d = p.machine.drives;
  const DosName n = SplitDosName(LockFileName(p.ParameterTable));
  if (!IsPlainFileName(n.name) || n.drive == '?') return false;
  const char letter = n.drive ? n.drive : d.Current();
  if (d.IsFileDrive(letter)) return true;
  if (!d.IsDisketteDrive(letter)) return false;
  return d.FreeSpaceQuery(letter - 'A' + 1).totalClusters > 0;
}

std::unique_ptr<FileLock> TakeFileLock(Context& p, LockMode mode, int waitMs) {
  std::string& refusal = p.catalog.lockRefusal;
  refusal.clear();
  // Where nothing can be read or changed, there is nothing to keep others from.
  if (!DataDriveHoldsFiles(p)) return std::make_unique<FileLock>();
  const std::string name = LockFileName(p.ParameterTable);
  std::unique_ptr<FileLock> lock = p.machine.drives.Lock(name, mode, waitMs, &refusal);
  if (!lock && !refusal.empty()) {
    // What stands at the name is no lock file: said with the remedy.
    const bool obstacle = refusal.rfind("is ", 0) == 0;
    refusal = name + " " + refusal + (obstacle ? ": remove it" : "");
  }
  return lock;
}

}  // namespace

// The program's holds share one lock: a second hold of a mode the lock covers is had at once
// (a flock taken again by the same program would wait for itself); an exclusive hold asked for
// under a shared one trades the lock, which no flock does in place.
std::unique_ptr<FileLock> LockCatalogWaiting(Context& p, LockMode mode, int waitMs) {
  Catalog& c = p.catalog;
  if (c.lockHolds > 0 && (mode == LockMode::Shared || c.lockMode == LockMode::Exclusive))
    return std::make_unique<CatalogLockHold>(c);
  if (c.lockHolds > 0) {
    c.lock.reset();
    c.lock = TakeFileLock(p, LockMode::Exclusive, waitMs);
    if (!c.lock) {
      c.lock = TakeFileLock(p, LockMode::Shared, BatchLockWaitMs);
      return nullptr;
    }
  } else {
    c.lock = TakeFileLock(p, mode, waitMs);
    if (!c.lock) return nullptr;
  }
  c.lockMode = mode;
  c.lockTaken = true;
  return std::make_unique<CatalogLockHold>(c);
}

std::unique_ptr<FileLock> LockCatalog(Context& p, LockMode mode) {
  Console& c = p.console;
  for (;;) {
    if (auto lock = LockCatalogWaiting(p, mode, ScreenLockWaitMs)) return lock;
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
      return nullptr;
    }
  }
}

}  // namespace qz9
