// The menu choice and the sequence of steps each option runs.
#include <string>

#include "app/reader_screen.h"
#include "store/store.h"
#include "console/console.h"
#include "read/program.h"
#include "read/shell.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

namespace qz9 {

namespace {

bool Cancelled(const Program& p) { return p.console.LastKey == KeyCode::Esc; }

// Option 1: disk after disk, until a step is cancelled.
ShellStep ReadDisks(Program& p) {
  for (;;) {
    ReadDiskDirectory(p);
    if (Cancelled(p)) return ShellStep::ReturnToMenu;
    // A read that failed has been reported; the drive is asked again.
    if (DirectoryUnread(p.reader)) continue;
    SortEntriesShown(p, p.reader.EntryList);
    // The naming checks names against the index as the files hold it now.
    RefreshDiskIndex(p);
    NameDisk(p);
    if (Cancelled(p)) return ShellStep::ReturnToMenu;
    OpenCatalog(p);
    if (Cancelled(p)) return ShellStep::ReturnToMenu;
    AddDiskToCatalog(p);
  }
}

// Options 3 and 5: the chosen disk's entries gathered from the open catalogue.
bool GatherChosenDisk(Program& p) {
  ChooseDisk(p, p.listings);
  if (Cancelled(p)) return false;
  OpenCatalog(p);
  if (Cancelled(p)) return false;
  const DiskIndexEntry& chosen = p.catalog.DiskIndex.entries[static_cast<std::size_t>(p.listings.ChosenDiskNumber)];
  if (Fit(chosen.text, 8) != Fit(p.listings.ChosenDiskName, 8)) {
    // Another program changed the index since the disk was chosen.
    p.listings.ChosenDiskNumber = FindDiskByName(p, Fit(p.listings.ChosenDiskName, 8));
    if (p.listings.ChosenDiskNumber == 0) {
      ShowNotChanged(p, Trimmed(p.listings.ChosenDiskName) + " is no longer in the catalog: another program deleted it.");
      return false;
    }
  }
  GatherDiskEntries(p, p.reader.EntryList, p.listings.ChosenDiskNumber, p.listings.ChosenDiskName);
  return true;
}

}  // namespace

ShellStep MenuPrompt(Program& p) {
  Console& c = p.console;
  for (;;) {
    c.Screen.MoveCursor(18, 21);
    c.LockIndicatorShown = 0;
    c.FieldMode = -1;
    EditField(p);
    // Esc cancels even what was typed in insert mode.
    if (Cancelled(p)) continue;
    const std::string& answer = c.FieldResult;
    if (answer == "Q") return ShellStep::Quit;
    if (answer.size() != 1 || answer[0] < '1' || answer[0] > '9') continue;
    p.MenuOption = answer[0] - '0';
    if (p.ColourDisplay) {
      c.Screen.SetActivePage(WorkPage);
      c.Screen.SetVisiblePage(WorkPage);
    }
    return RunOption(p, p.MenuOption);
  }
}

ShellStep RunOption(Program& p, int option) {
  switch (option) {
    case 1:
      return ReadDisks(p);
    case 2:
      return StartCompanion(p, 2, false) ? ShellStep::End : ShellStep::ReturnToMenu;
    case 3:
      if (GatherChosenDisk(p)) WriteDiskListFile(p, p.reader.EntryList, p.listings);
      return ShellStep::ReturnToMenu;
    case 4:
      ChooseDisk(p, p.listings);
      if (Cancelled(p)) return ShellStep::ReturnToMenu;
      p.console.Screen.Clear();
      p.console.Screen.MoveCursor(11);
      DeleteDisk(p, p.listings.ChosenDiskNumber, p.listings.ChosenDiskName);
      return ShellStep::ReturnToMenu;
    case 5:
      if (GatherChosenDisk(p)) PrintDiskList(p, p.reader.EntryList, p.listings);
      return ShellStep::ReturnToMenu;
    case 6:
      ShowDiskNames(p);
      return ShellStep::ReturnToMenu;
    case 7:
      return StartCompanion(p, 3, true) ? ShellStep::End : ShellStep::ReturnToMenu;
    case 8:
      PurgeCatalog(p);
      return ShellStep::ReturnToMenu;
    case 9:
      if (p.ColourDisplay) {
        p.console.Screen.SetActivePage(ParametersPage);
        p.console.Screen.SetVisiblePage(ParametersPage);
      } else {
        DrawParametersScreen(p);
      }
      return EditParameters(p) == ParametersExit::Restart ? ShellStep::Restart : ShellStep::ShowMenu;
    default:
      return ShellStep::MenuPrompt;
  }
}

}  // namespace qz9
