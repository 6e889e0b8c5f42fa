// The pseudo-terminal under test: forkpty, a poll loop feeding libvterm, and cell read-back.
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs a program on a pseudo-terminal and lets a test act as its user: type keys, wait for a
// screen, and read back text, colours and cursor. Pump reads the program's output from the master
// side and Feed passes it to both the raw transcript and libvterm, so the screen a test reads is
// only as new as the last pump. The waits are built on Pump and take turns checking a condition
// and pumping. Type notes the transcript length before it writes, and Settle needs that mark to
// tell new output from old. Rows and columns count from 1 here and from 0 in libvterm.
extern char** environ;

namespace qz9::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because the result is used as a poll timeout, where a negative number would wait
// without limit. Part of a millisecond is cut off, so 0 means the deadline has passed or is less
// than 1 ms away.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The PC number of each ANSI colour 0-7 (ANSI: black red green yellow blue magenta cyan white).
constexpr int PcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour adapter's 16 colours, for terminals that were given colours as RGB.
constexpr int PcRgb[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

// Takes the smallest squared distance; on a tie the lower number stays, as only a strictly smaller
// distance replaces it. For (200, 0, 0), colour 4 is 900 away and colour 12 is 17475, so the
// answer is 4.
int NearestPc(int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = r - PcRgb[i][0], dg = g - PcRgb[i][1], db = b - PcRgb[i][2];
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

struct TerminalCallbacks {
  static void Output(const char* bytes, size_t len, void* user) {
    auto* t = static_cast<Terminal*>(user);
    // Answers to the program's queries (cursor position, device attributes) go back to it.
    while (len > 0 && t->master_ >= 0) {
      ssize_t n = write(t->master_, bytes, len);
      if (n <= 0) break;
      bytes += n;
      len -= static_cast<size_t>(n);
    }
  }
  static int Damage(VTermRect, void* user) {
    ++static_cast<Terminal*>(user)->changes_;
    return 1;
  }
  // A cursor move counts as a change even when no cell is altered, so WaitForQuiet also waits for
  // the cursor to come to rest.
  static int MoveCursor(VTermPos, VTermPos, int, void* user) {
    ++static_cast<Terminal*>(user)->changes_;
    return 1;
  }
  static int TermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* t = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) t->cursorVisible_ = val->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) t->altScreen_ = val->boolean;
    ++t->changes_;
    return 1;
  }
};

namespace {
// The entries are matched by position. The slot for moved rectangles is null, so libvterm reports
// scrolled areas through Damage instead. libvterm keeps the pointer it is given, hence an object
// that lives as long as the process.
const VTermScreenCallbacks ScreenCallbacks = {
    TerminalCallbacks::Damage,     nullptr, TerminalCallbacks::MoveCursor, TerminalCallbacks::TermProp,
    nullptr,                       nullptr, nullptr,                       nullptr};
}  // namespace

// The length follows from the code point's size. U+2500 takes the three-byte branch: 0xE0 | 2,
// 0x80 | 0x14 and 0x80 | 0 give E2 94 80.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

Terminal::Terminal(const RunOptions& options) : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, TerminalCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  // The child's environment: ours, less what would change the terminal's look, plus the test's.
  std::set<std::string> drop = {"TERM", "NO_COLOR", "COLUMNS", "LINES", "LC_ALL", "LANG", "TMUX", "STY"};
  for (const auto& name : options.unsetEnv) drop.insert(name);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (!drop.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  env.push_back("TERM=" + options.term);
  env.push_back("LANG=C.UTF-8");
  env.push_back("LC_ALL=C.UTF-8");
  // These entries are appended and do not replace an inherited one. NO_COLOR can be set this way
  // because the inherited value was dropped above; for another name that our environment may hold,
  // list it in unsetEnv as well.
  for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);

  std::vector<std::string> argv = {options.program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  // The pointers lead into the strings of argv and env, so neither vector may change from here to
  // execve. Building them before the fork leaves the child little more to do than chdir and
  // execve.
  std::vector<char*> argvPtr, envPtr;
  for (auto& a : argv) argvPtr.push_back(a.data());
  argvPtr.push_back(nullptr);
  for (auto& e : env) envPtr.push_back(e.data());
  envPtr.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // The size is handed over at creation, so the program finds the right dimensions at its first
  // query without a SIGWINCH.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    // _exit keeps the child from running the test process's exit handlers or flushing its copied
    // stdio buffers. Status 126 tells a failed chdir from 127, a failed execve.
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    execve(argvPtr[0], argvPtr.data(), envPtr.data());
    _exit(127);
  }
  // Without O_NONBLOCK, Type could block on a full input queue while the program blocks on output
  // that nobody reads.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Terminal::~Terminal() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// libvterm may call Output from within vterm_input_write, so the answer to a query is sent before
