// The parameters screen: its layout, the field loop, the printer sets, the question and the
// decision between the menu and the restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/params.h"
#include "read/shell.h"
#include "support/program_fixture.h"

namespace qz9 {
namespace {

using test::AttrText;
using test::PageText;
using test::RowText;

// Drives the parameters screen through queued keys and checks what it draws, stores, saves and
// returns. The fixture fills the parameter table, writes it as the file on C:, and draws the
// screen; a test then queues keys and calls Edit, which walks the 16 fields. Leaving them with a
// change brings the question whether to save, and the result tells the caller to show the menu or
// to restart. Changes stay in the table whatever the answer, while the file is rewritten only on
// Y, so tests check the two separately.
const std::string Q = "\"";

class ParametersScreen : public ::testing::Test {
 protected:
  explicit ParametersScreen(bool colour = true) : t(colour) {}

  // The order matters: the file is formatted from the finished table, and the copy in before is
  // taken after drawing, which rewrites the colour entries from the numbers in force.
  void SetUp() override {
    ParameterTable& table = p.ParameterTable;
    table = test::DefaultParameters();
    // Distinct texts let a lost or swapped extra value show after a save and load.
    for (int n = 1; n <= 32; ++n) table.extra[n] = "extra" + std::to_string(n);
    p.console.ScreenColours = {7, 1, 14};
    file = FormatParameterFile(table);
    t.fs().Put("/c/QZ9-PGM.DTA", file);
    if (p.ColourDisplay) {
      p.console.Screen.SetActivePage(ParametersPage);
      p.console.Screen.SetVisiblePage(ParametersPage);
    }
    DrawParametersScreen(p);
    before = p.ParameterTable;
  }

  // Option 9 on a colour display shows the parameters page first.
  ParametersExit Edit() {
    // An exit through the question leaves the work page showing, so a test that calls Edit in a
    // loop needs the parameters page put back each time.
    if (p.ColourDisplay) {
      p.console.Screen.SetActivePage(ParametersPage);
      p.console.Screen.SetVisiblePage(ParametersPage);
    }
    return EditParameters(p);
  }
  // Keys down to field n from field 1.
  void DownTo(int n) {
    // The keys are only queued here and assume that editing starts in field 1: n = 4 gives three
    // presses, n = 1 none.
    for (int i = 1; i < n; ++i) t.keys().Press(KeyCode::Down);
  }
  const Bytes& SavedFile() { return t.fs().files["/c/QZ9-PGM.DTA"]; }

