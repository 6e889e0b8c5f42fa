// The main menu screen, showing it again, returning to it, quitting, closing files.
#include <gtest/gtest.h>

#include <string>

#include "read/shell.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::AttrText;
using test::PageText;

// Holds the expected menu screen and checks the calls that handle it: DrawMenu builds the page and
// closes open files, ReturnToMenu blanks the work page and brings the menu back, Quit leaves blank
// pages. The fixture has a colour form, where the menu keeps a page of its own, and a one-page
// form, where it is redrawn on the work page. The expected text starts with the newline that ends
// the empty row 1 and closes with one that the page text lacks, hence the newline added in
// comparisons.
const char* const MenuText = R"(

                             KORAVEL FILE CATALOG


                    1  Read a disk directory into the catalog
                    2  Add descriptions to file names
                    3  Give a disk its own catalog.
                    4  Delete a disk from the catalog.
                    5  Display all files for a disk name.
                    6  Display all disk names.
                    7  Print catalog to printer/screen/disk.
                    8  Purge deleted files from catalog.
                    9  Change program parameters.
                    Q  Quit - return to DOS.


                       Select an option.



                 Press  Esc  at most prompts to cancel function.

  From the shell: qz9-find finds a file, qz9-import reads a folder of images.

)";

class Menu : public ::testing::Test {
 protected:
  // The default argument lets TEST_F build the fixture. The colours are foreground 7, background 1
  // and highlight 14; the checks for 1 below rest on them.
  explicit Menu(bool colour = true) : t(colour) { p.console.ScreenColours = {7, 1, 14}; }
  test::TestProgram t;
  Program& p = t.p;
};

class MonoMenu : public Menu {
 protected:
  MonoMenu() : Menu(false) {}
};

// The leftover text shows that drawing clears the page first, since the whole page is compared.
TEST_F(Menu, DrawnAsPlacedInTheParameterColours) {
  p.console.Screen.SetActivePage(MenuPage);
  p.console.Screen.Print("left over");
  DrawMenu(p);
  EXPECT_EQ(MenuText, PageText(p, MenuPage) + "\n");
  const std::string normal(80, '.');
  // 29 plain cells and 7 highlighted ones mark columns 30 to 36, the word KORAVEL.
  EXPECT_EQ(normal.substr(0, 29) + "HHHHHHH" + normal.substr(36), AttrText(p, 3, MenuPage));
  EXPECT_EQ(normal.substr(0, 24) + "HHH" + normal.substr(27), AttrText(p, 22, MenuPage));
  for (int row : {6, 15, 18}) EXPECT_EQ(normal, AttrText(p, row, MenuPage)) << row;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(1, p.console.Screen.At(MenuPage, row, col).bg) << row << "," << col;
  EXPECT_EQ(1, p.console.Screen.Border());
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
}

TEST_F(Menu, DrawingClosesOpenFiles) {
  p.catalog.OpenRecords = std::make_unique<RecordFile>("C:QZ9.dta", Bytes(82, ' '));
  t.mm.printer.open = true;
  DrawMenu(p);
  EXPECT_FALSE(p.catalog.OpenRecords);
  EXPECT_FALSE(t.mm.printer.open);
}

TEST_F(Menu, ColourDisplayShowsTheKeptMenuPage) {
  p.console.Screen.SetActivePage(MenuPage);
  DrawMenu(p);
  p.console.Screen.SetActivePage(WorkPage);
  p.console.Screen.SetVisiblePage(WorkPage);
  p.console.Screen.Print("work of a function");
  std::uint64_t before = p.console.Screen.Generation();
  ReturnToMenu(p);
  EXPECT_GT(p.console.Screen.Generation(), before);
  EXPECT_EQ(MenuPage, p.console.Screen.VisiblePage());
  EXPECT_EQ(MenuPage, p.console.Screen.ActivePage());
  EXPECT_EQ(MenuText, PageText(p, MenuPage) + "\n");
  // 24 newlines separate 25 empty rows; the colour check below shows that the blank page also took
  // the background.
  EXPECT_EQ(std::string(24, '\n'), PageText(p, WorkPage));
  EXPECT_EQ(1, p.console.Screen.At(WorkPage, 1, 1).bg);
}

TEST_F(MonoMenu, ShowMenuDrawsTheMenuOnTheOnePage) {
  p.console.Screen.Print("work of a function");
  ReturnToMenu(p);
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
  EXPECT_EQ(MenuText, PageText(p, WorkPage) + "\n");
  EXPECT_EQ(std::string(24, '\n'), PageText(p, MenuPage));
}

// Starting from the menu page shows that Quit itself switches to the work page.
TEST_F(Menu, QuitLeavesABlankWorkPage) {
  p.console.Screen.SetActivePage(MenuPage);
  p.console.Screen.SetVisiblePage(MenuPage);
  DrawMenu(p);
  t.mm.printer.open = true;
  Quit(p);
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
  EXPECT_EQ(WorkPage, p.console.Screen.ActivePage());
  EXPECT_EQ(std::string(24, '\n'), PageText(p, WorkPage));
  EXPECT_EQ(std::string(24, '\n'), PageText(p, MenuPage));
  EXPECT_FALSE(t.mm.printer.open);
}

TEST_F(MonoMenu, QuitClearsTheOnePage) {
  DrawMenu(p);
  Quit(p);
  EXPECT_EQ(std::string(24, '\n'), PageText(p, WorkPage));
}

}  // namespace
}  // namespace qz9
