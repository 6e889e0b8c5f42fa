// Printing one disk's list: the question, the printer codes, the request for compressed
// print by hand, the two-column listing, and a printer that fails.
#include <gtest/gtest.h>

#include <string>

#include "listings/listing_fixture.h"

namespace qz9 {
namespace {

using test::DiskText;
using test::FillEntries;
using test::Row;
using test::RowText;
using test::SetDisk;
using test::TestProgram;

// Drives PrintDiskList from the Y/N question to the last printed byte, with an in-memory printer,
// scripted keys and a screen that can be read back. A fill helper puts the disk index, the chosen
// disk and the gathered rows into the Program, the test scripts its answers, and one call then
// runs the question, the printer codes, the sort and the listing. The outcome is read from the
// printer's bytes and open flag, from screen rows 24 and 25, and from the list itself. Keys have
// to be scripted before the call, because PrintDiskList reads them while it runs.
const std::string Epson8Lines = "CHR$(27) \"0\"";

// The 5-entry disk with a volume-name row, rows out of order as a merge may leave them.
void FiveEntriesWithLabel(Program& p) {
  // Records 1 to 6 belong to the disk, one for each row below, the volume-name row included.
  SetDisk(p, 1, DiskText("GAMES"), 1, 6);
  p.listings.ChosenDiskNumber = 1;
  p.listings.ChosenDiskName = "GAMES   ";
  // FillEntries looks for the category "Vol. Name " with its trailing blank, so volumeNameRow
  // starts at 3 here. Row cuts the first description to 36 characters, which leaves "Adventure in
  // the great underground e".
  FillEntries(p, {
                     Row("ZORK    .COM", "ADVENTURE", "Adventure in the great underground empire"),
                     Row("CHESS   .EXE", "BOARD", "Chess against the computer"),
                     Row("GAMES       ", "Vol. Name ", "Games collection, spring 1986"),
                     Row("ROGUE   .EXE", "ADVENTURE", "Dungeon crawl"),
                     Row("BASICA  .COM", "", ""),
                     Row("PACMAN  .COM", "ARCADE", "Maze game"),
                 });
}

// Makes disk 2 the chosen one behind a disk 1 of another name, so a heading taken from the wrong
// index entry would show OTHER. No row has the volume-name category, so volumeNameRow stays 0.
void FourEntries(Program& p) {
  SetDisk(p, 1, DiskText("OTHER"));
  SetDisk(p, 2, test::Pad("UTILS", 8) + " Single-Sided 8-sect  12K free");
  p.listings.ChosenDiskNumber = 2;
  p.listings.ChosenDiskName = "UTILS   ";
  FillEntries(p, {
                     Row("ASSEMBLE.COM", "", "Macro assembler"),
                     Row("DEBUG   .COM", "", "Debugger"),
                     Row("EDLIN   .COM", "", "Line editor"),
                     Row("LINK    .EXE", "", "Linker for object modules of all kinds"),
                 });
}

// Gives the program two working codes: entry 7 yields the byte 0F and entry 10 the bytes 1B 30. A
// test that builds its own TestProgram has to set these entries itself.
struct Printing : ::testing::Test {
  TestProgram t;
  void SetUp() override {
    t.p.ParameterTable.entry[Entry::Compressed15] = "CHR$(15)";
    t.p.ParameterTable.entry[Entry::Lines8] = Epson8Lines;
  }
};

TEST_F(Printing, TwoColumnListingsMatchTheirGoldens) {
  struct Case {
    const char* golden;
    void (*fill)(Program&);
  };
  // Each case needs a fresh program, because a run leaves a sorted list, printed bytes and the
  // code-sent flag behind.
  for (const Case& c : {Case{"print_volume_and_5.prn", FiveEntriesWithLabel}, Case{"print_4.prn", FourEntries}}) {
    SCOPED_TRACE(c.golden);
    TestProgram fresh;
    fresh.p.ParameterTable.entry[Entry::Compressed15] = "CHR$(15)";
    fresh.p.ParameterTable.entry[Entry::Lines8] = Epson8Lines;
    c.fill(fresh.p);
    fresh.keys().Type("Y");
    PrintDiskList(fresh.p, fresh.p.reader.EntryList, fresh.p.listings);
    EXPECT_EQ(test::FirstDifference(test::Golden(c.golden), test::ToBytes(fresh.mm.printer.output)), "");
    EXPECT_FALSE(fresh.mm.printer.open);
    EXPECT_TRUE(fresh.p.listings.CompressedCodeSent);
    // The sort cleared the row for its own message, which "printing..." covers.
    EXPECT_EQ(RowText(fresh.p, 25), std::string(30, ' ') + "    printing...");
  }
}

// The volume-name row goes first whatever its name: GAMES moves from row 3 to row 1, ahead of
// BASICA, and volumeNameRow has to move with it. The other rows follow in name order.
TEST_F(Printing, LeavesTheListSortedByName) {
  FiveEntriesWithLabel(t.p);
  t.keys().Type("y");
  PrintDiskList(t.p, t.p.reader.EntryList, t.p.listings);
  const EntryList& list = t.p.reader.EntryList;
  EXPECT_EQ(list.volumeNameRow, 1);
  std::string names;
  for (int i = 1; i <= list.count; ++i) names += list.rows[static_cast<std::size_t>(i)].name.substr(0, 6) + ",";
  EXPECT_EQ(names, "GAMES ,BASICA,CHESS ,PACMAN,ROGUE ,ZORK  ,");
}

TEST_F(Printing, BlankVolumeDescriptionIsNotPrinted) {
  SetDisk(t.p, 1, DiskText("EMPTY"));
  t.p.listings.ChosenDiskNumber = 1;
  FillEntries(t.p, {Row("EMPTY       ", "Vol. Name ", ""), Row("ONE     .TXT", "", "Only file")});
  t.keys().Type("Y");
  PrintDiskList(t.p, t.p.reader.EntryList, t.p.listings);
  // The literal is split before "0" because a hex escape takes in every hex digit after it. After
  // the codes come the 38-character disk text, a rule of equal width and one row: 12 characters of
  // name, a blank, 28 of the description's 36, and a blank. An empty volume description adds no
  // line between rule and row.
  EXPECT_EQ(t.mm.printer.output, "\x0f\x1b" "0" + DiskText("EMPTY") + "\r\n" + std::string(38, '=') + "\r\n" +
                                     "ONE     .TXT " + test::Pad("Only file", 28) + " \r\n");
}

// A refusal must come before the codes are sent, or a declined listing would still change the
// printer's mode.
TEST_F(Printing, NoOrEscPrintsNothing) {
  for (const char* answer : {"N", "n", "\x1b"}) {
    SCOPED_TRACE(answer);
    TestProgram fresh;
    FourEntries(fresh.p);
    fresh.keys().Type(answer);
    PrintDiskList(fresh.p, fresh.p.reader.EntryList, fresh.p.listings);
    EXPECT_EQ(fresh.mm.printer.output, "");
    EXPECT_FALSE(fresh.mm.printer.open);
  }
}

TEST_F(Printing, OtherAnswersAskAgainBehindTheLastAnswer) {
  FourEntries(t.p);
  t.keys().Type("XQN");
  PrintDiskList(t.p, t.p.reader.EntryList, t.p.listings);
  EXPECT_EQ(RowText(t.p, 25), std::string(30, ' ') + "Print hardcopy? (Y/N)  XQN");
  EXPECT_EQ(t.mm.printer.output, "");
}

TEST_F(Printing, ManyWrongAnswersNeverReachTheLockIndicatorOrScroll) {
  FourEntries(t.p);
  t.p.console.Screen.Clear();
  PrintAt(t.p, 1, 1, "top row");
  // The question starts at offset 30 and is 23 characters long, so answers are echoed from offset
  // 53. Forty of them would run to offset 93, past the 80 columns, and a write beyond the end of
  // row 25 could scroll "top row" away.
  t.keys().Type(std::string(40, 'X') + "N");
  PrintDiskList(t.p, t.p.reader.EntryList, t.p.listings);
  EXPECT_EQ(RowText(t.p, 1), "top row");
  std::string row25 = t.p.console.Screen.RowText(0, 25);
  // Offsets 72 to 79 must stay blank, which leaves 19 cells, 53 to 71, for the echoed answers.
  EXPECT_EQ(row25.substr(72), std::string(8, ' '));
  EXPECT_EQ(row25.substr(30, 23), "Print hardcopy? (Y/N)  ");
  EXPECT_NE(row25.find('N', 53), std::string::npos);
}

TEST_F(Printing, WithoutCompressedCodeTheUserIsAskedToSetIt) {
  struct Case {
    const char* name;
    std::string entry7, entry8, entry10;
    std::string codeBytes;
    bool compressed;
  };
  // Entry 8 is used only when entry 7 is empty: in the second case entry 7 breaks off after its
  // first item, and the good code in entry 8 is not tried. Entry 10 has no say in whether the user
  // is asked.
  const std::vector<Case> cases = {
      {"entries 7 and 8 empty, entry 10 of two items", "", "", "CHR$(27) CHR$(56)", "\x1b" "8", false},
      {"entry 7 malformed after one item", "CHR$(27) CHR$()", "CHR$(30)", "", "\x1b", false},
      {"entry 8 used when 7 is empty", "", "CHR$(27) \"M\"", "", "\x1bM", true},
      {"entry 10 malformed does not matter", "CHR$(15)", "", "\"\"", "\x0f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram fresh;
    FourEntries(fresh.p);
    fresh.p.ParameterTable.entry[Entry::Compressed15] = c.entry7;
    fresh.p.ParameterTable.entry[Entry::Compressed12] = c.entry8;
    fresh.p.ParameterTable.entry[Entry::Lines8] = c.entry10;
    // The extra Esc answers the request for compressed print, which appears only when no complete
    // code went out.
    fresh.keys().Type(c.compressed ? "Y" : "Y\x1b");
    PrintDiskList(fresh.p, fresh.p.reader.EntryList, fresh.p.listings);
    EXPECT_EQ(fresh.p.listings.CompressedCodeSent, c.compressed);
    // Esc at the request abandons the listing; the codes already sent stay sent.
    EXPECT_EQ(fresh.mm.printer.output.substr(0, c.codeBytes.size()), c.codeBytes);
    if (c.compressed) {
      EXPECT_GT(fresh.mm.printer.output.size(), c.codeBytes.size());
    } else {
      EXPECT_EQ(fresh.mm.printer.output, c.codeBytes);
      EXPECT_EQ(RowText(fresh.p, 25).substr(13, 49), "Place printer in compressed print mode and press ");
    }
  }
}

TEST_F(Printing, EnterAtTheCompressedRequestPrints) {
  FourEntries(t.p);
  t.p.ParameterTable.entry[Entry::Compressed15] = "";
  t.p.ParameterTable.entry[Entry::Lines8] = "";
  // The Enter answers the compressed-print request. With no codes to send, the disk text is the
  // first thing printed.
  t.keys().Type("Y\r");
  PrintDiskList(t.p, t.p.reader.EntryList, t.p.listings);
  EXPECT_EQ(t.mm.printer.output.substr(0, 38), t.p.catalog.DiskIndex.entries[2].text);
  EXPECT_EQ(RowText(t.p, 25), std::string(30, ' ') + "    printing...");
}

TEST_F(Printing, PrinterThatCannotOpenGetsAMessageAndAPause) {
  FourEntries(t.p);
  t.mm.printer.fails = true;
  // The Enter is for the pause after the message; the empty key list below shows that the pause
  // took it.
  t.keys().Type("Y\r");
  PrintDiskList(t.p, t.p.reader.EntryList, t.p.listings);
  EXPECT_EQ(RowText(t.p, 24), "               The printer cannot be opened; nothing was printed.");
  EXPECT_NE(RowText(t.p, 25).find("to continue"), std::string::npos);
  EXPECT_TRUE(t.keys().keys.empty());
  EXPECT_EQ(t.keys().exhausted, 0);
}

TEST_F(Printing, CommandThatFailsAtTheEndIsReported) {
  FourEntries(t.p);
  t.p.ParameterTable.entry[Entry::Compressed15] = "CHR$(15)";
  // The failure shows up only at closing, when the listing has already been written, so the
  // message speaks of an incomplete listing and not of nothing printed.
  t.mm.printer.failsOnClose = true;
  t.keys().Type("Y\r");
  PrintDiskList(t.p, t.p.reader.EntryList, t.p.listings);
  EXPECT_FALSE(t.mm.printer.output.empty());
  EXPECT_EQ(RowText(t.p, 24), std::string(11, ' ') + "The printer command failed; the listing may be incomplete.");
  EXPECT_EQ(t.keys().exhausted, 0);
}

// A printer that takes the codes and then refuses the listing.
class FailingPrinter : public MemoryPrinter {
 public:
  bool Write(const std::string& bytes) override {
    // Three writes pass because the codes go out item by item: CHR$(15), CHR$(27) and "0". The
    // fourth write, the first of the listing, is refused.
    if (++writes > 3) return false;
    return MemoryPrinter::Write(bytes);
  }
  int writes = 0;
};

TEST_F(Printing, PrinterThatStopsGetsAMessageAndIsClosed) {
  FailingPrinter printer;
  // Only the printer is replaced, so the keys typed into t still reach this program.
  Machine m{t.mm.display, t.mm.keyboard, t.mm.speaker, t.mm.clock, printer, t.mm.launcher, t.mm.drives, t.mm.options};
  Program p(m);
  p.ParameterTable.entry[Entry::Compressed15] = "CHR$(15)";
  p.ParameterTable.entry[Entry::Lines8] = Epson8Lines;
  FourEntries(p);
  t.keys().Type("Y\r");
  PrintDiskList(p, p.reader.EntryList, p.listings);
  EXPECT_EQ(printer.output, "\x0f\x1b" "0");
  EXPECT_FALSE(printer.open);
  EXPECT_EQ(RowText(p, 24), "         The printer stopped taking the listing; printing was given up.");
  EXPECT_EQ(t.keys().exhausted, 0);
}

}  // namespace
}  // namespace qz9
