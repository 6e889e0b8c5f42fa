// The in-memory screen: pages, printing, scrolling.
#include <gtest/gtest.h>

#include "support/test_program.h"

namespace qz9 {
namespace {

// Prints through a Screen built on its own and reads the cells back as text by page and row. Rows
// and columns count from 1 but substr offsets from 0, so offset 77 is column 78.
TEST(Screen, PrintWrapsAndLeavesCursorBehindText) {
  Screen s;
  s.MoveCursor(3, 78);
  s.Print("abcd");
  EXPECT_EQ(s.RowText(0, 3).substr(77), "abc");
  EXPECT_EQ(s.RowText(0, 4).substr(0, 1), "d");
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorColumn(), 2);
}

TEST(Screen, EightyCharactersMoveToNextRowOnce) {
  Screen s;
  s.MoveCursor(5, 1);
  s.Print(std::string(80, 'x'));
  EXPECT_EQ(s.CursorRow(), 6);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST(Screen, PagesAreIndependent) {
  Screen s;
  s.SetActivePage(2);
  s.Print("menu");
  EXPECT_EQ(s.RowText(2, 1).substr(0, 4), "menu");
  EXPECT_EQ(s.RowText(0, 1).substr(0, 4), "    ");
  EXPECT_EQ(s.VisiblePage(), 0);
}

TEST(Screen, ScrollsAtTheBottom) {
  Screen s;
  s.MoveCursor(25, 1);
  s.PrintLine("last");
  // Ending a line on row 25 scrolls the page, which lifts the text to row 24.
  EXPECT_EQ(s.RowText(0, 24).substr(0, 4), "last");
}

// Lines 1 to 30 on a page that scrolls, another page left alone: every way of looking at a
// page (a cell, a row, the whole page) shows lines 7 to 30 in order, the new bottom row blank
// in the colours of the scroll; a cell put back lands where it was read.
TEST(Screen, ManyScrollsKeepEveryRowInItsPlace) {
  Screen s;
  s.SetActivePage(1);
  s.Print("other page");
  s.SetActivePage(0);
  s.SetColours(2, 1);
  for (int line = 1; line <= 30; ++line) s.PrintLine("line " + std::to_string(line));
  for (int look = 0; look < 2; ++look) {
    SCOPED_TRACE(look);
    const Page& page = s.PageCells(0);
    for (int row = 1; row <= 24; ++row) {
      const std::string text = "line " + std::to_string(row + 6);
      EXPECT_EQ(s.RowText(0, row).substr(0, text.size()), text);
      EXPECT_EQ(page[static_cast<std::size_t>(row - 1)][0].ch, 'l');
      EXPECT_EQ(s.At(0, row, 6).ch, text[5]);
    }
    EXPECT_EQ(s.RowText(0, 25), std::string(80, ' '));
    EXPECT_EQ(s.At(0, 25, 1).bg, 1);
    EXPECT_EQ(s.RowText(1, 1).substr(0, 10), "other page");
  }
  s.Put(3, 1, Cell{'L', 7, 0});
  s.PrintLine("line 31");
  EXPECT_EQ(s.RowText(0, 2).substr(0, 6), "Line 9");
  EXPECT_EQ(s.RowText(0, 24).substr(0, 7), "line 31");
}

TEST(Screen, ColourNumbersFoldIntoTheDisplayRange) {
  EXPECT_EQ(ForegroundColour(14), 14);
  EXPECT_EQ(ForegroundColour(20), 20);
  // 33 - 32 = 1 and -1 + 32 = 31, so negative numbers fold too.
  EXPECT_EQ(ForegroundColour(33), 1);
  EXPECT_EQ(ForegroundColour(-1), 31);
  EXPECT_EQ(BackgroundColour(17), 1);
}

}  // namespace
}  // namespace qz9
