// Choosing a disk by name: the screen, scrolling with wrap-around, exact names, "NO MATCH.".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "listings/listing_fixture.h"

namespace qz9 {
namespace {

using test::AttrText;
using test::DiskText;
using test::PageText;
using test::RowText;
using test::SetDisk;
using test::TestProgram;

// The order here is the scroll order, and the expected numbers below are positions in it, so
// moving a disk changes them. GAM is a prefix of GAMES and A+ holds a plus sign; the matching
// cases need both.
void FiveDisks(Program& p) {
  SetDisk(p, 1, DiskText("ALPHA"));
  SetDisk(p, 2, DiskText("GAMES"));
  SetDisk(p, 3, DiskText("GAM"));
  SetDisk(p, 4, DiskText("A+"));
  SetDisk(p, 5, DiskText("BETA"));
}

TEST(ChooseDisk, Screen) {
  TestProgram t;
  t.p.console.ScreenColours = {7, 0, 15};
  FiveDisks(t.p);
  // Keys are queued before the call because the chooser reads them while it runs; the page
  // compared is the one left after Esc.
  t.keys().Type("\x1b");
  ChooseDisk(t.p, t.p.listings);
  // The newline right after the opening bracket ends row 1, which puts the name field on row 10
  // and the closing bracket on row 25.
  EXPECT_EQ(PageText(t.p), R"(








                             Disk name:  ALPHA

              Enter name or press  + or - to scroll disk names.
                            (Press Esc to cancel.)











)");
  // H marks a highlighted cell: the plus sign in column 36 and the minus sign in column 41.
  EXPECT_EQ(AttrText(t.p, 12), std::string(35, '.') + "H....H" + std::string(39, '.'));
  EXPECT_EQ(AttrText(t.p, 13), std::string(35, '.') + "HHH" + std::string(42, '.'));
}

TEST(ChooseDisk, FieldShowsTheProposal) {
  // In the second case two pluses propose GAM, NONE matches nothing, and the field then shows
  // BETA, disk 5.
  struct Case {
    const char* keys;
    const char* field;
    bool noMatchShown;
  };
  // After "NO MATCH." the last disk is proposed, whatever was proposed before.
  for (const Case& c : {Case{"+\x1b", "GAMES", false}, Case{"++NONE\r\x1b", "BETA", true}}) {
    SCOPED_TRACE(c.keys);
    TestProgram t;
    FiveDisks(t.p);
    t.keys().Type(c.keys);
    ChooseDisk(t.p, t.p.listings);
    EXPECT_EQ(RowText(t.p, 10), std::string(29, ' ') + "Disk name:  " + c.field);
    EXPECT_EQ(RowText(t.p, 15), c.noMatchShown ? std::string(35, ' ') + "NO MATCH." : "");
  }
}

struct ChooseCase {
  const char* name;
  // A function and not a string, because CtrlEnd is pressed as a key code.
  std::function<void(ScriptedKeyboard&)> keys;
  int chosen;  // 0: cancelled
  bool noMatchShown;
};

TEST(ChooseDisk, ScrollingTypingAndMatching) {
  auto type = [](const char* s) { return [s](ScriptedKeyboard& k) { k.Type(s); }; };
  // Five pluses step through disks 2, 3, 4, 5 and back to 1. Where the earlier proposal is
  // forgotten, two pluses reach disk 3, XYZ fails and disk 5 is proposed, so the minus gives 4;
  // from disk 3 it would give 2.
  const std::vector<ChooseCase> cases = {
      {"Enter takes the first disk", type("\r"), 1, false},
      {"plus proposes the next", type("+\r"), 2, false},
      {"plus on the last disk wraps to the first", type("+++++\r"), 1, false},
      {"minus on the first disk wraps to the last", type("-\r"), 5, false},
      {"minus twice", type("--\r"), 4, false},
      {"typed name is matched on 8 padded characters", type("gam\r"), 3, false},
      {"the longer name", type("GAMES\r"), 2, false},
      {"a plus after the first cell is part of the name", type("a+\r"), 4, false},
      {"no match then proposes the last disk", type("XYZ\r\r"), 5, true},
      {"no match forgets the earlier proposal", type("++XYZ\r-\r"), 4, true},
      {"Esc cancels", type("+\x1b"), 0, false},
      {"erased field chooses the proposal",
       [](ScriptedKeyboard& k) {
         k.Type("++");
         k.Press(KeyCode::CtrlEnd);
         k.Type("\r");
       },
       3, false},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram t;
    FiveDisks(t.p);
    c.keys(t.keys());
    ChooseDisk(t.p, t.p.listings);
    // A key left over would mean that the chooser returned too early.
    EXPECT_TRUE(t.keys().keys.empty());
    if (c.chosen == 0) {
      EXPECT_EQ(t.p.console.LastKey, KeyCode::Esc);
    } else {
      EXPECT_NE(t.p.console.LastKey, KeyCode::Esc);
      EXPECT_EQ(t.p.listings.ChosenDiskNumber, c.chosen);
      // Disk numbers count from 1 and index the entries directly. The chosen name keeps its
      // padding to 8 characters.
      EXPECT_EQ(t.p.listings.ChosenDiskName, t.p.catalog.DiskIndex.entries[c.chosen].text.substr(0, 8));
    }
    EXPECT_EQ(RowText(t.p, 15), c.noMatchShown ? std::string(35, ' ') + "NO MATCH." : "");
  }
}

TEST(ChooseDisk, ATypedNameMatchesAStoredOneInAnyLetterCase) {
  struct Case {
    const char* typed;
    int chosen;  // 0: NO MATCH.
  };
  // "desq" fails although DESQview begins with it: a part of a name is not enough. Its Esc is
  // needed to leave the chooser after the miss.
  for (const Case& c : {Case{"desqview\r", 1}, Case{"DESQVIEW\r", 1}, Case{"games\r", 3}, Case{"Games\r", 3},
                        Case{"arcade\r", 2}, Case{"desq\r\x1b", 0}}) {
    SCOPED_TRACE(c.typed);
    TestProgram t;
    // Names from labels in mixed case, and one that differs from another in case alone: the
    // name as typed (in capitals, as the field gives it) first.
    SetDisk(t.p, 1, DiskText("DESQview"));
    SetDisk(t.p, 2, DiskText("Arcade"));
    SetDisk(t.p, 3, DiskText("GAMES"));
    SetDisk(t.p, 4, DiskText("Games"));
    t.keys().Type(c.typed);
    ChooseDisk(t.p, t.p.listings);
    EXPECT_TRUE(t.keys().keys.empty());
    if (c.chosen == 0) {
      EXPECT_EQ(RowText(t.p, 15), std::string(35, ' ') + "NO MATCH.");
    } else {
      EXPECT_EQ(t.p.listings.ChosenDiskNumber, c.chosen);
    }
  }
}

TEST(ChooseDisk, SameFirstEightCharactersGiveTheEarlierDisk) {
  TestProgram t;
  FiveDisks(t.p);
  SetDisk(t.p, 6, DiskText("ALPHA", "  12"));
  // Minus wraps from disk 1 to disk 6, whose name is also ALPHA. Enter still gives disk 1, so the
  // number follows the name and not the scroll position.
  t.keys().Type("-\r");
  ChooseDisk(t.p, t.p.listings);
  EXPECT_EQ(t.p.listings.ChosenDiskNumber, 1);
}

TEST(ChooseDisk, ShortIndexTextGivesAPaddedName) {
  TestProgram t;
  SetDisk(t.p, 1, "OLD");
  t.keys().Type("\r");
  ChooseDisk(t.p, t.p.listings);
  // Three characters of index text are filled up with five blanks.
  EXPECT_EQ(t.p.listings.ChosenDiskName, "OLD     ");
  EXPECT_EQ(t.p.listings.ChosenDiskNumber, 1);
}

TEST(ChooseDisk, EmptyIndexChoosesNothingAndOnlyEscLeaves) {
  struct Case {
    const char* keys;
    bool noMatchShown;
  };
  for (const Case& c : {Case{"+-\x1b", false}, Case{"\r\x1b", true}, Case{"XYZ\r\r\x1b", true}}) {
    SCOPED_TRACE(c.keys);
    TestProgram t;
    // A marker value: it must still be 7 at the end, which shows that no path through an empty
    // index stores a choice.
    t.p.listings.ChosenDiskNumber = 7;
    t.keys().Type(c.keys);
    ChooseDisk(t.p, t.p.listings);
    EXPECT_TRUE(t.keys().keys.empty());
    EXPECT_EQ(t.p.console.LastKey, KeyCode::Esc);
    EXPECT_EQ(t.p.listings.ChosenDiskNumber, 7);
    EXPECT_EQ(RowText(t.p, 10), std::string(29, ' ') + "Disk name:");
    EXPECT_EQ(RowText(t.p, 15), c.noMatchShown ? std::string(35, ' ') + "NO MATCH." : "");
  }
}

}  // namespace
}  // namespace qz9
