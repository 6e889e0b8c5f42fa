// The Find program over an in-memory machine: the screen as keys are typed, a found file's
// disk, the batch form's lines and statuses, the catalogue read again when another program
// changed it, and damaged or missing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/catalog_lock.h"
#include "app/context.h"
#include "app/startup.h"
#include "store/record_text.h"
#include "find/find_batch.h"
#include "find/find_catalogs.h"
#include "find/find_screen.h"
#include "find_records.h"
#include "testing/test_context.h"

namespace qz9::test {
namespace {

// A parameter file of 48 quoted lines: the data on the current drive C, colours 7, 1, 15.
std::string ParameterFile() {
  const char* entries[] = {"QZ9-READ", "QZ9-CAT", "QZ9-SORT", "QZ9-FIND", "QZ9", "DIR-LIST", "", "", "", "", "",
                           "", "", " 7", " 1", "15"};
  std::string text;
  for (const char* e : entries) text += std::string("\"") + e + "\"\r\n";
  for (int i = 0; i < 32; ++i) text += "\"\"\r\n";
  return text + "\x1a";
}

// The text takes 38 columns and the two record numbers 5 each, right-aligned: 1 becomes four
// blanks and 1, 46 becomes three blanks and 46. Record numbers count from 1, and both ends belong
// to the disk.
std::string IndexLine(const std::string& text38, int first, int last) {
  auto range = [](int n) {
    std::string s = "    " + std::to_string(n);
    return s.substr(s.size() - 5);
  };
  return "\"" + Field(text38, 38) + range(first) + range(last) + "\"\r\n";
}

// The record count leaves out the end marker: the four records of Utils and three of Games are
// counted as 7, although the record file holds an eighth, the marker. Tests pass counts that
// disagree with the lines to build damaged files.
std::string IndexFile(int disks, int records, const std::string& lines) {
  return " " + std::to_string(disks) + " \r\n " + std::to_string(records) + " \r\n" + lines + "\x1a";
}

const std::string UtilsText = "UTILS    Double-Sided 9-sect 300K free";
const std::string GamesText = "GAMES    Single-Sided 9-sect  12K free";

// Records 1 to 4 of the standard catalogue. The first is the disk's label, told by its category,
// and it counts as an entry in the results of an empty query.
std::vector<std::string> Utils() {
  return {Rec("UTILS       ", "UTILS", "Vol. Name ", "Tools of the trade", "01/02/86", "     0"),
          Rec("COMMAND .COM", "UTILS", "System", "The shell", "03/08/83", " 17792"),
          Rec("WS      .COM", "UTILS", "Editor", "WordStar word processor", "06/14/87", " 45000"),
          Rec("WSINSTAL.EXE", "UTILS", "Editor", "WordStar installation", "06/01/87", " 30000")};
}
// Records 5 to 7. PACMAN matches "w" through its description alone, and WS.BAK shares its name
// with WS.COM, so the order of results across disks shows.
std::vector<std::string> Games() {
  return {Rec("GAMES       ", "GAMES", "Vol. Name ", "", "05/04/84", "     0"),
          Rec("PACMAN  .EXE", "GAMES", "Games", "Eat the dots to win", "05/04/84", " 40960"),
          Rec("WS      .BAK", "GAMES", "", "old WordStar", "06/14/86", " 45000")};
}

// No separator is added, because a record brings its own CR LF: 80 characters and the line end, 82
// bytes.
std::string Joined(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r;
  return out;
}

class FindProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    t.fs().Put("/c/QZ9-PGM.DTA", ParameterFile());
    PutCatalogue("/c/QZ9", Joined(Utils()) + Joined(Games()) + EndMarkerRec(),
                 IndexFile(2, 7, IndexLine(UtilsText, 1, 4) + IndexLine(GamesText, 5, 7)));
  }
  void PutCatalogue(const std::string& base, const std::string& dta, const std::string& dt2) {
    t.fs().Put(base + ".dta", dta);
    t.fs().Put(base + ".dt2", dt2);
  }
  // The screen from the start to its end; true when it ended by itself.
  void RunScreen(bool all = false) {
    ASSERT_EQ(StartOutcome::Ready, StartCompanionProgram(p));
    RunFindScreen(p, catalogs, all);
  }
  FindOutput Batch(const std::string& query, FindFormat format = FindFormat::Text, bool all = false) {
    FindCatalogs fresh;
    return RunFindBatch(p, fresh, FindRequest{query, all, format, false, std::nullopt});
  }

  TestContext t;
  // p refers into t, so t must be declared before it.
  Context& p = t.p;
  FindCatalogs catalogs;
};

// A result row of the screen: the record's fields between single blanks, the description cut to 30.
std::string ScreenLine(const std::string& record) {
  // The cuts follow the record's fixed columns: name 12, disk 8, category 10, description 36, date
  // 8, size 6. With the description cut to 30 and five blanks between, a row is 79 characters
  // wide.
  return record.substr(0, 12) + " " + record.substr(12, 8) + " " + record.substr(20, 10) + " " + record.substr(30, 30) +
         " " + record.substr(66, 8) + " " + record.substr(74, 6);
}

const std::string KeysLine = " \x18\x19 choose Enter its disk F2 all catalogs F3 records only F5 copy Esc end";
// The 72 blanks and 7 blocks fill 79 columns of row 25. The lock's question is written over the
// blanks and leaves the blocks standing.
const std::string LockLine = std::string(72, ' ') + std::string(7, '\xDB');

