// The terminal machine on a pseudo-terminal: keys of real terminal descriptions, what a
// Present writes (only what changed), the status row, a too-small terminal, and the ways out.
#include "platform/host/terminal.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/host_test_support.h"
#include "platform/host/posix_fs.h"
#include "platform/key_decoder.h"

namespace qz9 {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose output is collected by a reader thread.
class Pty {
 public:
  Pty(int rows, int cols) {
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    // Started only once openpty has succeeded, so the throw above leaves no thread to join.
    // Reading all the time also keeps the display from blocking on a full terminal buffer.
    reader_ = std::thread([this] {
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The short timeout lets the loop see stop_ about every 20 ms; a blocking read could hold
        // up the destructor's join for good.
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buf, static_cast<std::size_t>(n));
      }
    });
  }
  ~Pty() {
    // Stop, then join, then close: the thread polls and reads master_ until it ends, so the
    // descriptor has to outlive it.
    stop_ = true;
    reader_.join();
    ::close(slave_);
    ::close(master_);
  }
  int Slave() const { return slave_; }
  // What arrived since the last call, once the output has been quiet for a while with
  // nothing left for the reader thread to read (however late a busy machine runs it).
  std::string Take() {
    // Two samples 30 ms apart must agree and the kernel must hold nothing unread. With sizes 120,
    // 300, 300 the first round sees growth and the second ends the wait, after about 60 ms. Output
    // that never settles is returned anyway after 1000 rounds.
    std::size_t seen = Size();
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_for(30ms);
      std::size_t now = Size();
      int unread = 0;
      if (now == seen && ::ioctl(master_, FIONREAD, &unread) == 0 && unread == 0) break;
      seen = now;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Emptied under the same lock that guards the reader's append, so each byte is handed out once
    // and the next call starts from nothing.
    return std::exchange(output_, std::string());
  }
  // Bytes written to the master arrive at the slave as typed input. A failed ASSERT here returns
  // from this helper only; the calling test goes on.
  void Type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // The terminal's new size, and the signal a controlling terminal would send.
  void Resize(int rows, int cols) {
    // The size is set before the signal goes out, so whoever wakes on SIGWINCH and asks for the
    // size gets the new one.
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &ws);
    ::kill(::getpid(), SIGWINCH);
  }
  termios Modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }

 private:
  std::size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_.size();
  }
  int master_ = -1, slave_ = -1;
  // Atomic because the destructor sets it while the reader thread is testing it; output_ is shared
  // too, and is touched only under mutex_.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::thread reader_;
};

bool Has(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("NO_COLOR");
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    // Death tests then run the test again in a fresh process. A plain fork would copy only the
    // calling thread, leaving the child's Pty without its reader.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    screen.SetTextMode();
  }
  // Each object rests on the one before: the display draws on the pty's slave and the keyboard is
  // given the display. Call TearDown before a second Start, or the old pty would be closed under a
  // live display.
  void Start(int rows = 25, int cols = 80, bool mono = false) {
    pty = std::make_unique<Pty>(rows, cols);
    display = std::make_unique<TerminalDisplay>(drives, mono, pty->Slave(), pty->Slave(), "xterm-256color");
    keyboard = std::make_unique<TerminalKeyboard>(*display, drives);
  }
  void TearDown() override {
    // The keyboard goes before the display it refers to. The pty stays open, so a test can call
    // this itself and still read what the display wrote on its way out; the framework's later call
    // finds null pointers and does nothing.
    keyboard.reset();
    display.reset();
  }
  void PrintAt(int row, int column, const std::string& text, int fg = 7, int bg = 0) {
    screen.SetColours(fg, bg);
    screen.MoveCursor(row, column);
    screen.Print(text);
  }

  // Declaration order matters: drives is built from fs, and pty stands before display and keyboard
  // so that it is destroyed after them.
  test::TempFolder dir;
  PosixFs fs;
  Drives drives{fs, 2};
  Screen screen;
  std::unique_ptr<Pty> pty;
  std::unique_ptr<TerminalDisplay> display;
  std::unique_ptr<TerminalKeyboard> keyboard;
};

