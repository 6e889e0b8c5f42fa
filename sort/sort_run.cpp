// One run of the form: the catalogue read under the shared lock, then the report on the
// printer, on the screen or in a file.
#include <algorithm>
#include <string>

#include "app/catalog_lock.h"
#include "store/store.h"
#include "console/console.h"
#include "console/pager.h"
#include "console/status_row.h"
#include "app/listing_text.h"
#include "app/listings.h"
#include "sort/report.h"
#include "sort/sort_program.h"

namespace qz9 {

namespace {

constexpr int ViewRows = 21;  // rows 4 to 24
constexpr int CtrlHome = 119;  // the PC's extended code

void Status(Context& p, const std::string& text) {
  PrintAt(p, BottomRow, 1, Fit(text, StatusWidth));
  Present(p);
}

// The catalogue as it is now, read under the shared lock. Nothing when the user gave up at
// the lock's question or the files cannot be read (the form then says why).
std::optional<CatalogSnapshot> ReadCatalog(SortProgram& p) {
  Status(p, "Reading the catalog...");
  CatalogHold hold = HoldCatalog(p, LockMode::Shared);
  // The hold is a local that lives until the function returns, so it spans the whole read but not
  // the printing or viewing afterwards.
  if (!hold) return std::nullopt;
  SnapshotRead read = ReadCatalogSnapshot(p);
  if (!read.snapshot) p.message = read.error;
  return std::move(read.snapshot);
}

std::string Count(long n, const char* what) { return std::to_string(n) + " " + what; }

// Why a file was not written, short enough for row 25.
std::string WriteFaultText(WriteResult result, char drive) {
  const std::string d = std::string(1, drive) + ":";
  // With this ending the longest text, for a full directory, has 67 characters and fits the 72 of
  // the message area.
  const std::string none = "; nothing was written.";
  switch (result) {
    case WriteResult::NoDrive: return "There is no drive " + d + none;
    case WriteResult::NoDiskette: return "There is no diskette in drive " + d + none;
    case WriteResult::NotFound: return "That name cannot be used on drive " + d + none;
    case WriteResult::DiskFull: return "The disk in drive " + d + " is full" + none;
    case WriteResult::DirectoryFull: return "The directory of the disk in drive " + d + " is full" + none;
    case WriteResult::ReadOnly: return "The disk in drive " + d + " is write-protected" + none;
    default: return "Drive " + d + " could not write the file" + none;
  }
}

// "File exists. Replace it? (Y/N)" until Y, N or Esc; true for Y.
bool AskToReplace(Context& p) { return StatusRow(p).AskYesNo("File exists. Replace it? (Y/N)  "); }

int LockIndicatorCheck(Context& p) {
  Console& c = p.console;
  const int lock = p.machine.keyboard.LockState();
  if (lock != c.LockIndicatorShown) {
    ShowLockIndicator(c, lock);
    SetNormalColours(p);
  }
  return lock;
}

}  // namespace

void ViewLines(Context& p, const std::vector<std::string>& heading, const std::vector<std::string>& lines) {
  Screen& s = p.console.Screen;
  const int total = static_cast<int>(lines.size());
  PageWindow view{ViewRows, total};
  SetNormalColours(p);
  s.SetCursor(false);
  for (;;) {
    s.Clear();
    for (std::size_t i = 0; i < heading.size() && i < 3; ++i) PrintAt(p, static_cast<int>(i) + 1, 1, Fit(heading[i], 80));
    for (int row = 0; row < ViewRows && view.top + row < total; ++row)
      PrintAt(p, 4 + row, 1, Fit(lines[static_cast<std::size_t>(view.top + row)], 80));
    const int last = std::min(view.top + ViewRows, total);
    PrintAt(p, BottomRow, 1, "Lines " + std::to_string(total == 0 ? 0 : view.top + 1) + "-" + std::to_string(last) + " of " +
                          std::to_string(total));
    s.MoveCursor(BottomRow, 30);
    HighlightText(p, "|PgUp| |PgDn| |Ctrl-Home| |Ctrl-End|  |Esc| form");
    // The cleared screen shows no indicator; a lock key held down shows it again.
    p.console.LockIndicatorShown = 0;
    LockIndicatorCheck(p);
    std::optional<Key> key;
    for (;;) {
      Present(p);
      key = p.machine.keyboard.ReadKey(LockPollMs(p.machine.keyboard));
      LockIndicatorCheck(p);
      if (key) break;
    }
    if (!key->extended) {
      if (key->code == KeyCode::Esc) return;
      continue;
    }
    switch (key->code) {
      case KeyCode::Up: view.Scroll(-1); break;
      case KeyCode::Down: view.Scroll(1); break;
      case KeyCode::PgUp: view.Scroll(-ViewRows); break;
      case KeyCode::PgDn: view.Scroll(ViewRows); break;
      case CtrlHome: view.top = 0; break;
      case KeyCode::CtrlEnd: view.top = view.LastTop(); break;
      default: break;
    }
  }
}

void ShowReport(SortProgram& p, const CatalogSnapshot& snapshot) {
  const Selection& selection = p.form.selection;
  std::vector<int> order = SelectRecords(snapshot.records, selection);
  std::vector<std::string> heading = {TitleLine(selection, p.machine.clock.DateText(), 0, 80),
                                      ColumnHeadings(ViewerDescriptionWidth), std::string(80, '=')};
  // The body gets the same description width as the column headings, otherwise the columns would
  // not stand under their titles.
  ViewLines(p, heading, ReportBody(snapshot.records, order, selection.by, ViewerDescriptionWidth));
}

void PrintReport(SortProgram& p, const CatalogSnapshot& snapshot) {
  Printer& printer = p.machine.printer;
  const auto& entry = p.ParameterTable.entry;
  bool failed = false;
  if (OpenListPrinter(p, failed).outcome != ListPrinter::Ready) return;

  PrintAt(p, BottomRow, 31, "    printing...    ");
  Present(p);
  const Selection& selection = p.form.selection;
  std::vector<int> order = SelectRecords(snapshot.records, selection);
  std::vector<std::string> lines =
      ReportPages(ReportBody(snapshot.records, order, selection.by), selection, p.machine.clock.DateText());
  for (const std::string& line : lines)
    if (!printer.Write(line + "\r\n")) {
      failed = true;
      break;
    }
  // 10 characters per inch and 6 lines per inch put the printer back.
  if (!failed && !entry[Entry::Pitch10].empty()) SendPrinterCode(p, entry[Entry::Pitch10], failed);
  if (!failed && !entry[Entry::Lines6].empty()) SendPrinterCode(p, entry[Entry::Lines6], failed);
  if (failed) {
    printer.Close();
    ShowFault(p, UpperStatusRow, PrinterStoppedText);
    return;
  }
  if (!printer.Close()) {
    ShowFault(p, UpperStatusRow, "The printer command failed; the listing may be incomplete.");
    return;
  }
  p.message = "Printed: " + Count(static_cast<long>(order.size()), "records.");
}

void WriteReportFile(SortProgram& p) {
  Drives& drives = p.machine.drives;
  const std::string name = p.form.fileName;
  // The cheap checks come first: a bad name, a catalogue file or a refused replacement ends the
  // run before the catalogue is locked and read.
  if (!IsDosFileName(name)) {
    p.message = (name.empty() ? std::string("The file name is blank") : name + " is not a DOS file name") + ".";
    return;
  }
  if (IsCatalogFile(p, name)) {
    p.message = "That is a file of the catalog itself; choose another name.";
    return;
  }
  // Asked before ReadCatalog, so the lock is not held while the user thinks and the data is read
  // after the answer. A refusal goes back to the form without a message.
  if (drives.FileExists(name) && !AskToReplace(p)) return;
  std::optional<CatalogSnapshot> snapshot = ReadCatalog(p);
  if (!snapshot) return;
  // The last argument asks for the file form of a text report, not the stream form.
  OutputBytes out = MakeOutput(*snapshot, p.form.selection, p.form.format, p.machine.clock.DateText(), false);
  Status(p, "Writing " + name + "...");
  // The whole file at once: renamed into place on a file drive, as a list file on a diskette.
  const WriteResult result = drives.WriteFile(name, out.bytes);
  // The fault text needs a letter even when the name has none; the current drive is then the one
  // meant.
  const char drive = SplitDosName(name).drive ? SplitDosName(name).drive : drives.Current();
  if (!Written(result)) {
    p.message = WriteFaultText(result, drive);
    return;
  }
  p.message = "Written: " + name + ", " + Count(out.records, "records.");
  // Reached past the failure branch: the file is written, and the remark about space is added to
  // the normal message.
  if (result == WriteResult::SavedSpaceNotFreed) p.message += " Old space stays in use.";
}

void RunForm(SortProgram& p) {
  // Handled before the read below, because WriteReportFile reads the catalogue itself once the
  // name is settled; reading here too would do it twice.
  if (p.form.output == OutputTo::File) {
    WriteReportFile(p);
    return;
  }
  std::optional<CatalogSnapshot> snapshot = ReadCatalog(p);
  if (!snapshot) return;
  if (p.form.output == OutputTo::Printer) PrintReport(p, *snapshot);
  else ShowReport(p, *snapshot);
}

}  // namespace qz9