TEST_F(FindProgram, TypingLetterByLetterUpdatesTheResultsAtEveryKey) {
  std::vector<std::string> counts;
  // The hook runs when the program asks for a key, before that key takes effect. Entry n, counted
  // from 0, therefore shows the screen after n keys: ten keys give ten entries, the first for the
  // empty field, and the Esc that ends the screen adds none.
  t.keys().onRead = [&] { counts.push_back(RowText(p, 23)); };
  t.keys().Type("ws.x\bcom\x1b\x1b");
  RunScreen();
  const std::vector<std::string> expected = {
      "7 files found on 2 disks",  // the empty query: every entry record
      "4 files found on 2 disks",  // w: WS.COM, WS.BAK, WSINSTAL.EXE by name, PACMAN.EXE by "win"
      "3 files found on 2 disks",  // ws
      "No files found.",           // ws.: a name without extension
      "No files found.",           // ws.x
      "No files found.",           // ws.
      "No files found.",           // ws.c
      "No files found.",           // ws.co
      "1 file found on 1 disk",    // ws.com
      "7 files found on 2 disks",  // Esc clears the field; the second Esc ends
  };
  EXPECT_EQ(counts, expected);
}

// Ten idle seconds on the search screen: no wake-up where the keyboard cannot tell the lock
// state, four a second on a console.
TEST_F(FindProgram, AnIdleScreenWakesOnlyWhereTheLockStateCanBeSeen) {
  for (const auto& [tellsLockState, wakeups] : {std::pair{false, 0}, std::pair{true, 40}}) {
    SCOPED_TRACE(tellsLockState);
    t.keys().wakeups = 0;
    t.keys().tellsLockState = tellsLockState;
    t.keys().Idle(10000);
    t.keys().Type("\x1b");
    RunScreen();
    EXPECT_EQ(t.keys().wakeups, wakeups);
  }
}

// The lock indicator in the field's reverse colours, as the field editor of every other
// screen draws it: the full blocks of no lock key are cells of the background colour.
TEST_F(FindProgram, TheLockIndicatorIsDrawnInReverseAsOnEveryScreen) {
  for (int state : {0, 1, 2, 3}) {
    SCOPED_TRACE(state);
    t.mm.keyboard.lockState = state;
    std::vector<Cell> cells;
    t.keys().onRead = [&] {
      cells.clear();
      for (int column = 73; column <= 79; ++column) cells.push_back(p.console.Screen.At(p.console.Screen.ActivePage(), 25, column));
    };
    t.keys().Type("\x1b");
    RunScreen();
    ASSERT_EQ(cells.size(), 7u);
    const std::string text = LockIndicatorText(state);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(cells[i].ch, static_cast<std::uint8_t>(text[i])) << i;
      EXPECT_EQ(cells[i].fg, p.console.ScreenColours.Background) << i;
      EXPECT_EQ(cells[i].bg, p.console.ScreenColours.Foreground) << i;
    }
  }
}

TEST_F(FindProgram, TheScreenShowsTheResultsInFileNameOrderWithTheBarOnTheFirst) {
  t.keys().Type("ws*");
  t.keys().Type("\x1b\x1b");
  std::string shownPage, shownBar, shownField;
  int reads = 0;
  t.keys().onRead = [&] {
    // The fourth read comes after w, s and *, with the whole query searched and no Esc taken yet.
    if (++reads == 4) {
      shownPage = PageText(p);
      shownBar = AttrText(p, 5);
      shownField = AttrText(p, 3);
    }
  };
  RunScreen();
  const std::vector<std::string> utils = Utils(), games = Games();
  const std::string headings =
      "File name    Disk     Category   Description                    Date       Size";
  // The results stand on rows 5 to 7, with WS.BAK from GAMES before the two files of UTILS: the
  // order is by file name, not by record number. The 15 line ends then lead from row 8 to the
  // count on row 23.
  const std::string expected = std::string(33, ' ') + "KORAVEL  Find\n" + "\n" + "    Find: ws*\n" + headings + "\n" +
                               ScreenLine(games[2]) + "\n" + ScreenLine(utils[2]) + "\n" + ScreenLine(utils[3]) +
                               "\n" + std::string(15, '\n') + "3 files found on 2 disks\n" + KeysLine + "\n" + LockLine;
  EXPECT_EQ(shownPage, expected);
  // The bar covers the 79 columns of a result and leaves the 80th as it was.
  EXPECT_EQ(shownBar, std::string(79, 'R') + ".");
  // The prompt takes 10 columns and the field 60, which is also the longest query it accepts.
  EXPECT_EQ(shownField, std::string(10, '.') + std::string(60, 'R') + std::string(10, '.'));
  // The cursor stays in the field on row 3 while the bar is on row 5, as typing goes on there.
  EXPECT_EQ(p.console.Screen.CursorRow(), 3);
}

