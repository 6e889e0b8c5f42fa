// Start-up: the date check, the display kind, the DOS version, the parameters, the
// title screen, the kept pages drawn while hidden, and the continue prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read/shell.h"
#include "support/program_fixture.h"

namespace qz9 {
namespace {

using test::AttrText;
using test::PageText;
using test::RowText;

// Each test queues its keys first and then calls StartUp or RestartFromColours, since the keys are
// read before those calls return. What is on the screen while a prompt waits is caught by the
// keyboard.onRead hook; the rest is checked afterwards on the program, its four pages and the
// simulated file system. Where start-up must stop, the FatalCalled exception stands for the end of
// the program, and the count of file changes shows that nothing was written on the way.
const std::string Blank = std::string(24, '\n');
const std::string ContinuePrompt = std::string(25, ' ') + "Press " + EnterGlyph + " to continue.";

class StartUpTest : public ::testing::Test, public test::ProgramFixture {
 protected:
  // GoogleTest builds a fixture without arguments, so the default gives the colour display;
  // MonoStartUp reaches the same constructor with false.
  explicit StartUpTest(bool colour = true) : ProgramFixture(colour) {}
};

class MonoStartUp : public StartUpTest {
 protected:
  MonoStartUp() : StartUpTest(false) {}
};

TEST_F(StartUpTest, ColourDisplayDrawsTheKeptPagesBehindTheTitle) {
  struct Seen {
    int visible;
    int active;
    std::string pages[4];
  } seen{};
  // The snapshot is taken inside the read, when the continue prompt is up. The hook overwrites it
  // at each read, so it can be relied on only because reads is checked to be 1 below.
  t.keyboard.onRead = [&] {
    seen.visible = p.console.Screen.VisiblePage();
    seen.active = p.console.Screen.ActivePage();
    for (int page = 0; page < 4; ++page) seen.pages[page] = PageText(p, page);
  };
  t.keys().Type("\r");
  StartUp(p);
  EXPECT_EQ(1, t.keyboard.reads);
  EXPECT_EQ(TitlePage, seen.visible);
  EXPECT_EQ(TitlePage, seen.active);
  // Blank is 24 line ends because PageText joins 25 rows, and empty rows add nothing of their own.
  EXPECT_EQ(Blank, seen.pages[WorkPage]);
  EXPECT_NE(std::string::npos, seen.pages[TitlePage].find("K O R A V E L  4.2"));
  EXPECT_NE(std::string::npos, seen.pages[MenuPage].find("KORAVEL FILE CATALOG"));
  EXPECT_NE(std::string::npos, seen.pages[ParametersPage].find("  Highlight color number ...... 14"));
  EXPECT_EQ(ContinuePrompt, RowText(p, 24, TitlePage));
  // The 25 spaces and "Press " fill 31 columns, so the highlight starts at column 32, covers six
  // cells, and leaves 43 normal ones to make 80.
  EXPECT_EQ(std::string(31, '.') + "HHHHHH" + std::string(43, '.'), AttrText(p, 24, TitlePage));
  EXPECT_EQ(7, p.console.ScreenColours.Foreground);
  EXPECT_EQ(1, p.console.ScreenColours.Background);
  EXPECT_EQ(14, p.console.ScreenColours.Highlight);
  EXPECT_EQ(1, p.console.Screen.At(MenuPage, 1, 1).bg);
  EXPECT_TRUE(p.ColourDisplay);
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST_F(MonoStartUp, EverythingOnTheOnePage) {
  std::string seen;
  t.keyboard.onRead = [&] { seen = PageText(p, WorkPage); };
  t.keys().Type("\r");
  StartUp(p);
  EXPECT_FALSE(p.ColourDisplay);
  EXPECT_EQ(WorkPage, p.console.Screen.VisiblePage());
  EXPECT_NE(std::string::npos, seen.find("K O R A V E L  4.2"));
  EXPECT_EQ(ContinuePrompt, RowText(p, 24, WorkPage));
  // A monochrome display has one page to show, so drawing on the other three would be lost; they
  // must stay blank.
  for (int page : {TitlePage, MenuPage, ParametersPage}) EXPECT_EQ(Blank, PageText(p, page)) << page;
}

TEST_F(StartUpTest, UnsetClockAsksForTheDateUntilItIsPlausible) {
  // This is the date a DOS clock starts from when nobody has set it, so it counts as no date at
  // all.
  t.mm.clock.date = "01-01-1980";
  const std::string prompt = std::string(29, ' ') + "TODAY'S DATE (MM-DD-YY)?";
  std::vector<std::string> row12, row14;
  Cell loading;
  t.keyboard.onRead = [&] {
    // Only the first read finds row12 empty, so the cell is copied once, before the loading
    // message can be replaced. This must come before the push_back. Column 35 follows the 34
    // leading spaces and holds the L.
    if (row12.empty()) loading = p.console.Screen.At(WorkPage, 12, 35);
    row12.push_back(RowText(p, 12, WorkPage));
    row14.push_back(RowText(p, 14, WorkPage));
  };
  // The first two answers are turned down and 1-1-84 is taken, which makes three date prompts. The
  // last Enter answers the continue prompt.
  t.keys().Type("12-25-83\r");
  t.keys().Type("today\r");
  t.keys().Type("1-1-84\r");
  t.keys().Type("\r");
  StartUp(p);
  ASSERT_FALSE(row12.empty());
  EXPECT_EQ(std::string(34, ' ') + "Loading data...", row12[0]);
  // The message is drawn in 7 on 0, not on the background 1 that the kept pages get from the
  // parameters.
  EXPECT_EQ((Cell{'L', 7, 0}), loading);
  int prompts = 0;
  // A read counts only when row 14 is the bare prompt, so a row that differs in any way, such as
  // one with part of an answer, is left out.
  for (const std::string& r : row14) prompts += r == prompt;
  EXPECT_EQ(3, prompts);
  EXPECT_TRUE(t.keys().keys.empty());
  EXPECT_EQ(TitlePage, p.console.Screen.VisiblePage());
}

TEST_F(StartUpTest, SetClockAsksNothing) {
  for (const char* date : {"12-22-1986", "03-04-2024"}) {
    SCOPED_TRACE(date);
    t.mm.clock.date = date;
    // The fixture lives through the whole loop, so without this reset the second date would show
    // two reads.
    t.keyboard.reads = 0;
    t.keys().Type("\r");
    StartUp(p);
    // The single read is the continue prompt; a question about the date would add more.
    EXPECT_EQ(1, t.keyboard.reads);
  }
}

TEST_F(StartUpTest, DosVersionDecidesTheTitleLine) {
  struct Case {
    int reported;
    int major;
  };
  // Of the reported versions tried, 2 alone is kept as 2; 3 and 6 are treated as DOS 1, title line
  // included.
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 1}, Case{6, 1}}) {
    SCOPED_TRACE(c.reported);
    t.mm.launcher.dosVersion = c.reported;
    t.keys().Type("\r");
    StartUp(p);
    EXPECT_EQ(c.major, p.DosMajorVersion);
    EXPECT_EQ(std::string(20, ' ') + "Note: You are running under DOS " + std::to_string(c.major) + ".",
              RowText(p, 20, TitlePage));
  }
}

