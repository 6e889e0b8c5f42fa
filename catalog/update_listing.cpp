// Updating a disk's listing: the directory just read is merged into the disk's records,
// keeping categories and descriptions; gone files are marked, new files appended.
#include <vector>

#include "catalog/store.h"
#include "console/console.h"
#include "reader/reader.h"
#include "shell/program.h"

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
ScanRange ChooseScanRange(Program& p, DiskIndexEntry& e, const std::string& name) {
  const CatalogRecord& r = p.catalog.RecordBuffer;
  const int recordCount = p.catalog.DiskIndex.recordCount;
  auto carries = [&](int n) {
    ReadRecord(p, n);
    return IsDiskRecord(r, name);
  };
  for (;;) {
    const int f = e.firstRecord, l = e.lastRecord;
    if (f == 0 || f == NoRecord || l < f) {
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

void UpdateDiskListing(Program& p) {
  Catalog& c = p.catalog;
  DiskIndex& x = c.DiskIndex;
  const EntryList& list = p.reader.EntryList;
  const int k = p.reader.diskPosition;
  if (k < 1 || k > x.diskCount) return;
  DiskIndexEntry& e = x.entries[static_cast<std::size_t>(k)];
  const std::string name = Fit(p.reader.currentDiskName, 8);
  CatalogRecord& r = c.RecordBuffer;

  const ScanRange range = ChooseScanRange(p, e, name);
  Screen& s = p.console.Screen;
  s.Clear();
  PrintAt(p, 1, 31, "Updating " + name);
  ResultLines out{p};

  // A matched list entry matches nothing again and is not appended.
  std::vector<bool> matched(static_cast<std::size_t>(list.count) + 1, false);
  int pointer = 1;
  for (int n = range.lo; n <= range.hi; ++n) {
    ReadRecord(p, n);
    if (!IsDiskRecord(r, name)) continue;
    const std::string fileName(r.fileName());
    int found = 0;
    for (int i = pointer; i <= list.count && !found; ++i)
      if (!matched[static_cast<std::size_t>(i)] && Fit(list.rows[static_cast<std::size_t>(i)].name, 12) == fileName)
        found = i;
    if (found) {
      const DirectoryEntry& row = list.rows[static_cast<std::size_t>(found)];
      r.SetDate(row.date);
      r.SetSize(row.size);
      WriteRecord(p, n);
      out.Show(fileName + " no chng");
      if (found == pointer) ++pointer;
      matched[static_cast<std::size_t>(found)] = true;
      if (range.full) {
        e.firstRecord = std::min(e.firstRecord, n);
        e.lastRecord = std::max(e.lastRecord, n);
      }
    } else {
      out.Show(fileName + " deleted");
      r.SetWholeRecord(DeletedPattern);
      WriteRecord(p, n);
    }
  }

  int appends = 0;
  for (int i = 1; i <= list.count; ++i) appends += matched[static_cast<std::size_t>(i)] ? 0 : 1;
  if (x.recordCount + appends > MaxRecords) {
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    ShowNotChanged(p, "Not updated: the catalog holds at most " + std::to_string(MaxRecords) + " records.");
    return;
  }

  r.SetDiskName(name);
  r.SetCategory("");
  r.SetDescription("");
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
    WriteRecord(p, x.recordCount);
    out.Show(std::string(r.fileName()) + " added");
  }
  PauseAtBottom(p);
  FinishDiskChange(p, k);
}

}  // namespace qz9
