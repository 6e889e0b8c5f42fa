// The program's course: its start, then the chooser and a disk's page in turn, until Esc at
// the chooser hands the machine back to the 'Disk Read' program.
#include "app/catalog_lock.h"
#include "app/handoff.h"
#include "app/startup.h"
#include "store/store.h"
#include "cat/categories.h"
#include "app/listings.h"
#include "platform/machine_set.h"

namespace qz9 {

namespace {

// The index as the files hold it now, read again under the shared lock (an interrupted commit
// is finished first, under the exclusive one); the lock is handed back held, so that records
// read under it match the index. The chooser needs the index alone.
std::unique_ptr<FileLock> LoadIndex(Context& p) {
  if (p.machine.drives.FileExists(CommitMarkerName(p))) {
    std::unique_ptr<FileLock> lock = LockCatalog(p, LockMode::Exclusive);
    if (!lock) return nullptr;
    FinishPendingCommit(p);
  }
  std::unique_ptr<FileLock> lock = LockCatalog(p, LockMode::Shared);
  if (!lock) return nullptr;
  if (IndexRead index = ReadIndexFile(p, false); index.outcome == IndexRead::Outcome::Ok)
    p.catalog.DiskIndex = std::move(index.index);
  return lock;
}

// The catalogue as the files hold it now: the index read again and, under the same lock, the
// record file whole.
std::optional<std::string> LoadCatalogue(Context& p) {
  std::unique_ptr<FileLock> lock = LoadIndex(p);
  if (!lock) return std::nullopt;
  std::optional<Bytes> records = p.machine.drives.ReadFile(RecordFileName(p));
  if (!records) return std::nullopt;
  return std::string(records->begin(), records->end());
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

    std::optional<std::string> records = LoadCatalogue(p);
    if (!records) {
      if (p.console.LastKey != KeyCode::Esc) ShowFault(p, RecordFileName(p) + " cannot be read.");
      continue;
    }
    // The index may have changed since the chooser showed it.
    const int disk = FindDiskByName(p, name8);
    if (disk == 0) {
      ShowFault(p, "The disk " + name8 + " is no longer in the catalog.");
      continue;
    }
    EditDiskPage(p, disk, *records);
  }
}

}  // namespace qz9