TEST_F(StartUpTest, MissingIndexStartsANewCatalogOnEsc) {
  t.fs().Remove("/c/QZ9.dt2");
  // Esc answers the question about the missing index, and Enter then passes the continue prompt.
  t.keys().Type("\x1b\r");
  StartUp(p);
  EXPECT_TRUE(p.catalog.StartNewCatalog);
  EXPECT_EQ(0, p.catalog.DiskIndex.diskCount);
  EXPECT_EQ(0, p.catalog.DiskIndex.recordCount);
  EXPECT_EQ(TitlePage, p.console.Screen.VisiblePage());
  EXPECT_EQ(ContinuePrompt, RowText(p, 24, TitlePage));
  EXPECT_TRUE(t.keys().keys.empty());
}

TEST_F(StartUpTest, EscOverARecordFileWithoutItsIndexStopsAndChangesNothing) {
  // A record file that holds records, its index gone or with counts that cannot be read; a
  // record file of the end marker alone, or empty, holds none and a new catalogue starts.
  const std::string record = "FILE1   .TXTDISK1   " + std::string(46, ' ') + "01/01/86   100\r\n";
  // Both lines are 80 characters and a line end: the marker is 2 + 78, the record 12 + 8 + 46 + 8
  // + 6.
  const std::string end = "\\\x1A" + std::string(78, ' ') + "\r\n";
  struct Case {
    const char* what;
    std::string dta;
    std::optional<std::string> dt2;
    bool stops;
  };
  for (const Case& c : {Case{"records, no index", record + end, std::nullopt, true},
                        Case{"records, index counts unreadable", record + end, std::string("x\r\n"), true},
                        Case{"the end marker alone", end, std::nullopt, false},
                        Case{"an empty record file", "", std::nullopt, false}}) {
    SCOPED_TRACE(c.what);
    test::WatchedProgram w;
    w.fs().Put("/c/QZ9-PGM.DTA", FormatParameterFile(test::DefaultParameters()));
    w.fs().Put("/c/QZ9.dta", c.dta);
    if (c.dt2) w.fs().Put("/c/QZ9.dt2", *c.dt2);
    w.keys().Type("\x1b\r");
    // The count is taken after the files are put in place, so that only changes made by StartUp
    // can move it.
    const int mutations = w.fs().Mutations();
    if (c.stops) {
      // The exception is caught by hand because its text is compared too; ADD_FAILURE reports a
      // StartUp that returns.
      try {
        StartUp(w.p);
        ADD_FAILURE() << "started";
      } catch (const FatalCalled& fatal) {
        EXPECT_EQ(std::string(fatal.what()),
                  "QZ9.dta holds records but its index QZ9.dt2 is missing or unreadable: no new catalog is "
                  "started over it (restore the index, or move the record file away)");
      }
      EXPECT_EQ(mutations, w.fs().Mutations());
    } else {
      StartUp(w.p);
      EXPECT_TRUE(w.p.catalog.StartNewCatalog);
    }
  }
}

