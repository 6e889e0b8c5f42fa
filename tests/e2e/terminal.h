// A program running in a pseudo-terminal of a given size and TERM, its output decoded
// in-process by libvterm, so that tests read back cells, colours and the cursor.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace qz9::e2e {

// A wait for what the program will show: long enough that only a hang reaches it, however
// busy the machine (a wait that is meant to run out says how long).
inline constexpr int DefaultTimeoutMs = 30000;

struct TerminalColour {
  enum class Kind { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  int index = 0;          // Indexed: the palette index as the program chose it
  int red = 0, green = 0, blue = 0;  // Rgb
};

struct CellColours {
  TerminalColour fg, bg;
  bool reverse = false;
  bool bold = false;
  bool blink = false;
};

struct RunOptions {
  std::string program;                 // host path of the executable
  std::vector<std::string> args;       // after the program name
  std::string term = "xterm-256color";
  int rows = 25;
  int cols = 80;
  std::string workDir;                 // the child's working directory
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::vector<std::string> unsetEnv;   // removed in the child
};

class Terminal {
 public:
  explicit Terminal(const RunOptions& options);
  ~Terminal();  // ends the program (SIGKILL) if it still runs
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Writes bytes to the program as typed keys; output keeps being read meanwhile.
  void Type(std::string_view bytes);
  // Reads and decodes output for up to ms milliseconds.
  void Pump(int ms);
  // Polls the terminal until done() holds, or the time runs out.
  bool WaitFor(const std::function<bool()>& done, int timeoutMs = DefaultTimeoutMs);
  // Row and column count from 1; text is UTF-8.
  bool WaitForText(int row, int col, std::string_view text, int timeoutMs = DefaultTimeoutMs);
  // Waits until the screen has not changed for quietMs (the program is waiting for a key).
  void WaitForQuiet(int quietMs = 150, int timeoutMs = DefaultTimeoutMs);
  // After typing: waits for the program's answer to the keys (up to changeTimeoutMs; some
  // keys change nothing) and then for quiet, so that the next keys meet a waiting input.
  void Settle(int changeTimeoutMs = 500, int quietMs = 150);
  // Waits until the program waits for a key: every typed byte read, the program asleep in
  // poll, select or read, and its output read here. Keys typed then meet the prompt on the
  // screen rather than what came before it (which may drop keys typed ahead).
  bool WaitForKeyWait(int timeoutMs = DefaultTimeoutMs);
  // Waits until the program has read every byte typed so far.
  bool WaitForTypedRead(int timeoutMs = DefaultTimeoutMs);
  // Waits for the program to end and for its last output.
  bool WaitForExit(int timeoutMs = DefaultTimeoutMs);

  bool Exited() const { return exited_; }
  int WaitStatus() const { return waitStatus_; }  // as waitpid gave it
  pid_t Pid() const { return pid_; }

  // One screen row as UTF-8, trailing blanks removed.
  std::string ScreenRow(int row) const;
  // length cells from (row, col) as UTF-8, blanks kept.
  std::string TextAt(int row, int col, int length) const;
  // Every row, trailing blanks removed, joined by line ends.
  std::string ScreenText() const;
  // The first code point of a cell (32 for an empty one).
  char32_t CodePoint(int row, int col) const;
  CellColours CellColour(int row, int col) const;
  // The PC colour number (0-15) a user sees as text and as background of a cell:
  // the terminal colour mapped back through the PC order, bold as bright, reverse applied.
  int PcForeground(int row, int col) const;
  int PcBackground(int row, int col) const;
  // True when any cell of the screen has a colour other than the terminal's defaults.
  bool AnyColour() const;

  // Row and column from 1.
  std::pair<int, int> Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // Every byte the program wrote to the terminal.
  const std::string& Transcript() const { return transcript_; }
  // The terminal modes of the pty (as the program left them).
  termios Modes() const;

  void Resize(int rows, int cols);
  void Signal(int signalNumber);
  // The terminal goes away: the master side is closed (the program gets SIGHUP).
  void HangUp();

  // The screen and cursor for a failure message.
  std::string Describe() const;

 private:
  void Feed(const char* bytes, std::size_t count);
  void Reap(bool block);
  bool WaitingForKey();
  int UnreadBytes() const;  // typed bytes the program has not read; -1 when unknown
  friend struct TerminalCallbacks;

  int rows_;
  int cols_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool outputEnded_ = false;
  int waitStatus_ = 0;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  std::string transcript_;
  std::size_t typedAt_ = 0;  // transcript size when keys were last typed
  unsigned long changes_ = 0;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// Code point to UTF-8.
std::string Utf8(char32_t codePoint);

}  // namespace qz9::e2e
