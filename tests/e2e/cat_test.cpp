// Add Categories under a real terminal: menu option 2 starts qz9-cat from beside qz9-read with
// the machine options, a session of typing, F3, F4, F2 and Esc back to qz9-read, the record
// file compared with one written from the format; and kills in the middle of saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

constexpr const char* Tab = "\t";
constexpr const char* F2 = "\x1bOQ";
constexpr const char* F3 = "\x1bOR";
constexpr const char* F4 = "\x1bOS";

std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + 82 <= bytes.size(); at += 82) out.push_back(bytes.substr(at, 82));
  return out;
}

// The same record with another category and description.
std::string WithFields(const std::string& record, const std::string& category, const std::string& description) {
  return record.substr(0, 20) + Pad(category, 10) + Pad(description, 36) + record.substr(66);
}

// The program's arguments as the system holds them (argv[0] first).
std::vector<std::string> CommandLine(pid_t pid) {
  std::string bytes = ReadHostFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    out.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Waits for the text to stand at (row, column), failing the test with the screen when not.
void Expect(Terminal& t, int row, int col, const std::string& text) {
  ASSERT_TRUE(t.WaitForText(row, col, text)) << "waiting for \"" << text << "\"\n" << t.Describe();
}

void Keys(Terminal& t, const std::string& bytes) {
  t.Type(bytes);
  t.Settle();
}

TEST(AddCategories, OptionTwoStartsItAndWhatIsTypedLandsInTheRecordFile) {
  Workspace ws;
  Demo demo(ws);
  Terminal t(demo.Options());
  ReachMenu(t);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CatalogueUtilsAndLetters(t);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const std::string recordFile = demo.work + "/QZ9.dta";
  const std::string before = ws.ReadFile(recordFile);

  t.Type("2");
  Expect(t, 1, 29, "KORAVEL  Add Categories");
  Expect(t, 10, 30, "Disk name:  UTILS");
  // The program running now is qz9-cat from the folder of qz9-read, with the machine options.
  std::vector<std::string> argv = CommandLine(t.Pid());
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(std::string(QZ9_PROGRAM_DIR) + "/qz9-cat", argv[0]);
  EXPECT_EQ(demo.args, std::vector<std::string>(argv.begin() + 1, argv.end()));

  t.Type(Enter);
  Expect(t, 3, 1, "File name    Category   Description");
  Expect(t, 4, 14, "Vol. Name");
  // The label's description, then COPYALL's category and description; DOCS's description
  // takes COPYALL's with F3; EDIT's category fills the two below with F4; README's category is
  // picked from the list with F2.
  Keys(t, "Utility disk");
  Keys(t, Enter);
  Keys(t, "BATCH");
  Keys(t, Tab);
  Keys(t, "Copies all files \xC3\xA9t\xC3\xA9");  // UTF-8 é, stored as the PC's 0x82
  Keys(t, Enter);
  Keys(t, F3);
  Keys(t, Down);
  Keys(t, "TEXT");
  Keys(t, F4);
  Expect(t, 25, 1, "Fill the 2 blank categories below with TEXT? (Y/N)");
  Keys(t, "y");
  Expect(t, 25, 1, "Filled 2 categories.");
  Keys(t, Down);
  Keys(t, F2);
  Expect(t, 4, 26, "┌── Categories ");
  Expect(t, 5, 27, " BATCH                   1 ");
  Expect(t, 6, 27, " TEXT                    3 ");
  Keys(t, "b");  // the bar stood on README's own TEXT
  Keys(t, Enter);
  Expect(t, 8, 14, "BATCH ");
  Keys(t, Up);  // README's row is left, and saved
  TypeEsc(t);
  Expect(t, 10, 30, "Disk name:  UTILS");
  TypeEsc(t);
  ReachTitle(t);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  argv = CommandLine(t.Pid());
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(QZ9_READ, argv[0]);
  t.Type(Enter);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();

  // The golden: UTILS's records as the format places its directory, with the typed fields.
  std::vector<std::string> utils = Records(LabelledDiskRecords(demo.Image("utils-360.img"), "UTILS"));
  ASSERT_EQ(6u, utils.size());
  ASSERT_EQ("COPYALL .BAT", utils[1].substr(0, 12));
  ASSERT_EQ("README  .TXT", utils[4].substr(0, 12));
  std::vector<std::string> expected = {
      WithFields(utils[0], "Vol. Name", "Utility disk"),
      WithFields(utils[1], "BATCH", "Copies all files \x82t\x82"),
      WithFields(utils[2], "Subdir.", "Copies all files \x82t\x82"),
      WithFields(utils[3], "TEXT", ""),
      WithFields(utils[4], "BATCH", ""),
      WithFields(utils[5], "TEXT", ""),
  };
  std::string golden;
  for (const std::string& r : expected) golden += r;
  golden += before.substr(golden.size());
  const std::string after = ws.ReadFile(recordFile);
  EXPECT_EQ(golden, after);
  // Only bytes 20 to 65 of the edited records differ from the file before.
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i % 82 < 20 || i % 82 >= 66) {
      ASSERT_EQ(before[i], after[i]) << "offset " << i;
    }
  }
  QuitFromMenu(t);
}

// A catalogue of one disk written by the test: its record file, index and parameter file.
void LayCatalogue(Workspace& ws) {
  ws.Folder("c");
  ws.PlaceParameterFile("c");
  std::string records = Record("MYDISK      ", "MYDISK", "Vol. Name ", "", "01/02/99", SizeField(0)) +
                        Record("A       .TXT", "MYDISK", "", "", "01/02/99", SizeField(10)) +
                        Record("B       .TXT", "MYDISK", "", "", "01/02/99", SizeField(20)) + EndMarker();
  ws.WriteFile("c/QZ9.dta", records);
  ws.WriteFile("c/QZ9.dt2", IndexFile(3, {IndexLine("MYDISK", " Double-Sided 9-sect", 300, 1, 3)}));
}