TEST_F(FindProgram, UpDownAndPagesMoveTheBar) {
  // 45 files on one disk: three pages of results.
  std::vector<std::string> records = {Rec("BIG         ", "BIG", "Vol. Name ", "", "", "     0")};
  for (int i = 1; i <= 45; ++i) {
    // The leading zero makes name order the same as number order; without it F10 would come before
    // F2.
    std::string name = "F" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    records.push_back(Rec(Field(name, 8) + ".DAT", "BIG", "", "", "01/01/90", "   100"));
  }
  PutCatalogue("/c/QZ9", Joined(records) + EndMarkerRec(),
               IndexFile(1, 46, IndexLine("BIG      Double-Sided 9-sect 300K free", 1, 46)));
  std::vector<std::pair<std::string, std::string>> rows;
  t.keys().onRead = [&] {
    int barRow = 0;
    // Results use rows 5 to 22, so a page is 18 of them. barRow stays 0 if no row is highlighted.
    for (int r = 5; r <= 22; ++r)
      if (AttrText(p, r)[0] == 'R') barRow = r;
    rows.push_back({RowText(p, 5).substr(0, 12), std::to_string(barRow)});
  };
  t.keys().Type("f");
  t.keys().Press(KeyCode::Down);
  t.keys().Press(KeyCode::Down);
  t.keys().Press(KeyCode::Up);
  t.keys().Press(KeyCode::Up);
  t.keys().Press(KeyCode::Up);  // stays on the first
  t.keys().Press(KeyCode::PgDn);
  t.keys().Press(KeyCode::PgDn);
  t.keys().Press(KeyCode::PgDn);  // the last page: the bar on the last result
  t.keys().Press(KeyCode::PgUp);
  t.keys().Type("\x1b\x1b");
  RunScreen();
  const std::string big = Field("BIG", 12);
  // With 45 results and 18 rows, the last page starts at 45 - 18 + 1 = 28. From F01, PgDn puts
  // page and bar at 19. The next moves the bar to 37, but the page stops at 28, so the bar is on
  // row 5 + 37 - 28 = 14. The third takes the bar to 45, on row 22. PgUp takes 18 from both: page
  // at 10, bar on 27, again row 22.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {big, "5"},             // every entry: the label first
      {"F01     .DAT", "5"},  // f: the 45 files
      {"F01     .DAT", "6"},  {"F01     .DAT", "7"}, {"F01     .DAT", "6"}, {"F01     .DAT", "5"},
      {"F01     .DAT", "5"},   // Up on the first stays there
      {"F19     .DAT", "5"},   // PgDn: the next page, the bar with it
      {"F28     .DAT", "14"},  // the page stops at the last results; the bar goes 18 on
      {"F28     .DAT", "22"},  // the bar on the last result
      {"F10     .DAT", "22"},  // PgUp
      {big, "5"},             // Esc cleared the query
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(FindProgram, EnterShowsTheDiskWithTheFoundFileHighlightedAndComesBack) {
  std::vector<std::string> pages, attributes;
  t.keys().onRead = [&] {
    pages.push_back(PageText(p));
    std::string a;
    // Rows 3 to 6 are where the four records of UTILS appear on the disk's page. On the results
    // screen the same rows hold the field, the headings and the first two results.
    for (int r = 3; r <= 6; ++r) a += AttrText(p, r) + "\n";
    attributes.push_back(a);
  };
  t.keys().Type("wordstar");
  t.keys().Press(KeyCode::Down);
  // The first Enter opens the disk, the second answers its pause and returns to the results. Then
  // one Esc clears the query and one ends the screen.
  t.keys().Type("\r\r\x1b\x1b");
  RunScreen();
  // wordstar: WS.BAK, WS.COM, WSINSTAL.EXE; the bar on WS.COM, on UTILS.
  const std::vector<std::string> utils = Utils();
  // The disk's page shows the full 36-character description and puts two blanks between fields,
  // unlike a result row.
  auto gathered = [](const std::string& r) {
    return r.substr(0, 12) + "  " + r.substr(20, 10) + "  " + r.substr(30, 36) + "  " + r.substr(66, 8) + "  " +
           r.substr(74, 6);
  };
  std::string expected = std::string(29, ' ') + "Contents of UTILS\n\n";
  for (const std::string& r : utils) expected += gathered(r) + "\n";
  // The records end on row 6, so 18 more line ends after the last one's own put the prompt on row
  // 25.
  expected += std::string(18, '\n') + std::string(28, ' ') + "press \x11\xC4\xC4\xD9 to continue";
  const std::size_t atDisk = 10;  // the reads: 1 + 8 letters + Down
  // Stops the test before it indexes past the recorded pages if the screen ended early.
  ASSERT_GT(pages.size(), atDisk + 1);
  EXPECT_EQ(pages[atDisk], expected);
  const std::string normal = std::string(80, '.') + "\n";
  // WS.COM is the third record of UTILS, so of rows 3 to 6 it is row 5 that is highlighted, over
  // all 80 columns.
  EXPECT_EQ(attributes[atDisk], normal + normal + std::string(80, 'R') + "\n" + normal);
  // Back on the results as they were, the bar where it was.
  EXPECT_EQ(pages[atDisk + 1], pages[atDisk - 1]);
}

TEST_F(FindProgram, ALongDiskOpensAtThePageOfTheFoundFileAndEscComesBack) {
  std::vector<std::string> records;
  for (int i = 1; i <= 45; ++i) {
    std::string name = "F" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    // No label record this time, so the number in a file's name is also its record number and its
    // place on the disk.
    records.push_back(Rec(Field(name, 8) + ".DAT", "BIG", "", "", "01/01/90", "   100"));
  }
  PutCatalogue("/c/QZ9", Joined(records) + EndMarkerRec(),
               IndexFile(1, 45, IndexLine("BIG      Double-Sided 9-sect 300K free", 1, 45)));
  std::vector<std::string> shown;
  t.keys().onRead = [&] {
    std::string highlighted;
    // A page of the disk list uses rows 3 to 22, 20 entries. highlighted stays empty when the
    // found file is not on the page shown, as on page 3 below.
    for (int r = 3; r <= 22; ++r)
      if (AttrText(p, r)[0] == 'R') highlighted = RowText(p, r).substr(0, 12);
    shown.push_back(RowText(p, 3).substr(0, 12) + "|" + highlighted);
  };
  // Three letters and Enter are four keys, so the disk is first seen at the fifth read, shown[4].
  t.keys().Type("f30\r");
  t.keys().Type("\r");      // on to the last page, then the pause after the list
  t.keys().Type("\r");      // back to the results
  t.keys().Type("\r\x1b");  // the disk again, and Esc at its first pause
  t.keys().Type("\x1b\x1b");
  RunScreen();
  ASSERT_EQ(shown.size(), 10u);
  EXPECT_EQ(shown[4], "F20     .DAT|F30     .DAT");  // page 2 of the disk, entries 20 to 39, the first shown
  EXPECT_EQ(shown[5], "F40     .DAT|");              // page 3 and the pause after the list
  // Row 3 of the results screen is the field; cut to 12 characters, the query f30 reads f3.
  EXPECT_EQ(shown[6], "    Find: f3|F30     .DAT");  // the results, the bar on the found file
  EXPECT_EQ(shown[7], "F20     .DAT|F30     .DAT");
  EXPECT_EQ(shown[8], "    Find: f3|F30     .DAT");  // Esc at the pause: the results at once
}

TEST_F(FindProgram, ACatalogueChangedByAnotherProgramIsSeenAtTheNextSearch) {
  std::vector<std::string> counts;
  int reads = 0;
  t.keys().onRead = [&] {
    // The count is recorded before the files change, so the second entry still comes from the old
    // catalogue. The search for ws then finds WS4.EXE as a fourth file and counts three disks,
    // without a restart of the screen.
    counts.push_back(RowText(p, 23));
    // After the first letter, another program adds a disk of one WordStar file.
    if (++reads == 2)
      PutCatalogue("/c/QZ9",
                   Joined(Utils()) + Joined(Games()) + Rec("WS4     .EXE", "NEW", "", "WordStar 4", "", "   100") +
                       EndMarkerRec(),
                   IndexFile(3, 8, IndexLine(UtilsText, 1, 4) + IndexLine(GamesText, 5, 7) +
                                       IndexLine("NEW      Double-Sided 9-sect 300K free", 8, 8)));
  };
  t.keys().Type("ws\x1b\x1b");
  RunScreen();
  EXPECT_EQ(counts, (std::vector<std::string>{"7 files found on 2 disks", "4 files found on 2 disks",
                                              "4 files found on 3 disks", "8 files found on 3 disks"}));
}

TEST_F(FindProgram, ACatalogueInUseIsSaidAndWhatWasReadStays) {
  // Declared outside the hook so that the lock outlives the read that takes it and lasts until
  // reset.
  std::unique_ptr<FileLock> other;
  std::vector<std::string> rows;
  int reads = 0;
  t.keys().onRead = [&] {
    rows.push_back(RowText(p, 23) + "|" + RowText(p, 25));
    // The lock is taken before w arrives, so the search for w is the one that meets it. It is
    // given back at the third read, after Esc has cancelled the question and before s is typed.
    if (++reads == 1) other = t.fs().Lock("/c/QZ9.lck", LockMode::Exclusive, 0);
    if (reads == 3) other.reset();
  };
  // w: the lock's question on row 25, answered Esc; then s with the lock given back.
  t.keys().Type("w\x1bs\x1b\x1b");
  RunScreen();
  ASSERT_GE(rows.size(), 4u);
  // While the question is open, row 23 still has the count of the earlier search.
  EXPECT_EQ(rows[1], "7 files found on 2 disks|" + std::string(CatalogInUseText) + "  Enter try again, Esc cancel" +
                         std::string(2, ' ') + std::string(7, '\xDB'));
  EXPECT_EQ(rows[2], std::string(CatalogInUseText) + "|" + LockLine);
  // The w stayed in the field although its search was cancelled: three files is the result for ws,
  // not for s.
  EXPECT_EQ(rows[3], "3 files found on 2 disks|" + LockLine);
}

TEST_F(FindProgram, BadQueriesOnTheScreenSayWhyAndNeverStopIt) {
  struct Case {
    std::string typed;
    std::string row23;
  };
  // The 32 punctuation characters of ASCII. Written twice they make 64, enough to fill the field,
  // with the double quote at positions 1 and 33, counted from 0.
  const std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  const std::string badDate = "date>1987-13-40: not a date (write 1987, 1987-06 or 1987-06-14).";
  // The first 60 punctuation characters contain both quotes, a closed pair, so the query is valid
  // and finds nothing. Starting at position 2 leaves just the quote at 33, which is not closed.
  // The extra !!! and the x after 60 stars are refused by the full field, so the stars still match
  // all 7 records.
  const Case cases[] = {
      {"size>x", "size>x: a size is a number of bytes, or of K or M (size>100K)."},
      {"\"word", "A quote is not closed: end the phrase with \"."},
      {"size>99999999999999999999", "size>99999999999999999999: that size is too large."},
      {"date>1987-13-40", badDate},
      {(punctuation + punctuation).substr(0, 60) + "!!!", "No files found."},
      {(punctuation + punctuation).substr(2, 60), "A quote is not closed: end the phrase with \"."},
      {std::string(60, '*') + "x", "7 files found on 2 disks"},
      {std::string(60, '-'), "7 files found on 2 disks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TestContext fresh;
    fresh.fs().Put("/c/QZ9-PGM.DTA", ParameterFile());
    fresh.fs().files = t.fs().files;
    std::string row23, row3;
    std::size_t reads = 0;
    fresh.keys().onRead = [&] {
      // Read number size, counted from 0, follows the last typed character: for size>x, the
      // seventh. A refused character uses up a read like an accepted one, so longer texts than the
      // field need no other count.
      if (reads++ != c.typed.size()) return;
      row23 = RowText(fresh.p, 23);
      row3 = RowText(fresh.p, 3);
    };
    fresh.keys().Type(c.typed);
    fresh.keys().Type("\x1b\x1b");
    FindCatalogs own;
    ASSERT_EQ(StartOutcome::Ready, StartCompanionProgram(fresh.p));
    RunFindScreen(fresh.p, own, false);
    EXPECT_EQ(row23, c.row23);
    // The field holds 60 characters; a 61st is refused.
    EXPECT_EQ(row3, "    Find: " + c.typed.substr(0, 60));
  }
}

TEST_F(FindProgram, F2AndAllCatalogsSearchEveryCatalogueOnTheDataDrive) {
  PutCatalogue("/c/ARCHIVE", Rec("WS      .COM", "OLD", "", "WordStar 3", "01/01/84", " 40000") + EndMarkerRec(),
               IndexFile(1, 1, IndexLine("OLD      Double-Sided 9-sect 300K free", 1, 1)));
  // An index without its record file is not a catalogue of the drive.
  t.fs().Put("/c/LONELY.dt2", IndexFile(0, 0, ""));
  std::vector<std::string> rows;
  t.keys().onRead = [&] {
    // The key line names what F2 would switch to, so "this catalog" there means every catalogue is
    // being searched now.
    const bool all = RowText(p, 24).find("F2 this catalog") != std::string::npos;
    rows.push_back(RowText(p, 23) + "|" + RowText(p, 5) + (all ? "|all" : ""));
  };
  t.keys().Type("ws.com");
  t.keys().Press(60);  // F2
  t.keys().Press(60);
  t.keys().Type("\x1b\x1b");
  RunScreen();
  // The ten reads are the empty field, six letters, two presses of F2 and the first Esc. rows[6]
  // is thus the whole query, rows[7] the search of both catalogues and rows[8] the return to one.
  ASSERT_EQ(rows.size(), 10u);
  const std::string utilsWs = ScreenLine(Utils()[2]);
  EXPECT_EQ(rows[6], "1 file found on 1 disk|" + utilsWs);
  const std::string oldWs = Rec("WS      .COM", "OLD", "", "WordStar 3", "01/01/84", " 40000");
  // The catalogue's name and a blank take 9 columns, which the description gives up: 21 characters
  // instead of 30, so the row stays 79 wide.
  auto named = [](const std::string& catalog, const std::string& r) {
    return Field(catalog, 8) + " " + r.substr(0, 12) + " " + r.substr(12, 8) + " " + r.substr(20, 10) + " " +
           r.substr(30, 21) + " " + r.substr(66, 8) + " " + r.substr(74, 6);
  };
  // File name, then disk name: OLD before UTILS.
  EXPECT_EQ(rows[7], "2 files found on 2 disks|" + named("ARCHIVE", oldWs) + "|all");
  EXPECT_EQ(rows[8], "1 file found on 1 disk|" + utilsWs);
}

// The results in file-name order, walked with the bar from the first page to the last row:
// ties of name and disk (within one catalogue and across two), the page's end falling among
// them, found by a word or a phrase, pages to the last record, and fields of PC characters
// above 127 (compared as unsigned bytes, the letters a to z alone in upper case). What is
// expected is a plain stable sort of the records by their first 20 bytes, then the
// catalogue's name.
TEST_F(FindProgram, TheBarWalksEveryResultInFileNameOrder) {
  struct Catalogue {
    std::string name;
    std::vector<std::string> records;  // in file order, a disk's records together
  };
  struct Case {
    std::string name;
    std::vector<Catalogue> catalogues;  // the first is the program's own
    bool all;                           // every catalogue from the start
    std::string query;
    int step;                           // the bar moved by Down (1) or by PgDn (18)
    std::function<bool(const std::string&)> finds;  // the records the query finds (none: every one)
  };
  auto numbered = [](const std::string& name, const std::string& disk, int n) {
    return Rec(name, disk, "", "record " + std::to_string(n), "01/01/90", std::to_string(n));
  };
  // Ties: AAA.COM once a disk, SAME.TXT eight times on A and ten times on B; the 18th row
  // falls among B's.
  std::vector<std::string> ties;
  for (int i = 1; i <= 10; ++i) ties.push_back(numbered("SAME    .TXT", "B", i));
  ties.push_back(numbered("AAA     .COM", "B", 11));
  ties.push_back(numbered("ZZZ     .COM", "B", 12));
  for (int i = 13; i <= 20; ++i) ties.push_back(numbered("SAME    .TXT", "A", i));
  ties.push_back(numbered("AAA     .COM", "A", 21));
  ties.push_back(DeletedRec("AAA     .COM"));
  // A hundred records over seven disks, each disk's names in falling order.
  std::vector<std::string> hundred;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "F" + std::to_string(1000 - n) + (n % 3 ? ".TXT" : ".COM");
    hundred.push_back(numbered(Field(name.substr(0, 4), 8) + name.substr(4), "DISK" + std::to_string(7 - (n - 1) / 15), n));
  }
  // PC characters: É (0x90) and Ç (0x80) come after Z; é (0x82) is not É.
  const std::vector<std::string> pc = {
      Rec("CAF\x90    .TXT", "FRAN\x80" "AIS", "Texte", "caf\x82 cr\x8Ame", "07/04/07", "512"),
      Rec("\x80" "BC     .COM", "FRAN\x80" "AIS", "", "\xE1\xE2", "07/04/07", "1"),
      Rec("ZOO     .COM", "ZOO", "", "", "07/04/07", "2"),
      Rec("CAFE    .TXT", "ZOO", "", "CAF\x90", "07/04/07", "3"),
      Rec("CAF\x82    .TXT", "\x81" "BER", "", "", "07/04/07", "4"),
  };
  auto named = [](std::vector<std::string> names) {
    return [names](const std::string& r) { return std::find(names.begin(), names.end(), r.substr(0, 12)) != names.end(); };
  };
  const Case cases[] = {
      {"ties, the page's end among them", {{"QZ9", ties}}, false, "", 1, nullptr},
      {"ties found by a word", {{"QZ9", ties}}, false, "record", 1, nullptr},
      {"ties found by a phrase over the name's dot", {{"QZ9", ties}}, false, "\"e.t\"", 1, named({"SAME    .TXT"})},
      {"ties found by a phrase with a blank", {{"QZ9", ties}}, false, "\"record 1\"", 1,
       [](const std::string& r) { return r.substr(30, 8) == "record 1"; }},
      {"ties across two catalogues", {{"QZ9", ties}, {"ARCHIVE", ties}}, true, "", 1, nullptr},
      {"pages to the last record", {{"QZ9", hundred}}, false, "", ResultRows, nullptr},
      {"every record of a hundred", {{"QZ9", hundred}}, false, "", 1, nullptr},
      {"PC characters", {{"QZ9", pc}}, false, "", 1, nullptr},
      {"PC characters found", {{"QZ9", pc}}, false, "caf", 1, named({"CAFE    .TXT", "CAF\x82    .TXT", "CAF\x90    .TXT"})},
      {"PC characters found by one", {{"QZ9", pc}}, false, "\x90", 1, named({"CAFE    .TXT", "CAF\x90    .TXT"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestContext fresh;
    fresh.p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    fresh.fs().Put("/c/QZ9-PGM.DTA", ParameterFile());
    // Each catalogue's files, a disk's index line over its records; the rows expected.
    struct Expected {
      std::string catalogue, record;
      int number;
    };
    std::vector<Expected> expected;
    std::set<std::string> disks;
    for (const Catalogue& cat : c.catalogues) {
      std::string lines;
      int count = 0;
      for (std::size_t first = 0; first < cat.records.size();) {
        std::size_t last = first;
        const std::string disk = cat.records[first].substr(12, 8);
        while (last + 1 < cat.records.size() && cat.records[last + 1].substr(12, 8) == disk) ++last;
        if (disk != std::string(8, '/')) {
          lines += IndexLine(disk + " Double-Sided 9-sect 300K free", static_cast<int>(first) + 1,
                             static_cast<int>(last) + 1);
          ++count;
        }
        first = last + 1;
      }
      fresh.fs().Put("/c/" + cat.name + ".dta", Joined(cat.records) + EndMarkerRec());
      fresh.fs().Put("/c/" + cat.name + ".dt2", IndexFile(count, static_cast<int>(cat.records.size()), lines));
      for (std::size_t i = 0; i < cat.records.size(); ++i) {
        const std::string& r = cat.records[i];
        if (r.substr(12, 8) == std::string(8, '/')) continue;
        const bool wanted = c.finds ? c.finds(r) : UpperAscii(r).find(UpperAscii(c.query)) != std::string::npos;
        if (!wanted || (!c.all && &cat != &c.catalogues.front())) continue;
        expected.push_back({cat.name, r, static_cast<int>(i) + 1});
        disks.insert(cat.name + "/" + r.substr(12, 8));
      }
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
      if (const int k = std::memcmp(a.record.data(), b.record.data(), 20)) return k < 0;
      return a.catalogue < b.catalogue;
    });
    auto shown = [&](const Expected& e) {
      if (!c.all) return ScreenLine(e.record);
      const std::string& r = e.record;
      return Field(e.catalogue, 8) + " " + r.substr(0, 12) + " " + r.substr(12, 8) + " " + r.substr(20, 10) + " " +
             r.substr(30, 21) + " " + r.substr(66, 8) + " " + r.substr(74, 6);
    };
    const int n = static_cast<int>(expected.size());
    ASSERT_GT(n, 0);
    const int moves = (n - 1) / c.step + 1;
    // The bar's row at each key read after the query, and row 23 then.
    std::vector<std::string> bars, counts, firstPage;
    std::size_t reads = 0;
    fresh.keys().onRead = [&] {
      if (reads++ < c.query.size()) return;
      if (firstPage.empty())
        for (int r = 5; r <= 22; ++r) firstPage.push_back(RowText(fresh.p, r));
      for (int r = 5; r <= 22; ++r)
        if (AttrText(fresh.p, r)[0] == 'R') bars.push_back(RowText(fresh.p, r));
      counts.push_back(RowText(fresh.p, 23));
    };
    fresh.keys().Type(c.query);
    for (int i = 0; i < moves; ++i) fresh.keys().Press(c.step == 1 ? KeyCode::Down : KeyCode::PgDn);
    fresh.keys().Type("\x1b\x1b");
    FindCatalogs own;
    ASSERT_EQ(StartOutcome::Ready, StartCompanionProgram(fresh.p));
    RunFindScreen(fresh.p, own, c.all);
    ASSERT_GE(bars.size(), static_cast<std::size_t>(moves) + 1);
    for (int i = 0; i <= moves; ++i)
      EXPECT_EQ(bars[static_cast<std::size_t>(i)], shown(expected[static_cast<std::size_t>(std::min(i * c.step, n - 1))]))
          << "after " << i << " moves";
    EXPECT_EQ(counts.front(), CountText(static_cast<std::size_t>(n), static_cast<int>(disks.size())));
    // The first page as it was first drawn: its 18 rows, blank below the last result.
    for (int k = 0; k < ResultRows; ++k)
      EXPECT_EQ(firstPage[static_cast<std::size_t>(k)], k < n ? shown(expected[static_cast<std::size_t>(k)]) : "") << k;
  }
}

// The batch form's record lines: the report's, UTF-8, one a line.
std::string ReportLine(const std::string& record) {
  // The record is cut first and converted after, because the column positions hold for one byte a
  // character. In UTF-8 a letter such as \x82 becomes two bytes and would shift the fields behind
  // it.
  return Cp437ToUtf8(record.substr(0, 12) + " " + record.substr(12, 8) + " " + record.substr(20, 10) + " " +
                     record.substr(30, 36) + " " + record.substr(66, 8) + " " + record.substr(74, 6)) +
         "\n";
}

TEST_F(FindProgram, BatchLinesFormatsAndStatuses) {
  const std::vector<std::string> utils = Utils(), games = Games();
  FindOutput o = Batch("ws*");
  EXPECT_EQ(o.out, ReportLine(games[2]) + ReportLine(utils[2]) + ReportLine(utils[3]));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);

  // Without a collection file the collection's columns are there, empty (null in JSON).
  o = Batch("ws.com", FindFormat::Csv);
  EXPECT_EQ(o.out, "name,disk,category,description,date,size,kind,path,long_name,sha256,image\r\n"
                   "WS.COM,UTILS,Editor,WordStar word processor,1987-06-14,45000,file,,,,\r\n");
  o = Batch("cat:vol*", FindFormat::JsonLines);
  EXPECT_EQ(o.out,
            "{\"name\":\"GAMES\",\"disk\":\"GAMES\",\"category\":\"Vol. Name\",\"description\":\"\",\"date\":\"1984-05-04\",\"size\":0,\"kind\":\"label\",\"path\":null,\"long_name\":null,\"sha256\":null,\"image\":null}\n"
            "{\"name\":\"UTILS\",\"disk\":\"UTILS\",\"category\":\"Vol. Name\",\"description\":\"Tools of the trade\",\"date\":\"1986-01-02\",\"size\":0,\"kind\":\"label\",\"path\":null,\"long_name\":null,\"sha256\":null,\"image\":null}\n");
  EXPECT_EQ(o.status, 0);

  o = Batch("nothing");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 1);
  o = Batch("nothing", FindFormat::Csv);
  EXPECT_EQ(o.out, "name,disk,category,description,date,size,kind,path,long_name,sha256,image\r\n");
  EXPECT_EQ(o.status, 1);

  o = Batch("size>x");
  EXPECT_EQ(o.err, "qz9-find: size>x: a size is a number of bytes, or of K or M (size>100K).\n");
  EXPECT_EQ(o.status, 2);
  o = Batch("\"open");
  EXPECT_EQ(o.status, 2);
  o = Batch("caf\xE2\x82\xAC");
  EXPECT_EQ(o.err, "qz9-find: The character \xE2\x82\xAC is not in the PC character set.\n");
  EXPECT_EQ(o.status, 2);
}

TEST_F(FindProgram, BatchWithEveryCatalogueNamesIt) {
  PutCatalogue("/c/archive", Rec("WS      .COM", "OLD", "Caf\x82", "WordStar 3", "01/01/84", " 40000") + EndMarkerRec(),
               IndexFile(1, 1, IndexLine("OLD      Double-Sided 9-sect 300K free", 1, 1)));
  PutCatalogue("/c/ZED", Rec("WS      .COM", "UTILS", "", "", "", "") + EndMarkerRec(),
               IndexFile(1, 1, IndexLine(UtilsText, 1, 1)));
  FindOutput o = Batch("ws.com", FindFormat::Text, true);
  const std::string old = Rec("WS      .COM", "OLD", "Caf\x82", "WordStar 3", "01/01/84", " 40000");
  // File name, then disk, then the catalogue's name.
  EXPECT_EQ(o.out, "ARCHIVE  " + ReportLine(old) + "QZ9      " + ReportLine(Utils()[2]) + "ZED      " +
                       ReportLine(Rec("WS      .COM", "UTILS", "", "", "", "")));
  EXPECT_EQ(o.status, 0);
  o = Batch("ws.com disk:old", FindFormat::Csv, true);
  EXPECT_EQ(o.out, "catalog,name,disk,category,description,date,size,kind,path,long_name,sha256,image\r\n"
                   "ARCHIVE,WS.COM,OLD,Caf\xC3\xA9,WordStar 3,1984-01-01,40000,file,,,,\r\n");
  o = Batch("ws.com disk:old", FindFormat::JsonLines, true);
  EXPECT_EQ(o.out, "{\"catalog\":\"ARCHIVE\",\"name\":\"WS.COM\",\"disk\":\"OLD\",\"category\":\"Caf\xC3\xA9\",\"description\":\"WordStar 3\",\"date\":\"1984-01-01\",\"size\":40000,\"kind\":\"file\",\"path\":null,\"long_name\":null,\"sha256\":null,\"image\":null}\n");
}

TEST_F(FindProgram, BatchWithoutACatalogueOrWithOneInUse) {
  t.fs().files.erase("/c/QZ9.dt2");
  FindOutput o = Batch("ws*");
  EXPECT_EQ(o.err, "qz9-find: QZ9.dt2: no catalog here\n");
  EXPECT_EQ(o.status, 2);
  // Every catalogue of a drive without any.
  t.fs().files.erase("/c/QZ9.dta");
  o = Batch("ws*", FindFormat::Text, true);
  EXPECT_EQ(o.status, 2);

  SetUp();
  std::unique_ptr<FileLock> other = t.fs().Lock("/c/QZ9.lck", LockMode::Exclusive, 0);
  o = Batch("ws*");
  EXPECT_EQ(o.err, "qz9-find: " + std::string(CatalogInUseText) + "\n");
  EXPECT_EQ(o.status, 1);
  other.reset();

  // A reader holding the shared lock keeps no other reader waiting; only a change left to
  // finish asks for the exclusive lock.
  other = t.fs().Lock("/c/QZ9.lck", LockMode::Shared, 0);
  o = Batch("ws*");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  t.fs().Put("/c/QZ9.dtc", "QZ9.dt$ QZ9.dta\r\nQZ9.di$ QZ9.dt2\r\n");
  o = Batch("ws*");
  EXPECT_EQ(o.err, "qz9-find: " + std::string(CatalogInUseText) + "\n");
  EXPECT_EQ(o.status, 1);
  t.fs().files.erase("/c/QZ9.dtc");
  other.reset();

  // What stands at the lock file's name is said, with the remedy; no reader waits for it.
  t.fs().files.erase("/c/QZ9.lck");
  t.fs().directories["/c/QZ9.lck"] = true;
  o = Batch("ws*");
  EXPECT_EQ(o.err, "qz9-find: QZ9.lck is a folder, not a lock file: remove it\n");
  EXPECT_EQ(o.status, 2);
  t.fs().directories.erase("/c/QZ9.lck");

  t.fs().Put("/c/QZ9.dt2", " 1 \r\n 2 \r\n");
  o = Batch("ws*");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err.substr(0, 42), "qz9-find: QZ9.dt2: the index file is damag");
}