// Pump reads on.
void Terminal::Feed(const char* bytes, std::size_t count) {
  transcript_.append(bytes, count);
  vterm_input_write(vt_, bytes, count);
  vterm_screen_flush_damage(screen_);
}

// Once the child is reaped its pid may be given to another process, so exited_ also guards the
// kill calls in Signal and the destructor. Without block, a running child makes waitpid return 0
// and nothing changes.
void Terminal::Reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r == pid_) {
    exited_ = true;
    waitStatus_ = status;
  }
}

// The body runs at least once, so Pump(0) still makes one pass without waiting. It goes on for the
// whole time even when output arrives, and returns early only when the output has ended and the
// program is reaped.
void Terminal::Pump(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  char buffer[8192];
  do {
    // With no more output to read, sleeping replaces poll, which would return at once on a hung-up
    // terminal and spin.
    if (outputEnded_ || master_ < 0) {
      Reap(false);
      if (exited_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, MsLeft(deadline))));
      continue;
    }
    pollfd pfd{master_, POLLIN, 0};
    int ready = poll(&pfd, 1, std::min(20, MsLeft(deadline)));
    if (ready > 0) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        Feed(buffer, static_cast<std::size_t>(n));
        continue;
      }
      // EIO: every slave side is closed; the program has gone.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) outputEnded_ = true;
    }
    Reap(false);
  } while (MsLeft(deadline) > 0);
}

void Terminal::Type(std::string_view bytes) {
  // Set before the write, because the Pump in the loop below may already take in the program's
  // response.
  typedAt_ = transcript_.size();
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The input queue is full. Reading output here lets a program that is stuck writing go on
      // and get to its input.
      Pump(5);
    } else {
      break;
    }
  }
  Pump(0);
}

bool Terminal::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (done()) return true;
    if (MsLeft(deadline) == 0) return false;
    // Nothing can change the screen any more, so a last check replaces waiting out the timeout.
    if (exited_ && outputEnded_) return done();
    Pump(std::min(20, MsLeft(deadline)));
  }
}

bool Terminal::WaitForText(int row, int col, std::string_view text, int timeoutMs) {
  // The text's length in cells: its code points.
  int cells = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: C3 A9 21 is three bytes
  // but two cells.
  for (unsigned char c : text) cells += (c & 0xC0) != 0x80;
  return WaitFor([&] { return TextAt(row, col, cells) == text; }, timeoutMs);
}

// Returns in the same way after a quiet spell and at the timeout, so the caller must check the
// screen itself. The byte count is compared too, since output may arrive that changes no cell.
void Terminal::WaitForQuiet(int quietMs, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto lastChange = Clock::now();
  unsigned long seen = changes_;
  std::size_t seenBytes = transcript_.size();
  while (MsLeft(deadline) > 0) {
    Pump(10);
    if (changes_ != seen || transcript_.size() != seenBytes) {
      seen = changes_;
      seenBytes = transcript_.size();
      lastChange = Clock::now();
    } else if (Clock::now() - lastChange >= std::chrono::milliseconds(quietMs)) {
      return;
    }
  }
}

void Terminal::Settle(int changeTimeoutMs, int quietMs) {
  // The result is ignored on purpose: a key the program ignores brings no output, and then
  // changeTimeoutMs is simply the price of finding out.
  WaitFor([&] { return transcript_.size() > typedAt_; }, changeTimeoutMs);
  WaitForQuiet(quietMs);
  // Quiet is not enough on a busy machine: the program may only be slow. It has answered the
  // keys when it waits for the next one.
  WaitForKeyWait();
}

