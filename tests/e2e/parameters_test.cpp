// Option 9 changing a colour (the restart shows the title and menu anew) and option 7 handing
// the terminal to the 'Sort/Print' companion program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

// The shipped parameter file with some lines changed, an empty catalogue, and the menu reached.
class Parameters : public ::testing::Test {
 protected:
  Terminal& Start(const std::vector<std::pair<int, std::string>>& changes, std::vector<std::string> extraArgs = {}) {
    ws.PlaceParameterFile("c", changes);
    ws.PlaceEmptyIndex("c");
    options = ProgramIn(ws, extraArgs);
    if (alone) options.program = Alone();
    term = std::make_unique<Terminal>(options);
    ReachMenu(*term);
    return *term;
  }
  // A copy of qz9-read in a folder of its own: the companions built beside it are not found
  // there, so the hand-off goes on to its drive tries and its question.
  std::string Alone() {
    const std::string copy = ws.PathOf("alone/qz9-read");
    CommandResult r = RunCommand("mkdir -p " + ShellQuote(ws.PathOf("alone")) + " && cp " + ShellQuote(QZ9_READ) +
                                 " " + ShellQuote(copy));
    if (r.status != 0) ADD_FAILURE() << r.output;
    return copy;
  }
  Workspace ws;
  RunOptions options;
  std::unique_ptr<Terminal> term;
  bool alone = false;
};

TEST_F(Parameters, ANewBackgroundColourIsSavedAndTheScreensComeBackInIt) {
  Terminal& t = Start({});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("9");
  // The parameters screen, the cursor in field 1.
  ASSERT_TRUE(t.WaitForText(6, 1, "  'Disk Read' program ......... QZ9-READ")) << t.Describe();
  ASSERT_TRUE(t.WaitForText(23, 1, "  Background color number......  1")) << t.Describe();
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{6, 33}; })) << t.Describe();
  // Each field starts by dropping keys typed ahead: one key per field, once the cursor is there.
  const int fieldRows[] = {6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 22, 23, 24};
  for (int field = 2; field <= 15; ++field) {
    t.Type(Down);
    ASSERT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{fieldRows[field - 1], 33}; }))
        << "field " << field << "\n" << t.Describe();
  }
  t.Type("4\r");  // red; the typed digit replaces the shown value
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{24, 33}; })) << t.Describe();
  t.Type(Enter);  // field 16 left: the end of the fields
  ASSERT_TRUE(t.WaitForText(25, 25, "Make changes permanent? (Y/N)")) << t.Describe();
  t.Type("y");

  // The restart: the title screen again, then the menu, both on red.
  ASSERT_TRUE(ExpectScreen(t, TitleScreen()));
  EXPECT_EQ(t.PcBackground(1, 1), 4);
  EXPECT_EQ(t.PcBackground(2, 29), 4);
  EXPECT_EQ(t.PcForeground(2, 29), 7);
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
  EXPECT_EQ(t.PcBackground(1, 1), 4);
  EXPECT_EQ(t.PcBackground(6, 21), 4);
  EXPECT_EQ(t.PcForeground(3, 30), 14);
  EXPECT_EQ(t.PcBackground(3, 30), 4);
  QuitFromMenu(t);

  // The parameter file keeps everything but line 15.
  Workspace shipped;
  shipped.PlaceParameterFile("c", {{15, "4"}});
  EXPECT_EQ(ws.ReadFile("c/QZ9-PGM.DTA"), shipped.ReadFile("c/QZ9-PGM.DTA"));

  // And the next start uses it.
  Terminal again(ProgramIn(ws));
  ReachTitle(again);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(again.PcBackground(1, 1), 4);
}

TEST_F(Parameters, AltIFromTheTerminalFillsThePrinterCodesWithTheIdsSet) {
  Terminal& t = Start({});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("9");
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{6, 33}; })) << t.Describe();
  for (int row : {7, 8, 9, 10, 11, 13}) {
    t.Type(Down);
    ASSERT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{row, 33}; })) << t.Describe();
  }
  t.Type("\x1bi");  // Alt-I as a terminal sends it: Esc and the letter at once
  const char* ids[] = {"CHR$(31)", "CHR$(30)", "CHR$(29)", "CHR$(27) \"B,6,$\"", "CHR$(27) \"B,8,$\""};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(std::string("row ") + std::to_string(13 + i));
    EXPECT_TRUE(t.WaitForText(13 + i, 33, std::string(ids[i]) + "      ")) << t.Describe();
  }
  EXPECT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{13, 33}; })) << "field 7 again\n" << t.Describe();
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForText(25, 25, "Make changes permanent? (Y/N)")) << t.Describe();
  t.Type("n");
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
  Workspace shipped;
  shipped.PlaceParameterFile("c");
  EXPECT_EQ(ws.ReadFile("c/QZ9-PGM.DTA"), shipped.ReadFile("c/QZ9-PGM.DTA")) << "saved after N";
}

