// Adding the disk just read to the catalogue, and the tail an add shares with an update.
#include <cmath>

#include "catalog/store.h"
#include "console/console.h"
#include "reader/reader.h"
#include "shell/program.h"

namespace qz9 {

namespace {

// The free space in K of the disk just read, by the rule of the operating system in use.
int FreeKilobytes(const Program& p) {
  if (p.DosMajorVersion == 2) return static_cast<int>(Value(p.reader.freeSpaceText));
  double used = static_cast<double>(p.reader.spaceUsedSum) / 1000.0;
  return DiskKindCapacity(p.reader) - static_cast<int>(std::round(used));
}


// Writes the disk's rows as one block from recordCount + 1 on.
void WriteNewDisk(Program& p) {
  Catalog& c = p.catalog;
  DiskIndex& x = c.DiskIndex;
  const EntryList& list = p.reader.EntryList;
  CatalogRecord& r = c.RecordBuffer;
  r.SetDiskName(p.reader.currentDiskName);
  r.SetDescription("");
  PrintAt(p, 25, 1, std::string(75, ' '));
  PrintAt(p, 25, 32, "Adding to catalog");
  Present(p);
  ++x.diskCount;
  for (int i = 1; i <= list.count; ++i) {
    const DirectoryEntry& row = list.rows[static_cast<std::size_t>(i)];
    r.SetFileName(row.name);
    r.SetDate(row.date);
    r.SetSize(row.size);
    r.SetCategory(i == list.volumeNameRow ? VolumeNameCategory : row.category);
    WriteRecord(p, x.recordCount + i);
  }
  DiskIndexEntry& e = x.entries[static_cast<std::size_t>(x.diskCount)];
  e.firstRecord = x.recordCount + 1;
  x.recordCount += list.count;
  e.lastRecord = x.recordCount;
  FinishDiskChange(p, x.diskCount);
}

}  // namespace

// The text of the entry that the running add or update made: name, disk type and free space.
// A disk read without a disk type keeps its name, padded so its line keeps its range.
void CompleteCurrentText(Program& p) {
  Catalog& c = p.catalog;
  if (c.currentEntry < 1 || c.currentEntry > c.DiskIndex.diskCount) return;
  DiskIndexEntry& e = c.DiskIndex.entries[static_cast<std::size_t>(c.currentEntry)];
  const std::string kind = DiskKindName(p.reader);
  if (!kind.empty()) {
    e.text = Fit(e.text, 8) + kind + FreeSpacePart(FreeKilobytes(p));
  } else {
    e.text = Fit(e.text, 38);
  }
  p.reader.DiskType = 0;
}

void FinishDiskChange(Program& p, int entry) {
  Catalog& c = p.catalog;
  EntryList& list = p.reader.EntryList;
  list.count = 0;
  c.DiskIndex.entries[static_cast<std::size_t>(entry)].text = Fit(p.reader.currentDiskName, 8);
  list.volumeNameRow = 0;
  c.RecordBuffer.SetWholeRecord(EndMarkerText);
  WriteRecord(p, c.DiskIndex.recordCount + 1);
  CloseCatalog(p);
  c.currentEntry = entry;
  CompleteCurrentText(p);
  SaveDiskIndex(p);
}

void AddDiskToCatalog(Program& p) {
  if (p.reader.updateFlag) {
    UpdateDiskListing(p);
    return;
  }
  Catalog& c = p.catalog;
  EntryList& list = p.reader.EntryList;
  // The index holds 200 disks and record numbers up to 9999 (the new range included).
  if (c.DiskIndex.diskCount >= MaxDisks || c.DiskIndex.recordCount + std::max(list.count, 1) > MaxRecords) {
    AbandonOperation(p);
    list.count = 0;
    ShowNotChanged(p, "Not added: the catalog holds at most " + std::to_string(MaxDisks) + " disks and " +
                          std::to_string(MaxRecords) + " records.");
    return;
  }
  for (;;) {
    PrintAt(p, 25, 1, std::string(70, ' '));
    PrintAt(p, 25, 27, "Add to catalog?  (Y/N) ");
    std::string answer = AskKey(p, -1);
    // An answer ended by Esc (a Y or N typed in insert mode) is asked again, as any other.
    if (p.console.LastKey == KeyCode::Esc) continue;
    if (answer == "N") {
      CloseCatalog(p);
      AbandonOperation(p);
      list.count = 0;
      p.reader.currentDiskName.clear();
      return;
    }
    if (answer == "Y") break;
  }
  WriteNewDisk(p);
}

}  // namespace qz9