  test::WatchedProgram t;
  Program& p = t.p;
  Bytes file;
  ParameterTable before;
};

class MonoParametersScreen : public ParametersScreen {
 protected:
  MonoParametersScreen() : ParametersScreen(false) {}
};

TEST_F(ParametersScreen, DrawnAsPlaced) {
  // No newline is added to this text: what follows its last newline is row 25, which is empty.
  EXPECT_EQ(R"(

Do not include drive spec nor file extension in names.

File names:
  'Disk Read' program ......... QZ9-READ.EXE
  'Add Categories' program .... QZ9-CAT .EXE
  'Sort/Print' program ........ QZ9-SORT.EXE
  'Find' program .............. QZ9-FIND.EXE
  Data files .................. QZ9     .DTA  &  .DT2 files
  Catalog list for one disk ... DIR-LIST
Printer set-up.  Enter printer control codes or press Alt + First letter for:
  for 15+ characters per inch . CHR$(15)                   Epson/IBM
  for 12 characters per inch .. CHR$(27) "M"               IDS
  for 10 characters per inch .. CHR$(27) "P"               Okidata
  for 8 lines per inch ........ CHR$(27) "0"
  for 6 lines per inch ........ CHR$(27) "2"
Drives:
  Program drive ...............
  Data file drive .............
Screen colors:   0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15
  Foreground color number .....  7
  Background color number......  1
  Highlight color number ...... 14
)",
            PageText(p, ParametersPage));
  const std::string normal(80, '.');
  EXPECT_EQ("...HHH" + normal.substr(6), AttrText(p, 3, ParametersPage));
  EXPECT_EQ(std::string(11, 'H') + normal.substr(11), AttrText(p, 5, ParametersPage));
  EXPECT_EQ(std::string(15, 'H') + std::string(39, '.') + "HHH...H" + normal.substr(61),
            AttrText(p, 12, ParametersPage));
  // Column 60 is the first letter of each printer family, the one to press with Alt.
  for (int row : {13, 14, 15}) EXPECT_EQ(std::string(59, '.') + "H" + normal.substr(60), AttrText(p, row, ParametersPage));
  EXPECT_EQ(std::string(7, 'H') + normal.substr(7), AttrText(p, 18, ParametersPage));
  EXPECT_EQ(normal, AttrText(p, 22, ParametersPage));
  // Row 21: the label in Highlight, then each number in its own colour on the background.
  for (int col = 1; col <= 15; ++col) EXPECT_EQ(14, p.console.Screen.At(ParametersPage, 21, col).fg) << col;
  // Each number takes three cells: colour 0 has columns 16 to 18, colour 15 has 61 to 63, so
  // column 64 is back to the foreground 7.
  for (int colour = 0; colour <= 15; ++colour)
    for (int col = 16 + 3 * colour; col < 19 + 3 * colour; ++col) {
      EXPECT_EQ(colour, p.console.Screen.At(ParametersPage, 21, col).fg) << col;
      EXPECT_EQ(1, p.console.Screen.At(ParametersPage, 21, col).bg) << col;
    }
  EXPECT_EQ(7, p.console.Screen.At(ParametersPage, 21, 64).fg);
}

// The numbers in use win over the entry's text: 15.4 is replaced by 15, and one-digit numbers are
// padded to two places.
TEST_F(ParametersScreen, ColourEntriesShowTheNumbersInForce) {
  p.console.ScreenColours = {15, 0, 3};
  p.ParameterTable.entry[Entry::Foreground] = "15.4";
  DrawParametersScreen(p);
  EXPECT_EQ("15", p.ParameterTable.entry[Entry::Foreground]);
  EXPECT_EQ(" 0", p.ParameterTable.entry[Entry::Background]);
  EXPECT_EQ(" 3", p.ParameterTable.entry[Entry::Highlight]);
  EXPECT_EQ("  Foreground color number ..... 15", RowText(p, 22, ParametersPage));
}

TEST_F(ParametersScreen, EscInFirstFieldWithoutChangesGoesToTheMenu) {
  t.keys().Type("\x1b");
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_TRUE(t.keys().keys.empty());
  EXPECT_EQ(0, t.keys().exhausted);
  EXPECT_EQ("", RowText(p, 25, ParametersPage));
  EXPECT_EQ(ParametersPage, p.console.Screen.VisiblePage());
  EXPECT_EQ(file, SavedFile());
}

TEST_F(ParametersScreen, UpInFirstFieldStaysThere) {
  t.keys().Press(KeyCode::Up);
  // N is no hex digit, so the escape \x1b ends before it; a digit or a letter A to F there would
  // need a split literal. Had Up wrapped round, ABC would not land in field 1.
  t.keys().Type("ABC\r\x1bN");
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ("ABC", p.ParameterTable.entry[Entry::ReadProgram]);
  EXPECT_EQ("QZ9-CAT", p.ParameterTable.entry[Entry::CategoriesProgram]);
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST_F(ParametersScreen, UpAndDownMoveBetweenFields) {
  // Three Downs and an Up reach field 3; Enter moves on to 4, and three Ups reach 1. Field 4 is
  // entered twice with nothing typed and keeps its name.
  DownTo(4);
  t.keys().Press(KeyCode::Up);
  t.keys().Type("SORTER\r");  // field 3
  for (int i = 0; i < 3; ++i) t.keys().Press(KeyCode::Up);
  t.keys().Type("READER\r\x1bN");  // field 1
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ("READER", p.ParameterTable.entry[Entry::ReadProgram]);
  EXPECT_EQ("SORTER", p.ParameterTable.entry[Entry::SortProgram]);
  EXPECT_EQ("QZ9-FIND", p.ParameterTable.entry[Entry::FindProgram]);
}

// Enter in field 16 goes straight to the question, so N follows without an Esc. The highlight went
// from 14 to 12, which calls for a restart even unsaved.
TEST_F(ParametersScreen, EnterInLastFieldLeavesTheFields) {
  DownTo(16);
  t.keys().Type("12\r");
  t.keys().Type("N");
  EXPECT_EQ(ParametersExit::Restart, Edit());
  EXPECT_EQ("12", p.ParameterTable.entry[Entry::Highlight]);
  EXPECT_TRUE(t.keys().keys.empty());
  EXPECT_EQ(file, SavedFile());
}

TEST_F(ParametersScreen, NamesAndDrivesAreTidied) {
  struct Case {
    int field;
    std::string typed;
    std::string stored;
  };
  // Names lose the part from the dot on and turn to capitals; drives gain a colon and end without
  // Enter; field 7, a printer code, is kept as typed.
  const std::vector<Case> cases = {
      {1, "GAMES.EX\r", "GAMES"}, {5, "cat.\r", "CAT"}, {6, "list.txt\r", "LIST"},
      {12, "b", "B:"},            {13, "a", "A:"},      {7, "x.y\r", "x.y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    p.ParameterTable = before;
    DownTo(c.field);
    t.keys().Type(c.typed + "\x1bN");
    Edit();
    EXPECT_EQ(c.stored, p.ParameterTable.entry[c.field]);
    EXPECT_TRUE(t.keys().keys.empty());
  }
}

TEST_F(ParametersScreen, AltKeysOnFirstPrinterFieldFillTheSets) {
  struct Case {
    int key;
    std::vector<std::string> codes;
  };
  const std::vector<Case> cases = {
      {KeyCode::AltI,
       {"CHR$(31)", "CHR$(30)", "CHR$(29)", "CHR$(27) " + Q + "B,6,$" + Q, "CHR$(27) " + Q + "B,8,$" + Q}},
      {KeyCode::AltO, {"CHR$(30)", "CHR$(29)", "CHR$(28)", "CHR$(27) CHR$(56)", "CHR$(27) CHR$(54)"}},
      {KeyCode::AltE,
       {"CHR$(15)", "CHR$(27) " + Q + "M" + Q, "CHR$(27) " + Q + "P" + Q, "CHR$(27) " + Q + "0" + Q,
        "CHR$(27) " + Q + "2" + Q}},
  };
  const char* families[] = {"Epson/IBM", "IDS", "Okidata", "", ""};
  // Each set replaces the one before, so that longer old codes must be blanked.
  p.ParameterTable.entry[Entry::Compressed15] = "a long old code of 25 ch.";
  p.ParameterTable.entry[Entry::Lines6] = "another long old code 25.";
  DrawParametersScreen(p);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes[0]);
    DownTo(7);
    // This text must vanish: the set overwrites the field being typed in along with the four after
    // it.
    t.keys().Type("typed");
    t.keys().Press(c.key);
    t.keys().Type("\x1b");  // the question follows: a set counts as a change
    t.keys().Type("N");
    EXPECT_EQ(ParametersExit::ShowMenu, Edit());
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(c.codes[i], p.ParameterTable.entry[7 + i]) << "entry " << 7 + i;
      // From column 33: the code, blanks, and from column 60 the printer family.
      std::string row = c.codes[i];
      // The code starts in column 33 and the family in 60, 27 cells on: CHR$(15) has 8 characters
      // and so needs 19 blanks.
      if (*families[i]) row += std::string(27 - row.size(), ' ') + families[i];
      EXPECT_EQ(row, RowText(p, 13 + i, ParametersPage).substr(32)) << "row " << 13 + i;
    }
    EXPECT_TRUE(t.keys().keys.empty());
  }
}

