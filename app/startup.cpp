// The common start of the companion programs, with and without the screen.
#include "app/startup.h"

#include "app/catalog_lock.h"
#include "app/context.h"
#include "store/store.h"
#include "app/catalog_screens.h"

namespace qz9 {

namespace {

void StartMachine(Context& p) {
  p.ColourDisplay = p.machine.display.ColourDisplay();
  // The built-in values go in first, because the batch start reads the program drive from this
  // table to name the parameter file.
  FillBuiltInParameters(p.ParameterTable);
  // Any answer other than 2 counts as version 1.
  p.DosMajorVersion = p.machine.launcher.DosVersionQuery() == 2 ? 2 : 1;
}

}  // namespace

// Turns the parameter texts into numbers and only stores them, so it must follow the loading of
// the parameters; the screen start then calls SetNormalColours.
void TakeColours(Context& p) {
  ScreenColours& colours = p.console.ScreenColours;
  colours.Foreground = ColourNumber(p.ParameterTable.entry[Entry::Foreground]);
  colours.Background = ColourNumber(p.ParameterTable.entry[Entry::Background]);
  colours.Highlight = ColourNumber(p.ParameterTable.entry[Entry::Highlight]);
}

void ShowLoadingScreen(Context& p) {
  Screen& s = p.console.Screen;
  s.SetTextMode();
  s.SetColours(7, 0, 0);
  s.Clear();
  PrintAt(p, 12, 35, "Loading data...");
  Present(p);
}

StartOutcome StartCompanionProgram(Context& p) {
  ShowLoadingScreen(p);
  StartMachine(p);
  // A companion takes the installed default at once where the program drive has no file.
  LoadParameterFile(p, false);
  TakeColours(p);
  SetNormalColours(p);
  // The store takes the lock for the load (and an interrupted commit's recovery).
  p.catalog.StartNewCatalog = false;
  if (!LoadDiskIndex(p)) return StartOutcome::HandBack;
  p.catalog.OpenRecords.reset();
  if (p.catalog.StartNewCatalog) return StartOutcome::HandBack;
  if (p.catalog.DiskIndex.diskCount == 0) {
    SetNormalColours(p);
    p.console.Screen.Clear();
    PrintCentred(p, 12, "The catalog holds no disks.");
    PauseAtBottom(p);
    return StartOutcome::HandBack;
  }
  return StartOutcome::Ready;
}

BatchStart StartBatchProgram(Context& p, bool createWhenMissing, LockMode mode) {
  using Outcome = BatchStart::Outcome;
  StartMachine(p);
  if (std::string fault = LoadParameterFileQuietly(p.console, p.ParameterTable); !fault.empty())
    return {Outcome::Failed, fault, ""};
  TakeColours(p);
  p.catalog.StartNewCatalog = false;

  if (std::string fault = AmbiguousCatalogFault(p); !fault.empty()) return {Outcome::Failed, fault, ""};
  // An exclusive hold finishes or rolls back an interrupted commit first.
  p.catalog.batchLocking = true;
  CatalogHold hold = HoldCatalog(p, mode);
  if (!hold) return {Outcome::Failed, LockFailureText(p), ""};
  // A reader goes on past a journal no one can finish (the index is the commit's point: it
  // reads one whole catalogue), saying so; a change stops there.
  BatchStart start;
  if (std::string left = UnfinishedCommitText(p); !left.empty()) {
    if (mode == LockMode::Exclusive || !JournalCannotBeFinished(p)) return {Outcome::Failed, left, ""};
    start.warning = left;
  }
  IndexRead read = ReadIndexFile(p);
  if (read.outcome == IndexRead::Outcome::Damaged || read.outcome == IndexRead::Outcome::FilesDisagree)
    return {Outcome::Failed, read.problem, ""};
  if (read.outcome != IndexRead::Outcome::Ok) {
    if (!createWhenMissing) return {Outcome::NoCatalog, IndexFileName(p) + ": no catalog here", ""};
    if (std::string fault = RecordsWithoutIndexFault(p); !fault.empty()) return {Outcome::Failed, fault, ""};
    p.catalog.DiskIndex = DiskIndex{};
    p.catalog.StartNewCatalog = true;
    return start;
  }
  p.catalog.DiskIndex = std::move(read.index);
  p.catalog.indexBytes = std::move(read.bytes);
  return start;
}

}  // namespace qz9