TEST(TerminalKeys, EveryKeyOfRealTerminalDescriptionsDecodes) {
  for (const char* term : {"xterm", "xterm-256color", "screen", "tmux", "linux", "rxvt", "vt220"}) {
    SCOPED_TRACE(term);
    int err = 0;
    if (setupterm(term, STDOUT_FILENO, &err) != OK) {
      ADD_FAILURE() << "no terminfo entry";
      continue;
    }
    auto lookup = [](const char* name) -> std::optional<std::string> {
      char* s = tigetstr(const_cast<char*>(name));
      // tigetstr gives null for an absent capability and -1 for a name that is not a string
      // capability; neither may be read as text.
      if (!s || s == reinterpret_cast<char*>(-1)) return std::nullopt;
      return std::string(s);
    };
    KeyTable table = BuildKeyTable(lookup);
    int found = 0;
    for (const KeyCapability& cap : KeyCapabilities()) {
      auto s = lookup(cap.name);
      // Only sequences that start with Escape are tested; an empty string is skipped too, since
      // its element 0 is the terminating zero.
      if (!s || (*s)[0] != '\x1b') continue;
      SCOPED_TRACE(cap.name);
      ++found;
      KeyDecoder decoder(table);
      std::vector<DecodedKey> keys;
      for (char c : *s) decoder.Feed(static_cast<std::uint8_t>(c), keys);
      // A sequence that could still grow into a longer one is held back after its last byte;
      // letting time pass settles it.
      if (decoder.Pending()) decoder.TimePassed(keys);
      ASSERT_EQ(keys.size(), 1u);
      // This one key is excused from the comparison of its meaning, but it must still decode to
      // exactly one key.
      bool rxvtNumbering = std::string(term) == "rxvt" && std::string(cap.name) == "kf28";
      if (!rxvtNumbering) {
        EXPECT_EQ(keys[0], PcKey(cap.key, cap.modifiers));
      }
    }
    // Without a minimum, a lookup that found nothing would pass with no key tested.
    EXPECT_GE(found, 15);
    del_curterm(cur_term);
  }
}

TEST_F(TerminalTest, PresentWritesOnlyWhatChanged) {
  Start();
  PrintAt(3, 30, "K\xC4Z");
  // These are PC code page bytes, expected below as Unicode: C9 CD BB become the double-line
  // corner, bar and corner, 11 the left-pointing triangle, C4 the single line, D9 the lower right
  // corner and DB the full block.
  PrintAt(12, 1, std::string("\xC9\xCD\xBB \x11\xC4\xC4\xD9 \xDB"));
  display->Present(screen);
  std::string first = pty->Take();
  EXPECT_TRUE(Has(first, "K\u2500Z")) << first;
  EXPECT_TRUE(Has(first, "\u2554\u2550\u2557 \u25c4\u2500\u2500\u2518 \u2588")) << first;

  display->Present(screen);
  EXPECT_EQ(pty->Take(), "");

  PrintAt(3, 31, "=");
  display->Present(screen);
  std::string one = pty->Take();
  EXPECT_TRUE(Has(one, "=")) << one;
  // Leaves room for a cursor move, colours and the one changed cell, but not for a redrawn row.
  EXPECT_LT(one.size(), 60u) << one;
  EXPECT_FALSE(Has(one, "K")) << one;
}

TEST_F(TerminalTest, APageSwitchRedrawsOnlyWhatDiffers) {
  Start();
  for (int page : {0, 1}) {
    screen.SetActivePage(page);
    screen.SetColours(7, 1);
    screen.Clear();
    for (int row = 1; row <= 24; ++row)
      PrintAt(row, 1, "Row " + std::to_string(row) + ": the quick brown fox jumps over the lazy dog, 0123456789.", 7, 1);
  }
  // The only difference between the pages: 16 characters, in columns 20 to 35 of row 12.
  PrintAt(12, 20, "ONLY ON PAGE ONE", 14, 1);
  screen.SetActivePage(0);
  display->Present(screen);
  std::string full = pty->Take();
  screen.SetVisiblePage(1);
  display->Present(screen);
  std::string switched = pty->Take();
  EXPECT_TRUE(Has(switched, "ONLY ON PAGE ONE")) << switched;
  // The switch must cost less than a twentieth of the full draw.
  EXPECT_LT(switched.size() * 20, full.size()) << switched.size() << " bytes against " << full.size();
  screen.SetVisiblePage(0);
  display->Present(screen);
  // What the 16 characters had covered: "Row 12: " fills columns 1 to 8, so "brown" starts at 19
  // and column 20 holds its "r".
  EXPECT_TRUE(Has(pty->Take(), "rown fox jumps o"));
}