// Returns -1 when the count cannot be had. Callers test for 0, so an unknown count is never taken
// for an empty queue.
int Terminal::UnreadBytes() const {
  // The slave side's input queue, opened for a moment only: held open here, it would keep the
  // terminal from hanging up when the program ends.
  if (exited_ || master_ < 0) return -1;
  const char* name = ptsname(master_);
  // O_NOCTTY keeps this terminal from becoming the test process's own controlling terminal.
  int slave = name ? open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
  if (slave < 0) return -1;
  int count = -1;
  if (ioctl(slave, FIONREAD, &count) != 0) count = -1;
  close(slave);
  return count;
}

// Also true when the program has ended, with or without reading the keys. An empty queue shows
// that they were read, not that they were acted on.
bool Terminal::WaitForTypedRead(int timeoutMs) {
  return WaitFor([&] { return exited_ || UnreadBytes() == 0; }, timeoutMs);
}

namespace {

// The call a process is asleep in, as its number ("running" while it runs).
std::string CallOf(pid_t pid) {
  // An unreadable file leaves the string empty, which matches no call number, so the process
  // counts as not waiting.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  in >> number;
  return number;
}

// The process that has the keyboard: the program, or the one program it started and waits
// for (a companion program run as a child), followed down.
pid_t Foremost(pid_t pid) {
  const std::set<std::string> waitsForChild = {std::to_string(SYS_wait4), std::to_string(SYS_waitid)};
  for (int depth = 0; depth < 8 && waitsForChild.count(CallOf(pid)); ++depth) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0, other = 0;
    // Goes down only when there is exactly one child; with none or several it is unclear who reads
    // the keys. If process 100 sleeps in wait4 and its one child 101 in read, the result is 101.
    if (!(in >> child) || (in >> other)) break;
    pid = child;
  }
  return pid;
}

}  // namespace

// Takes two samples 30 ms apart, because a single one could catch a brief read or poll in the
// middle of work. Both must show the same process in the same call and an empty input queue, with
// no output in between.
bool Terminal::WaitingForKey() {
  if (exited_ || master_ < 0 || pid_ <= 0) return false;
  // Some architectures, such as arm64, have no poll or select call of their own; there the C
  // library uses ppoll and pselect6.
  const std::set<std::string> waits = {
#ifdef SYS_poll
      std::to_string(SYS_poll),
#endif
#ifdef SYS_select
      std::to_string(SYS_select),
#endif
      std::to_string(SYS_ppoll), std::to_string(SYS_pselect6), std::to_string(SYS_read)};
  const std::size_t seen = transcript_.size();
  if (UnreadBytes() != 0) return false;
  const pid_t reader = Foremost(pid_);
  const std::string first = CallOf(reader);
  if (!waits.count(first)) return false;
  Pump(30);
  return transcript_.size() == seen && UnreadBytes() == 0 && Foremost(pid_) == reader && CallOf(reader) == first;
}

bool Terminal::WaitForKeyWait(int timeoutMs) {
  return WaitFor([&] { return WaitingForKey(); }, timeoutMs);
}

bool Terminal::WaitForExit(int timeoutMs) {
  // Waits for the end of output as well as the exit, so that the program's last words are in the
  // transcript.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!(exited_ && (outputEnded_ || master_ < 0)) && MsLeft(deadline) > 0) Pump(20);
  // A grandchild may still hold the terminal open; the program itself has ended.
  if (exited_) Pump(20);
  return exited_;
}

std::string Terminal::TextAt(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length; ++c) out += Utf8(CodePoint(row, c));
  return out;
}

// A blank cell and a position off the screen both read as a space. Only the cell's first code
// point is returned, without combining marks.
char32_t Terminal::CodePoint(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return U' ';
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

// Trailing spaces are cut, so an expected row must be written without them; use TextAt or
// WaitForText where they matter.
std::string Terminal::ScreenRow(int row) const {
  std::string text = TextAt(row, 1, cols_);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Terminal::ScreenText() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    if (r > 1) out += '\n';
    out += ScreenRow(r);
  }
  return out;
}

CellColours Terminal::CellColour(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  auto convert = [](const VTermColor& c, bool foreground) {
    TerminalColour out;
    // Asked first because a default colour also carries an ordinary RGB or index type, and would
    // otherwise be reported as a chosen colour.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
      out.kind = TerminalColour::Kind::Default;
    } else if (VTERM_COLOR_IS_INDEXED(&c)) {
      out.kind = TerminalColour::Kind::Indexed;
      out.index = c.indexed.idx;
    } else {
      out.kind = TerminalColour::Kind::Rgb;
      out.red = c.rgb.red;
      out.green = c.rgb.green;
      out.blue = c.rgb.blue;
    }
    return out;
  };
  CellColours out;
  out.fg = convert(cell.fg, true);
  out.bg = convert(cell.bg, false);
  out.reverse = cell.attrs.reverse;
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  return out;
}