// The program (qz9-cat, qz9-sort) run in the workspace over the catalogue laid there.
RunOptions OverLaidCatalogue(Workspace& ws, const std::string& program) {
  LayCatalogue(ws);
  RunOptions options = ProgramIn(ws);
  options.program = std::string(QZ9_PROGRAM_DIR) + "/" + program;
  return options;
}

// qz9-cat's chooser proposes MYDISK; Enter opens its page.
void OpenMyDisksPage(Terminal& t) {
  Expect(t, 10, 30, "Disk name:  MYDISK");
  Keys(t, Enter);
  Expect(t, 5, 1, "A       .TXT");
}

// Keys typed ahead all land, as on a data-entry screen: a whole page of fields pasted in one
// go fills every field, and Down Down typed at once moves two rows.
TEST(AddCategories, KeysTypedAheadAllLand) {
  Workspace ws;
  Terminal t(OverLaidCatalogue(ws, "qz9-cat"));
  ASSERT_NO_FATAL_FAILURE(OpenMyDisksPage(t));
  // From the label's description: A's category and description, then B's, in one write.
  Keys(t, std::string(Enter) + "CAT1" + Tab + "Desc one" + Enter + "CAT2" + Tab + "Desc two" + Enter);
  Expect(t, 6, 14, "CAT2       Desc two");
  // Up Up from B's row: the label's row, its description field (the category stays the label's).
  Keys(t, std::string(Up) + Up + "Mine");
  Expect(t, 4, 25, "Mine");
  TypeEsc(t);
  Expect(t, 10, 30, "Disk name:");
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  const std::vector<std::string> records = Records(ws.ReadFile("c/QZ9.dta"));
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[1].substr(20, 46), Pad("CAT1", 10) + Pad("Desc one", 36));
  EXPECT_EQ(records[2].substr(20, 46), Pad("CAT2", 10) + Pad("Desc two", 36));
}

TEST(AddCategories, AKillDuringSavesLeavesEachRecordOldOrNew) {
  const std::string oldRecord = Record("A       .TXT", "MYDISK", "", "", "01/02/99", SizeField(10));
  const std::string newRecord = Record("A       .TXT", "MYDISK", "KILLED", std::string(36, 'k'), "01/02/99", SizeField(10));
  int sawNew = 0;
  // -1: killed once the record file shows the save (however long a busy machine takes).
  for (int delayMs : {0, 1, 2, 3, 5, 8, 13, 40, -1}) {
    SCOPED_TRACE(delayMs < 0 ? std::string("killed after the save")
                             : "killed " + std::to_string(delayMs) + " ms after the key that saves");
    Workspace ws;
    Terminal t(OverLaidCatalogue(ws, "qz9-cat"));
    ASSERT_NO_FATAL_FAILURE(OpenMyDisksPage(t));
    Keys(t, Enter);  // from the label's description to A's category
    Keys(t, "KILLED");
    Keys(t, Tab);
    Keys(t, std::string(36, 'k'));
    t.Type(Down);  // leaves the row: its save begins
    if (delayMs >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    } else {
      EXPECT_TRUE(t.WaitFor([&] {
        const std::string records = ws.ReadFile("c/QZ9.dta");
        return records.size() >= 2 * 82 && records.compare(82, 82, newRecord) == 0;
      })) << t.Describe();
    }
    t.Signal(SIGKILL);
    ASSERT_TRUE(t.WaitForExit());
    const std::string record = ws.ReadFile("c/QZ9.dta").substr(82, 82);
    EXPECT_TRUE(record == oldRecord || record == newRecord) << record;
    EXPECT_EQ(4u * 82, ws.ReadFile("c/QZ9.dta").size());
    sawNew += record == newRecord;
  }
  // The kill after the save keeps it.
  EXPECT_GT(sawNew, 0);
}

// Leaving a companion: one started from a shell ends and gives the terminal back; one that
// qz9-read started (as its hand-off marks it) hands back to qz9-read, whose title follows.
TEST(Companions, LeavingGoesBackToWhateverStartedIt) {
  const struct {
    const char* program;
    int row, col;
    const char* firstScreen;
    bool startedByRead;
  } cases[] = {
      {"qz9-cat", 10, 30, "Disk name:", false},
      {"qz9-cat", 10, 30, "Disk name:", true},
      {"qz9-sort", 4, 5, "Sort by", false},
      {"qz9-sort", 4, 5, "Sort by", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.startedByRead ? " started by qz9-read" : " started from a shell"));
    Workspace ws;
    RunOptions options = OverLaidCatalogue(ws, c.program);
    if (c.startedByRead)
      options.env.push_back({"QZ9_STARTED_BY", "qz9-read"});
    else
      options.unsetEnv.push_back("QZ9_STARTED_BY");
    Terminal t(options);
    ASSERT_TRUE(t.WaitForText(c.row, c.col, c.firstScreen)) << t.Describe();
    ASSERT_TRUE(t.WaitForKeyWait()) << t.Describe();
    TypeEsc(t);
    if (c.startedByRead) {
      ReachTitle(t, 2);
      ASSERT_FALSE(t.Exited());
      continue;
    }
    ASSERT_TRUE(t.WaitForExit()) << t.Describe();
    EXPECT_TRUE(WIFEXITED(t.WaitStatus()) && WEXITSTATUS(t.WaitStatus()) == 0) << t.WaitStatus();
    EXPECT_EQ(std::string::npos, t.Transcript().find("You are running under DOS"));
  }
}

}  // namespace
}  // namespace qz9::e2e
