// Naming, adding and merging an imported disk. The records written are those of option 1's
// add and of its update's merge, byte for byte; only the prompts and the screen are left out.
#include "import/import_catalog.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "store/store.h"
#include "import/collection_rows.h"
#include "import/disk_name.h"
#include "app/context.h"

namespace qz9 {

namespace {

using Status = ImageOutcome::Status;

ImageOutcome Outcome(Status status, std::string name, std::string reason = {}) {
  ImageOutcome o;
  o.status = status;
  o.name = std::move(name);
  o.reason = std::move(reason);
  return o;
}

// The records of disk d (its range when usable, else the whole file).
std::vector<CatalogRecord> DiskRecords(const Store& p, int d, std::string_view name8) {
  const DiskIndex& x = p.catalog.DiskIndex;
  const DiskIndexEntry& e = x.entries[static_cast<std::size_t>(d)];
  RecordRange range = DiskRecordRange(e, x.recordCount);
  if (range.Empty()) range = {1, x.recordCount};
  std::vector<CatalogRecord> records;
  CatalogRecord r;
  for (int n = range.first; n <= range.last; ++n) {
    p.catalog.OpenRecords->Read(n, r);
    if (IsDiskRecord(r, name8)) records.push_back(r);
  }
  return records;
}


// The description a new record gets from the disk's own files: the volume-name row that of
// FILE_ID.DIZ, every other row its line of DESCRIPT.ION.
std::string DescriptionFor(const DirectoryEntry& row, bool volumeNameRow, const DiskDescriptions* d) {
  if (!d) return {};
  if (volumeNameRow) return d->disk;
  return d->ForFile(Fit(row.name, 12));
}

// Each row's description: from the disk's description files, or its own.
std::function<std::string(int)> RowDescriptions(const EntryList& list, const DiskDescriptions* descriptions) {
  return [&list, descriptions](int i) {
    return DescriptionFor(list.rows[static_cast<std::size_t>(i)], i == list.volumeNameRow, descriptions);
  };
}

void Write(Store& p, int n, CatalogRecord& r) {
  r.SetLineEnd();
  p.catalog.OpenRecords->Write(n, r);
}

// The tail of an add and of a merge: end marker, the entry's text from the disk just read.
void FinishChange(Context& p, Reader& reader, int entry) {
  Catalog& c = p.catalog;
  reader.EntryList.count = 0;
  reader.EntryList.volumeNameRow = 0;
  c.DiskIndex.entries[static_cast<std::size_t>(entry)].text =
      DiskIndexText(Fit(reader.currentDiskName, 8), reader, p.DosMajorVersion);
  CatalogRecord end;
  end.SetWholeRecord(EndMarkerText);
  Write(p, c.DiskIndex.recordCount + 1, end);
}

ImageOutcome AddDisk(Context& p, Reader& reader, const std::string& name, const DiskDescriptions* descriptions) {
  DiskIndex& x = p.catalog.DiskIndex;
  EntryList& list = reader.EntryList;
  reader.currentDiskName = name;
  reader.updateFlag = false;
  reader.diskPosition = x.diskCount + 1;
  // Into an empty catalogue a disk without a label goes without a made-up volume-name row.
  if (x.diskCount != 0) MakeVolumeNameRow(reader);
  if (PastLimits(x, list)) return Outcome(Status::Refused, name, LimitsText());

  ++x.diskCount;
  WriteDiskRows(*p.catalog.OpenRecords, name, list, x.recordCount + 1, RowDescriptions(list, descriptions));
  DiskIndexEntry& e = x.entries[static_cast<std::size_t>(x.diskCount)];
  e.firstRecord = x.recordCount + 1;
  x.recordCount += list.count;
  e.lastRecord = x.recordCount;
  ImageOutcome o = Outcome(Status::Added, name);
  o.entries = list.count;
  FinishChange(p, reader, x.diskCount);
  return o;
}

ImageOutcome UpdateDisk(Context& p, Reader& reader, int k, const std::string& name, const DiskDescriptions* descriptions) {
  DiskIndex& x = p.catalog.DiskIndex;
  EntryList& list = reader.EntryList;
  // A read of no entries would mark every entry of a disk that holds some deleted: with no one
  // to ask, that is refused.
  if (EntriesRead(list) == 0) {
    const std::vector<CatalogRecord> records = DiskRecords(p, k, name);
    const bool holds = std::any_of(records.begin(), records.end(), [&](const CatalogRecord& r) {
      return !(r.category() == VolumeNameCategory && r.fileName() == Fit(name, 12) && r.date() == std::string(8, ' '));
    });
    if (holds)
      return Outcome(Status::Refused, name,
                     "the image holds no entries: the update would mark every entry of " + ShownName(name) +
                         " deleted (update it with qz9-read, which asks)");
  }
  reader.currentDiskName = name;
  reader.updateFlag = true;
  reader.diskPosition = k;
  // An unlabelled disk keeps its volume-name row through the merge.
  MakeVolumeNameRow(reader);
  ImageOutcome o = Outcome(Status::Updated, name);
  if (MergeListing(*p.catalog.OpenRecords, x, k, name, list, [](const std::string&) {}, o.added, o.deleted,
                   RowDescriptions(list, descriptions)) == MergeOutcome::PastLimits)
    return Outcome(Status::Refused, name, LimitsText());
  FinishChange(p, reader, k);
  return o;
}

// The records of the disks of a series read ahead of their comparison, ranges less than a
// block apart at once.
void ReadAhead(const Store& p, const std::vector<std::pair<std::string, int>>& series) {
  const DiskIndex& x = p.catalog.DiskIndex;
  std::vector<RecordRange> ranges;
  for (const auto& [name8, d] : series) {
    RecordRange range = DiskRecordRange(x.entries[static_cast<std::size_t>(d)], x.recordCount);
    ranges.push_back(range.Empty() ? RecordRange{1, x.recordCount} : range);
  }
  std::sort(ranges.begin(), ranges.end(), [](const RecordRange& a, const RecordRange& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < ranges.size();) {
    RecordRange span = ranges[i];
    for (++i; i < ranges.size() && ranges[i].first <= span.last + 64; ++i) span.last = std::max(span.last, ranges[i].last);
    p.catalog.OpenRecords->Load(span.first, span.last);
  }
}

// Whether name8 is name or one of its series NAME-2, NAME-3, ...
bool InSeries(const std::string& name8, const std::string& name) {
  if (name8 == name) return true;
  const std::size_t end = name8.find_last_not_of(' ') + 1, dash = name8.rfind('-', end);
  if (dash == std::string::npos || end <= dash + 1 || end - dash - 1 > 5) return false;
  int n = 0;
  for (std::size_t i = dash + 1; i < end; ++i) {
    if (name8[i] < '0' || name8[i] > '9') return false;
    n = n * 10 + (name8[i] - '0');
  }
  return n >= 2 && SeriesName(name, n) == name8;
}

// The volume label's row of the read (the label whole, as the records keep it); empty for
// a disk without a label.
std::string LabelRow(const EntryList& list) {
  return list.volumeNameRow == 1 && list.count >= 1 ? Fit(list.rows[1].name, 12) : std::string();
}

// Whether disk d's records hold the label row label.
bool HoldsLabel(const Store& p, int d, std::string_view name8, const std::string& label) {
  for (const CatalogRecord& r : DiskRecords(p, d, name8))
    if (r.category() == VolumeNameCategory && r.fileName() == label) return true;
  return false;
}

}  // namespace

std::string LoadCatalog(Store& p, bool whole) {
  Catalog& c = p.catalog;
  Drives& drives = p.drives;
  if (std::string fault = AmbiguousCatalogFault(p); !fault.empty()) return fault;
  RecoverCatalog(p);
  if (drives.FileExists(CommitMarkerName(p)))
    return IndexFileName(p) + ": an interrupted change to the catalog cannot be finished (" + CommitMarkerName(p) +
           " remains)";
  // The index this program last loaded or committed, unchanged in memory since, is not parsed
  // again while the file holds its very bytes.
  IndexRead known;
  if (c.indexBytes && c.indexBefore && *c.indexBefore == c.DiskIndex) {
    known.bytes = std::move(c.indexBytes);
    known.index = std::move(c.DiskIndex);
  }
  c.indexBytes.reset();
  IndexRead read = ReadIndexFile(p, false, known.bytes ? &known : nullptr);
  if (read.outcome == IndexRead::Outcome::Damaged) return read.problem;
  // No index (or one whose counts cannot be read) is a new catalogue, as Esc at qz9-read's
  // start-up prompt makes it, unless the record file holds records.
  const bool ok = read.outcome == IndexRead::Outcome::Ok;
  if (!ok)
    if (std::string fault = RecordsWithoutIndexFault(p); !fault.empty()) return fault;
  c.DiskIndex = ok ? std::move(read.index) : DiskIndex{};
  c.indexBytes = ok ? std::move(read.bytes) : std::nullopt;
  c.indexBefore = c.DiskIndex;
  // Held whole only when later changes are kept in memory without the lock (a dry run);
  // otherwise the disks a change looks at are read as it needs them.
  std::optional<RecordFile> records = whole ? std::nullopt : RecordFileOnDemand(p, c.DiskIndex.recordCount);
  if (!records) {
    std::optional<Bytes> bytes = drives.ReadFile(RecordFileName(p));
    if (!bytes) {
      if (c.DiskIndex.diskCount > 0) return RecordFileName(p) + ": the record file is not there";
      bytes = Bytes{};
    }
    records.emplace(RecordFileName(p), std::move(*bytes));
  }
  c.OpenRecords = std::make_unique<RecordFile>(std::move(*records));
  c.currentEntry = 0;
  return {};
}

ImageOutcome PlaceDisk(Context& p, const ImageRead& read, const std::string& fileName, const NamingChoices& choices,
                       const std::string& imagePath) {
  Reader reader = read.reader;
  const DiskDescriptions* descriptions = choices.descriptions && !read.descriptions.Empty() ? &read.descriptions : nullptr;
  std::optional<std::string> label = choices.nameFromFile ? std::nullopt : LabelDiskName(reader.EntryList);
  const std::string name = label ? *label : FileDiskName(fileName);
  // The series NAME, NAME-2, ... up to its first free name: a disk of it that equals the read
  // is this disk, whichever name it has.
  // The index's names of the series looked at once (the first disk of each name, as
  // FindDiskByName finds it).
  const DiskIndex& x = p.catalog.DiskIndex;
  std::unordered_map<std::string, int> disks;
  for (int i = 1; i <= x.diskCount; ++i)
    if (const std::string name8 = Fit(x.entries[static_cast<std::size_t>(i)].text, 8); InSeries(name8, name))
      disks.try_emplace(name8, i);
  std::vector<std::pair<std::string, int>> series;
  std::string freeName;
  for (int n = 1; n <= MaxDisks + 1 && freeName.empty(); ++n) {
    const std::string candidate = n == 1 ? name : SeriesName(name, n);
    const auto d = disks.find(candidate);
    if (d == disks.end()) freeName = candidate;
    else series.emplace_back(candidate, d->second);
  }
  ReadAhead(p, series);
  // Whether a disk's records hold the same file names, dates and sizes as the read.
  const ListingComparison listing(reader.EntryList);
  for (const auto& [candidate, d] : series)
    if (listing.Same(DiskRecords(p, d, candidate), candidate)) return Outcome(Status::Unchanged, candidate);
  if (choices.update && !series.empty()) {
    // The merge goes to the disk a re-read of this image names: the disk of the series that
    // the collection file says was read from this image; else the one disk of the series that
    // holds its volume label; else NAME.
    std::size_t chosen = series.size();
    for (std::size_t i = 0; i < series.size() && chosen == series.size(); ++i)
      if (ReadFromImage(p, series[i].first, imagePath)) chosen = i;
    const std::string labelRow = LabelRow(reader.EntryList);
    std::vector<std::size_t> holders;
    for (std::size_t i = 0; i < series.size() && !labelRow.empty(); ++i)
      if (HoldsLabel(p, series[i].second, series[i].first, labelRow)) holders.push_back(i);
    if (chosen == series.size()) chosen = holders.size() == 1 ? holders.front() : 0;
    const auto& [target, d] = series[chosen];
    return UpdateDisk(p, reader, d, target, descriptions);
  }
  if (!freeName.empty()) return AddDisk(p, reader, freeName, descriptions);
  return Outcome(Status::Refused, name, "every name of the series " + ShownName(name) + "-2 ... is taken");
}

ImageOutcome MergeIntoDisk(Context& p, const ImageRead& read, const std::string& name8, const NamingChoices& choices) {
  Reader reader = read.reader;
  const DiskDescriptions* descriptions = choices.descriptions && !read.descriptions.Empty() ? &read.descriptions : nullptr;
  const int d = FindDiskByName(p, Fit(name8, 8));
  if (d == 0) return Outcome(Status::Refused, name8, "the disk is no longer in the catalog");
  return UpdateDisk(p, reader, d, Fit(name8, 8), descriptions);
}

std::string CommitChange(Store& p) {
  Catalog& c = p.catalog;
  // The index in the form its bytes read back as: after the commit it is known as the file
  // holds it, and the collection file's change can take the disk's range from it.
  const bool readsBack = AsReadBack(c.DiskIndex);
  Bytes index = FormatIndexFile(c.DiskIndex);
  if (std::optional<CollectionChange>& change = c.collectionChange; readsBack && change && !change->remove)
    if (const int d = FindDiskByName(p, Fit(change->name8, 8)); d > 0) {
      const DiskIndexEntry& e = c.DiskIndex.entries[static_cast<std::size_t>(d)];
      change->range = std::make_pair(e.firstRecord, e.lastRecord);
    }
  const RecordFile* records = c.OpenRecords && c.OpenRecords->Changed() ? c.OpenRecords.get() : nullptr;
  std::string failure = CommitCatalog(p, records, index);
  if (!failure.empty()) {
    c.indexBytes.reset();
    AbandonOperation(p);
    return failure;
  }
  c.indexBefore = c.DiskIndex;
  c.indexBytes = readsBack ? std::optional<Bytes>(std::move(index)) : std::nullopt;
  return {};
}

void KeepChange(Store& p) {
  p.catalog.indexBefore = p.catalog.DiskIndex;
  // The index in memory is no longer the file's.
  p.catalog.indexBytes.reset();
}

}  // namespace qz9