// The default codes are already the Alt+E set, so the entries end as they began; that N is
// consumed shows the question came all the same.
TEST_F(ParametersScreen, SameSetAgainStillCountsAsAChange) {
  DownTo(7);
  t.keys().Press(KeyCode::AltE);
  t.keys().Type("\x1bN");
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_TRUE(t.keys().keys.empty()) << "the question was not asked";
}

// Outside the first printer field Alt+E fills nothing: field 1 keeps its name, the cursor moves
// on, and X lands in field 2.
TEST_F(ParametersScreen, AltKeyOnAnotherFieldEndsItLikeEnter) {
  t.keys().Press(KeyCode::AltE);
  t.keys().Type("X\r\x1bN");
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ("QZ9-READ", p.ParameterTable.entry[Entry::ReadProgram]);
  EXPECT_EQ("X", p.ParameterTable.entry[Entry::CategoriesProgram]);
  EXPECT_EQ(before.entry[7], p.ParameterTable.entry[Entry::Compressed15]);
}

TEST_F(ParametersScreen, PrinterCodeChangedWithoutSaveNeedsNoRestart) {
  DownTo(10);
  t.keys().Type("CHR$(27) \"3\"\r\x1bN");
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ("CHR$(27) \"3\"", p.ParameterTable.entry[Entry::Lines8]);
  EXPECT_EQ(file, SavedFile());
  EXPECT_EQ(WorkPage, p.console.Screen.ActivePage());
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
}