TEST_F(TerminalTest, CursorPositionVisibilityAndShape) {
  Start();
  display->Present(screen);
  pty->Take();
  screen.SetCursor(true);
  screen.MoveCursor(18, 21);
  display->Present(screen);
  std::string shown = pty->Take();
  EXPECT_TRUE(Has(shown, "\x1b[?25h")) << shown;
  // The terminal's row and column count from 1, as MoveCursor's do, so the numbers pass through
  // unchanged.
  EXPECT_TRUE(Has(shown, "\x1b[18;21H")) << shown;
  screen.SetCursorShape(4, 7);  // insert mode: the block
  display->Present(screen);
  EXPECT_TRUE(Has(pty->Take(), "\x1b[?12;25h"));
  screen.SetCursor(false);
  display->Present(screen);
  EXPECT_TRUE(Has(pty->Take(), "\x1b[?25l"));
}

TEST_F(TerminalTest, ColoursAndMonochrome) {
  Start();
  EXPECT_TRUE(display->ColourDisplay());
  PrintAt(1, 1, "Y", 14, 1);  // yellow on blue
  display->Present(screen);
  std::string colour = pty->Take();
  // PC colours have blue as 1 and red as 4, ANSI the reverse. 14 is bright (8) plus red and green
  // (6), which is ANSI 3, so 90 + 3 = 93; blue, 1, is ANSI 4, so 40 + 4 = 44.
  EXPECT_TRUE(Has(colour, "93") && Has(colour, "44")) << colour;
  TearDown();

  Start(25, 80, true);
  EXPECT_FALSE(display->ColourDisplay());
  PrintAt(2, 1, "F", 0, 7);  // an input field
  display->Present(screen);
  std::string mono = pty->Take();
  EXPECT_TRUE(Has(mono, "\x1b[7m") || Has(mono, ";7m")) << mono;
  EXPECT_FALSE(Has(mono, "\x1b[44m")) << mono;
  TearDown();

  ::setenv("NO_COLOR", "1", 1);
  Start();
  // Start asked for colour here, so the environment variable alone turns it off. SetUp clears it
  // again for the next test.
  EXPECT_FALSE(display->ColourDisplay());
}

TEST_F(TerminalTest, StatusRowNamesTheImagesAndFollowsCtrlF4) {
  drives.AddImage('A', dir.Path("utils.img"));
  drives.AddImage('A', dir.Path("letters.img"));
  drives.AddImage('B', dir.Path("archive.img"));
  Start(30, 100);
  display->Present(screen);
  std::string first = pty->Take();
  EXPECT_TRUE(Has(first, "A: 1/2 utils.img  B: archive.img")) << first;
  // Row 26 is directly below the 25 rows of the PC screen, not the last of the terminal's 30.
  // Either way of addressing the row is accepted.
  EXPECT_TRUE(Has(first, "\x1b[26;1H") || Has(first, "\x1b[26d")) << first;
  // Ctrl-F4 in xterm's form (modifier 5 is Ctrl), with an "x" behind it so that ReadKey has a key
  // to return after acting on the first.
  pty->Type("\x1b[1;5Sx");
  std::optional<Key> key = keyboard->ReadKey(1000);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, (Key{'x', false}));  // Ctrl-F4 never reaches the program
  EXPECT_TRUE(Has(pty->Take(), "A: 2/2 letters.img"));
}

TEST_F(TerminalTest, ATooSmallTerminalAsksToBeEnlargedAndDropsKeys) {
  Start(20, 60);
  PrintAt(5, 5, "MENU");
  pty->Type("x");
  // Present blocks until the terminal is large enough, so the resize has to come from another
  // thread; the delay gives the message time to appear.
  std::thread grow([&] {
    std::this_thread::sleep_for(300ms);
    pty->Resize(25, 80);
  });
  display->Present(screen);  // waits for the larger terminal
  grow.join();
  std::string out = pty->Take();
  // The message gives columns by rows, while Start takes rows first: Start(20, 60) reads as 60x20.
  EXPECT_TRUE(Has(out, "Enlarge the terminal to 80x25 (it is 60x20); Ctrl-C quits.")) << out;
  EXPECT_TRUE(Has(out, "MENU")) << out;
  EXPECT_FALSE(keyboard->ReadKey(50));
}

