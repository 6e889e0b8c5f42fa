// One catalogue, several programs: the lock as this program holds it, the index loaded again
// when another program changed it, and single records read and written in place.
#include "app/catalog_lock.h"
#include "app/context.h"
#include "catalog/store.h"

namespace qz9 {

namespace {

// Whether the data drive holds anything to lock: a folder, or a diskette in its drive.
bool DataDriveHoldsFiles(Context& p) {
  Drives& d = p.machine.drives;
  const DosName n = SplitDosName(LockFileName(p.ParameterTable));
  // A name no drive can hold (a data drive typed as ":") names no files either.
  if (!IsPlainFileName(n.name) || n.drive == '?') return false;
  const char letter = n.drive ? n.drive : d.Current();
  if (d.IsFileDrive(letter)) return true;
  if (!d.IsDisketteDrive(letter)) return false;
  return d.FreeSpaceQuery(letter - 'A' + 1).totalClusters > 0;
}

std::unique_ptr<FileLock> TakeLock(Context& p, LockMode mode) {
  if (!DataDriveHoldsFiles(p)) return std::make_unique<FileLock>();
  return p.catalog.batchLocking ? LockCatalogWaiting(p, mode) : LockCatalog(p, mode);
}

}  // namespace

CatalogHold& CatalogHold::operator=(CatalogHold&& other) noexcept {
  if (this != &other) {
    Release();
    catalog_ = other.catalog_;
    other.catalog_ = nullptr;
  }
  return *this;
}

void CatalogHold::Release() {
  if (!catalog_) return;
  if (--catalog_->lockHolds <= 0) {
    catalog_->lockHolds = 0;
    catalog_->lock.reset();
  }
  catalog_ = nullptr;
}

CatalogHold HoldCatalog(Context& p, LockMode mode) {
  Catalog& c = p.catalog;
  if (c.lockHolds > 0) {
    if (mode == LockMode::Exclusive && c.lockMode == LockMode::Shared) {
      // No flock trades in place without letting go: the shared lock goes, the exclusive
      // one is taken, and when that fails the shared one is taken back.
      c.lock.reset();
      c.lock = TakeLock(p, LockMode::Exclusive);
      if (!c.lock) {
        c.lock = LockCatalogWaiting(p, LockMode::Shared);
        return CatalogHold();
      }
      c.lockMode = LockMode::Exclusive;
      FinishPendingCommit(p);
    }
    ++c.lockHolds;
    return CatalogHold(&c);
  }
  // Leftovers of a killed commit are dealt with before anyone reads.
  if (mode == LockMode::Shared && PendingCommitPresent(p)) mode = LockMode::Exclusive;
  c.lock = TakeLock(p, mode);
  if (!c.lock) return CatalogHold();
  c.lockMode = mode;
  c.lockHolds = 1;
  if (mode == LockMode::Exclusive) FinishPendingCommit(p);
  return CatalogHold(&c);
}

IndexChange ReloadIndexIfChanged(Context& p) {
  Catalog& c = p.catalog;
  std::optional<Bytes> now = p.machine.drives.ReadFile(IndexFileName(p));
  if (!now || (c.indexBytes && *c.indexBytes == *now)) return IndexChange::Unchanged;
  std::optional<DiskIndex> index = ReadCheckedIndex(p, *now);
  if (!index) return IndexChange::Unchanged;
  const bool same = *index == c.DiskIndex && !c.StartNewCatalog;
  c.DiskIndex = std::move(*index);
  c.indexBytes = std::move(now);
  c.StartNewCatalog = false;
  return same ? IndexChange::Unchanged : IndexChange::Reloaded;
}

IndexChange RefreshDiskIndex(Context& p) {
  CatalogHold hold = HoldCatalog(p, LockMode::Shared);
  if (!hold) return IndexChange::Unchanged;
  return ReloadIndexIfChanged(p);
}

bool BeginChange(Context& p) {
  Catalog& c = p.catalog;
  c.indexReloaded = false;
  if (c.changeHold) return true;
  c.changeHold = HoldCatalog(p, LockMode::Exclusive);
  if (!c.changeHold) {
    p.console.LastKey = KeyCode::Esc;
    return false;
  }
  c.indexReloaded = ReloadIndexIfChanged(p) == IndexChange::Reloaded;
  // Another program may have changed records (a category saved) since the file was read.
  if (c.OpenRecords && !c.OpenRecords->Changed())
    if (std::optional<Bytes> fresh = p.machine.drives.ReadFile(c.OpenRecords->Name()))
      c.OpenRecords = std::make_unique<RecordFile>(c.OpenRecords->Name(), std::move(*fresh));
  c.indexBefore = c.DiskIndex;
  return true;
}

void EndChange(Context& p) { p.catalog.changeHold.Release(); }

std::optional<CatalogRecord> ReadRecordFromFile(Context& p, int n) {
  CatalogHold hold = HoldCatalog(p, LockMode::Shared);
  if (!hold || n < 1) return std::nullopt;
  std::optional<Bytes> bytes =
      p.machine.drives.ReadFileAt(RecordFileName(p), static_cast<std::uint64_t>(n - 1) * RecordSize, RecordSize);
  if (!bytes || bytes->size() != static_cast<std::size_t>(RecordSize)) return std::nullopt;
  CatalogRecord r;
  std::copy(bytes->begin(), bytes->end(), r.bytes.begin());
  return r;
}

std::string WriteRecordInPlace(Context& p, int n, const CatalogRecord& record) {
  CatalogHold hold = HoldCatalog(p, LockMode::Exclusive);
  if (!hold) return CatalogInUseText;
  ReloadIndexIfChanged(p);
  if (n < 1 || n > p.catalog.DiskIndex.recordCount) return "record " + std::to_string(n) + " is not in the catalog";
  CatalogRecord r = record;
  r.SetLineEnd();
  const std::string name = RecordFileName(p);
  WriteResult w = p.machine.drives.WriteFileAt(name, static_cast<std::uint64_t>(n - 1) * RecordSize,
                                               Bytes(r.bytes.begin(), r.bytes.end()));
  switch (w) {
    case WriteResult::Ok:
    case WriteResult::SavedSpaceNotFreed: return "";
    case WriteResult::ReadOnly: return name + " cannot be written (read-only)";
    case WriteResult::NoDiskette: return "there is no diskette in the drive for " + name;
    case WriteResult::NotFound:
    case WriteResult::NoDrive: return name + " is not there";
    default: return name + " could not be written";
  }
}

}  // namespace qz9
