// Deleting a disk: its index entry goes, its records are marked with slashes until a purge.
#include "store/store.h"
#include "console/console.h"
#include "read/program.h"

namespace qz9 {

namespace {

// From menu option 4 a "no" ends the function; from the naming dialogue it asks again.
void DeclineDelete(Program& p) {
  if (p.MenuOption == 4) p.console.LastKey = KeyCode::Esc;
}

}  // namespace

void DeleteDisk(Program& p, int diskNumber, const std::string& name8) {
  Screen& s = p.console.Screen;
  const std::string name = Fit(name8, 8);
  s.NewLine();
  s.PrintLine("Verify - ");
  s.Print("Delete files already in the catalog with the disk name of " + name + " (Y/N) ");
  // Esc cancels even a Y typed in insert mode.
  std::string answer = AskKey(p, -1);
  if (p.console.LastKey == KeyCode::Esc || answer != "Y") {
    DeclineDelete(p);
    return;
  }

  s.Clear();
  PrintAt(p, 12, 30, "deleting");
  PrintAt(p, 14, 17, "(Files are only being marked as deleted.");
  PrintAt(p, 15, 5, "Select Purge at the menu to clean deleted files out of catalog.)");
  s.NewLine();
  Present(p);
  OpenCatalog(p);
  if (p.console.LastKey == KeyCode::Esc || !BeginChange(p)) {
    AbandonOperation(p);
    DeclineDelete(p);
    return;
  }
  // Another program's change may have moved the disk in the index, or taken it out.
  if (Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(std::max(diskNumber, 0))].text, 8) != name)
    diskNumber = FindDiskByName(p, name);
  RemoveDiskEntry(p, diskNumber);
  CatalogRecord& r = p.catalog.RecordBuffer;
  // The whole file, not just the range: updates may have spread the disk's records.
  const int end = p.catalog.DiskIndex.recordCount + 1;
  for (int n = 1; n <= end; ++n) {
    ReadRecord(p, n);
    if (!IsDiskRecord(r, name)) continue;
    r.SetWholeRecord(DeletedPattern);
    WriteRecord(p, n);
    s.Print(".");
    // The dots are the progress: each is shown as it comes.
    Present(p);
  }
  CloseCatalog(p);
  SaveDiskIndex(p);
}

}  // namespace qz9
