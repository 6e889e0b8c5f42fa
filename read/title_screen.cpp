// The title screen, which is also the help page of the edit keys and says which DOS
// generation of diskettes can be read.
#include <array>
#include <string>

#include "console/console.h"
#include "read/program.h"
#include "read/shell.h"

namespace qz9 {

namespace {

// These codes are arrow glyphs in the PC character set but control characters elsewhere. They must
// stay above HelpLines, which is built from them: objects of one source file are initialised in
// the order they are defined.
const std::string LeftArrow(1, '\x1B');
const std::string RightArrow(1, '\x1A');
const std::string UpArrow(1, '\x18');
const std::string DownArrow(1, '\x19');

// Rows 8 to 18, from column 15.
const std::array<std::string, 11> HelpLines = {
    "  End      moves cursor to end of entry.",
    "Ctrl-End   deletes to end of entry.",
    "  Home     moves to beginning of entry.",
    "   " + LeftArrow + "       moves cursor left; doesn't erase character.",
    "   " + RightArrow + "       cursor right.",
    "  Del      deletes character.",
    "  Ins      toggles insert mode on/off.",
    "Ctrl " + LeftArrow + "     move to word or field on the left, if any.",
    "Ctrl " + RightArrow + "     move to word or field on the right, if any.",
    "   " + UpArrow + "       move to field above, if any.",
    "   " + DownArrow + "       move to field below, if any.",
};

}  // namespace

// With a colour display the page is drawn first and made visible only when complete; otherwise it
// is drawn directly on the current page. The screen colours must already be set.
void ShowTitleScreen(Program& p) {
  Screen& s = p.console.Screen;
  const ScreenColours& c = p.console.ScreenColours;
  if (p.ColourDisplay) {
    s.SetActivePage(TitlePage);
    SetNormalColours(p);
  }
  s.Clear();
  PrintAt(p, 2, 29, "K O R A V E L  4.2");
  PrintAt(p, 6, 12, "When entering data, the following edit keys are active:");
  for (std::size_t i = 0; i < HelpLines.size(); ++i) PrintAt(p, 8 + static_cast<int>(i), 15, HelpLines[i]);
  PrintAt(p, 20, 21, "Note: You are running under DOS " + std::to_string(p.DosMajorVersion) + ".");
  s.MoveCursor(22, 9);
  // A directory sector holds 16 entries. Under DOS 1 a 9-sector side is read with three such
  // sectors, entries 1 to 48; the fourth, 49 to 64, is read only under DOS 2.
  if (p.DosMajorVersion == 1) {
    s.SetForeground(c.Highlight);
    s.Print("You cannot read directory entries 49-64 on 9-sector diskettes.");
    s.SetForeground(c.Foreground);
  } else {
    s.SetForeground(c.Foreground);
    s.Print("You can read both DOS 1 and DOS 2  8- & 9-sector diskettes.");
  }
  if (p.ColourDisplay) {
    s.SetVisiblePage(TitlePage);
    // Later output goes to the cleared work page while the title stays visible; a caller adding to
    // the title must select its page again.
    s.SetActivePage(WorkPage);
    s.Clear();
  }
}

}  // namespace qz9
