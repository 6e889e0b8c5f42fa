// Adding a disk to the catalogue without the screen, and the rows an add writes.
#include <utility>

#include "store/catalog_lock.h"
#include "store/store.h"
#include "reader/reader.h"

namespace qz9 {

std::string LimitsText() {
  return "the catalog holds at most " + std::to_string(MaxDisks) + " disks and " + std::to_string(MaxRecords) +
         " records";
}

bool PastLimits(const DiskIndex& x, const EntryList& list) {
  // The index holds 9999 disks and record numbers up to 99999 (the new range included).
  return x.diskCount >= MaxDisks || x.recordCount + std::max(list.count, 1) > MaxRecords;
}

void WriteDiskRows(RecordFile& records, std::string_view diskName, const EntryList& list, int first,
                   const std::function<std::string(int)>& description) {
  CatalogRecord r;
  r.SetDiskName(diskName);
  r.SetDescription("");
  for (int i = 1; i <= list.count; ++i) {
    const DirectoryEntry& row = list.rows[static_cast<std::size_t>(i)];
    r.SetFileName(row.name);
    r.SetDate(row.date);
    r.SetSize(row.size);
    r.SetCategory(i == list.volumeNameRow ? VolumeNameCategory : row.category);
    if (description) r.SetDescription(description(i));
    records.Write(first + i - 1, r);
  }
}

std::string DiskIndexText(std::string_view name, std::string_view kindName, int freeKilobytes) {
  if (kindName.empty()) return Fit(name, 38);
  return Fit(Fit(name, 8) + Fit(kindName, 20) + FreeSpacePart(freeKilobytes), 38);
}

namespace {

// The record file from record first on, as it is now, for an add made without the screen
// (which neither reads nor writes anything before its end marker); a new catalogue's is
// created empty.
std::optional<RecordFile> RecordsFrom(Store& p, int first) {
  Drives& d = p.drives;
  const std::string name = RecordFileName(p);
  if (!d.FileExists(name) && p.catalog.StartNewCatalog && !d.FileExists(IndexFileName(p)) &&
      !Written(d.WriteFile(name, Bytes{})))
    return std::nullopt;
  std::optional<Bytes> tail = RecordFileFrom(p, first);
  if (!tail) return std::nullopt;
  return RecordFile(name, std::move(*tail), first);
}

}  // namespace

ChangeResult AddDisk(Store& p, const std::string& indexText, const EntryList& list, bool withDescriptions) {
  StoreChange change(p);
  if (!change.Held()) return change.Refused(LockFailureText(p));
  const std::string name8 = Fit(indexText, 8);
  if (list.count < 1) return change.Refused("Not added: " + Trimmed(name8) + " has no entries.");
  if (PastLimits(p.catalog.DiskIndex, list)) return change.Refused("Not added: " + LimitsText() + ".");
  if (FindDiskByName(p, name8))
    return change.Refused("Not added: a disk named " + Trimmed(name8) + " is in the catalog.");
  std::optional<RecordFile> records = RecordsFrom(p, p.catalog.DiskIndex.recordCount + 1);
  // The files as they are now fit together (the record file may have changed alone).
  if (std::string fault = CatalogFilesFault(p, p.catalog.DiskIndex); records && !fault.empty())
    return change.Failed(fault);
  if (!records) return change.Failed(RecordFileName(p) + " cannot be read");
  DiskIndex next = p.catalog.DiskIndex;
  std::function<std::string(int)> description;
  if (withDescriptions) description = [&list](int i) { return list.rows[static_cast<std::size_t>(i)].description; };
  WriteDiskRows(*records, name8, list, next.recordCount + 1, description);
  CatalogRecord end;
  end.SetWholeRecord(EndMarkerText);
  records->Write(next.recordCount + list.count + 1, end);
  ++next.diskCount;
  next.entries[static_cast<std::size_t>(next.diskCount)] = {Fit(indexText, 38), next.recordCount + 1,
                                                            next.recordCount + list.count};
  next.recordCount += list.count;
  return change.Commit(*records, next, next.diskCount);
}

}  // namespace qz9
