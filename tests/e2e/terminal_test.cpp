// The harness itself: a shell script's escape output must read back as the cells it drew.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "terminal.h"
#include "workspace.h"

namespace qz9::e2e {
namespace {

// Checks the terminal harness against small shell scripts whose output is known in advance, and
// the workspace helper against standard disk tools. Each script prints escape sequences or reports
// its terminal's state, and the test reads the result back through Terminal. Many scripts end in a
// sleep that keeps the program alive while the test looks; the Terminal destructor kills what
// still runs, so the sleeps need not run out.
RunOptions Shell(const std::string& script, const std::string& term = "xterm-256color") {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  options.term = term;
  return options;
}

TEST(Terminal, PlacesTextAndCursorByRowAndColumn) {
  // The octal bytes are the UTF-8 form of ─. K goes to column 30, so 29 blanks stand before it in
  // the row.
  Terminal t(Shell(R"(printf '\033[2J\033[3;30HK\342\224\200Z\033[12;35H'; sleep 5)"));
  ASSERT_TRUE(t.WaitForText(3, 30, "K─Z")) << t.Describe();
  EXPECT_EQ(t.ScreenRow(3), std::string(29, ' ') + "K─Z");
  EXPECT_EQ(t.CodePoint(3, 31), U'─');
  // The cursor move follows the text and may come in a later read, so it is waited for.
  EXPECT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{12, 35}; }));
}

TEST(Terminal, ReadsColoursBackInThePcOrder) {
  // Blue background, white text; bright yellow; bold red; reverse; a 256-colour cyan.
  Terminal t(Shell(
      R"(printf '\033[2J\033[H\033[37;44mA\033[93mB\033[0;1;31mC\033[0;7;32;40mD\033[0;38;5;6;48;5;4mE\033[0m'; sleep 5)"));
  ASSERT_TRUE(t.WaitForText(1, 1, "ABCDE")) << t.Describe();
  // B keeps the blue background set for A. D is green on black reversed, hence 0 on 2. E uses ANSI
  // 6 on 4, which is 3 on 1 in PC order.
  struct Case {
    int col, fg, bg;
  } cases[] = {{1, 7, 1}, {2, 14, 1}, {3, 12, 0}, {4, 0, 2}, {5, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.col));
    EXPECT_EQ(t.PcForeground(1, c.col), c.fg);
    EXPECT_EQ(t.PcBackground(1, c.col), c.bg);
  }
  EXPECT_TRUE(t.CellColour(1, 4).reverse);
  EXPECT_TRUE(t.AnyColour());
}

TEST(Terminal, SeesAlternateScreenAndCursorVisibility) {
  // The pause between the two halves gives the test time to see the first state before it is
  // undone.
  Terminal t(Shell(R"(printf '\033[?1049h\033[?25lX'; sleep 1; printf '\033[?25h\033[?1049l'; sleep 5)"));
  ASSERT_TRUE(t.WaitFor([&] { return t.AltScreen() && !t.CursorVisible(); })) << t.Describe();
  EXPECT_TRUE(t.WaitFor([&] { return !t.AltScreen() && t.CursorVisible(); })) << t.Describe();
  EXPECT_NE(t.Transcript().find("\033[?1049l"), std::string::npos);
}

