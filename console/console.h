// Console interaction: the screen state, highlighted text, the field editor through
// which every input passes, and the shared prompts and pauses.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen.h"

namespace qz9 {

struct Machine;

// Key codes: characters are their codes; extended keys their second byte.
namespace KeyCode {
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Esc = 27;
constexpr int AltE = 18;
constexpr int AltI = 23;
constexpr int AltO = 24;
constexpr int F1 = 59;
constexpr int F4 = 62;
constexpr int F5 = 63;
constexpr int F10 = 68;
constexpr int Home = 71;
constexpr int Up = 72;
constexpr int PgUp = 73;
constexpr int Left = 75;
constexpr int Right = 77;
constexpr int End = 79;
constexpr int Down = 80;
constexpr int PgDn = 81;
constexpr int Ins = 82;
constexpr int Del = 83;
constexpr int CtrlLeft = 115;
constexpr int CtrlRight = 116;
constexpr int CtrlEnd = 117;
constexpr int ShiftTab = 15;
constexpr int F2 = 60;
constexpr int F3 = 61;
constexpr int F6 = 64;
constexpr int CtrlPgDn = 118;
constexpr int CtrlPgUp = 132;
// A typed character that the PC's character set lacks (a character key, never a byte).
constexpr int NotPcCharacter = 256;
}  // namespace KeyCode

// Blank, left triangle, two lines, lower-right corner, blank: the Enter key.
inline const std::string EnterGlyph = std::string(" \x11\xC4\xC4\xD9 ");

struct ScreenColours {
  int Foreground = 7;
  int Background = 0;
  int Highlight = 7;
};

struct Console {
  explicit Console(Machine& m) : machine(m) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  // The display, keyboard and speaker the console works on.
  Machine& machine;
  qz9::Screen Screen;
  qz9::ScreenColours ScreenColours;
  // Field editor inputs.
  int FieldMode = 0;
  std::string FieldPreset;
  bool ScrollKeysEnabled = false;
  // The companions' text fields (set before the call, cleared after): a positive field also
  // takes codes 128 to 254, any other character is refused with a tone, and Tab leaves it.
  bool PcTextField = false;
  // The cell (from 1) the cursor starts on in the next call, 0 for the first; used once.
  int FieldStartIndex = 0;
  // Keys typed ahead are kept for the next call instead of being thrown away (a data-entry
  // screen's fields, where pasted or fast typing must all land).
  bool KeepTypeAhead = false;
  // A row (1 to 25) whose message, columns 1 to 72, the next key clears before it is taken:
  // a message stays until the next key, whatever the key does in the field. 0 for none;
  // set to 0 when done.
  int ClearRowOnKey = 0;
  // Field editor outputs.
  std::string FieldResult;
  int LastKey = 0;
  bool EndedByKey = false;
  // The cell the cursor stood on when the input ended.
  int FieldEndIndex = 1;
  // Kept between inputs.
  bool InsertMode = false;
  int LockIndicatorShown = 0;
};

// Normal colours: Foreground on Background, border Background.
void SetNormalColours(Console& p);
// Prints text in which each bar switches between Foreground and Highlight.
void HighlightText(Console& p, std::string_view text);
// text centred on row: from column (80 - length) / 2 + 1, rounded down.
void PrintCentred(Console& p, int row, std::string_view text);
// Cursor to (row, column), then Print.
void PrintAt(Console& p, int row, int column, std::string_view text);

// The tone of a refused key or answer.
void SoundRefusal(Console& p);

// The Caps Lock and Num Lock indicator of row 25, columns 73 to 79, for a lock state (Caps
// Lock 2, Num Lock 1).
std::string LockIndicatorText(int state);
// Draws the lock indicator of state at row 25, columns 73 to 79, in the field's reverse
// colours as every screen shows it, and notes it shown; the colours stay reversed.
void ShowLockIndicator(Console& p, int state);

// The single input routine; see FieldMode, FieldPreset, ScrollKeysEnabled and the outputs.
void EditField(Console& p);
// A single-key answer at the cursor: FieldMode -1; returns FieldResult.
std::string AskKey(Console& p, int fieldMode = -1);

// "press", the Enter glyph, "to continue" at row 25, column 29 / at the cursor.
void PauseAtBottom(Console& p);
void PauseHere(Console& p);

// The platform's plain line input (echoed, Backspace edits, Enter ends).
std::string ReadPlainLine(Console& p);

// Shows the visible page on the display now (before long work without input).
void Present(Console& p);

}  // namespace qz9
