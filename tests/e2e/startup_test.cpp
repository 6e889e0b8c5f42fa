// Start-up, the title screen, the menu and the ways out, as a user sees them in a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

// The shipped parameter file's colours: white on blue, yellow highlight.
constexpr int Foreground = 7, Background = 1, Highlight = 14;

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.PlaceParameterFile("c");
    ws.PlaceEmptyIndex("c");
  }
  Workspace ws;
};

void ExpectColours(const Terminal& t, int row, int col, int fg, int bg) {
  SCOPED_TRACE("cell at row " + std::to_string(row) + " col " + std::to_string(col));
  EXPECT_EQ(t.PcForeground(row, col), fg);
  EXPECT_EQ(t.PcBackground(row, col), bg);
}

TEST_F(StartUp, ShowsLoadingDataThenTheTitleAndTheContinuePrompt) {
  Terminal t(ProgramIn(ws));
  ReachTitle(t);
  ASSERT_FALSE(HasFatalFailure());
  // "Loading data..." may be replaced by the title before a screen is drawn; when it was
  // drawn, it stood at row 12, column 35 in the start-up colours.
  bool sawLoading = t.Transcript().find("Loading data...") != std::string::npos;
  RecordProperty("loading_data_seen", sawLoading ? "yes" : "no");
  ExpectColours(t, 2, 29, Foreground, Background);
  ExpectColours(t, 1, 1, Foreground, Background);
  // "Press " then the Enter glyph between highlight bars.
  ExpectColours(t, 24, 26, Foreground, Background);
  for (int col = 32; col <= 37; ++col) ExpectColours(t, 24, col, Highlight, Background);
  ExpectColours(t, 24, 39, Foreground, Background);
  // A character key does not end the wait; Enter does.
  t.Type("q");
  t.Settle();
  EXPECT_EQ(Top25(t), TitleScreen());
  t.Type(Enter);
  EXPECT_TRUE(ExpectScreen(t, MenuScreen()));
  QuitFromMenu(t);
}

TEST_F(StartUp, TheDosVersionDecidesTheLastTitleLineAndItsColour) {
  struct Case {
    const char* dosOption;
    int shownVersion;
    int lineColour;
  } cases[] = {{"2", 2, Foreground}, {"1", 1, Highlight}, {"3", 1, Highlight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--dos ") + c.dosOption);
    Terminal t(ProgramIn(ws, {"--dos", c.dosOption}));
    ReachTitle(t, c.shownVersion);
    if (HasFatalFailure()) return;
    ExpectColours(t, 20, 21, Foreground, Background);
    ExpectColours(t, 22, 9, c.lineColour, Background);
    ExpectColours(t, 22, 60, c.lineColour, Background);
    t.Type(Enter);
    ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
    QuitFromMenu(t);
  }
}

TEST_F(StartUp, EnterShowsTheMenuInTheParameterFileColours) {
  Terminal t(ProgramIn(ws));
  ReachMenu(t);
  ASSERT_FALSE(HasFatalFailure());
  ExpectColours(t, 1, 1, Foreground, Background);      // cleared in the background colour
  ExpectColours(t, 6, 21, Foreground, Background);     // "1  Read a disk..."
  ExpectColours(t, 3, 30, Highlight, Background);      // "KORAVEL"
  ExpectColours(t, 3, 36, Highlight, Background);
  ExpectColours(t, 3, 38, Foreground, Background);     // " FILE CATALOG"
  ExpectColours(t, 22, 18, Foreground, Background);    // "Press  "
  for (int col = 25; col <= 27; ++col) ExpectColours(t, 22, col, Highlight, Background);  // "Esc"
  ExpectColours(t, 22, 30, Foreground, Background);
  // The one-cell answer field, in reverse, with the cursor in it.
  ExpectColours(t, 18, 21, Background, Foreground);
  EXPECT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{18, 21} && t.CursorVisible(); }))
      << t.Describe();
  QuitFromMenu(t);
  ExpectTerminalRestored(t);
}

TEST_F(StartUp, AnswersOtherThanAnOptionLeaveTheMenuAsItIs) {
  Terminal t(ProgramIn(ws));
  ReachMenu(t);
  ASSERT_FALSE(HasFatalFailure());
  // Enter, characters that are no option, a function key, and a sequence no key sends.
  for (const char* key : {Enter, "0", " ", "x", "+", "\x1b[24~", "\x1b[99~"}) {
    SCOPED_TRACE(std::string("key ") + (key[0] == '\r' ? "Enter" : key[0] == '\x1b' ? key + 1 : key));
    t.Type(key);
    t.Settle(250);
    EXPECT_EQ(Top25(t), MenuScreen());
  }
  TypeEsc(t);
  t.Settle();
  EXPECT_EQ(Top25(t), MenuScreen());
  QuitFromMenu(t);
}

