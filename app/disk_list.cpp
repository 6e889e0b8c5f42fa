// One disk's list: its entries gathered from the record file, then sorted and saved
// as the disk's own list file of 81-byte records.
#include <string>

#include "app/reader_screen.h"
#include "store/catalog.h"
#include "console/console.h"
#include "console/pager.h"
#include "console/status_row.h"
#include "app/listing_text.h"
#include "app/listings.h"
#include "reader/reader.h"
#include "app/context.h"

namespace qz9 {

namespace {

void ShowGatherHeading(Context& p, const std::string& diskName) {
  Screen& s = p.console.Screen;
  SetNormalColours(p);
  s.Clear();
  s.SetForeground(p.console.ScreenColours.Highlight);
  PrintAt(p, 1, 30, "Contents of " + diskName);
  s.NewLine();
  SetNormalColours(p);
  s.NewLine();
}

// An entry of the chosen disk: never a deleted record, nor a marker (a blank disk name
// would otherwise take in the end marker and the blank records past it).
bool SameDisk(const CatalogRecord& record, std::string_view key) {
  return IsDiskRecord(record, key) && record.diskName() != DeletedDiskName &&
         record.diskName() != OtherDeletedDiskName;
}

// Text fitted to 79 characters, then CR LF.
void AppendLine(Bytes& out, std::string_view text) {
  std::string line = Fit(text, 79) + "\r\n";
  out.insert(out.end(), line.begin(), line.end());
}

std::string WriteFaultText(WriteResult result, char drive, const std::string& fileName) {
  std::string d = std::string(1, drive) + ":";
  std::string notSaved = "; the list file was not saved.";
  switch (result) {
    case WriteResult::NoDrive: return "There is no drive " + d + notSaved;
    case WriteResult::NoDiskette: return "There is no diskette in drive " + d + notSaved;
    case WriteResult::NotFound: return d + fileName + " is not a usable file name" + notSaved;
    case WriteResult::DiskFull: return "The disk in drive " + d + " is full" + notSaved;
    case WriteResult::DirectoryFull: return "The directory of the disk in drive " + d + " is full" + notSaved;
    case WriteResult::ReadOnly: return "The disk in drive " + d + " is write-protected" + notSaved;
    case WriteResult::UnsoundLayout: return "The disk in drive " + d + " has a damaged layout" + notSaved;
    case WriteResult::InconsistentFat: return "The FAT of the disk in drive " + d + " is damaged" + notSaved;
    case WriteResult::InUse: return "The disk in drive " + d + " is in use by another program" + notSaved;
    default: return "Drive " + d + " could not write the file" + notSaved;
  }
}

// The list file of the EntryList as it stands: 81-byte records, heading lines first.
Bytes FormatDiskListFile(Context& p, const EntryList& list, const Listings& l) {
  const std::string equals(79, '=');
  Bytes out;
  AppendLine(out, equals);
  AppendLine(out, "DISK:  " + ChosenDiskText(p, l) + "   " + Fit(p.machine.clock.DateText(), 10) + "   " +
                      Fit(p.machine.clock.TimeText(), 8));
  const int v = list.volumeNameRow == 1 ? 1 : 0;
  if (v == 1) AppendLine(out, Fit(list.rows[1].description, 36));
  AppendLine(out, equals);
  AppendLine(out, " FILE NAME     SIZE     DATE     CATEGORY             DESCRIPTION");
  AppendLine(out, "------------  ------- --------  ----------  -----------------------------------");
  for (int i = v + 1; i <= list.count; ++i) {
    const DirectoryEntry& row = list.rows[static_cast<std::size_t>(i)];
    AppendLine(out, Fit(Fit(row.name, 12), 14) + Fit(Fit(row.size, 6), 8) + Fit(Fit(row.date, 8), 10) +
                        Fit(Fit(row.category, 10), 12) + Fit(row.description, 35));
  }
  return out;
}

}  // namespace

bool GatherDiskEntries(Context& p, EntryList& list, int diskNumber, const std::string& diskName,
                       const DiskListView& view) {
  const DiskIndex& index = p.catalog.DiskIndex;
  const DiskIndexEntry& disk = index.entries[static_cast<std::size_t>(diskNumber)];
  const std::string key = Fit(diskName, 8);
  const int recordCount = index.recordCount;
  const CatalogRecord& record = p.catalog.RecordBuffer;
  // While the highlighted record is still to come, a full page moves on without a pause.
  bool highlightShown = view.highlightRecord == 0;
  bool leftWithEsc = false;

  ShowGatherHeading(p, diskName);
  // One column of rows as the entries run on from the heading.
  Pager pager(p, 1, ScreenRows, {1}, [&] { ShowGatherHeading(p, diskName); }, view.escapeEnds);
  int i = 1;
  list.volumeNameRow = 0;

  const RecordRange range = DiskSearchRange(disk, recordCount, [&](int n) {
    ReadRecord(p, n);
    return IsDiskRecord(record, key);
  });
  const int first = range.first, last = range.last;

  for (int r = first; r <= last; ++r) {
    ReadRecord(p, r);
    if (!SameDisk(record, key)) continue;
    if (i > EntryListCapacity) {
      // The list is full: the rest of this disk's records are left out, and the user is told.
      ShowFault(p, UpperStatusRow, "Only " + std::to_string(EntryListCapacity) +
                           " entries fit in the list: the rest of this disk's files are left out.");
      break;
    }
    DirectoryEntry& row = list.rows[static_cast<std::size_t>(i)];
    row.name = std::string(record.fileName());
    row.category = std::string(record.category());
    row.description = std::string(record.description());
    row.date = std::string(record.date());
    row.size = std::string(record.size());
    ++i;
    const bool highlighted = r == view.highlightRecord;
    if (highlighted) {
      const ScreenColours& colours = p.console.ScreenColours;
      p.console.Screen.SetColours(colours.Background, colours.Foreground);
      highlightShown = true;
    }
    p.console.Screen.Print(row.name + "  " + row.category + "  " + row.description + "  " + row.date + "  " +
                           row.size);
    if (highlighted) SetNormalColours(p);
    if (row.category == VolumeNameCategory) list.volumeNameRow = i - 1;
    if (i % 20 == 0 && r < recordCount && !pager.Break(highlightShown)) {
      leftWithEsc = true;
      break;
    }
  }

  CloseCatalog(p);
  list.count = i - 1;
  list.nextRow = i;
  return leftWithEsc;
}

void WriteDiskListFile(Context& p, EntryList& list, const Listings& l) {
  Console& c = p.console;
  std::string drive;
  for (;;) {
    c.Screen.Clear();
    PrintAt(p, 12, 25, "Sort by <1> File name or <2> Category?  ");
    c.LockIndicatorShown = 0;
    if (AskKey(p) == "1")
      SortEntriesShown(p, list);
    else
      SortEntriesByCategory(list);

    c.Screen.Clear();
    PrintAt(p, 12, 5, "Place " + l.ChosenDiskName + " disk into a drive and enter the drive spec. (A-H): ");
    c.LockIndicatorShown = 0;
    drive = AskKey(p);
    if (c.LastKey == KeyCode::Esc) return;
    if (drive.size() == 1 && drive[0] >= 'A' && drive[0] <= 'H') break;
  }

  const std::string& listName = p.ParameterTable.entry[Entry::ListFile];
  c.Screen.Clear();
  PrintAt(p, 12, 30, "Saving as " + listName);
  c.Screen.NewLine();
  Present(p);

  // The whole file replaces any old one at once: nothing half-written is ever left behind.
  WriteResult result = p.machine.drives.WriteFile(drive + ":" + listName, FormatDiskListFile(p, list, l));
  if (result == WriteResult::SavedSpaceNotFreed)
    ShowFault(p, 14, "The list file is saved; the space of the old one on drive " + drive + ": stays in use.");
  else if (!Written(result))
    ShowFault(p, 14, WriteFaultText(result, drive[0], listName));
}

}  // namespace qz9
