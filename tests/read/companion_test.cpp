// The hand-off to the companion programs: the automatic tries, the question, Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read/shell.h"
#include "support/test_program.h"
#include "support/watched_program.h"

namespace qz9 {
namespace {

using test::RowText;

// Checks how StartCompanion finds and starts a companion program. The fixture backs drives A, B
// and D with folders, installs program files in them, and notes row 12 of the screen at each key
// read, so a test can tell a silent start from one that asked. Files and keys have to be in place
// before the call, which reads the keys while it runs. Afterwards the launcher's list of tries,
// the questions and the drive left in the parameter entry are compared.
class Companion : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char letter : std::string("ABD")) {
      // The cast is needed because the arithmetic yields an int, which cannot be appended to a
      // string; 'B' becomes 98, or 'b', giving "/b".
      std::string dir = std::string("/") + static_cast<char>(letter - 'A' + 'a');
      t.fs().AddDirectory(dir);
      t.mm.drives.MapFolder(letter, dir);
    }
    p.ParameterTable.entry[Entry::ProgramDrive] = "C:";
    t.keyboard.onRead = [this] { questions.push_back(RowText(p, 12)); };
  }
  // A program file that the launcher can start.
  std::string Install(const std::string& hostPath, bool startable = true) {
    t.fs().Put(hostPath, "program");
    // Without this entry the file exists but its start fails, which still leaves a line in the
    // list of tries.
    if (startable) t.mm.launcher.startable[hostPath] = true;
    return hostPath;
  }

  // t comes first because members are initialised in declaration order, and p and tried are
  // references into it.
  test::WatchedProgram t;
  Program& p = t.p;
  std::vector<std::string> questions;  // row 12 at every key read
  std::vector<std::string>& tried = t.mm.launcher.tried;
};

// 29 blanks put the L in column 30, the cell whose colours the first test reads.
const std::string Loading = std::string(29, ' ') + "LOADING DATA...";

TEST_F(Companion, SortPrintIsFoundOnDriveBWithoutAsking) {
  std::string path = Install("/b/QZ9-SORT.EXE");
  EXPECT_TRUE(StartCompanion(p, 3, true));
  EXPECT_EQ(std::vector<std::string>{path}, tried);
  EXPECT_EQ("B:", p.ParameterTable.entry[Entry::ProgramDrive]);
  EXPECT_EQ(0, t.keyboard.reads);
  EXPECT_EQ(Loading, RowText(p, 12));
  EXPECT_EQ(7, p.console.Screen.At(WorkPage, 12, 30).fg);
  EXPECT_EQ(0, p.console.Screen.At(WorkPage, 12, 30).bg);
}

// The program drive C: is tried, then A:, B: and C: again; only then is the key d read, and it
// needs no Enter. The file on D is in lower case and is still found, while the entry keeps the
// letter as typed, d:.
TEST_F(Companion, FourTriesInTheOrderCABCThenTheQuestion) {
  // Files that are there but do not start count as failed starts, so every try shows.
  std::vector<std::string> paths = {Install("/c/QZ9-SORT.EXE", false), Install("/a/QZ9-SORT.EXE", false),
                                    Install("/b/QZ9-SORT.EXE", false)};
  std::string onD = Install("/d/qz9-sort.exe");
  t.keys().Type("d");
  EXPECT_TRUE(StartCompanion(p, 3, true));
  EXPECT_EQ((std::vector<std::string>{paths[0], paths[1], paths[2], paths[0], onD}), tried);
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(std::string(19, ' ') + "Which drive is QZ9-SORT on?", questions[0]);
  EXPECT_EQ("d:", p.ParameterTable.entry[Entry::ProgramDrive]);
}

TEST_F(Companion, AnExeThatCannotStartIsFollowedByTheHostProgramBesideIt) {
  std::string exe = Install("/b/QZ9-SORT.EXE", false);
  std::string host = Install("/b/qz9-sort");
  p.ParameterTable.entry[12] = "B:";
  EXPECT_TRUE(StartCompanion(p, 3, true));
  EXPECT_EQ((std::vector<std::string>{exe, host}), tried);
  EXPECT_TRUE(questions.empty());
}

TEST_F(Companion, TheQuestionComesBackAfterEveryFailure) {
  std::string onA = Install("/a/QZ9-CAT.EXE");
  t.keys().Type("x");  // no such drive
  t.keys().Type("\r");  // nothing: ":" is no drive either
  t.keys().Type("a");
  EXPECT_TRUE(StartCompanion(p, 2, false));
  EXPECT_EQ(std::vector<std::string>{onA}, tried);
  EXPECT_EQ(3u, questions.size());
  EXPECT_EQ("a:", p.ParameterTable.entry[Entry::ProgramDrive]);
}

// With false the other drives are not tried, so the file on A goes unnoticed, and Esc leaves the
// entry at C:.
TEST_F(Companion, AddCategoriesAsksAtOnce) {
  Install("/a/QZ9-CAT.EXE");
  t.keys().Type("\x1b");
  EXPECT_FALSE(StartCompanion(p, 2, false));
  EXPECT_TRUE(tried.empty());
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(std::string(19, ' ') + "Which drive is QZ9-CAT on?", questions[0]);
  EXPECT_EQ("C:", p.ParameterTable.entry[Entry::ProgramDrive]);
}

// The entry starts empty, so the C: left in it must come from the last automatic try.
TEST_F(Companion, EscAtTheQuestionKeepsTheLastDriveTried) {
  p.ParameterTable.entry[Entry::ProgramDrive] = "";
  t.keys().Type("\x1b");
  EXPECT_FALSE(StartCompanion(p, 3, true));
  EXPECT_EQ(1u, questions.size());
  EXPECT_EQ("C:", p.ParameterTable.entry[Entry::ProgramDrive]);
}

TEST_F(Companion, AnEmptyProgramDriveIsTheCurrentDrive) {
  p.ParameterTable.entry[Entry::ProgramDrive] = "";
  std::string path = Install("/c/QZ9-CAT.EXE");
  EXPECT_TRUE(StartCompanion(p, 2, false));
  EXPECT_EQ(std::vector<std::string>{path}, tried);
  EXPECT_EQ("", p.ParameterTable.entry[Entry::ProgramDrive]);
}

TEST_F(Companion, OpenFilesAreClosedBeforeTheStart) {
  Install("/c/QZ9-CAT.EXE");
  t.mm.printer.open = true;
  p.catalog.OpenRecords = std::make_unique<RecordFile>("C:QZ9.dta", Bytes(82, ' '));
  EXPECT_TRUE(StartCompanion(p, 2, false));
  EXPECT_FALSE(t.mm.printer.open);
  EXPECT_FALSE(p.catalog.OpenRecords);
}

}  // namespace
}  // namespace qz9