TEST_F(StartUp, TypingFiveRunsOptionFiveWithoutEnter) {
  Terminal t(ProgramIn(ws));
  ReachMenu(t);
  ASSERT_FALSE(HasFatalFailure());
  t.Type("5");
  // The disk chooser of option 5.
  ASSERT_TRUE(t.WaitForText(10, 30, "Disk name:  ")) << t.Describe();
  EXPECT_EQ(t.ScreenRow(12), std::string(14, ' ') + "Enter name or press  + or - to scroll disk names.");
  EXPECT_EQ(t.ScreenRow(13), std::string(28, ' ') + "(Press Esc to cancel.)");
  EscThenQuit(t);
}

TEST_F(StartUp, QuitsWithLowerAndUpperCaseQ) {
  for (const char* key : {"q", "Q"}) {
    SCOPED_TRACE(key);
    Terminal t(ProgramIn(ws));
    ReachMenu(t);
    if (HasFatalFailure()) return;
    t.Type(key);
    ASSERT_TRUE(t.WaitForExit()) << t.Describe();
    ASSERT_TRUE(WIFEXITED(t.WaitStatus()));
    EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 0);
    ExpectTerminalRestored(t);
  }
}

TEST_F(StartUp, MonochromeShowsTheSameScreensWithoutColour) {
  struct Case {
    const char* how;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {{"--mono", {"--mono"}, {}}, {"NO_COLOR", {}, {{"NO_COLOR", "1"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    RunOptions options = ProgramIn(ws, c.args);
    options.env = c.env;
    Terminal t(options);
    ReachTitle(t);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(t.AnyColour()) << "the title screen uses colours";
    t.Type(Enter);
    ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
    EXPECT_FALSE(t.AnyColour()) << "the menu uses colours";
    // The answer field still stands out, in reverse.
    EXPECT_TRUE(t.CellColour(18, 21).reverse);
    QuitFromMenu(t);
    ExpectTerminalRestored(t);
  }
}

TEST_F(StartUp, CtrlCAndSignalsAtAPromptEndTheProgramAndRestoreTheTerminal) {
  struct Case {
    const char* what;
    bool atMenu;
    int signal;  // 0: Ctrl-C typed
  } cases[] = {{"Ctrl-C at the menu", true, 0},
               {"Ctrl-C at the continue prompt", false, 0},
               {"SIGHUP at the menu", true, SIGHUP},
               {"SIGTERM at the continue prompt", false, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Terminal t(ProgramIn(ws));
    if (c.atMenu) ReachMenu(t);
    else ReachTitle(t);
    if (HasFatalFailure()) return;
    if (c.signal == 0) t.Type(CtrlC);
    else t.Signal(c.signal);
    ASSERT_TRUE(t.WaitForExit()) << "still running:\n" << t.Describe();
    if (WIFSIGNALED(t.WaitStatus())) {
      // Ended by the signal's own default action only after giving the terminal back.
      EXPECT_TRUE(WTERMSIG(t.WaitStatus()) == SIGHUP || WTERMSIG(t.WaitStatus()) == SIGTERM ||
                  WTERMSIG(t.WaitStatus()) == SIGINT)
          << "killed by signal " << WTERMSIG(t.WaitStatus());
    }
    ExpectTerminalRestored(t);
  }
}

TEST_F(StartUp, AVanishedTerminalEndsTheProgram) {
  Terminal t(ProgramIn(ws));
  ReachMenu(t);
  ASSERT_FALSE(HasFatalFailure());
  t.HangUp();
  EXPECT_TRUE(t.WaitForExit()) << "the program outlived its terminal";
}

TEST_F(StartUp, BadOptionsAreRefusedBeforeTheScreenIsTouched) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"}, {"--drive", "Q=/nowhere"},
                                        {"--dos"}, {"--current", "7"}}) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    Terminal t(ProgramIn(ws, args));
    ASSERT_TRUE(t.WaitForExit()) << t.Describe();
    ASSERT_TRUE(WIFEXITED(t.WaitStatus()));
    EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 2);
    // One line of text (the pty turns its line end into CR LF), no screen handling.
    const std::string& out = t.Transcript();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  }
}

}  // namespace
}  // namespace qz9::e2e