TEST_F(TerminalTest, AResizeRedrawsAtOnce) {
  Start();
  PrintAt(1, 1, "TOP LINE");
  display->Present(screen);
  pty->Take();
  pty->Resize(30, 90);
  // No key was typed, so the wait runs out empty; the redraw happens inside it, without another
  // Present.
  EXPECT_FALSE(keyboard->ReadKey(200));
  EXPECT_TRUE(Has(pty->Take(), "TOP LINE"));
}

TEST_F(TerminalTest, KeysArriveAsThePcKeyboardGivesThem) {
  Start();
  struct Row {
    std::string bytes;
    Key key;
  };
  // The flag marks an extended key, whose code is a scan code: 72 is Up, 115 Ctrl-Left, 23 Alt-I.
  // Without it the code is a character: the UTF-8 full block comes back as 219, its code page
  // byte.
  for (const Row& r : std::vector<Row>{{"a", {'a', false}},
                                       {"\r", {13, false}},
                                       {"\x7f", {8, false}},
                                       {"\x1bOA", {72, true}},
                                       {"\x1b[1;5D", {115, true}},
                                       {"\x1bi", {23, true}},
                                       {"\x1b", {27, false}},
                                       {"\xe2\x96\x88", {219, false}}}) {
    SCOPED_TRACE(testing::PrintToString(r.bytes));
    pty->Type(r.bytes);
    std::optional<Key> key = keyboard->ReadKey(2000);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, r.key);
  }
  // A key decoded into more than it should be would leave its remainder here.
  EXPECT_FALSE(keyboard->ReadKey(30));
  EXPECT_EQ(keyboard->LockState(), 0);  // not a Linux console
}

TEST_F(TerminalTest, TypeAheadIsDiscardedButCtrlF4StillActs) {
  drives.AddImage('A', dir.Path("one.img"));
  drives.AddImage('A', dir.Path("two.img"));
  Start();
  const std::string typed = "abc\x1b[1;5S\x1b[A";
  pty->Type(typed);
  // Every byte has reached the program's side before the discard.
  int arrived = 0;
  // FIONREAD counts without consuming: the loop waits for all 12 bytes (3 letters, 6 for Ctrl-F4,
  // 3 for Up).
  for (int i = 0; i < 3000 && arrived < static_cast<int>(typed.size()); ++i) {
    std::this_thread::sleep_for(10ms);
    if (::ioctl(pty->Slave(), FIONREAD, &arrived) != 0) arrived = 0;
  }
  ASSERT_EQ(arrived, static_cast<int>(typed.size()));
  keyboard->DiscardTypeAhead();
  EXPECT_FALSE(keyboard->ReadKey(50));
  EXPECT_EQ(drives.StatusText(), "A: 2/2 two.img");
}

TEST_F(TerminalTest, CtrlCEndsTheProgramWithStatus130) {
  Start();
  // The child process runs the test from its top with a pseudo-terminal of its own, and types into
  // that one. 130 is 128 + 2, the number of SIGINT.
  EXPECT_EXIT(
      {
        pty->Type("\x03");
        keyboard->ReadKey(5000);
      },
      testing::ExitedWithCode(130), "");
}

