// Taking the catalogue's lock: one lock a program, shared by its holds.
#include "store/catalog_lock.h"

#include <vector>

#include "store/catalog.h"

namespace qz9 {

std::string LockFileName(const ParameterTable& table) { return DataFileName(table, ".lck"); }

std::string LockFailureText(const Store& p) {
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
bool DataDriveHoldsFiles(Store& p) {
  Drives& d = p.drives;
  const DosName n = SplitDosName(LockFileName(p.names));
  if (!IsPlainFileName(n.name) || n.drive == '?') return false;
  return d.HoldsFiles(n.drive ? n.drive : d.Current());
}

std::unique_ptr<FileLock> TakeFileLock(Store& p, LockMode mode, int waitMs) {
  std::string& refusal = p.catalog.lockRefusal;
  refusal.clear();
  // Where nothing can be read or changed, there is nothing to keep others from.
  if (!DataDriveHoldsFiles(p)) return std::make_unique<FileLock>();
  const std::string name = LockFileName(p.names);
  std::unique_ptr<FileLock> lock = p.drives.Lock(name, mode, waitMs, &refusal);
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
std::unique_ptr<FileLock> LockCatalogWaiting(Store& p, LockMode mode, int waitMs) {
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

}  // namespace qz9
