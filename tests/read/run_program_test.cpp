// The whole program: start-up, the menu's choices and their sequences, the restart after
// the parameters screen, the hand-off, quitting, and a long run on a flat stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "read/shell.h"
#include "store/store.h"
#include "support/disk_images.h"
#include "support/program_fixture.h"

namespace qz9 {
namespace {

using test::PageText;
using test::RowText;

const std::string Blank = std::string(24, '\n');

// What the program showed at one key read.
struct Read {
  int visible;
  int menuOption;
  std::string work;  // the work page
  std::uintptr_t stack;
};

class RunProgramTest : public ::testing::Test, public test::ProgramFixture {
 protected:
  explicit RunProgramTest(bool colour = true) : ProgramFixture(colour) {
    t.keyboard.onRead = [this] {
      reads.push_back({p.console.Screen.VisiblePage(), p.MenuOption, PageText(p, WorkPage), t.keyboard.stack});
    };
  }
  // Start-up's continue prompt, then the keys, then q.
  void Run(const std::string& keys) {
    t.keys().Type("\r" + keys + "q");
    RunProgram(p);
  }
  bool AtMenu(const Read& r) const {
    return p.ColourDisplay ? r.visible == MenuPage : r.work.find("Select an option.") != std::string::npos;
  }
  int MenuReads() const {
    int n = 0;
    for (const Read& r : reads) n += AtMenu(r);
    return n;
  }

