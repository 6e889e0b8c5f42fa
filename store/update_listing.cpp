// Updating a disk's listing: the directory just read is merged into the disk's records,
// keeping categories and descriptions; gone files are marked, new files appended.
#include <functional>
#include <vector>

#include "app/catalog_lock.h"

#include "store/store.h"
#include "console/console.h"
#include "reader/reader.h"
#include "read/program.h"

namespace qz9 {

namespace {

// The result lines: three columns of 21 lines (rows 2 to 22), a pause when all are full.
struct ResultLines {
  Program& p;
  int row = 2;
  int column = 1;

  void Show(const std::string& text) {
    PrintAt(p, row, column, text);
    if (++row < 23) return;
    row = 2;
    column += 30;
    if (column < 91) return;
    PauseAtBottom(p);
    p.console.Screen.Clear();
    column = 1;
  }
};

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

namespace {

// An update whose read found no entry, or lost a directory sector, while the disk holds
// records would mark them deleted: the user says first. True to go on.
bool ConfirmDoubtfulRead(Program& p) {
  const DiskIndexEntry& e = p.catalog.DiskIndex.entries[static_cast<std::size_t>(std::max(p.reader.diskPosition, 0))];
  const bool holdsRecords = e.firstRecord >= 1 && e.lastRecord >= e.firstRecord;
  const bool empty = EntriesRead(p.reader.EntryList) == 0;
  if (!holdsRecords || (!empty && p.reader.failedSectors.empty())) return true;
  const std::string name = Trimmed(p.reader.currentDiskName);
  const std::string question = empty ? "No entries were read: mark every entry of " + name + " deleted? (Y/N) "
                                     : "Part of the directory could not be read: update " + name + "? (Y/N) ";
  for (;;) {
    PrintAt(p, 25, 1, std::string(79, ' '));
    PrintAt(p, 25, 1, question);
    const std::string answer = AskKey(p, -1);
    if (p.console.LastKey == KeyCode::Esc || answer == "N") return false;
    if (answer == "Y") return true;
  }
}

std::string RecordLimitText() { return "the catalog holds at most " + std::to_string(MaxRecords) + " records"; }

}  // namespace

void UpdateDiskListing(Program& p) {
  Catalog& c = p.catalog;
  DiskIndex& x = c.DiskIndex;
  const EntryList& list = p.reader.EntryList;
  const std::string name = Fit(p.reader.currentDiskName, 8);
  if (!ConfirmDoubtfulRead(p)) {
    CloseCatalog(p);
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    p.reader.currentDiskName.clear();
    return;
  }
  // From here the change holds the catalogue, as the files are now.
  if (!BeginChange(p)) {
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    return;
  }
  // The index may have been loaded again since the disk was named: the disk is found by name.
  int k = p.reader.diskPosition;
  if (Fit(x.entries[static_cast<std::size_t>(std::max(k, 0))].text, 8) != name)
    k = p.reader.diskPosition = FindDiskByName(p, name);
  if (k < 1 || k > x.diskCount || !c.OpenRecords) {
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    ShowNotChanged(p, "Not updated: another program has deleted " + Trimmed(name) + " from the catalog.");
    return;
  }

  Screen& s = p.console.Screen;
  s.Clear();
  PrintAt(p, 1, 31, "Updating " + name);
  ResultLines out{p};
  int added = 0, deleted = 0;
  const MergeOutcome merged =
      MergeListing(*c.OpenRecords, x, k, name, list, [&out](const std::string& line) { out.Show(line); }, added, deleted);
  if (merged == MergeOutcome::PastLimits) {
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    ShowNotChanged(p, "Not updated: " + RecordLimitText() + ".");
    return;
  }
  PauseAtBottom(p);
  FinishDiskChange(p, k);
}

ChangeResult UpdateDisk(Context& p, const std::string& indexText, const EntryList& list) {
  ChangeResult result;
  auto refuse = [&result](const std::string& why) {
    result.outcome = ChangeResult::Outcome::Refused;
    result.message = why;
    return result;
  };
  CatalogHold hold = HoldCatalog(p, LockMode::Exclusive);
  if (!hold) return refuse(CatalogInUseText);
  result.reloaded = ReloadIndexIfChanged(p) == IndexChange::Reloaded;
  const std::string name = Fit(indexText, 8);
  const int k = FindDiskByName(p, name);
  if (k == 0) return refuse("Not updated: " + Trimmed(name) + " is not in the catalog.");
  const std::string recordName = RecordFileName(p);
  std::optional<Bytes> bytes = p.machine.drives.ReadFile(recordName);
  if (!bytes) {
    result.outcome = ChangeResult::Outcome::Failed;
    result.message = "Catalog not changed: " + recordName + " cannot be read.";
    return result;
  }
  CheckRecordFile(p, *bytes);
  RecordFile records(recordName, std::move(*bytes));
  DiskIndex next = p.catalog.DiskIndex;
  int added = 0, deleted = 0;
  if (MergeListing(records, next, k, name, list, [](const std::string&) {}, added, deleted) == MergeOutcome::PastLimits)
    return refuse("Not updated: " + RecordLimitText() + ".");
  CatalogRecord end;
  end.SetWholeRecord(EndMarkerText);
  records.Write(next.recordCount + 1, end);
  next.entries[static_cast<std::size_t>(k)].text = Fit(indexText, 38);
  const bool reloaded = result.reloaded;
  result = CommitChange(p, records, next, k, reloaded);
  result.added = added;
  result.deleted = deleted;
  return result;
}

}  // namespace qz9