namespace {

// The PC number of a terminal colour; the terminal's default colours read as 7 on 0.
int PcNumber(const TerminalColour& c, bool foreground, bool bold, VTermScreen* screen) {
  switch (c.kind) {
    case TerminalColour::Kind::Default:
      return foreground ? (bold ? 15 : 7) : 0;
    case TerminalColour::Kind::Indexed:
      // Bold stands for the bright half, as on a PC: ANSI 3 is PC 6, and in bold 14. Indexes 8 to
      // 15 are bright already, so 11 gives 14 with or without bold.
      if (c.index < 8) return PcOfAnsi[c.index] + (foreground && bold ? 8 : 0);
      if (c.index < 16) return PcOfAnsi[c.index - 8] + 8;
      {
        VTermColor v;
        // Indexes from 16 up go through libvterm's palette to the nearest PC colour: 226 is (255,
        // 255, 0), which is closest to 14.
        vterm_color_indexed(&v, static_cast<uint8_t>(c.index));
        vterm_screen_convert_color_to_rgb(screen, &v);
        return NearestPc(v.rgb.red, v.rgb.green, v.rgb.blue);
      }
    case TerminalColour::Kind::Rgb:
      return NearestPc(c.red, c.green, c.blue);
  }
  return 0;
}

}  // namespace

int Terminal::PcForeground(int row, int col) const {
  CellColours c = CellColour(row, col);
  // CellColour reports the colours as set, before reversal, so the swap happens here. Bold stays
  // with the set foreground even when that is shown as the background. White on blue in reverse
  // thus reads as 1 on 7.
  return c.reverse ? PcNumber(c.bg, false, false, screen_) : PcNumber(c.fg, true, c.bold, screen_);
}

int Terminal::PcBackground(int row, int col) const {
  CellColours c = CellColour(row, col);
  return c.reverse ? PcNumber(c.fg, true, c.bold, screen_) : PcNumber(c.bg, false, false, screen_);
}

// Reverse and bold do not count as colour, so a monochrome screen may still use them.
bool Terminal::AnyColour() const {
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= cols_; ++c) {
      CellColours cell = CellColour(r, c);
      if (cell.fg.kind != TerminalColour::Kind::Default || cell.bg.kind != TerminalColour::Kind::Default)
        return true;
    }
  }
  return false;
}

std::pair<int, int> Terminal::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

// On Linux the master side reports the modes the program set on its side, so they can still be
// read after it has ended. After HangUp the result is all zeros.
termios Terminal::Modes() const {
  termios modes{};
  if (master_ >= 0) tcgetattr(master_, &modes);
  return modes;
}

void Terminal::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  vterm_screen_flush_damage(screen_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the program
}

// Reaches the program's process alone, not its children, and goes past the terminal, unlike a
// typed Ctrl-C.
void Terminal::Signal(int signalNumber) {
  if (!exited_ && pid_ > 0) kill(pid_, signalNumber);
}

void Terminal::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  // No end of output can be read from a closed master, so it is recorded here; Pump then only
  // checks for the exit.
  outputEnded_ = true;
}

std::string Terminal::Describe() const {
  std::ostringstream out;
  auto [row, col] = Cursor();
  out << "screen " << rows_ << "x" << cols_ << ", cursor at row " << row << " col " << col
      << (cursorVisible_ ? " (visible)" : " (hidden)") << (exited_ ? ", program ended" : "") << "\n";
  std::string rule(static_cast<std::size_t>(cols_), '-');
  out << "   +" << rule << "\n";
  for (int r = 1; r <= rows_; ++r) {
    char label[16];
    // The label is four characters wide for rows up to 99, which puts column 1 of the screen under
    // the first dash of the rule.
    std::snprintf(label, sizeof label, "%2d |", r);
    out << label << ScreenRow(r) << "\n";
  }
  return out.str();
}

}  // namespace qz9::e2e
