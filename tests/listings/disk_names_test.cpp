// The disk-name screen: the framed page, two columns of 18, page pauses, the sorted index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listings/listing_fixture.h"

namespace qz9 {
namespace {

using test::AttrText;
using test::DiskText;
using test::PageText;
using test::PauseRow;
using test::SetDisk;
using test::TestProgram;

// The frame in readable stand-ins: [ = 198, = = 205, T = 203, ^ = 202, ] = 181, | = 186.
std::string Cp437(std::string text) {
  for (char& c : text) {
    switch (c) {
      case '[': c = '\xC6'; break;
      case '=': c = '\xCD'; break;
      case 'T': c = '\xCB'; break;
      case '^': c = '\xCA'; break;
      case ']': c = '\xB5'; break;
      case '|': c = '\xBA'; break;
      default: break;
    }
  }
  return text;
}


// Two digits make text order equal number order: without the zero, D10 would sort before D2.
std::string Name(int i) { return "D" + std::string(i < 10 ? "0" : "") + std::to_string(i); }

// The page with the given disks in its left and right columns, built row by row.
std::string NamesPage(int firstLeft, int leftCount, int rightCount) {
  std::vector<std::string> rows(25);
  rows[0] = std::string(27, ' ') + "Names of Disks in Catalog";
  rows[1] = std::string(26, ' ') + Cp437("[============T============]");
  rows[22] = std::string(26, ' ') + Cp437("[============^============]");
  // Here r is the screen row counted from 1. The divider runs through rows 3 to 22, but disks fill
  // only rows 4 to 21, which gives the 18 lines of a column.
  for (int r = 3; r <= 22; ++r) {
    std::string row(79, ' ');
    row[39] = '\xBA';
    int k = r - 4;
    if (r >= 4 && r <= 21 && k < leftCount) row.replace(0, 38, DiskText(Name(firstLeft + k)));
    // The right column goes on where the left one ends: with D01 at the top left, D19 is at the
    // top right. Each text must be 38 characters, or the replacement would shift the row.
    if (r >= 4 && r <= 21 && k < rightCount) row.replace(41, 38, DiskText(Name(firstLeft + 18 + k)));
    while (row.back() == ' ') row.pop_back();
    rows[r - 1] = row;
  }
  rows[24] = PauseRow;
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) text += (i ? "\n" : "") + rows[i];
  return text;
}

// Disks D01 to Dn, entered in reverse order.
void Disks(Program& p, int n) {
  // Each disk's record range equals its entry position before sorting, so its origin can still be
  // told afterwards. With three disks, D03 is entry 1 and D01 is entry 3.
  for (int i = 1; i <= n; ++i) SetDisk(p, i, DiskText(Name(n + 1 - i)), i, i);
}

TEST(ShowDiskNames, EmptyCatalogueShowsTheFrameAndPauses) {
  TestProgram t;
  t.p.console.ScreenColours = {7, 0, 15};
  t.keys().Type("\r");
  ShowDiskNames(t.p);
  EXPECT_EQ(PageText(t.p), Cp437(R"(                           Names of Disks in Catalog
                          [============T============]
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                                       |
                          [============^============]

)") + PauseRow);
  EXPECT_EQ(AttrText(t.p, 1), std::string(80, '.'));
  // The frame line is highlighted over its 27 cells, while the heading above it is not.
  EXPECT_EQ(AttrText(t.p, 2), std::string(26, '.') + std::string(27, 'H') + std::string(27, '.'));
  EXPECT_EQ(AttrText(t.p, 10), std::string(39, '.') + "H" + std::string(40, '.'));
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST(ShowDiskNames, ColumnsAndPages) {
  struct Case {
    int disks;
    const char* keys;
    int firstLeft, left, right;  // the page left on the screen
  };
  // A page holds 36 disks, and filling it brings a pause even when no disk follows. With 72 disks
  // there are two such pauses and the final one, hence three Enters and an empty last page. When
  // both counts are 0, the first disk number has no effect.
  const std::vector<Case> cases = {
      {18, "\r", 1, 18, 0},
      {19, "\r", 1, 18, 1},
      {36, "\r\r", 1, 0, 0},  // the page pause, then an empty page before the final pause
      {37, "\r\r", 37, 1, 0},
      {36, "\x1b\r", 1, 18, 18},  // Esc at the page pause: no new page, the final pause waits
      {37, "\x1b\r", 1, 18, 18},
      {72, "\r\r\r", 37, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.disks) + " disks, keys " + (c.keys[0] == 27 ? "Esc" : "Enter"));
    TestProgram t;
    Disks(t.p, c.disks);
    t.keys().Type(c.keys);
    ShowDiskNames(t.p);
    EXPECT_TRUE(t.keys().keys.empty());
    // With the check above this fixes the number of pauses: no key is left over, and none is asked
    // for beyond those typed.
    EXPECT_EQ(t.keys().exhausted, 0);
    EXPECT_EQ(PageText(t.p), NamesPage(c.firstLeft, c.left, c.right));
  }
}

TEST(ShowDiskNames, LeavesTheIndexSortedWithItsRanges) {
  TestProgram t;
  Disks(t.p, 3);
  t.keys().Type("\r");
  ShowDiskNames(t.p);
  const DiskIndex& index = t.p.catalog.DiskIndex;
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(index.entries[static_cast<std::size_t>(i)].text, DiskText(Name(i)));
    // D01 was entered last, with record 3, so 4 - 1 = 3: the ranges must move together with their
    // texts.
    EXPECT_EQ(index.entries[static_cast<std::size_t>(i)].firstRecord, 4 - i);
  }
}

TEST(ShowDiskNames, ChooserStepsInNameOrderAfterwards) {
  TestProgram t;
  Disks(t.p, 3);
  t.keys().Type("\r");
  ShowDiskNames(t.p);
  // The first script is used up by now, so these keys go to the chooser: it starts at D01 and one
  // plus proposes D02.
  t.keys().Type("+\r");
  ChooseDisk(t.p, t.p.listings);
  EXPECT_EQ(t.p.listings.ChosenDiskName, "D02     ");
}

}  // namespace
}  // namespace qz9