TEST_F(Parameters, OptionSevenStartsTheSortProgramFoundOnDriveB) {
  const std::string script =
      "#!/bin/sh\n"
      "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv.txt\"\n"
      "printf 'sort program started\\n'\n";
  ws.WriteFile("b/QZ9-SORT", script);
  ASSERT_EQ(chmod(ws.PathOf("b/QZ9-SORT").c_str(), 0755), 0);
  // The program drive is C, where the program is not; nor is it beside the running program.
  alone = true;
  Terminal& t = Start({{12, "C:"}}, {"--drive", "B=" + ws.PathOf("b"), "--dos", "2"});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("7");
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  ASSERT_TRUE(WIFEXITED(t.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 0);  // the companion's own status: it ran in our place
  EXPECT_EQ(t.Transcript().find("Which drive is"), std::string::npos) << "asked for the drive";
  EXPECT_NE(t.Transcript().find("sort program started"), std::string::npos);
  ExpectTerminalRestored(t);
  // The companion got the machine options, so it sees the same drives.
  std::string expectedArgs;
  for (const auto& a : options.args) expectedArgs += a + "\n";
  EXPECT_EQ(ws.ReadFile("b/argv.txt"), expectedArgs);
}

TEST_F(Parameters, OptionSevenAsksForTheDriveWhenTheProgramIsNowhere) {
  alone = true;
  Terminal& t = Start({});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("7");
  ASSERT_TRUE(ExpectScreen(t, ScreenOf({{12, 20, "Which drive is QZ9-SORT on?"}})));
  EscThenQuit(t);
}

// A new, empty folder: Esc at the parameter file's drive question takes the default installed
// with the programs (the source tree's, for the build tree), Esc at the catalogue's starts a
// new one, and option 9 saves the parameters on the drive the user names.
TEST(FreshFolder, EscTakesTheDefaultParametersAndOptionNineSavesThemWhereAsked) {
  Workspace ws;
  ws.Folder("c");
  Terminal t(ProgramIn(ws));
  ASSERT_TRUE(t.WaitForText(12, 20, "Enter drive containing QZ9-PGM.DTA:")) << t.Describe();
  ASSERT_TRUE(t.WaitForText(14, 20, "Esc: the default parameter file installed with KORAVEL")) << t.Describe();
  ASSERT_TRUE(t.WaitForKeyWait()) << t.Describe();
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForText(12, 20, "Drive containing QZ9:")) << t.Describe();
  ReachMenu(t);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_FALSE(ws.Exists("c/QZ9-PGM.DTA"));
  t.Type("9");
  ASSERT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{6, 33}; })) << t.Describe();
  // Through the fields, one key per field once the cursor is there; a new code in field 7.
  for (int row : {7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 22, 23, 24}) {
    t.Type(row == 14 ? "CHR$(30)\r" : Down);
    ASSERT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{row, 33}; })) << t.Describe();
  }
  t.Type(Enter);
  ASSERT_TRUE(t.WaitForText(25, 25, "Make changes permanent? (Y/N)")) << t.Describe();
  t.Type("y");
  ASSERT_TRUE(t.WaitForText(12, 20, "Save QZ9-PGM.DTA on drive:")) << t.Describe();
  ASSERT_TRUE(t.WaitForKeyWait()) << t.Describe();
  t.Type("c");
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
  // The shipped file with the new code, its program drive now the drive it was saved on.
  Workspace expected;
  expected.Folder("c");
  expected.PlaceParameterFile("c", {{7, "CHR$(30)"}, {12, "C:"}});
  EXPECT_EQ(ws.ReadFile("c/QZ9-PGM.DTA"), expected.ReadFile("c/QZ9-PGM.DTA"));
}

// The default taken once: back from a companion (option 2's qz9-cat, option 7's qz9-sort),
// qz9-read starts at its title with the same default, as the companion did, without asking
// for the parameter file's drive again.
TEST(FreshFolder, BackFromACompanionTheDefaultParametersAreNotAskedForAgain) {
  for (const auto& [option, title] : {std::pair{"2", "KORAVEL  Add Categories"}, std::pair{"7", "KORAVEL  Sort and Print"}}) {
    SCOPED_TRACE(option);
    Workspace ws;
    ws.Folder("c");
    // A catalogue of one diskette, made by qz9-import with the same default.
    const CommandResult made = RunCommand(
        "cd " + ShellQuote(ws.Root()) + " && mkfs.fat -C -n ONE one.img 360 > /dev/null && " +
        ShellQuote(std::string(QZ9_PROGRAM_DIR) + "/qz9-import") + " --current C --drive C=" + ShellQuote(ws.PathOf("c")) +
        " one.img");
    ASSERT_EQ(made.status, 0) << made.output;
    Terminal t(ProgramIn(ws));
    ASSERT_TRUE(t.WaitForText(14, 20, "Esc: the default parameter file installed with KORAVEL")) << t.Describe();
    t.WaitForQuiet();
    TypeEsc(t);
    ReachMenu(t);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    t.Type(option);
    ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(1).find(title) != std::string::npos; })) << t.Describe();
    t.WaitForQuiet();
    TypeEsc(t);
    ReachMenu(t);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    QuitFromMenu(t);
    EXPECT_FALSE(ws.Exists("c/QZ9-PGM.DTA"));
  }
}

}  // namespace
}  // namespace qz9::e2e
