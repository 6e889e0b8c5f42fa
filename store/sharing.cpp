// One catalogue, several programs: the lock as this program holds it, the index loaded again
// when another program changed it, and single records read and written in place.
#include <utility>

#include "store/catalog_lock.h"
#include "store/catalog.h"
#include "store/store.h"

namespace qz9 {

char DataDiskette(Store& p) {
  Drives& drives = p.drives;
  const DosName name = SplitDosName(RecordFileName(p));
  const char letter = name.drive ? name.drive : drives.Current();
  return drives.FixedRoom(letter) ? letter : 0;
}

namespace {

// The record count of the index as the files hold it now: the loaded index's when the file is
// the same or cannot be read. Nothing is loaded: a record file that does not fit stops no write.
int RecordCountNow(Store& p) {
  const Catalog& c = p.catalog;
  std::optional<Bytes> now = p.drives.ReadFile(IndexFileName(p));
  if (!now || (c.indexBytes && *c.indexBytes == *now)) return c.DiskIndex.recordCount;
  IndexParse parse = ParseIndexFile(*now);
  return parse.outcome == IndexParse::Outcome::Ok ? parse.index.recordCount : c.DiskIndex.recordCount;
}

}  // namespace

CatalogHold HoldCatalog(Store& p, LockMode mode) {
  Catalog& c = p.catalog;
  // Leftovers of a killed commit (and, on a data diskette, the clusters a killed write left
  // to no file) are dealt with before anyone reads.
  const char diskette = c.lockHolds == 0 ? DataDiskette(p) : 0;
  c.lockTaken = false;
  std::unique_ptr<FileLock> lock;
  if (mode == LockMode::Shared && c.lockHolds == 0 &&
      (PendingCommitPresent(p) || (diskette && p.drives.HasLostClusters(diskette)))) {
    // Tried at once; where the exclusive lock cannot be had at all (read-only media), the
    // reader goes on under the shared one and leaves the leftovers be.
    lock = LockCatalogWaiting(p, LockMode::Exclusive, 0);
    if (!lock && c.lockRefusal.empty()) mode = LockMode::Exclusive;
  }
  if (!lock && c.batchLocking) {
    lock = LockCatalogWaiting(p, mode);
  } else if (!lock) {
    while (!(lock = LockCatalogWaiting(p, mode, ScreenLockWaitMs)) && p.lockBusy && p.lockBusy()) {
    }
  }
  if (!lock) return CatalogHold();
  // Only under an exclusive lock taken just now: no live program is inside a commit, and
  // neither is this one.
  if (c.lockTaken && c.lockMode == LockMode::Exclusive) {
    if (FinishPendingCommit(p)) PruneCollection(p);
    if (diskette && p.drives.HasLostClusters(diskette)) p.drives.ReclaimLostClusters(diskette);
  }
  c.lockTaken = false;
  return CatalogHold(std::move(lock));
}

IndexChange ReloadIndexIfChanged(Store& p) {
  Catalog& c = p.catalog;
  std::optional<Bytes> now = p.drives.ReadFile(IndexFileName(p));
  if (!now || (c.indexBytes && *c.indexBytes == *now)) return IndexChange::Unchanged;
  std::optional<DiskIndex> index = ReadCheckedIndex(p, *now);
  if (!index) return IndexChange::Unchanged;
  const bool same = *index == c.DiskIndex && !c.StartNewCatalog;
  c.DiskIndex = std::move(*index);
  c.indexBytes = std::move(now);
  c.StartNewCatalog = false;
  return same ? IndexChange::Unchanged : IndexChange::Reloaded;
}

IndexChange RefreshDiskIndex(Store& p) {
  CatalogHold hold = HoldCatalog(p, LockMode::Shared);
  if (!hold) return IndexChange::Unchanged;
  return ReloadIndexIfChanged(p);
}

bool BeginChange(Store& p) {
  Catalog& c = p.catalog;
  c.indexReloaded = false;
  if (c.changeHold) return true;
  c.changeHold = HoldCatalog(p, LockMode::Exclusive);
  if (!c.changeHold) return false;
  c.indexReloaded = ReloadIndexIfChanged(p) == IndexChange::Reloaded;
  // Another program may have changed records (a category saved) since the file was read.
  if (c.OpenRecords && !c.OpenRecords->Changed())
    if (std::optional<Bytes> fresh = p.drives.ReadFile(c.OpenRecords->Name()))
      c.OpenRecords = std::make_unique<RecordFile>(c.OpenRecords->Name(), std::move(*fresh));
  c.indexBefore = c.DiskIndex;
  return true;
}

void EndChange(Store& p) { p.catalog.changeHold.Release(); }

StoreChange::StoreChange(Store& p)
    : p_(p), collection_(std::exchange(p.catalog.collectionChange, std::nullopt)),
      hold_(HoldCatalog(p, LockMode::Exclusive)) {
  if (hold_) reloaded_ = ReloadIndexIfChanged(p) == IndexChange::Reloaded;
}

ChangeResult StoreChange::Refused(const std::string& why) const {
  ChangeResult result;
  result.outcome = ChangeResult::Outcome::Refused;
  result.message = why;
  result.reloaded = reloaded_;
  return result;
}

ChangeResult StoreChange::Failed(const std::string& fault) const {
  ChangeResult result;
  result.outcome = ChangeResult::Outcome::Failed;
  result.message = "Catalog not changed: " + fault + ".";
  result.reloaded = reloaded_;
  return result;
}

ChangeResult StoreChange::Commit(const RecordFile& records, const DiskIndex& next, int diskNumber) {
  p_.catalog.collectionChange = std::move(collection_);
  const Bytes index = FormatIndexFile(next);
  if (std::string failure = CommitCatalog(p_, &records, index); !failure.empty()) return Failed(failure);
  Catalog& c = p_.catalog;
  c.DiskIndex = next;
  c.indexBytes = index;
  c.StartNewCatalog = false;
  c.lastWrites = records.Writes();
  ChangeResult result;
  result.reloaded = reloaded_;
  result.diskNumber = diskNumber;
  return result;
}

std::optional<Bytes> ReadRecordRange(Store& p, RecordRange range) {
  CatalogHold hold = HoldCatalog(p, LockMode::Shared);
  if (!hold || range.first < 1) return std::nullopt;
  if (range.Empty()) return Bytes{};
  const std::uint64_t from = static_cast<std::uint64_t>(range.first - 1) * RecordSize;
  const std::size_t count = static_cast<std::size_t>(range.last - range.first + 1) * RecordSize;
  return p.drives.ReadFileAt(RecordFileName(p), from, count);
}

std::optional<CatalogRecord> ReadRecordFromFile(Store& p, int n) {
  std::optional<Bytes> bytes = ReadRecordRange(p, {n, n});
  if (!bytes || bytes->size() != static_cast<std::size_t>(RecordSize)) return std::nullopt;
  CatalogRecord r;
  std::copy(bytes->begin(), bytes->end(), r.bytes.begin());
  return r;
}

RecordWrite WriteRecordBytes(Store& p, int n, const Bytes& bytes) {
  using Outcome = RecordWrite::Outcome;
  CatalogHold hold = HoldCatalog(p, LockMode::Exclusive);
  if (!hold) return {Outcome::NoHold, WriteResult::Ok};
  // A journal left there would put its records back over this write when finished later.
  if (PendingCommitPresent(p)) return {Outcome::PendingCommit, WriteResult::Ok};
  if (n < 1 || n > RecordCountNow(p) || bytes.empty() || bytes.size() > static_cast<std::size_t>(RecordSize))
    return {Outcome::NotInCatalog, WriteResult::Ok};
  const WriteResult w = p.drives.WriteFileAt(RecordFileName(p), static_cast<std::uint64_t>(n - 1) * RecordSize, bytes);
  return {Written(w) ? Outcome::Written : Outcome::Failed, w};
}

std::string WriteRecordInPlace(Store& p, int n, const CatalogRecord& record) {
  using Outcome = RecordWrite::Outcome;
  CatalogRecord r = record;
  r.SetLineEnd();
  const RecordWrite w = WriteRecordBytes(p, n, Bytes(r.bytes.begin(), r.bytes.end()));
  const std::string name = RecordFileName(p);
  switch (w.outcome) {
    case Outcome::Written: return "";
    case Outcome::NoHold: return LockFailureText(p);
    case Outcome::PendingCommit: return UnfinishedCommitRefusal(p);
    case Outcome::NotInCatalog: return "record " + std::to_string(n) + " is not in the catalog";
    case Outcome::Failed: break;
  }
  switch (w.result) {
    case WriteResult::ReadOnly: return name + " cannot be written (read-only)";
    case WriteResult::NoDiskette: return "there is no diskette in the drive for " + name;
    case WriteResult::NotFound:
    case WriteResult::NoDrive: return name + " is not there";
    default: return name + " could not be written";
  }
}

}  // namespace qz9
