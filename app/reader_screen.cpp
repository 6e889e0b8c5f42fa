// The reader's events shown on the console.
#include "app/reader_screen.h"

#include <algorithm>

#include "app/context.h"
#include "console/status_row.h"

namespace qz9 {

// Prints at the current row, so successive entries run down the screen; a subdirectory takes a
// second row for its note, a file only one.
void ScreenReadEvents::EntryRead(const std::string& line, bool subdirectory) {
  Screen& s = p_.console.Screen;
  s.MoveToColumn(23);
  s.Print(line);
  s.NewLine();
  if (!subdirectory) return;
  s.MoveToColumn(25);
  s.Print("-subdirectory name.  Subdirectory not read.");
  s.NewLine();
}

void ScreenReadEvents::ReadFailed(std::uint8_t status) { ReportReadError(p_, r_, status); }

void ScreenReadEvents::ReadGivenUp(unsigned remaining) {
  Screen& s = p_.console.Screen;
  PrintAt(p_, 12, 15, "Error reading drive " + r_.driveLetter + ":  Sector after sector failed");
  s.NewLine();
  s.Print("The other " + std::to_string(remaining) + " directory sectors were not read.");
  s.NewLine();
  PauseAtBottom(p_);
}

void ScreenReadEvents::EntriesLeftOut(int count) {
  Screen& s = p_.console.Screen;
  s.NewLine();
  s.PrintLine("Only " + std::to_string(EntryListRows) + " entries fit in the list: " + std::to_string(count) +
              " more on this disk are left out.");
  s.MoveToColumn(20);
  PauseHere(p_);
}

void ScreenReadEvents::NineSectorDiskUnderDos1() {
  Screen& s = p_.console.Screen;
  s.NewLine();
  s.PrintLine("Warning: You are reading a 9-sector disk under DOS 1.");
  s.PrintLine("File directory entries 49-64 cannot be read.  See documentation.");
  s.MoveToColumn(20);
  PauseHere(p_);
}

void ReportReadError(Context& p, const Reader& r, std::uint8_t status) {
  Screen& s = p.console.Screen;
  PrintAt(p, 12, 15, "Error reading drive " + r.driveLetter + ":  ");
  // No NewLine follows the heading, so the first message continues on its row and each later one
  // gets a row of its own.
  for (const std::string& message : ReadStatusMessages(status)) {
    s.Print(message);
    s.NewLine();
  }
  // A diskette image that cannot be read at all (a flux image, a damaged container) says why.
  if (status & 0x80) {
    std::string why = p.machine.drives.DisketteProblem(r.driveIndex);
    for (std::size_t from = 0; from < why.size();) {
      // The last line may lack a newline: find then gives npos, which min turns into the text's
      // size. For "ab\ncd" end is 2, then 5; from goes 0, 3, 6 and the loop stops.
      std::size_t end = std::min(why.find('\n', from), why.size());
      s.NewLine();
      // A line too long for the row is cut, and its tail is dropped, since from moves past the
      // whole line.
      s.Print(why.substr(from, std::min<std::size_t>(end - from, ScreenColumns - 1)));
      from = end + 1;
    }
    // Each line above begins with its NewLine, so the last one still has to be ended here.
    if (!why.empty()) s.NewLine();
  }
  PauseAtBottom(p);
}

void ReadDirectoryShown(Context& p, Reader& r, int driveIndex) {
  // Holds references to p and r, so its callbacks see r as ReadDirectory fills it.
  ScreenReadEvents events(p, r);
  ReadDirectory(p.machine.drives, p.DosMajorVersion, r, driveIndex, events);
}

void SortEntriesShown(Context& p, EntryList& list) {
  StatusRow(p).Show("Sorting file names", 75, 31);
  SortEntries(list);
}

}  // namespace qz9
