// The terminal under ncursesw: the visible page drawn cell by cell against a shadow copy,
// code page 437 as Unicode, PC colours in terminal order; keys read raw and decoded.
// The terminal is given back on every way out: quit, Fatal, exec, Ctrl-C and signals.
#include "platform/host/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/terminal_look.h"

namespace qz9 {

namespace {

// What the signal handlers need, kept where they can reach it without allocating.
struct Session {
  // Read by the signal handlers to tell whether there is a terminal to give back. It is set once
  // newterm has succeeded and cleared by RestoreTerminal, so a signal outside that span writes
  // nothing.
  volatile sig_atomic_t active = 0;
  int inFd = 0;
  int outFd = 1;
  termios saved{};
  bool haveSaved = false;
  char restore[512] = {};
  std::size_t restoreLength = 0;
  // A pipe from the SIGWINCH handler to WaitForInput: one byte written makes poll return, so the
  // resize itself is handled in ordinary code. -1 while no display exists.
  int wakeRead = -1;
  int wakeWrite = -1;
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
};
Session g;

// Uses only write and tcsetattr, which POSIX allows in a signal handler; endwin is not among those
// calls. A short write is continued from where it stopped, and an error ends the loop so that the
// saved modes are still put back.
void WriteRestoreSequence() {
  std::size_t done = 0;
  while (done < g.restoreLength) {
    ssize_t n = ::write(g.outFd, g.restore + done, g.restoreLength - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (g.haveSaved) ::tcsetattr(g.outFd, TCSANOW, &g.saved);
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the terminal back, then out.
void OnEndSignal(int sig) {
  if (g.active) WriteRestoreSequence();
  ::_exit(128 + sig);
}

// The signal is blocked while its own handler runs, so the raised one stays pending until this
// function returns and then ends the program by the default action, with the terminal already
// restored.
void OnCrash(int sig) {
  if (g.active) WriteRestoreSequence();
  ::raise(sig);  // the handler was reset on entry: the default action follows
}

void OnResize(int) {
  // The handler can interrupt code that is about to look at errno, so the value is put back after
  // the write.
  int saved = errno;
  char c = 'r';
  if (g.wakeWrite >= 0) {
    // The pipe does not block. When it is full the byte is lost without harm, since the bytes
    // already in it will wake the poll.
    ssize_t n = ::write(g.wakeWrite, &c, 1);
    (void)n;
  }
  errno = saved;
}

void InstallHandlers() {
  // Handlers and the atexit entry belong to the process, not to a display, so a second
  // TerminalDisplay made after the first has gone does not register them again.
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnEndSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &sa, nullptr);
  // A printer command that went away must not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  sa.sa_handler = OnCrash;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction old {};
    // Only a signal still at its default action is taken over; a crash handler installed earlier
    // by someone else stays in place.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::sigaction(sig, &sa, nullptr);
  }
  std::atexit(RestoreTerminal);
}

std::optional<std::string> Capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr answers null for a capability the terminal lacks and (char*)-1 for a name that is no
  // string capability. Both become nullopt. It needs the terminal description that newterm loads,
  // so call this only after that.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return std::nullopt;
  return std::string(s);
}

// The bytes a signal handler writes to give the terminal back.
void BuildRestoreSequence() {
  std::string seq;
  for (const char* cap : {"sgr0", "cnorm", "rmcup"})
    if (auto s = Capability(cap)) seq += *s;
  // Without rmcup there is no separate screen to leave, so the shell's prompt is moved to a line
  // of its own.
  if (!Capability("rmcup")) seq += "\r\n";
  g.restoreLength = std::min(seq.size(), sizeof g.restore);
  std::memcpy(g.restore, seq.data(), g.restoreLength);
}

int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

// Clears active only after endwin, so a signal that arrives in between still writes the restore
// sequence. Later calls, such as the atexit one after EndByBreak, find active at 0 and return.
void RestoreTerminal() {
  if (!g.active) return;
  endwin();
  g.active = 0;
}

void EndByBreak() {
  RestoreTerminal();
  // 130 is 128 + 2, the number of SIGINT, the same status OnEndSignal gives.
  std::exit(130);
}

TerminalDisplay::TerminalDisplay(const Drives& drives, bool mono, int inFd, int outFd, const char* termType)
    : drives_(drives), inFd_(inFd), outFd_(outFd) {
  if (!::isatty(inFd) || !::isatty(outFd)) throw NoTerminal();
  // The session is a single global, so one display at a time may exist; the destructor clears
  // screen and lets the next one in.
  if (g.screen) throw std::runtime_error("the terminal is taken already");
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot watch the terminal's size");
  g.wakeRead = wake[0];
  g.wakeWrite = wake[1];
  // Must come before newterm and raw, while the modes are still those the shell left.
  g.haveSaved = ::tcgetattr(outFd, &g.saved) == 0;
  g.inFd = inFd;
  g.outFd = outFd;
  // Code page 437 goes out as UTF-8, which ncursesw writes only under a UTF-8 character type;
  // a plain C locale is taken to mean a UTF-8 terminal too.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  InstallHandlers();
  // The streams get duplicates of the descriptors, so closing them later leaves the caller's own
  // descriptors open.
  g.out = ::fdopen(::fcntl(outFd, F_DUPFD_CLOEXEC, 0), "w");
  g.in = ::fdopen(::fcntl(inFd, F_DUPFD_CLOEXEC, 0), "r");
  if (g.in && g.out) g.screen = newterm(termType, g.out, g.in);
  if (!g.screen) {
    if (g.in) std::fclose(g.in);
    if (g.out) std::fclose(g.out);
    g.in = g.out = nullptr;
    const char* name = termType ? termType : std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type '") + (name ? name : "") + "'");
  }
  set_term(g.screen);
  g.active = 1;
  // Raw mode turns off the signal keys: Ctrl-C arrives as byte 3, which the key decoder and
  // WaitForSize recognise themselves.
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);
  const char* noColour = std::getenv("NO_COLOR");
  if (!mono && !(noColour && *noColour) && has_colors() && start_color() == OK && COLOR_PAIRS > 1) {
    // Rounded down to a palette the drawing knows: 256 colours give 16, 8 to 15 give 8, fewer give
    // 0, which is drawn as monochrome.
    colours_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    use_default_colors();  // the status row and the size request in the terminal's own colours
  }
  BuildRestoreSequence();
}

TerminalDisplay::~TerminalDisplay() {
  RestoreTerminal();
  delscreen(g.screen);
  g.screen = nullptr;
  std::fclose(g.in);
  std::fclose(g.out);
  g.in = g.out = nullptr;
  int wakeRead = g.wakeRead, wakeWrite = g.wakeWrite;
  // Marked as gone before they are closed, so a late SIGWINCH does not write to a closed
  // descriptor or one reused for something else.
  g.wakeWrite = g.wakeRead = -1;
  ::close(wakeWrite);
  ::close(wakeRead);
}

KeyTable TerminalDisplay::Keys() const { return BuildKeyTable(Capability); }

bool TerminalDisplay::TooSmall() const { return LINES < ScreenRows || COLS < ScreenColumns; }

// Makes curses pairs on first use. An entry of 0 means not made yet, which works because curses
// reserves pair 0 for the default colours and nextPair_ starts at 1.
short TerminalDisplay::PairFor(int fg, int bg) {
  short& pair = pairs_[fg][bg];
  if (pair != 0) return pair;
  // Out of pairs (an unusual terminal): the normal colours stand in.
  if (nextPair_ >= COLOR_PAIRS) return fg == 7 && bg == 0 ? 0 : PairFor(7, 0);
  init_pair(nextPair_, static_cast<short>(fg), static_cast<short>(bg));
  pair = nextPair_++;
  return pair;
}

void TerminalDisplay::DrawCell(int row, int column, const Cell& cell) {
  TerminalLook look = LookOf(cell.fg, cell.bg, colours_);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  short pair = colours_ > 0 ? PairFor(look.fg, look.bg) : 0;
  wchar_t text[2] = {look.hidden ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cc);
}

void TerminalDisplay::DrawStatus() {
  // Set even when there is no spare row, so Draw does not try again at each call; a resize
  // invalidates the shadow, and the full redraw that follows clears it.
  statusShown_ = true;
  if (LINES <= ScreenRows) return;
  status_ = drives_.StatusText();
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  wmove(stdscr, ScreenRows, 0);
  wclrtoeol(stdscr);
  waddnstr(stdscr, status_.c_str(), COLS);
}

void TerminalDisplay::ShowCursor(const Screen& screen) {
  int mode = !screen.CursorVisible() ? 0 : screen.CursorFirstLine() < 6 ? 2 : 1;
  if (mode != cursorMode_) {
    // Mode 2 asks for the very visible cursor and falls back to the normal one when the terminal
    // has none.
    if (mode != 2 || curs_set(2) == ERR) curs_set(mode == 0 ? 0 : 1);
    leaveok(stdscr, mode == 0 ? TRUE : FALSE);
    cursorMode_ = mode;
  }
  // The screen counts from 1 and curses from 0. Positions outside the screen are pulled to its
  // edge: row 0 becomes 0, and a row past ScreenRows becomes ScreenRows - 1.
  cursorRow_ = std::min(std::max(screen.CursorRow(), 1), ScreenRows) - 1;
  cursorColumn_ = std::min(std::max(screen.CursorColumn(), 1), ScreenColumns) - 1;
  if (mode != 0) wmove(stdscr, cursorRow_, cursorColumn_);
}

void TerminalDisplay::Present(const Screen& screen) {
  // Remembered by address, even while suspended, so that Resume and a resize can redraw without
  // the caller. The Screen must therefore outlive its use here.
  last_ = &screen;
  if (!g.active) return;
  if (TooSmall()) WaitForSize();
  Draw(screen);
}

// Two levels of saving: an unchanged generation and page skip the comparison altogether, and
// otherwise only cells that differ from the shadow are drawn. An invalid shadow forces everything,
// including the status row and the cursor shape.
void TerminalDisplay::Draw(const Screen& screen) {
  const int visible = screen.VisiblePage();
  const Page& page = screen.PageCells(visible);
  bool dirty = false;
  if (!shadowValid_) {
    wclear(stdscr);
    for (int r = 0; r < ScreenRows; ++r)
      for (int c = 0; c < ScreenColumns; ++c) DrawCell(r, c, page[r][c]);
    shadow_ = page;
    shadowValid_ = true;
    statusShown_ = false;
    cursorMode_ = -1;
    dirty = true;
  } else if (screen.Generation() != lastGeneration_ || visible != lastVisible_) {
    for (int r = 0; r < ScreenRows; ++r)
      for (int c = 0; c < ScreenColumns; ++c)
        if (page[r][c] != shadow_[r][c]) {
          DrawCell(r, c, page[r][c]);
          shadow_[r][c] = page[r][c];
          dirty = true;
        }
  }
  lastGeneration_ = screen.Generation();
  lastVisible_ = visible;
  if (!statusShown_) {
    DrawStatus();
    dirty = true;
  }
  int mode = !screen.CursorVisible() ? 0 : screen.CursorFirstLine() < 6 ? 2 : 1;
  bool cursorMoved = mode != cursorMode_ ||
                     (mode != 0 && (screen.CursorRow() - 1 != cursorRow_ || screen.CursorColumn() - 1 != cursorColumn_));
  if (dirty || cursorMoved) {
    // Comes after all drawing, because each cell or status text written moves the curses cursor.
    ShowCursor(screen);
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void TerminalDisplay::ShowStatus() {
  statusShown_ = false;
  if (!g.active || TooSmall()) return;
  if (last_) {
    Draw(*last_);
  } else {
    DrawStatus();
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void TerminalDisplay::Resized() {
  winsize ws{};
  // Updates LINES and COLS, on which TooSmall depends. A size reported as 0 is ignored and the old
  // one kept.
  if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
  shadowValid_ = false;
  if (!g.active) return;
  if (TooSmall()) {
    ShowSizeRequest();
  } else if (last_) {
    Draw(*last_);
  }
}

void TerminalDisplay::ShowSizeRequest() {
  // The message overwrites cells the shadow still describes, so the next Draw has to start afresh.
  shadowValid_ = false;
  std::string text =
      "Enlarge the terminal to 80x25 (it is " + std::to_string(COLS) + "x" + std::to_string(LINES) + "); Ctrl-C quits.";
  wclear(stdscr);
  curs_set(0);
  cursorMode_ = -1;
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  mvwaddnstr(stdscr, 0, 0, text.c_str(), COLS);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalDisplay::WaitForSize() {
  ShowSizeRequest();
  while (TooSmall()) {
    // A resize has already been applied inside WaitForInput, so going round again simply tests the
    // new size.
    if (WaitForInput(-1) != Wait::Input) continue;
    char bytes[256];
    ssize_t n = ::read(inFd_, bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) EndByHangUp();
    for (ssize_t i = 0; i < n; ++i)
      if (bytes[i] == 3) EndByBreak();
  }
  if (last_) Draw(*last_);
}

TerminalDisplay::Wait TerminalDisplay::WaitForInput(int timeoutMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {g.wakeRead, POLLIN, 0}};
    // Recomputed on each pass, so interruptions by signals do not lengthen the wait: with 500 ms
    // asked and 200 gone, 300 remain.
    int wait = timeoutMs < 0 ? -1 : std::max(0, timeoutMs - ElapsedMs(start));
    int r = ::poll(fds, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Wait::Timeout;
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      // Emptied before Resized reads the size, so several signals cost one redraw, and one that
      // arrives later leaves a new byte for the next wait. Typed bytes waiting at the same time
      // stay unread until then.
      while (::read(g.wakeRead, drain, sizeof drain) > 0) {
      }
      Resized();
      return Wait::Resized;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) return Wait::Input;
    if (r == 0) return Wait::Timeout;
  }
}

void TerminalDisplay::Suspend() { RestoreTerminal(); }

void TerminalDisplay::Resume() {
  if (g.active || !g.screen) return;
  g.active = 1;
  // Brings back the modes curses had in force before endwin; the refresh that follows takes the
  // screen again.
  reset_prog_mode();
  shadowValid_ = false;
  statusShown_ = false;
  cursorMode_ = -1;
  if (last_) {
    Present(*last_);
  } else {
    wclear(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
}

BreakDuringWait::BreakDuringWait() {
  if (!g.active || ::tcgetattr(g.inFd, &before_) != 0) return;
  // The terminal driver turns Ctrl-C into SIGINT, whose handler gives the terminal back and
  // ends the program; the other signal keys stay ordinary bytes.
  termios modes = before_;
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = 3;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  set_ = ::tcsetattr(g.inFd, TCSANOW, &modes) == 0;
}

BreakDuringWait::~BreakDuringWait() {
  // Skipped once the terminal has been given back, since before_ holds the program's raw modes,
  // not the shell's.
  if (set_ && g.active) ::tcsetattr(g.inFd, TCSANOW, &before_);
}

void EndByHangUp() {
  RestoreTerminal();
  std::exit(128 + SIGHUP);
}

TerminalKeyboard::TerminalKeyboard(TerminalDisplay& display, Drives& drives)
    : display_(display), drives_(drives), decoder_(display.Keys()) {
  char flags = 0;
  // This ioctl succeeds only on a Linux console, so it doubles as the test for whether the lock
  // keys can be read.
  console_ = ::ioctl(display.InputFd(), KDGKBLED, &flags) == 0;
}

void TerminalKeyboard::ReadBytes() {
  std::uint8_t bytes[256];
  ssize_t n = ::read(display_.InputFd(), bytes, sizeof bytes);
  if (n <= 0) {
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    EndByHangUp();  // the terminal is gone
  }
  // One byte may yield no key, one or two, for instance Esc followed by a control character, so
  // keys collect in decoded_ and move to the queue in order.
  for (ssize_t i = 0; i < n; ++i) decoder_.Feed(bytes[i], decoded_);
  queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

// EndByBreak does not return, so the first case does not run into the second.
bool TerminalKeyboard::Take(const DecodedKey& key) {
  switch (key.kind) {
    case DecodedKey::Kind::Break:
      EndByBreak();
    case DecodedKey::Kind::ChangeDisks:
      drives_.ChangeDisks();
      display_.ShowStatus();
      return false;
    case DecodedKey::Kind::Pc:
      break;
  }
  return true;
}

std::optional<Key> TerminalKeyboard::ReadKey(int timeoutMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (display_.TooSmall()) display_.WaitForSize();
    while (!queue_.empty()) {
      DecodedKey key = queue_.front();
      queue_.pop_front();
      if (Take(key)) return key.key;
    }
    int wait = timeoutMs < 0 ? -1 : std::max(0, timeoutMs - ElapsedMs(start));
    // An unfinished sequence, such as a lone Esc, gets the decoder's own short limit whatever the
    // caller asked. When that runs out, TimePassed settles it and the loop goes on with the
    // caller's remaining time.
    if (decoder_.Pending()) wait = KeyDecoder::EscapeTimeoutMs;
    switch (display_.WaitForInput(wait)) {
      case TerminalDisplay::Wait::Input:
        ReadBytes();
        break;
      case TerminalDisplay::Wait::Resized:
        break;
      case TerminalDisplay::Wait::Timeout:
        if (!decoder_.Pending()) return std::nullopt;
        decoder_.TimePassed(decoded_);
        queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
        decoded_.clear();
        break;
    }
  }
}

void TerminalKeyboard::DiscardTypeAhead() {
  for (;;) {
    // Machine keys typed ahead still act; keys for the program are dropped.
    while (!queue_.empty()) {
      Take(queue_.front());
      queue_.pop_front();
    }
    // A wait of 0 only collects what has already arrived. The loop ends when nothing is waiting
    // and no sequence is half read, so the tail of a sequence is not later taken for typed keys.
    TerminalDisplay::Wait w = display_.WaitForInput(decoder_.Pending() ? KeyDecoder::EscapeTimeoutMs : 0);
    if (w == TerminalDisplay::Wait::Input) {
      ReadBytes();
    } else if (w == TerminalDisplay::Wait::Timeout) {
      if (!decoder_.Pending()) return;
      decoder_.TimePassed(decoded_);
      queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
      decoded_.clear();
    }
  }
}

int TerminalKeyboard::LockState() {
  if (!console_) return 0;
  char flags = 0;
  if (::ioctl(display_.InputFd(), KDGKBLED, &flags) != 0) return 0;
  // Caps Lock counts 2 and Num Lock 1, so both together give 3.
  return ((flags & K_CAPSLOCK) ? 2 : 0) | ((flags & K_NUMLOCK) ? 1 : 0);
}

}  // namespace qz9