TEST(Terminal, TypedKeysReachTheProgramAndItsExitIsSeen) {
  Terminal t(Shell(R"(read line; printf 'got:%s' "$line"; exit 3)"));
  // The terminal's default input mode turns the carriage return into the newline that read waits
  // for.
  t.Type("hello\r");
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  EXPECT_NE(t.ScreenText().find("got:hello"), std::string::npos) << t.Describe();
  ASSERT_TRUE(WIFEXITED(t.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 3);
}

TEST(Terminal, ModesShowWhatTheProgramLeftBehind) {
  Terminal t(Shell(R"(stty raw -echo; printf R; sleep 5)"));
  // R is printed after stty, so once it shows, the modes are set.
  ASSERT_TRUE(t.WaitForText(1, 1, "R"));
  termios raw = t.Modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
}

TEST(Terminal, SizeAndResizeReachTheProgram) {
  // The trap is set before the first size is shown, so that a resize seen after it is never
  // lost to a shell that has not reached the trap yet.
  RunOptions options = Shell(R"(trap 'stty size' WINCH; stty size; sleep 60 & wait; sleep 60)");
  options.rows = 50;
  options.cols = 132;
  Terminal t(options);
  ASSERT_TRUE(t.WaitForText(1, 1, "50 132")) << t.Describe();
  t.Resize(25, 80);
  EXPECT_TRUE(t.WaitForText(2, 1, "25 80")) << t.Describe();
}

// Busy (asleep in a child, not on the terminal) is not waiting for a key; a read of the
// terminal is, and the key typed then reaches it.
TEST(Terminal, AWaitForAKeyIsToldFromBusy) {
  Terminal t(Shell(R"(printf busy; sleep 1; printf ' ready'; read line; printf ' got:%s' "$line"; sleep 5)"));
  ASSERT_TRUE(t.WaitForText(1, 1, "busy")) << t.Describe();
  ASSERT_TRUE(t.WaitForKeyWait()) << t.Describe();
  EXPECT_EQ(t.ScreenRow(1), "busy ready") << t.Describe();
  t.Type("x\r");
  ASSERT_TRUE(t.WaitForText(1, 1, "busy ready")) << t.Describe();
  EXPECT_TRUE(t.WaitFor([&] { return t.ScreenText().find("got:x") != std::string::npos; })) << t.Describe();
  // Asleep again, and not on the terminal.
  EXPECT_FALSE(t.WaitForKeyWait(300)) << t.Describe();
}

TEST(Terminal, WaitingForTextThatNeverComesTimesOut) {
  Terminal t(Shell("printf nothing; sleep 5"));
  // The script is still running after 300 ms, so the false comes from the timeout and not from the
  // program's end.
  EXPECT_FALSE(t.WaitForText(5, 5, "something", 300));
}

TEST(Terminal, EndsAProgramThatIsStillRunning) {
  pid_t pid;
  {
    Terminal t(Shell("sleep 60"));
    pid = t.Pid();
  }
  // Signal 0 only asks whether the pid exists. A zombie would still be found, so this also shows
  // that the destructor waited.
  EXPECT_NE(kill(pid, 0), 0);  // reaped: the pid is gone
}

TEST(Workspace, ImagesOfAllFourKindsPassTheChecker) {
  Workspace ws;
  struct Case {
    int kb;
    const char* media;
  } cases[] = {{160, "fe"}, {180, "fc"}, {320, "ff"}, {360, "fd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kb) + " KB");
    std::string image = ws.MakeImage("i" + std::to_string(c.kb) + ".img",
                                     {c.kb, "LBL" + std::to_string(c.kb), {{"HELLO.TXT", "hello\r\n"}}, {"SUB"}});
    EXPECT_EQ(RunCommand("fsck.fat -n " + ShellQuote(image)).status, 0);
    // Skips one 512-byte sector and reads the first byte of the FAT, which repeats the media type
    // of the disk.
    EXPECT_EQ(RunCommand("od -An -tx1 -j512 -N1 " + ShellQuote(image)).output, std::string(" ") + c.media + "\n");
    CommandResult dir = RunCommand("mdir -i " + ShellQuote(image) + " ::");
    EXPECT_NE(dir.output.find("LBL" + std::to_string(c.kb)), std::string::npos) << dir.output;
    // mdir pads the name to eight characters and leaves out the dot.
    EXPECT_NE(dir.output.find("HELLO    TXT"), std::string::npos) << dir.output;
    EXPECT_NE(dir.output.find("SUB          <DIR>"), std::string::npos) << dir.output;
    // The line end must come back as the same two bytes, with no conversion.
    EXPECT_EQ(RunCommand("mtype -i " + ShellQuote(image) + " ::HELLO.TXT").output, "hello\r\n");
  }
}

}  // namespace
}  // namespace qz9::e2e