// A journal no program can finish stops changes; a reader goes on, naming it and what to do.
TEST_F(FindProgram, BatchGoesOnPastADamagedJournalAndSaysWhatToDo) {
  t.fs().Put("/c/QZ9.dtj", "QZ9 JOURNAL 1\r\n12 0:0");
  FindOutput o = Batch("ws*");
  EXPECT_EQ(o.err, "qz9-find: QZ9.dtj, the journal of an interrupted change, is damaged or does not fit QZ9.dt2: "
                   "it can be neither finished nor undone; keep a copy of the catalog's files, then delete "
                   "QZ9.dtj\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out, "");
  EXPECT_TRUE(t.fs().files.count("/c/QZ9.dtj"));
  // A program that changes the catalogue stops there, saying the same.
  BatchStart change = StartBatchProgram(p, false, LockMode::Exclusive);
  EXPECT_EQ(change.outcome, BatchStart::Outcome::Failed);
  EXPECT_EQ("qz9-find: " + change.message + "\n", o.err);
}

TEST_F(FindProgram, DamagedShortAndEmptyRecordFilesGiveAMessageOrResults) {
  struct Case {
    std::string name;
    std::string dta;
    std::string dt2;
    std::string query;
    int status;
    std::size_t lines;
    std::string err;
  };
  // Records of arbitrary bytes (no line feed among them), each ended by CR LF.
  std::string noise;
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 80; ++k) {
      // The factor 37 is odd, so 256 steps in a row give every byte value once, and the 400 bytes
      // here cover them all. A line feed becomes n, which keeps the count of output lines
      // meaningful.
      const int b = ((i * 80 + k) * 37 + 11) % 256;
      noise += static_cast<char>(b == '\n' ? 'n' : b);
    }
    noise += "\r\n";
  }
  const std::string notFit = "qz9-find: QZ9.dta: the record file does not fit the index QZ9.dt2: ";
  const std::string utils = Joined(Utils());
  // The short file has 3 x 82 + 20 bytes: three whole records and 20 bytes of the fourth. In the
  // file with too many records, record 3 is WS.COM where the end marker should be. An empty record
  // file is accepted when the index counts none, even without an end marker, and is an error when
  // it counts three.
  const Case cases[] = {
      {"empty catalogue", "", IndexFile(0, 0, ""), "", 1, 0, ""},
      {"records of arbitrary bytes", noise + EndMarkerRec(), IndexFile(1, 5, IndexLine(UtilsText, 1, 5)), "", 0, 5, ""},
      {"the same searched", noise + EndMarkerRec(), IndexFile(1, 5, IndexLine(UtilsText, 1, 5)),
       "size>0 date>1900 x* -y", 1, 0, ""},
      {"empty record file, records counted", "", IndexFile(1, 3, IndexLine(UtilsText, 1, 3)), "", 2, 0,
       notFit + "it ends before record 4, the end marker after the 3 records the index counts\n"},
      {"short last record", utils.substr(0, 82 * 3 + 20), IndexFile(1, 4, IndexLine(UtilsText, 1, 4)), "ws*", 2, 0,
       notFit + "it ends before record 5, the end marker after the 4 records the index counts\n"},
      {"more records than counted", utils + EndMarkerRec(), IndexFile(1, 2, IndexLine(UtilsText, 1, 2)), "", 2, 0,
       notFit + "record 3 is not the end marker after the 2 records the index counts\n"},
      {"lines ended by LF alone", std::string(80, 'A') + "\n" + std::string(80, 'B') + "\n",
       IndexFile(1, 1, IndexLine(UtilsText, 1, 1)), "a", 2, 0,
       "qz9-find: QZ9.dta: the record file is damaged: its lines end in LF alone, not CR LF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutCatalogue("/c/QZ9", c.dta, c.dt2);
    FindOutput o = Batch(c.query);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(static_cast<std::size_t>(std::count(o.out.begin(), o.out.end(), '\n')), c.lines);
    if (c.status == 2) continue;
    FindOutput csv = Batch(c.query, FindFormat::Csv);
    // One line more than the text form for the heading, also when no record is found.
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.out.begin(), csv.out.end(), '\n')), c.lines + 1);
  }
  // A record file missing while the index counts records.
  PutCatalogue("/c/QZ9", "", IndexFile(1, 3, IndexLine(UtilsText, 1, 3)));
  // Removing the file gives a different message from leaving it empty, the case tested above.
  t.fs().files.erase("/c/QZ9.dta");
  FindOutput o = Batch("x");
  EXPECT_EQ(o.err, "qz9-find: QZ9.dta: the record file is not there\n");
  EXPECT_EQ(o.status, 2);
}

