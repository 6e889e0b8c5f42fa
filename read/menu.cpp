// The main menu screen, the ways back to it, and quitting.
#include <array>

#include "store/store.h"
#include "console/console.h"
#include "console/status_row.h"
#include "read/program.h"
#include "read/shell.h"

namespace qz9 {

namespace {

// Rows 6 to 15, from column 21.
const std::array<const char*, 10> MenuLines = {
    "1  Read a disk directory into the catalog",
    "2  Add descriptions to file names",
    "3  Give a disk its own catalog.",
    "4  Delete a disk from the catalog.",
    "5  Display all files for a disk name.",
    "6  Display all disk names.",
    "7  Print catalog to printer/screen/disk.",
    "8  Purge deleted files from catalog.",
    "9  Change program parameters.",
    "Q  Quit - return to DOS.",
};

// The two programs that no option starts, on row 24 below the menu's own rows (which keep
// their places and words): Find and the import of a folder of images.
constexpr const char* ShellProgramsLine = "From the shell: qz9-find finds a file, qz9-import reads a folder of images.";

}  // namespace

void CloseAllFiles(Program& p) {
  p.catalog.OpenRecords.reset();
  EndChange(p);
  p.machine.printer.Close();
}

void DrawMenu(Program& p) {
  SetNormalColours(p);
  p.console.Screen.Clear();
  CloseAllFiles(p);
  p.console.Screen.MoveCursor(22, 18);
  HighlightText(p, "Press  |Esc|  at most prompts to cancel function.");
  p.console.Screen.MoveCursor(3, 30);
  HighlightText(p, "|KORAVEL| FILE CATALOG");
  for (std::size_t i = 0; i < MenuLines.size(); ++i) PrintAt(p, 6 + static_cast<int>(i), 21, MenuLines[i]);
  PrintAt(p, 18, 21, "   Select an option.");
  PrintAt(p, UpperStatusRow, 3, ShellProgramsLine);
}

void ShowMenu(Program& p) {
  Screen& s = p.console.Screen;
  if (!p.ColourDisplay) {
    DrawMenu(p);
    return;
  }
  s.SetActivePage(WorkPage);
  s.SetVisiblePage(MenuPage);
  SetNormalColours(p);
  s.Clear();
  s.SetActivePage(MenuPage);
}

void ReturnToMenu(Program& p) {
  p.console.Screen.Clear();
  CloseAllFiles(p);
  ShowMenu(p);
}

void Quit(Program& p) {
  Screen& s = p.console.Screen;
  s.Clear();
  if (p.ColourDisplay) {
    s.SetActivePage(WorkPage);
    s.SetVisiblePage(WorkPage);
    s.Clear();
  }
  CloseAllFiles(p);
  Present(p);
}

}  // namespace qz9