  std::vector<Read> reads;
};

class MonoRunProgram : public RunProgramTest {
 protected:
  MonoRunProgram() : RunProgramTest(false) {}
};

TEST_F(RunProgramTest, StartsAtTheMenuAndQuits) {
  Run("");
  ASSERT_EQ(2u, reads.size());
  EXPECT_EQ(TitlePage, reads[0].visible);
  EXPECT_EQ(MenuPage, reads[1].visible);
  EXPECT_EQ(Blank, reads[1].work);
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
  EXPECT_EQ(Blank, PageText(p, WorkPage));
  EXPECT_EQ(Blank, PageText(p, MenuPage));
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST_F(RunProgramTest, LowerAndUpperQQuit) {
  for (const char* quit : {"q", "Q"}) {
    SCOPED_TRACE(quit);
    t.keys().Type(std::string("\r") + quit);
    RunProgram(p);
    EXPECT_TRUE(t.keys().keys.empty());
    EXPECT_EQ(0, t.keys().exhausted);
  }
}

TEST_F(RunProgramTest, AnswersThatAreNoOptionAreIgnored) {
  for (const char* key : {"\x1b", "\r", "0", " ", "x", "!", ":"}) {
    SCOPED_TRACE(int(key[0]));
    reads.clear();
    Run(key);
    EXPECT_EQ(3u, reads.size());
    for (const Read& r : reads) EXPECT_EQ(0, r.menuOption);
    EXPECT_EQ(MenuPage, reads[2].visible);
  }
}

TEST_F(RunProgramTest, DigitRunsItsOptionWithoutEnter) {
  Run("5\x1b");
  ASSERT_EQ(4u, reads.size());
  EXPECT_EQ(WorkPage, reads[2].visible);
  EXPECT_EQ(5, reads[2].menuOption);
  EXPECT_NE(std::string::npos, reads[2].work.find("Disk name:"));
  // Esc at the disk name: the menu again, on a blank work page.
  EXPECT_EQ(MenuPage, reads[3].visible);
  EXPECT_EQ(Blank, PageText(p, WorkPage));
}

TEST_F(RunProgramTest, InsertModeNeedsEnter) {
  t.keys().Type("\r");
  t.keys().Press(KeyCode::Ins);
  t.keys().Type("5\r\x1bq");
  RunProgram(p);
  ASSERT_EQ(6u, reads.size());
  EXPECT_EQ(MenuPage, reads[3].visible);  // "5" typed, waiting for Enter
  EXPECT_EQ(0, reads[3].menuOption);
  EXPECT_EQ(WorkPage, reads[4].visible);
  EXPECT_EQ(5, reads[4].menuOption);
}

TEST_F(RunProgramTest, ReadingDisksRepeatsUntilCancelled) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat or mtools missing";
  t.fs().Remove("/c/QZ9.dt2");
  t.fs().Put("/a.img", test::MakeImage({360, "GAMES", {test::DiskFile("CHESS.EXE", "x")}}));
  t.fs().Put("/b.img", test::MakeImage({180, "WORK", {test::DiskFile("MEMO.TXT", "yy")}}));
  t.mm.drives.AddImage('A', "/a.img");
  t.mm.drives.AddImage('B', "/b.img");
  // Esc at the index prompt begins a new catalogue; the first Enter at the data-disk
  // prompt creates its record file.
  t.keys().Type("\x1b\r1");
  t.keys().Type("a\r\rY");  // drive, proposed name, data disk, add
  t.keys().Type("b\rY");     // the next disk: the catalogue is open at once
  t.keys().Type("\x1bq");    // Esc at the drive prompt
  RunProgram(p);
  int drivePrompts = 0;
  for (const Read& r : reads) drivePrompts += r.work.find("Which drive (A,B,etc.)") != std::string::npos;
  EXPECT_EQ(3, drivePrompts);
  EXPECT_EQ(MenuPage, reads.back().visible);
  EXPECT_EQ(2, p.catalog.DiskIndex.diskCount);
  EXPECT_EQ("2\r\n", test::ToString(t.fs().files["/c/QZ9.dt2"]).substr(0, 3));
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST_F(RunProgramTest, AFailedReadAsksForTheDriveAgainAndChangesNothing) {
  // DISK1 with its five records; drive A holds no diskette.
  std::string records;
  for (int i = 1; i <= 5; ++i)
    records += "FILE" + std::to_string(i) + "   .TXT" + std::string("DISK1   ") + std::string(46, ' ') + "01/01/86" +
               "   100\r\n";
  records += "\\\x1A" + std::string(78, ' ') + "\r\n";
  t.fs().Put("/c/QZ9.dt2", test::IndexFile(true));
  t.fs().Put("/c/QZ9.dta", records);
  const Bytes index = t.fs().files["/c/QZ9.dt2"], recordBytes = t.fs().files["/c/QZ9.dta"];
  // Option 1, A, Enter at the error's pause; what the keys would do at the naming (the last
  // disk proposed, Enter, Enter, 2: update) meets the drive prompt instead.
  Run("1a\r\r\r2\x1b");
  int drivePrompts = 0, namings = 0;
  for (const Read& r : reads) {
    drivePrompts += r.work.find("Which drive (A,B,etc.)") != std::string::npos;
    namings += r.work.find("Name or Number of disk being read") != std::string::npos;
  }
  EXPECT_EQ(0, namings);
  EXPECT_GE(drivePrompts, 3);
  EXPECT_EQ(MenuPage, reads.back().visible);
  EXPECT_EQ(index, t.fs().files["/c/QZ9.dt2"]);
  EXPECT_EQ(recordBytes, t.fs().files["/c/QZ9.dta"]);
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST_F(RunProgramTest, AnImageCutShortIsSaidOnRow25OfTheNaming) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat or mtools missing";
  const Bytes whole = test::MakeImage({360, "GAMES", {test::DiskFile("CHESS.EXE", "x")}});
  t.fs().Put("/a.img", Bytes(whole.begin(), whole.begin() + 100000));
  t.fs().Put("/b.img", whole);
  t.mm.drives.AddImage('A', "/a.img");
  t.mm.drives.AddImage('B', "/b.img");
  std::vector<std::string> rows;
  t.keyboard.onRead = [&] {
    if (PageText(p).find("Name or Number of disk being read") != std::string::npos) rows.push_back(RowText(p, 25));
  };
  Run("1a\x1b" "1b\x1b");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "The image in A: is cut short (100000 of the 368640 bytes of its kind).");
  EXPECT_EQ(rows[1].find("cut short"), std::string::npos);
}

TEST_F(RunProgramTest, EscAtTheDataDiskPromptOfAReadAddsNothing) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat or mtools missing";
  t.fs().Put("/a.img", test::MakeImage({360, "GAMES", {test::DiskFile("CHESS.EXE", "x")}}));
  t.mm.drives.AddImage('A', "/a.img");
  Bytes index = t.fs().files["/c/QZ9.dt2"];
  Run("1a\r\x1b");  // drive, proposed name, Esc at the data-disk prompt
  EXPECT_NE(std::string::npos, reads[reads.size() - 2].work.find("data is in drive"));
  EXPECT_EQ(MenuPage, reads.back().visible);
  EXPECT_FALSE(t.fs().files.count("/c/QZ9.dta"));
  EXPECT_EQ(index, t.fs().files["/c/QZ9.dt2"]);
  EXPECT_EQ(0, p.catalog.DiskIndex.diskCount);
}

TEST_F(RunProgramTest, EscAtTheDataDiskPromptReturnsToTheMenu) {
  t.fs().Put("/c/QZ9.dt2", test::IndexFile(true));  // one disk, but no record file
  for (const char* option : {"3", "5"}) {
    SCOPED_TRACE(option);
    reads.clear();
    Run(std::string(option) + "\r\x1b");  // the proposed disk, then Esc at the prompt
    ASSERT_EQ(5u, reads.size());
    EXPECT_NE(std::string::npos, reads[3].work.find("data is in drive"));
    EXPECT_EQ(std::string::npos, reads[3].work.find("Contents of"));
    EXPECT_EQ(MenuPage, reads[4].visible);
    EXPECT_FALSE(t.fs().files.count("/c/QZ9.dta"));
  }
}

TEST_F(RunProgramTest, DeleteAsksOnRow11OfAClearedPage) {
  t.fs().Put("/c/QZ9.dt2", test::IndexFile(true));
  std::string index = test::ToString(t.fs().files["/c/QZ9.dt2"]);
  Run("4\rN");
  ASSERT_EQ(5u, reads.size());
  // The cursor was put on row 11 of a cleared page: an empty line, then "Verify - " on row 12.
  EXPECT_EQ(std::string::npos, reads[3].work.find("Disk name:"));
  std::size_t verify = reads[3].work.find("Verify");
  ASSERT_NE(std::string::npos, verify);
  EXPECT_EQ(11, std::count(reads[3].work.begin(), reads[3].work.begin() + static_cast<long>(verify), '\n'));
  EXPECT_EQ(MenuPage, reads.back().visible);
  EXPECT_EQ(index, test::ToString(t.fs().files["/c/QZ9.dt2"]));
}

TEST_F(RunProgramTest, ParametersPageIsShownAndLeft) {
  Run("9\x1b");
  ASSERT_EQ(4u, reads.size());
  EXPECT_EQ(ParametersPage, reads[2].visible);
  EXPECT_EQ(9, reads[2].menuOption);
  EXPECT_EQ(MenuPage, reads[3].visible);
}

TEST_F(MonoRunProgram, ParametersScreenAndMenuAreDrawnEachTime) {
  Run("9\x1b");
  ASSERT_EQ(4u, reads.size());
  EXPECT_NE(std::string::npos, reads[2].work.find("Printer set-up."));
  EXPECT_NE(std::string::npos, reads[3].work.find("Select an option."));
  for (const Read& r : reads) EXPECT_EQ(WorkPage, r.visible);
  for (int page : {TitlePage, MenuPage, ParametersPage}) EXPECT_EQ(Blank, PageText(p, page)) << page;
}

TEST_F(RunProgramTest, NewColoursAndDataDriveRestart) {
  t.fs().AddDirectory("/b");
  t.mm.drives.MapFolder('B', "/b");
  t.fs().Put("/b/QZ9.dt2", test::IndexFile(true));
  Bytes parameterFile = t.fs().files["/c/QZ9-PGM.DTA"];
  t.keys().Type("\r9");
  for (int i = 1; i < 13; ++i) t.keys().Press(KeyCode::Down);
  t.keys().Type("b");     // field 13, the data drive
  t.keys().Press(KeyCode::Down);
  t.keys().Type(" 4\r");  // field 15, the background
  t.keys().Type("\x1bN");
  t.keys().Type("\rq");   // the continue prompt of the restart
  RunProgram(p);
  ASSERT_GE(reads.size(), 3u);
  const Read& restart = reads[reads.size() - 2];
  EXPECT_EQ(TitlePage, restart.visible);
  EXPECT_EQ(MenuPage, reads.back().visible);
  EXPECT_EQ(1, p.catalog.DiskIndex.diskCount);
  EXPECT_EQ(4, p.console.ScreenColours.Background);
  for (int page : {TitlePage, MenuPage, ParametersPage}) EXPECT_EQ(4, p.console.Screen.At(page, 2, 2).bg) << page;
  EXPECT_EQ(parameterFile, t.fs().files["/c/QZ9-PGM.DTA"]);
}

TEST_F(RunProgramTest, SortPrintTakesOverFromDriveB) {
  t.fs().AddDirectory("/b");
  t.mm.drives.MapFolder('B', "/b");
  t.fs().Put("/b/QZ9-SORT.EXE", "program");
  t.mm.launcher.startable["/b/QZ9-SORT.EXE"] = true;
  p.ParameterTable.entry[Entry::ProgramDrive] = "C:";
  t.keys().Type("\r7");
  RunProgram(p);
  EXPECT_EQ(std::vector<std::string>{"/b/QZ9-SORT.EXE"}, t.mm.launcher.tried);
  EXPECT_EQ(2u, reads.size());
  EXPECT_NE(std::string::npos, PageText(p, WorkPage).find("LOADING DATA..."));
}

TEST_F(RunProgramTest, EscAtTheCompanionQuestionReturnsToTheMenu) {
  Run("2\x1b");
  ASSERT_EQ(4u, reads.size());
  EXPECT_NE(std::string::npos, reads[2].work.find("Which drive is QZ9-CAT on?"));
  EXPECT_EQ(MenuPage, reads[3].visible);
  EXPECT_EQ(Blank, PageText(p, WorkPage));
}

TEST_F(RunProgramTest, ThousandOperationsKeepTheStackFlat) {
  std::string keys;
  for (int i = 0; i < 1000; ++i) keys += "6\r";
  Run(keys);
  EXPECT_EQ(1001, MenuReads());
  std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
  for (const Read& r : reads)
    if (AtMenu(r)) {
      lowest = std::min(lowest, r.stack);
      highest = std::max(highest, r.stack);
    }
  // Every menu prompt waits at the same depth: nothing recursed.
  EXPECT_EQ(0u, highest - lowest);
  EXPECT_LT(t.keyboard.highestStack - t.keyboard.lowestStack, 64u * 1024u);
  EXPECT_TRUE(t.keys().keys.empty());
}

}  // namespace
}  // namespace qz9
