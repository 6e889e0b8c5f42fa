// The title and help screen: texts and places, the DOS version lines, and its pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read/shell.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::AttrText;
using test::RowText;

// The expected rows, written out with the arrows as their code page 437 bytes.
std::vector<std::string> ExpectedRows(int dos) {
  const std::string left = "\x1B", right = "\x1A", up = "\x18", down = "\x19";
  // Row 0 is unused, so that an index is the screen row, 1 to 25. Rows not set below stay empty
  // and are expected to be blank on the screen.
  std::vector<std::string> rows(26);
  rows[2] = std::string(28, ' ') + "K O R A V E L  4.2";
  rows[6] = std::string(11, ' ') + "When entering data, the following edit keys are active:";
  const std::string indent(14, ' ');
  rows[8] = indent + "  End      moves cursor to end of entry.";
  rows[9] = indent + "Ctrl-End   deletes to end of entry.";
  rows[10] = indent + "  Home     moves to beginning of entry.";
  rows[11] = indent + "   " + left + "       moves cursor left; doesn't erase character.";
  rows[12] = indent + "   " + right + "       cursor right.";
  rows[13] = indent + "  Del      deletes character.";
  rows[14] = indent + "  Ins      toggles insert mode on/off.";
  rows[15] = indent + "Ctrl " + left + "     move to word or field on the left, if any.";
  rows[16] = indent + "Ctrl " + right + "     move to word or field on the right, if any.";
  rows[17] = indent + "   " + up + "       move to field above, if any.";
  rows[18] = indent + "   " + down + "       move to field below, if any.";
  rows[20] = std::string(20, ' ') + "Note: You are running under DOS " + std::to_string(dos) + ".";
  rows[22] = std::string(8, ' ') + (dos == 1 ? "You cannot read directory entries 49-64 on 9-sector diskettes."
                                              : "You can read both DOS 1 and DOS 2  8- & 9-sector diskettes.");
  return rows;
}

void ExpectTitle(const Program& p, int page, int dos) {
  std::vector<std::string> rows = ExpectedRows(dos);
  // All 25 rows are compared, so text left on a row that should be empty fails as well.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rows[r], RowText(p, r, page)) << "row " << r;
}

TEST(TitleScreen, ColourDisplayDrawsOnTheTitlePageThenShowsIt) {
  for (int dos : {1, 2}) {
    SCOPED_TRACE(dos);
    test::TestProgram t(true, dos);
    Program& p = t.p;
    // ShowTitleScreen is called without StartUp, so the colours it draws with are set here:
    // foreground 7, background 1, highlight 14.
    p.console.ScreenColours = {7, 1, 14};
    // Leftover text on the work page must be gone afterwards; the check for 24 bare line ends
    // below depends on this line.
    p.console.Screen.Print("old work");
    ShowTitleScreen(p);
    ExpectTitle(p, TitlePage, dos);
    EXPECT_EQ(TitlePage, p.console.Screen.VisiblePage());
    // Showing the title does not leave it active: later output goes to the work page, out of sight
    // until that page is shown.
    EXPECT_EQ(WorkPage, p.console.Screen.ActivePage());
    EXPECT_EQ(std::string(24, '\n'), test::PageText(p, WorkPage));
    // The DOS 1 warning stands out; the DOS 2 line is in the normal colour.
    std::string row22 = std::string(8, '.') + std::string(dos == 1 ? 62 : 59, dos == 1 ? 'H' : '.');
    // The DOS 1 warning is 62 characters from column 9, so 8 dots and 62 H leave 10 dots to fill
    // the 80 columns. The DOS 2 line has 59 characters and no highlight, which makes the whole row
    // dots.
    EXPECT_EQ(row22 + std::string(80 - row22.size(), '.'), AttrText(p, 22, TitlePage));
    EXPECT_EQ(std::string(80, '.'), AttrText(p, 20, TitlePage));
    EXPECT_EQ(1, p.console.Screen.At(TitlePage, 1, 1).bg);
    EXPECT_EQ(1, p.console.Screen.Border());
  }
}

TEST(TitleScreen, MonochromeDisplayDrawsOnTheOnePage) {
  // The colours are not set here, as this test looks at text and pages only.
  test::TestProgram t(false, 1);
  Program& p = t.p;
  ShowTitleScreen(p);
  ExpectTitle(p, WorkPage, 1);
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
  EXPECT_EQ(WorkPage, p.console.Screen.ActivePage());
  // The title page stays untouched, since on this display the title is drawn on the work page.
  EXPECT_EQ(std::string(24, '\n'), test::PageText(p, TitlePage));
}

}  // namespace
}  // namespace qz9