TEST_F(ParametersScreen, ForegroundChangedWithoutSaveRestarts) {
  DownTo(14);
  t.keys().Type("14\r\x1bN");
  EXPECT_EQ(ParametersExit::Restart, Edit());
  EXPECT_EQ("14", p.ParameterTable.entry[Entry::Foreground]);
  EXPECT_EQ(file, SavedFile());
}

TEST_F(ParametersScreen, DataDriveOrFilesChangedRestarts) {
  struct Case {
    int field;
    std::string typed;
    ParametersExit exit;
  };
  // What is compared is the stored text: QZ9.DTA becomes QZ9 again and calls for no restart. A new
  // program drive needs none either, unlike a new data drive.
  const std::vector<Case> cases = {
      {13, "b", ParametersExit::Restart},
      {5, "OTHER\r", ParametersExit::Restart},
      {5, "QZ9.DTA\r", ParametersExit::ShowMenu},  // tidied back to the old name
      {12, "b", ParametersExit::ShowMenu},
      {15, " 1\r", ParametersExit::ShowMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Without the reset, OTHER from the second case would still be the old name when QZ9.DTA is
    // typed, and that case would restart.
    p.ParameterTable = before;
    DownTo(c.field);
    t.keys().Type(c.typed + "\x1bN");
    EXPECT_EQ(c.exit, Edit());
  }
}

// After the Esc at the question the fields start over with 14 as the old value, so the last Esc
// finds no change and no restart, though the colour was altered.
TEST_F(ParametersScreen, EscAtTheQuestionReturnsToTheFields) {
  DownTo(14);
  t.keys().Type("14\r\x1b");  // change the foreground, leave
  t.keys().Type("\x1b");    // Esc at the question: back to field 1
  t.keys().Type("\x1b");    // Esc at once: no question, no restart
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ("14", p.ParameterTable.entry[Entry::Foreground]);
  EXPECT_EQ("  Foreground color number ..... 14", RowText(p, 22, ParametersPage));
  EXPECT_EQ("", RowText(p, 25, ParametersPage));
  EXPECT_EQ(ParametersPage, p.console.Screen.VisiblePage());
  EXPECT_TRUE(t.keys().keys.empty());
  EXPECT_EQ(0, t.keys().exhausted);
}

// Down at the question acts as Esc does there. NEW is stored by then, so the second pass finds
// nothing changed.
TEST_F(ParametersScreen, LeavingKeyAtTheQuestionReturnsToTheFields) {
  t.keys().Type("NEW\r\x1b");
  t.keys().Press(KeyCode::Down);  // at the question
  t.keys().Type("\x1b");         // field 1 again, unchanged this time
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ("NEW", p.ParameterTable.entry[Entry::ReadProgram]);
  EXPECT_EQ(file, SavedFile());
}

TEST_F(ParametersScreen, QuestionIsAskedOnRow25AndErased) {
  std::vector<std::string> rows25;
  Cell field;
  t.keyboard.onRead = [&] {
    rows25.push_back(RowText(p, 25));
    // The question is 29 characters from column 25, ending in 53; after a blank its answer field
    // is column 55.
    field = p.console.Screen.At(ParametersPage, 25, 55);
  };
  t.keys().Type("NEW\r\x1bN");
  Edit();
  ASSERT_FALSE(rows25.empty());
  EXPECT_EQ(std::string(24, ' ') + "Make changes permanent? (Y/N)", rows25.back());
  // The answer's field is the cell behind the question, in reverse.
  EXPECT_EQ((Cell{' ', 1, 7}), field);
  EXPECT_EQ("", RowText(p, 25, WorkPage));
  EXPECT_EQ("", RowText(p, 25, ParametersPage));
  for (int col = 25; col <= 64; ++col) EXPECT_EQ(1, p.console.Screen.At(ParametersPage, 25, col).bg) << col;
}

TEST_F(ParametersScreen, PassingThroughEveryFieldChangesNothing) {
  // Values the fields cannot show whole: a trailing blank, a name longer than its field.
  p.ParameterTable.entry[Entry::Lines6] = "CHR$(27) ";
  p.ParameterTable.entry[Entry::FindProgram] = "LONGNAME1";
  p.ParameterTable.entry[Entry::ProgramDrive] = "C:";
  DrawParametersScreen(p);
  ParameterTable drawn = p.ParameterTable;
  // One Enter for each of the 16 fields; the last one leaves the screen, and with no change there
  // is no question.
  t.keys().Type(std::string(16, '\r'));
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(drawn.entry[n], p.ParameterTable.entry[n]) << "entry " << n;
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST_F(ParametersScreen, EveryFieldChangedSavedAndLoadedAgain) {
  const std::vector<std::string> typed = {"READ2",  "CAT2",     "SORT2",    "FIND2",   "DATA2", "LIST2",
                                          "C15",    "\"c12\" ", " c10",     "c8,8",    "c6",    "d",
                                          "e",      " 3",       " 4",       "5"};
  for (int n = 1; n <= 16; ++n) {
    // An Enter here would fall to the next field: after d it would pass field 13 unchanged and put
    // e in field 14.
    if (n == 12 || n == 13)
      t.keys().Type(typed[n - 1]);  // a one-character field ends by itself
    else
      t.keys().Type(typed[n - 1] + "\r");
  }
  t.keys().Type("Y");
  t.fs().AddDirectory("/d");
  t.mm.drives.MapFolder('D', "/d");
  // D: starts with the old file, so the new values read back later can only come from the save.
  t.fs().Put("/d/QZ9-PGM.DTA", file);
  EXPECT_EQ(ParametersExit::Restart, Edit());
  const std::vector<std::string> stored = {"READ2", "CAT2", "SORT2", "FIND2", "DATA2", "LIST2", "C15", "\"c12\" ",
                                           " c10",  "c8,8", "c6",    "D:",    "E:",    " 3",    " 4",   "5"};
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(stored[n - 1], p.ParameterTable.entry[n]) << "entry " << n;

  // Saved on the new program drive D:, and read back there by a fresh start.
  test::TestProgram again;
  again.fs().AddDirectory("/d");
  again.mm.drives.MapFolder('D', "/d");
  again.fs().Put("/d/QZ9-PGM.DTA", t.fs().files["/d/QZ9-PGM.DTA"]);
  again.keys().Type("d");
  LoadParameterFile(again.p);
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(stored[n - 1], again.p.ParameterTable.entry[n]) << "entry " << n;
  // The screen has no fields for the extra values; the save has to carry them through.
  for (int n = 1; n <= 32; ++n) EXPECT_EQ("extra" + std::to_string(n), again.p.ParameterTable.extra[n]) << n;
  EXPECT_EQ(file, SavedFile()) << "the file on C: is not the program drive any more";
}

TEST_F(ParametersScreen, SaveShowsSavingOnTheWorkPage) {
  t.keys().Type("NEW\r\x1bY");
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
  EXPECT_EQ("Saving...", RowText(p, 12, WorkPage).substr(29));
  ParameterParse parse = ParseParameterFile(SavedFile());
  ASSERT_TRUE(parse.table);
  EXPECT_EQ("NEW", parse.table->entry[1]);
  EXPECT_EQ("extra32", parse.table->extra[32]);
}

TEST_F(MonoParametersScreen, DrawnAndEditedOnTheOnePage) {
  EXPECT_EQ("  Highlight color number ...... 14", RowText(p, 24, WorkPage));
  t.keys().Type("NEW\r\x1bN");
  EXPECT_EQ(ParametersExit::ShowMenu, Edit());
  EXPECT_EQ(WorkPage, p.console.Screen.ActivePage());
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
  EXPECT_EQ("", RowText(p, 1, ParametersPage));
}

}  // namespace
}  // namespace qz9
