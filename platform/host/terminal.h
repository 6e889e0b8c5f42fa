// The terminal as the PC's screen and keyboard: the visible page shown through ncurses
// (only what changed), keys read byte by byte and decoded, the terminal given back on
// every way out of the program.
#pragma once

#include <termios.h>

#include <array>
#include <deque>
#include <stdexcept>
#include <string>

#include "screen/screen.h"
#include "platform/drives.h"
#include "platform/key_decoder.h"
#include "platform/machine.h"

namespace qz9 {

// Standard input or output is no terminal, where the screen form needs one.
struct NoTerminal : std::runtime_error {
  NoTerminal() : std::runtime_error("the program needs a terminal") {}
};

class TerminalDisplay : public Display {
 public:
  // Takes the terminal on these descriptors (raw mode, no echo) for the terminal type
  // (nullptr: $TERM). Throws NoTerminal when they are no terminal, std::runtime_error with a
  // one-line reason when it cannot take them.
  TerminalDisplay(const Drives& drives, bool mono, int inFd = 0, int outFd = 1, const char* termType = nullptr);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void Present(const Screen& screen) override;
  bool ColourDisplay() const override { return colours_ > 0; }

  // Gives the terminal back to the shell; Resume takes it again and redraws everything.
  void Suspend();
  void Resume();

  enum class Wait { Input, Timeout, Resized };
  // Waits up to timeoutMs (negative: for ever) for a byte; a resize is dealt with on the way.
  Wait WaitForInput(int timeoutMs);
  int InputFd() const { return inFd_; }
  bool TooSmall() const;
  // Shows the request to enlarge the terminal until it is large enough; typed bytes are
  // dropped, except Ctrl-C, which ends the program.
  void WaitForSize();
  // The row below the screen: the image in each diskette drive.
  void ShowStatus();
  // The escape sequences of this terminal's keys.
  KeyTable Keys() const;

 private:
  void Resized();
  // Draws what changed on the visible page since the last time, without waiting.
  void Draw(const Screen& screen);
  void ShowSizeRequest();
  void DrawCell(int row, int column, const Cell& cell);
  void DrawStatus();
  void ShowCursor(const Screen& screen);
  short PairFor(int fg, int bg);

  const Drives& drives_;
  int inFd_;
  int outFd_;
  int colours_ = 0;  // 0 monochrome, 8, or 16
  std::array<std::array<short, 16>, 16> pairs_{};
  short nextPair_ = 1;
  Page shadow_{};
  bool shadowValid_ = false;
  const Screen* last_ = nullptr;
  std::uint64_t lastGeneration_ = 0;
  int lastVisible_ = -1;
  int cursorRow_ = -1, cursorColumn_ = -1, cursorMode_ = -1;  // what the terminal shows
  std::string status_;
  bool statusShown_ = false;
};

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(TerminalDisplay& display, Drives& drives);

  std::optional<Key> ReadKey(int timeoutMs) override;
  void DiscardTypeAhead() override;
  // From the Linux console's keyboard flags where the program runs on one, else 0.
  int LockState() override;
  bool TellsLockState() override { return console_; }

 private:
  // Reads what is waiting at the terminal into the decoder.
  void ReadBytes();
  // Machine keys act here; true for a key meant for the program.
  bool Take(const DecodedKey& key);

  TerminalDisplay& display_;
  Drives& drives_;
  KeyDecoder decoder_;
  std::vector<DecodedKey> decoded_;
  std::deque<DecodedKey> queue_;
  bool console_ = false;
};

// While one is alive, a Ctrl-C typed at the terminal ends the program at once, as SIGINT does:
// for waits on the host that read no keys (a printer command slow to take its bytes or to end).
// Nothing when the terminal is not taken.
class BreakDuringWait {
 public:
  BreakDuringWait();
  ~BreakDuringWait();
  BreakDuringWait(const BreakDuringWait&) = delete;
  BreakDuringWait& operator=(const BreakDuringWait&) = delete;

 private:
  termios before_{};
  bool set_ = false;
};

// Gives the terminal back to the shell now; safe to call more than once, or when it was never taken.
void RestoreTerminal();
// Ctrl-C, like Ctrl-Break on the PC: the terminal restored, the program ends with status 130.
[[noreturn]] void EndByBreak();
// The terminal went away: the program ends as on SIGHUP.
[[noreturn]] void EndByHangUp();

}  // namespace qz9