TEST_F(FindProgram, ACatalogueThatNoLongerFitsIsSaidAndWhatWasReadStays) {
  std::vector<std::string> rows;
  int reads = 0;
  t.keys().onRead = [&] {
    // The new record file has four records and no end marker while the index still counts seven,
    // so the search for w fails and its message replaces the count.
    rows.push_back(RowText(p, 23));
    // Another program leaves the record file short of what the index counts.
    if (++reads == 1) t.fs().Put("/c/QZ9.dta", Joined(Utils()));
  };
  t.keys().Type("ws\x1b\x1b");
  RunScreen();
  ASSERT_EQ(rows.size(), 4u);
  // Row 23 holds the first 79 characters of the message.
  EXPECT_EQ(rows[1], "QZ9.dta: the record file does not fit the index QZ9.dt2: it ends before record");
  // After Esc the empty query shows results from the catalogue as first read, since the failed
  // reading did not discard it.
  EXPECT_EQ(RowText(p, 5).substr(0, 12), "COMMAND .COM");  // the catalogue as it was read
}

TEST_F(FindProgram, AnInterruptedChangeIsFinishedBeforeTheCatalogueIsRead) {
  // A commit that stopped after its marker: the new files wait under their temporary names.
  const std::string dta =
      Joined(Utils()) + Joined(Games()) + Rec("NEWFILE .TXT", "GAMES", "", "", "", "     1") + EndMarkerRec();
  t.fs().Put("/c/QZ9.dt$", dta);
  t.fs().Put("/c/QZ9.di$", IndexFile(2, 8, IndexLine(UtilsText, 1, 4) + IndexLine(GamesText, 5, 8)));
  t.fs().Put("/c/QZ9.dtc", "QZ9.dt$ QZ9.dta\r\nQZ9.di$ QZ9.dt2\r\n");
  FindCatalogs own;
  ASSERT_EQ(own.Update(p, false, false), FindCatalogs::Outcome::Reloaded) << own.Message();
  EXPECT_FALSE(t.fs().files.count("/c/QZ9.dtc"));
  FindOutput o = WriteFound(own, {"newfile", false, FindFormat::Text, false, std::nullopt});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(own.Update(p, false, false), FindCatalogs::Outcome::Unchanged);
}

}  // namespace
}  // namespace qz9::test
