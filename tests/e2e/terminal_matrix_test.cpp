// The same session on the terminal types and sizes users have: colour and monochrome terminals,
// a larger window, and one too small to hold the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

// Runs the program under several terminal types and sizes and checks the menu, its colours and the
// state the terminal is left in. The parameterised tests take type, size and colour support from
// one TerminalKind and put them into the run options. A second fixture starts one row too short,
// so its tests meet the request for a larger window first and then resize or interrupt.
struct TerminalKind {
  const char* term;
  int rows, cols;
  bool colour;
};

// googletest does not accept hyphens in test names. The size keeps the two xterm-256color entries
// apart: xterm_256color_80x25 and xterm_256color_132x50.
std::string Name(const ::testing::TestParamInfo<TerminalKind>& info) {
  std::string name = info.param.term;
  for (char& c : name)
    if (c == '-') c = '_';
  return name + "_" + std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
}

class TerminalMatrix : public ::testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    ws.PlaceParameterFile("c");
    ws.PlaceEmptyIndex("c");
  }
  RunOptions Options() {
    RunOptions options = ProgramIn(ws);
    options.term = GetParam().term;
    options.rows = GetParam().rows;
    options.cols = GetParam().cols;
    return options;
  }
  Workspace ws;
};

TEST_P(TerminalMatrix, TitleMenuAndQuit) {
  const TerminalKind& kind = GetParam();
  Terminal t(Options());
  ReachMenu(t);
  // A fatal failure inside a helper ends just the helper, so the test has to stop itself here.
  ASSERT_FALSE(HasFatalFailure());
  if (kind.colour) {
    // In PC numbers this is white (7) on blue (1); the title cell below is bright yellow (14).
    EXPECT_EQ(t.PcForeground(6, 21), 7);
    EXPECT_EQ(t.PcBackground(6, 21), 1);
    EXPECT_EQ(t.PcForeground(3, 30), 14);  // bright colours too, as bold where there are 8
    EXPECT_EQ(t.PcBackground(3, 30), 1);
  } else {
    EXPECT_FALSE(t.AnyColour());
    // Without colour, reverse video has to mark this cell, which is also where the cursor is
    // expected below.
    EXPECT_TRUE(t.CellColour(18, 21).reverse);
  }
  // Outside the 80 by 25 screen nothing of the screen is drawn.
  for (int row = 1; row <= 25; ++row) EXPECT_LE(Cells(t.ScreenRow(row)), 80) << "row " << row;
  // Runs only for the 50-row kind; with 25 rows the loop is empty. Row 26 is in neither loop.
  for (int row = 27; row <= kind.rows; ++row) EXPECT_EQ(t.ScreenRow(row), "") << "row " << row;
  EXPECT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{18, 21}; })) << t.Describe();
  QuitFromMenu(t);
  ExpectTerminalRestored(t, kind.term);
}

TEST_P(TerminalMatrix, CtrlCAndSighupAtAPromptRestoreTheTerminal) {
  // 0 stands for typing Ctrl-C at the keyboard. Each round starts its own program, as the one
  // before has ended.
  for (int signal : {0, SIGHUP}) {
    SCOPED_TRACE(signal == 0 ? "Ctrl-C" : "SIGHUP");
    Terminal t(Options());
    ReachMenu(t);
    if (HasFatalFailure()) return;
    if (signal == 0) t.Type(CtrlC);
    else t.Signal(signal);
    ASSERT_TRUE(t.WaitForExit()) << t.Describe();
    ExpectTerminalRestored(t, GetParam().term);
  }
}

// Fields are rows, then columns, the reverse of the order in the test names.
INSTANTIATE_TEST_SUITE_P(Kinds, TerminalMatrix,
                         ::testing::Values(TerminalKind{"xterm-256color", 25, 80, true},
                                           TerminalKind{"xterm", 25, 80, true},
                                           TerminalKind{"linux", 25, 80, true},
                                           TerminalKind{"tmux-256color", 25, 80, true},
                                           TerminalKind{"vt100", 25, 80, false},
                                           TerminalKind{"xterm-256color", 50, 132, true}),
                         Name);

// The size must be in row 1 and the other two texts nowhere on the screen, so a half-redrawn
// screen does not pass for the request.
bool ShowsEnlargeRequest(const Terminal& t) {
  std::string row = t.ScreenRow(1);
  return row.find("80x25") != std::string::npos && t.ScreenText().find("K O R A V E L") == std::string::npos &&
         t.ScreenText().find("KORAVEL FILE CATALOG") == std::string::npos;
}

class TooSmallTerminal : public ::testing::Test {
 protected:
  // The program started in an 80x24 terminal, showing its request.
  Terminal& Start() {
    ws.PlaceParameterFile("c");
    ws.PlaceEmptyIndex("c");
    RunOptions options = ProgramIn(ws);
    options.rows = 24;
    term = std::make_unique<Terminal>(options);
    // ASSERT needs a function that returns void, so this records a failure and the tests check
    // HasFailure after Start.
    EXPECT_TRUE(term->WaitFor([&] { return ShowsEnlargeRequest(*term); })) << term->Describe();
    return *term;
  }
  // Declared before term and so destroyed after it: the program has ended before its workspace
  // goes.
  Workspace ws;
  std::unique_ptr<Terminal> term;
};

TEST_F(TooSmallTerminal, AsksToBeEnlargedAndGoesOnWhenItIs) {
  Terminal& t = Start();
  ASSERT_FALSE(HasFailure());
  t.Type(Enter);  // keys are not taken while the request stands
  // Gives a wrong reaction to the key time to show before the request is checked again.
  t.WaitForQuiet();
  EXPECT_TRUE(ShowsEnlargeRequest(t)) << t.Describe();
  t.Resize(25, 80);
  ASSERT_TRUE(ExpectScreen(t, TitleScreen()));
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
  // Shrinking at the menu brings the request back; growing again shows the menu at once.
  t.Resize(24, 80);
  ASSERT_TRUE(t.WaitFor([&] { return ShowsEnlargeRequest(t); })) << t.Describe();
  // Larger than 80 by 25 in both directions, so this also covers a window that does not fit
  // exactly.
  t.Resize(30, 100);
  ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
  // The text comparison may pass on its own, so the blue background is checked as well.
  EXPECT_EQ(t.PcBackground(6, 21), 1);
  QuitFromMenu(t);
  ExpectTerminalRestored(t);
}

TEST_F(TooSmallTerminal, CtrlCEndsTheRequest) {
  Terminal& t = Start();
  ASSERT_FALSE(HasFailure());
  t.Type(CtrlC);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  ExpectTerminalRestored(t);
}

}  // namespace
}  // namespace qz9::e2e