// During a host wait the terminal driver turns Ctrl-C into SIGINT (the other signal keys stay
// bytes); afterwards the keys are raw again.
TEST_F(TerminalTest, AHostWaitLetsCtrlCInterruptAndThenGivesRawKeysBack) {
  BreakDuringWait withoutTerminal;  // nothing to change yet
  Start();
  const termios raw = pty->Modes();
  EXPECT_EQ(raw.c_lflag & ISIG, 0u);
  {
    BreakDuringWait waiting;
    termios modes = pty->Modes();
    EXPECT_NE(modes.c_lflag & ISIG, 0u);
    EXPECT_EQ(modes.c_cc[VINTR], 3);
    // ISIG switches on all three signal characters together, so quit and suspend are disabled one
    // by one to remain ordinary bytes.
    EXPECT_EQ(modes.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_EQ(modes.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u);
  }
  termios after = pty->Modes();
  EXPECT_EQ(after.c_lflag, raw.c_lflag);
  EXPECT_EQ(after.c_cc[VINTR], raw.c_cc[VINTR]);
  pty->Type("\x1a");  // Ctrl-Z is a key again
  std::optional<Key> key = keyboard->ReadKey(2000);
  ASSERT_TRUE(key);
  // 26 is 0x1a: the byte came through as input instead of being taken by the terminal driver as
  // its suspend character.
  EXPECT_EQ(key->code, 26);
}

// A program that waits for another's lock on the catalogue: Ctrl-C typed at its terminal ends
// it at once, with status 130, long before the wait would run out.
TEST(TerminalBreak, CtrlCEndsAWaitForAnotherProgramsLock) {
  test::TempFolder dir;
  std::string lockFile = dir.Path("QZ9.lck");
  PosixFs fs;
  auto held = fs.Lock(lockFile, LockMode::Exclusive, 0);
  ASSERT_TRUE(held);
  int master = -1, slave = -1;
  winsize ws{25, 80, 0, 0};
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The terminal is this process's own, as a user's shell gives it.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::close(master);
    PosixFs childFs;
    Drives drives(childFs, 2);
    TerminalDisplay display(drives, false, slave, slave, "xterm-256color");
    // The 20 seconds far exceed the roughly 3 the parent allows after Ctrl-C, so a wait that
    // merely runs out cannot pass for one that was interrupted; 0 and 1 also differ from the
    // expected 130.
    auto lock = childFs.Lock(lockFile, LockMode::Exclusive, 20000);
    ::_exit(lock ? 0 : 1);
  }
  // The parent keeps the slave open to read the terminal's modes as the child sets them.
  // Keeps reading what the child draws, so that it never waits on its output either.
  auto drain = [&](int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      char buf[4096];
      if (::poll(&p, 1, 20) > 0 && ::read(master, buf, sizeof buf) <= 0) break;
    }
  };
  // The child has taken the terminal (no line editing) and waits for the lock (Ctrl-C a signal
  // again for the wait): only then is Ctrl-C typed, however slowly the child starts.
  auto inTheWait = [&] {
    termios modes{};
    // The two flags together single out the wait: a fresh terminal has both on, and one taken by
    // the display has both off. Only during the wait is ISIG on while ICANON is off.
    return ::tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ISIG) != 0 && (modes.c_lflag & ICANON) == 0;
  };
  bool waiting = false;
  for (int i = 0; i < 1000 && !waiting; ++i) {
    drain(10);
    waiting = inTheWait();
  }
  ASSERT_TRUE(waiting) << "the child never reached the wait for the lock";
  ASSERT_EQ(::write(master, "\x03", 1), 1);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 150 && done == 0; ++i) {
    drain(20);
    done = ::waitpid(child, &status, WNOHANG);
  }
  // A child still running is killed and reaped before the assertion below can leave the test.
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(master);
  ::close(slave);
  ASSERT_NE(done, 0) << "Ctrl-C did not end the wait";
  // The child must exit by itself with a status; being killed by SIGINT would not count, though a
  // shell reports that as 130 too.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

TEST_F(TerminalTest, EndingSignalsGiveTheTerminalBack) {
  Start();
  display->Present(screen);
  // Each signal is raised in a child process, so this display is still there for the second: 128 +
  // 15 = 143, then 128 + 1 = 129.
  EXPECT_EXIT(::raise(SIGTERM), testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EXIT(::raise(SIGHUP), testing::ExitedWithCode(128 + SIGHUP), "");
}

TEST_F(TerminalTest, TheTerminalIsGivenBackAndTakenAgain) {
  Start();
  PrintAt(1, 1, "BACK AGAIN");
  display->Present(screen);
  EXPECT_EQ(pty->Modes().c_lflag & (ICANON | ECHO), 0u);
  pty->Take();
  display->Suspend();
  // ?1049l leaves the alternate screen and ?1049h enters it, so the user's own screen shows while
  // suspended.
  EXPECT_TRUE(Has(pty->Take(), "\x1b[?1049l"));
  display->Resume();
  std::string again = pty->Take();
  EXPECT_TRUE(Has(again, "\x1b[?1049h")) << again;
  EXPECT_TRUE(Has(again, "BACK AGAIN")) << again;
  EXPECT_EQ(pty->Modes().c_lflag & (ICANON | ECHO), 0u);
  TearDown();
  std::string last = pty->Take();
  EXPECT_TRUE(Has(last, "\x1b[?1049l")) << last;
  // Line editing and echo are on again, as on a newly opened pseudo-terminal.
  EXPECT_EQ(pty->Modes().c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

}  // namespace
}  // namespace qz9
