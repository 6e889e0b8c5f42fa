// The collection file in the catalogue's commit: opened beside the record file on a file
// drive, written between the records and the index, pruned of disks the index dropped.
#include <algorithm>
#include <filesystem>

#include "platform/disk/fat12_volume.h"
#include "store/catalog_lock.h"
#include "store/store.h"

namespace qz9 {

namespace {

// The index file about to be written (or as it is), parsed; nothing when it cannot be read.
std::optional<DiskIndex> IndexOf(const Bytes& bytes) {
  IndexParse parsed = ParseIndexFile(bytes);
  if (parsed.outcome != IndexParse::Outcome::Ok) return std::nullopt;
  return std::move(parsed.index);
}

// "YYYY-MM-DDTHH:MM:SS" from the clock's MM-DD-YYYY and HH:MM:SS.
std::string ClockIso(Clock& clock) {
  const std::string date = clock.DateText(), time = clock.TimeText();
  if (date.size() != 10 || time.size() != 8) return "";
  return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + "T" + time;
}

// The disk's records as they now stand in the record file: those of its range in newIndex
// that carry its name. Nothing when the disk is not in it or the records cannot be read.
std::optional<std::vector<CatalogRecord>> RecordsNow(Store& p, const DiskIndexEntry& e, const std::string& name8) {
  const RecordRange range = DiskRecordRange(e, e.lastRecord);
  if (range.Empty()) return std::vector<CatalogRecord>{};
  const std::uint64_t from = static_cast<std::uint64_t>(range.first - 1) * RecordSize;
  const std::size_t count = static_cast<std::size_t>(range.last - range.first + 1) * RecordSize;
  std::optional<Bytes> bytes = p.drives.ReadFileAt(RecordFileName(p), from, count);
  if (!bytes) return std::nullopt;
  return DiskRecords(*bytes, range.first, range.last, name8, range.first);
}

std::optional<std::vector<CatalogRecord>> RecordsNow(Store& p, const DiskIndex& index, const std::string& name8) {
  for (int i = 1; i <= index.diskCount; ++i) {
    const DiskIndexEntry& e = index.entries[static_cast<std::size_t>(i)];
    if (Fit(e.text, 8) == name8) return RecordsNow(p, e, name8);
  }
  return std::nullopt;
}

}  // namespace

CollectionFile* OpenCollection(Store& p, bool create) {
  Catalog& c = p.catalog;
  std::optional<std::string> path = p.drives.NativePath(CollectionFileName(p.names));
  if (!path) {
    c.collection.reset();
    return nullptr;
  }
  if (!c.collection || c.collection->path() != *path || (!c.collection->usable() && c.collection->state() != CollectionFile::State::Newer)) {
    if (!create && p.drives.Host().Stat(*path) != HostFs::Kind::File) {
      c.collection.reset();
      return nullptr;
    }
    c.collection = CollectionFile::Open(*path, create);
  }
  if (!c.collection->usable()) {
    if (c.collection->state() != CollectionFile::State::Newer) c.collectionProblem = c.collection->problem();
    return nullptr;
  }
  return c.collection.get();
}

std::string TakeCollectionNotice(Store& p) {
  Catalog& c = p.catalog;
  if (c.collectionNoticeGiven || !c.collection || c.collection->state() != CollectionFile::State::Newer) return "";
  c.collectionNoticeGiven = true;
  return c.collection->problem();
}

namespace {

// Writes or deletes the change's disk row and rows; the listing is that of the disk's records
// as index (the index file as it is or is about to be) places them. Empty, or what failed.
std::string Apply(Store& p, CollectionChange change, const Bytes& indexBytes) {
  const std::string name = CollectionDiskName(change.name8);
  CollectionFile* file = OpenCollection(p, !change.remove);
  if (!file) return change.remove ? "" : p.catalog.collectionProblem;
  const std::string name8 = Fit(change.name8, 8);
  std::optional<std::vector<CatalogRecord>> records;
  if (!change.remove && change.range)
    records = RecordsNow(p, DiskIndexEntry{name8, change.range->first, change.range->second}, name8);
  else if (std::optional<DiskIndex> index = change.remove ? std::nullopt : IndexOf(indexBytes))
    records = RecordsNow(p, *index, name8);
  // A disk no longer held (or whose records cannot be read back) has no rows.
  if (change.remove || !records) return file->DeleteDisk(name);
  change.disk.name = name;
  change.disk.listing = ListingFingerprint(*records);
  if (change.disk.readAt.empty()) change.disk.readAt = ClockIso(p.clock);
  return file->WriteDisk(change.disk, change.rows);
}

}  // namespace

void ApplyCollectionChange(Store& p, const Bytes& newIndex) {
  Catalog& c = p.catalog;
  if (!c.collectionChange) return;
  CollectionChange change = std::move(*c.collectionChange);
  c.collectionChange.reset();
  if (std::string failed = Apply(p, std::move(change), newIndex); !failed.empty()) c.collectionProblem = failed;
}

std::string WriteCollectionRows(Store& p, CollectionChange change) {
  CatalogHold hold = HoldCatalog(p, LockMode::Exclusive);
  if (!hold) return CatalogInUseText;
  std::optional<Bytes> index = p.drives.ReadFile(IndexFileName(p));
  if (!index) return IndexFileName(p) + " cannot be read";
  return Apply(p, std::move(change), *index);
}

std::string AbsoluteImagePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

CollectionChange ImageCollectionChange(Store& p, const ImageSource& image, const ImageIdentity& identity,
                                       const std::string& imagePath, std::string_view name8) {
  CollectionChange change;
  change.name8 = Fit(name8, 8);
  change.disk.image = identity;
  change.disk.image.path = AbsoluteImagePath(imagePath);
  if (const int d = FindDiskByName(p, change.name8); d > 0) {
    // The index's 20 characters of its kind, blanks off at both ends.
    const std::string kind = Trimmed(Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(d)].text, 28).substr(8));
    change.disk.kind = kind.substr(std::min(kind.find_first_not_of(' '), kind.size()));
  }
  // The files are read by their clusters, whatever numbering the DOS version gives sectors.
  Fat12Volume volume(OpenDiskette(p.drives.Host(), image), false);
  DeepListing deep = ReadDeep(volume);
  change.disk.label = deep.label;
  change.rows = std::move(deep.rows);
  return change;
}

void PruneCollection(Store& p) {
  Catalog& c = p.catalog;
  if (c.collectionPruned) return;
  c.collectionPruned = true;
  CollectionFile* file = OpenCollection(p, false);
  if (!file) return;
  std::optional<Bytes> bytes = p.drives.ReadFile(IndexFileName(p));
  // No index over no records (the first add's commit undone) is a catalogue of no disks; an
  // index that cannot be read prunes nothing.
  std::optional<DiskIndex> index;
  if (bytes)
    index = IndexOf(*bytes);
  else if (p.drives.ReadFile(RecordFileName(p)).value_or(Bytes{}).empty())
    index = DiskIndex{};
  if (!index) return;
  std::vector<std::string> names;
  for (int i = 1; i <= index->diskCount; ++i)
    names.push_back(CollectionDiskName(Fit(index->entries[static_cast<std::size_t>(i)].text, 8)));
  if (std::string failed = file->KeepOnly(names); !failed.empty()) c.collectionProblem = failed;
}

}  // namespace qz9
