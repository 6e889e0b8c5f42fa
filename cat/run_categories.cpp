// The program's course: its start, then the chooser and a disk's page in turn, until Esc at
// the chooser hands the machine back to the 'Disk Read' program.
#include "app/handoff.h"
#include "app/startup.h"
#include "store/store.h"
#include "cat/categories.h"
#include "app/listings.h"
#include "platform/machine_set.h"

namespace qz9 {

namespace {

// The index as the files hold it now, read again under the shared lock (a change a killed
// program left is finished or undone first, under the exclusive one) and checked as at the
// start; the hold is handed back, so that records read under it match the index. The chooser
// needs the index alone.
CatalogHold LoadIndex(Context& p) {
  CatalogHold hold = HoldCatalog(p, LockMode::Shared);
  // Parsed and checked only when another program changed it since.
  if (hold) ReloadIndexIfChanged(p);
  return hold;
}

// Where a picked disk stands as the files hold it now, the index read again: its entry and,
// read under the same lock, its rows.
struct PickedDisk {
  enum class Outcome { Read, NoHold, Unreadable, Gone } outcome = Outcome::Read;
  int disk = 0;
  std::vector<PageRow> rows;
};

PickedDisk LoadDisk(Context& p, const std::string& name8) {
  using Outcome = PickedDisk::Outcome;
  CatalogHold hold = LoadIndex(p);
  if (!hold) return {Outcome::NoHold, 0, {}};
  // The index may have changed since the chooser showed it.
  const int disk = FindDiskByName(p, name8);
  if (disk == 0) return {p.machine.drives.FileExists(RecordFileName(p)) ? Outcome::Gone : Outcome::Unreadable, 0, {}};
  std::optional<std::vector<PageRow>> rows =
      ReadPageRows(p, p.catalog.DiskIndex.entries[static_cast<std::size_t>(disk)], name8);
  if (!rows) return {Outcome::Unreadable, 0, {}};
  return {Outcome::Read, disk, std::move(*rows)};
}

void ShowFault(Context& p, const std::string& text) {
  SetNormalColours(p);
  p.console.Screen.Clear();
  PrintCentred(p, 1, CategoriesTitle);
  PrintCentred(p, 12, text);
  PauseAtBottom(p);
}

}  // namespace

const ProgramInfo& CategoriesProgramInfo() {
  static const ProgramInfo info{
      "qz9-cat", "[OPTION]...",
      "KORAVEL Add Categories: a category and a description for each catalogued file.", "", {}, {}, false,
      "Keys: Enter and Tab the next field, Shift-Tab the previous one, Up and Down, PgUp and PgDn,\n"
      "Ctrl-PgUp and Ctrl-PgDn move; F2 lists the categories in use, F3 copies the field above,\n"
      "F4 fills the blank categories below, F6 takes descriptions from the disk; Esc goes back.\n"};
  return info;
}

void RunCategories(Context& p) {
  if (StartCompanionProgram(p) == StartOutcome::HandBack) HandBackToRead(p);
  for (;;) {
    // New disks of another program show in the chooser; no record is read until a disk is
    // picked.
    LoadIndex(p);
    const int chosen = ChooseDiskNumber(p, CategoriesTitle);
    if (chosen == 0) HandBackToRead(p);
    const std::string name8 = Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(chosen)].text, 8);

    PickedDisk picked = LoadDisk(p, name8);
    switch (picked.outcome) {
      case PickedDisk::Outcome::Read: EditDiskPage(p, picked.disk, std::move(picked.rows)); break;
      case PickedDisk::Outcome::NoHold:
        if (p.console.LastKey != KeyCode::Esc) ShowFault(p, RecordFileName(p) + " cannot be read.");
        break;
      case PickedDisk::Outcome::Unreadable: ShowFault(p, RecordFileName(p) + " cannot be read."); break;
      case PickedDisk::Outcome::Gone: ShowFault(p, "The disk " + name8 + " is no longer in the catalog."); break;
    }
  }
}

}  // namespace qz9
