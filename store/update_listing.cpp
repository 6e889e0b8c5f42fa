// Updating a disk's listing: the directory just read is merged into the disk's records,
// keeping categories and descriptions; gone files are marked, new files appended.
#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "store/catalog_lock.h"
#include "store/store.h"
#include "reader/reader.h"

namespace qz9 {

namespace {

struct ScanRange {
  int lo = 1;
  int hi = 0;
  bool full = false;
};

// The disk's own range when its ends carry the disk and their neighbours do not; otherwise
// the whole file, with the range rebuilt as records are kept.
ScanRange ChooseScanRange(const RecordFile& records, int recordCount, DiskIndexEntry& e, const std::string& name) {
  CatalogRecord r;
  auto carries = [&](int n) {
    records.Read(n, r);
    return IsDiskRecord(r, name);
  };
  for (;;) {
    const int f = e.firstRecord, l = e.lastRecord;
    if (f == 0 || f >= NoRecord || l < f) {
      e.firstRecord = NoRecord;
      e.lastRecord = 1;
      return {1, recordCount, true};
    }
    // Records past recordCount are stale leftovers of a purge, never a disk's range.
    if (l <= recordCount && carries(f) && carries(l) && (f == 1 || !carries(f - 1)) && !carries(l + 1))
      return {f, l, false};
    e.firstRecord = 0;
  }
}

}  // namespace

MergeOutcome MergeListing(RecordFile& records, DiskIndex& x, int k, const std::string& name, const EntryList& list,
                          const std::function<void(const std::string&)>& show, int& added, int& deleted,
                          const std::function<std::string(int)>& newDescription) {
  DiskIndexEntry& e = x.entries[static_cast<std::size_t>(k)];
  CatalogRecord r;
  // The plan first, on a copy of the entry: which list row each of the disk's records finds
  // (0: gone). Nothing is written when the appends would pass the limit.
  DiskIndexEntry planned = e;
  const ScanRange range = ChooseScanRange(records, x.recordCount, planned, name);
  // A matched list entry matches nothing again and is not appended.
  std::vector<bool> matched(static_cast<std::size_t>(list.count) + 1, false);
  std::vector<std::pair<int, int>> plan;
  int pointer = 1;
  for (int n = range.lo; n <= range.hi; ++n) {
    records.Read(n, r);
    if (!IsDiskRecord(r, name)) continue;
    const std::string fileName(r.fileName());
    int found = 0;
    for (int i = pointer; i <= list.count && !found; ++i)
      if (!matched[static_cast<std::size_t>(i)] && Fit(list.rows[static_cast<std::size_t>(i)].name, 12) == fileName)
        found = i;
    if (found) {
      if (found == pointer) ++pointer;
      matched[static_cast<std::size_t>(found)] = true;
    }
    plan.emplace_back(n, found);
  }
  int appends = 0;
  for (int i = 1; i <= list.count; ++i) appends += matched[static_cast<std::size_t>(i)] ? 0 : 1;
  if (x.recordCount + appends > MaxRecords) return MergeOutcome::PastLimits;

  // Found entries take the new date and size, gone ones are marked deleted.
  ChooseScanRange(records, x.recordCount, e, name);
  for (const auto& [n, found] : plan) {
    records.Read(n, r);
    const std::string fileName(r.fileName());
    if (found) {
      const DirectoryEntry& row = list.rows[static_cast<std::size_t>(found)];
      r.SetDate(row.date);
      r.SetSize(row.size);
      r.SetLineEnd();
      records.Write(n, r);
      show(fileName + " no chng");
      if (range.full) {
        e.firstRecord = std::min(e.firstRecord, n);
        e.lastRecord = std::max(e.lastRecord, n);
      }
    } else {
      show(fileName + " deleted");
      r.SetWholeRecord(DeletedPattern);
      r.SetLineEnd();
      records.Write(n, r);
      ++deleted;
    }
  }

  r.SetDiskName(name);
  r.SetLineEnd();
  if (e.firstRecord > x.recordCount) e.firstRecord = x.recordCount + 1;
  for (int i = 1; i <= list.count; ++i) {
    if (matched[static_cast<std::size_t>(i)]) continue;
    const DirectoryEntry& row = list.rows[static_cast<std::size_t>(i)];
    ++x.recordCount;
    e.lastRecord = x.recordCount;
    r.SetFileName(row.name);
    r.SetDate(row.date);
    r.SetSize(row.size);
    r.SetCategory(i == list.volumeNameRow ? VolumeNameCategory : row.category);
    r.SetDescription(newDescription ? newDescription(i) : std::string());
    records.Write(x.recordCount, r);
    show(std::string(r.fileName()) + " added");
    ++added;
  }
  return MergeOutcome::Merged;
}

std::string RecordLimitText() { return "the catalog holds at most " + std::to_string(MaxRecords) + " records"; }

ListingComparison::Listed ListingComparison::Of(const CatalogRecord& r) {
  Listed l;
  std::copy_n(r.fileName().data(), 12, l.begin());
  std::copy_n(r.date().data(), 8, l.begin() + 12);
  std::copy_n(r.size().data(), 6, l.begin() + 20);
  return l;
}

ListingComparison::ListingComparison(const EntryList& list) {
  for (int i = 1; i <= list.count; ++i) {
    const DirectoryEntry& row = list.rows[static_cast<std::size_t>(i)];
    if (i == list.volumeNameRow && row.date.empty()) continue;
    CatalogRecord r;
    r.SetFileName(row.name);
    r.SetDate(row.date);
    r.SetSize(row.size);
    read_.push_back(Of(r));
  }
  std::sort(read_.begin(), read_.end());
}

bool ListingComparison::Same(const std::vector<CatalogRecord>& records, std::string_view name8) const {
  // The row that naming makes up for a disk without a label: its name, no date, no size.
  const std::string madeUpName = Fit(name8, 12);
  auto madeUp = [&](const CatalogRecord& r) {
    return r.category() == VolumeNameCategory && r.fileName() == madeUpName && r.date() == "        " &&
           r.size() == "      ";
  };
  std::vector<Listed> stored;
  stored.reserve(records.size());
  for (const CatalogRecord& r : records)
    if (!madeUp(r)) stored.push_back(Of(r));
  if (stored.size() != read_.size()) return false;
  std::sort(stored.begin(), stored.end());
  return stored == read_;
}

bool SameListing(const std::vector<CatalogRecord>& records, std::string_view name8, const EntryList& list) {
  return ListingComparison(list).Same(records, name8);
}

ChangeResult UpdateDisk(Store& p, const std::string& indexText, const EntryList& list) {
  StoreChange change(p);
  if (!change.Held()) return change.Refused(LockFailureText(p));
  const std::string name = Fit(indexText, 8);
  const int k = FindDiskByName(p, name);
  if (k == 0) return change.Refused("Not updated: " + Trimmed(name) + " is not in the catalog.");
  const std::string recordName = RecordFileName(p);
  std::optional<Bytes> bytes = p.drives.ReadFile(recordName);
  if (!bytes) return change.Failed(recordName + " cannot be read");
  CheckRecordFile(p, *bytes);
  RecordFile records(recordName, std::move(*bytes));
  DiskIndex next = p.catalog.DiskIndex;
  int added = 0, deleted = 0;
  if (MergeListing(records, next, k, name, list, [](const std::string&) {}, added, deleted) == MergeOutcome::PastLimits)
    return change.Refused("Not updated: " + RecordLimitText() + ".");
  CatalogRecord end;
  end.SetWholeRecord(EndMarkerText);
  records.Write(next.recordCount + 1, end);
  next.entries[static_cast<std::size_t>(k)].text = Fit(indexText, 38);
  ChangeResult result = change.Commit(records, next, k);
  result.added = added;
  result.deleted = deleted;
  return result;
}

}  // namespace qz9