TEST_F(StartUpTest, LoadsTheIndexFromTheDataDrive) {
  t.fs().Put("/c/QZ9.dt2", test::IndexFile(true));
  t.keys().Type("\r");
  StartUp(p);
  EXPECT_EQ(1, p.catalog.DiskIndex.diskCount);
  EXPECT_EQ(5, p.catalog.DiskIndex.recordCount);
}

TEST_F(StartUpTest, DamagedParameterFileStopsTheProgram) {
  // The file ends after its first line: code 26 is the DOS end-of-file mark, and no parameter
  // values come before it.
  t.fs().Put("/c/QZ9-PGM.DTA", "\"QZ9-READ\"\r\n\x1A");
  int mutations = t.fs().Mutations();
  EXPECT_THROW(StartUp(p), FatalCalled);
  EXPECT_EQ(mutations, t.fs().Mutations());
}

TEST_F(StartUpTest, RestartTakesTheNewColoursAndDrawsAgain) {
  t.keys().Type("\r");
  StartUp(p);
  // Parameters are kept as text, here padded to two places; RestartFromColours must turn " 4" into
  // the number 4.
  p.ParameterTable.entry[Entry::Background] = " 4";
  // Both pages are moved off the title first, so finding the title visible later proves that the
  // restart switched to it.
  p.console.Screen.SetActivePage(WorkPage);
  p.console.Screen.SetVisiblePage(WorkPage);
  t.keys().Type("\r");
  RestartFromColours(p);
  EXPECT_EQ(4, p.console.ScreenColours.Background);
  EXPECT_EQ(TitlePage, p.console.Screen.VisiblePage());
  EXPECT_EQ(ContinuePrompt, RowText(p, 24, TitlePage));
  // The first start left background 1 on these pages, so a 4 in the corner shows that each was
  // drawn again.
  for (int page : {TitlePage, MenuPage, ParametersPage}) EXPECT_EQ(4, p.console.Screen.At(page, 1, 1).bg) << page;
  EXPECT_EQ("  Background color number......  4", RowText(p, 23, ParametersPage));
}

}  // namespace
}  // namespace qz9
