// The field editor: the one input routine of the system. The caller prints its prompt,
// sets FieldMode (width and character class), FieldPreset and ScrollKeysEnabled, and calls.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/status_row.h"
#include "platform/machine_set.h"

namespace qz9 {

namespace {

// A negative mode folds a to z into capitals through ch, so the caller stores the folded code, and
// then takes 32 to 96: q (113) becomes Q (81), while a left brace (123) is refused. pcText widens
// positive modes only.
bool Accepts(int fieldMode, bool pcText, int& ch) {
  if (fieldMode < 0) {
    if (ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
    return ch >= 32 && ch <= 96;
  }
  return (ch >= 32 && ch <= 126) || (pcText && ch >= 128 && ch <= 254);
}

// Working state of one input.
struct Field {
  int row = 1;
  int column = 1;
  int width = 0;
  // Kept exactly width characters long, blank-padded, so that a redraw also wipes cells an edit
  // has emptied.
  std::string buffer;
  int textLength = 0;
  // Runs from 1 to textLength + 1; in a full field it can stand one past width, where no character
  // is taken.
  int cursorIndex = 1;
};

void SetReverse(Console& p) {
  const ScreenColours& c = p.ScreenColours;
  p.Screen.SetColours(c.Background, c.Foreground, p.Screen.Border());
}

void Redraw(Console& p, const Field& f) {
  p.Screen.MoveCursor(f.row, f.column);
  p.Screen.Print(f.buffer);
}

// Every ending except that of the scroll keys passes through here. FieldResult is cut at
// textLength, so the padding is dropped but typed trailing blanks stay. lastKey is 0 when Enter or
// a filled one-cell field ended the input.
void EndInput(Console& p, const Field& f, int lastKey, bool endedByKey) {
  Console& c = p;
  c.Screen.SetColours(c.ScreenColours.Foreground, c.ScreenColours.Background, c.Screen.Border());
  c.Screen.MoveCursor(f.row, f.column);
  c.Screen.SetCursor(false);
  c.Screen.SetCursorShape(7);
  c.Screen.Print(f.buffer);
  c.FieldResult = f.buffer.substr(0, static_cast<std::size_t>(f.textLength));
  c.FieldEndIndex = f.cursorIndex;
  c.InsertMode = false;
  c.LastKey = lastKey;
  c.EndedByKey = endedByKey;
}

void EndInsertMode(Console& p) {
  if (p.InsertMode) {
    p.InsertMode = false;
    p.Screen.SetCursorShape(7);
  }
}

// Extended keys: true when the input has ended.
bool HandleExtended(Console& p, Field& f, int k) {
  Console& c = p;
  if (k == KeyCode::Ins) {
    if (!c.InsertMode) {
      c.InsertMode = true;
      c.Screen.SetCursorShape(4, 7);
      Redraw(p, f);
    } else {
      c.InsertMode = false;
      c.Screen.SetCursorShape(7);
    }
    return false;
  }
  EndInsertMode(p);
  auto width = static_cast<std::size_t>(f.width);
  switch (k) {
    case KeyCode::Left:
      // In the first cell Left falls out of the switch and ends the input, with the key left in
      // LastKey for the caller; Right at the end of the text merely stays put.
      if (f.cursorIndex > 1) {
        --f.cursorIndex;
        return false;
      }
      break;
    case KeyCode::Del:
      if (f.cursorIndex <= f.textLength) {
        f.buffer.erase(static_cast<std::size_t>(f.cursorIndex - 1), 1);
        f.buffer.resize(width, ' ');
        --f.textLength;
        Redraw(p, f);
      }
      return false;
    case KeyCode::Home:
      f.cursorIndex = 1;
      return false;
    case KeyCode::CtrlEnd:
      for (std::size_t i = static_cast<std::size_t>(f.cursorIndex - 1); i < width; ++i) f.buffer[i] = ' ';
      f.textLength = f.cursorIndex - 1;
      Redraw(p, f);
      return false;
    case KeyCode::CtrlRight:
      if (f.cursorIndex == f.textLength + 1) break;
      // The step comes first so that a cursor already on a word's start moves on. Cell cursorIndex
      // - 2 of the buffer is the one left of the cursor: in "AB CD" from 1 it passes 2 and 3 and
      // stops at 4, on the C.
      ++f.cursorIndex;
      while (f.cursorIndex < f.textLength + 1 && f.buffer[static_cast<std::size_t>(f.cursorIndex - 2)] != ' ')
        ++f.cursorIndex;
      return false;
    case KeyCode::Right:
      if (f.cursorIndex <= f.textLength) ++f.cursorIndex;
      return false;
    case KeyCode::End:
      f.cursorIndex = f.textLength + 1;
      return false;
    case KeyCode::CtrlLeft:
      if (f.cursorIndex == 1) break;
      --f.cursorIndex;
      while (f.cursorIndex > 1 && f.buffer[static_cast<std::size_t>(f.cursorIndex - 2)] != ' ') --f.cursorIndex;
      return false;
    default:
      break;
  }
  EndInput(p, f, k, true);
  return true;
}

// Characters: true when the input has ended.
bool HandleCharacter(Console& p, Field& f, int k) {
  Console& c = p;
  if (k == KeyCode::Esc) {
    EndInput(p, f, KeyCode::Esc, true);
    return true;
  }
  // In the first cell + and - are answers, not text. The caller knows them by FieldResult, since
  // LastKey is 0 and EndedByKey false just as after Enter.
  if (c.ScrollKeysEnabled && f.cursorIndex == 1 && (k == '+' || k == '-')) {
    c.FieldResult = std::string(1, static_cast<char>(k));
    c.Screen.SetColours(c.ScreenColours.Foreground, c.ScreenColours.Background, c.Screen.Border());
    c.Screen.SetCursor(false);
    c.LastKey = 0;
    c.EndedByKey = false;
    return true;
  }
  if (c.PcTextField && k == KeyCode::Tab) {
    EndInput(p, f, KeyCode::Tab, true);
    return true;
  }
  int ch = k;
  if (f.cursorIndex <= f.width && Accepts(c.FieldMode, c.PcTextField, ch)) {
    auto at = static_cast<std::size_t>(f.cursorIndex - 1);
    if (!c.InsertMode) {
      // Overtyping in the first cell starts the entry afresh: over the preset "ABC", typing X
      // leaves "X", not "XBC".
      if (f.cursorIndex == 1) {
        f.buffer.assign(static_cast<std::size_t>(f.width), ' ');
        f.textLength = 1;
      }
      f.buffer[at] = static_cast<char>(ch);
      ++f.cursorIndex;
      if (f.textLength < f.cursorIndex - 1) f.textLength = f.cursorIndex - 1;
      // A one-cell field ends without Enter, which is how AskKey gets its answer from a single
      // key.
      if (f.width == 1) {
        EndInput(p, f, 0, false);
        return true;
      }
      Redraw(p, f);
    } else if (f.textLength < f.width) {
      f.buffer.insert(at, 1, static_cast<char>(ch));
      // As textLength was below width, the cell cut off here is padding, not text; a full field
      // ignores inserted characters.
      f.buffer.resize(static_cast<std::size_t>(f.width));
      ++f.textLength;
      ++f.cursorIndex;
      Redraw(p, f);
    }
    return false;
  }
  // The tone is for codes such as 127, 255 and NotPcCharacter; a printable character that merely
  // found the field full is passed over in silence.
  if (c.PcTextField && k != KeyCode::Enter && k != KeyCode::Backspace && !(k >= 32 && k <= 254 && k != 127)) {
    SoundRefusal(p);
    return false;
  }
  if (k == KeyCode::Enter) {
    EndInput(p, f, 0, false);
    return true;
  }
  if (k == KeyCode::Backspace && f.cursorIndex > 1) {
    f.buffer.erase(static_cast<std::size_t>(f.cursorIndex - 2), 1);
    f.buffer.resize(static_cast<std::size_t>(f.width), ' ');
    --f.textLength;
    --f.cursorIndex;
    Redraw(p, f);
  }
  return false;
}

}  // namespace

std::string LockIndicatorText(int state) {
  const std::string block(1, '\xDB');
  switch (state) {
    case 1: return block + block + block + block + "NUM";
    case 2: return "CAP" + block + block + block + block;
    case 3: return "CAP" + block + "NUM";
    default: return std::string(7, '\xDB');
  }
}

void ShowLockIndicator(Console& p, int state) {
  SetReverse(p);
  p.Screen.MoveCursor(BottomRow, StatusWidth + 1);
  p.Screen.Print(LockIndicatorText(state));
  p.LockIndicatorShown = state;
}

void EditField(Console& p) {
  Console& c = p;
  Field f;
  p.machine.speaker.Tone(37, 1);
  p.machine.speaker.Tone(90, 1);
  c.EndedByKey = false;
  c.LastKey = 0;
  f.row = c.Screen.CursorRow();
  f.column = c.Screen.CursorColumn();
  if (!c.KeepTypeAhead) p.machine.keyboard.DiscardTypeAhead();
  f.width = std::abs(c.FieldMode);
  f.buffer.assign(static_cast<std::size_t>(f.width), ' ');
  if (!c.FieldPreset.empty()) {
    std::string preset = c.FieldPreset.substr(0, static_cast<std::size_t>(f.width));
    preset.resize(static_cast<std::size_t>(f.width), ' ');
    f.buffer = preset;
    // Trailing blanks of a preset are not text: "AB  " gives textLength 2, and an all-blank preset
    // gives 0.
    auto last = preset.find_last_not_of(' ');
    f.textLength = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    c.FieldPreset.clear();
  }
  // A start beyond the text is pulled back to the cell just after it: 9 with three characters
  // gives 4.
  if (c.FieldStartIndex > 0) f.cursorIndex = std::min(c.FieldStartIndex, f.textLength + 1);
  c.FieldStartIndex = 0;
  SetReverse(p);
  c.Screen.SetCursor(true);
  Redraw(p, f);

  for (;;) {
    // Placed anew on each pass, because Redraw and the lock indicator both leave the cursor
    // elsewhere.
    c.Screen.MoveCursor(f.row, f.column + f.cursorIndex - 1);
    Present(p);
    std::optional<Key> key = p.machine.keyboard.ReadKey(LockPollMs(p.machine.keyboard));
    int lock = p.machine.keyboard.LockState();
    if (lock != c.LockIndicatorShown) ShowLockIndicator(p, lock);
    // A wait that ended without a key has still brought the lock indicator up to date.
    if (!key) continue;
    if (c.ClearRowOnKey > 0) {
      // The message goes at the key, in the normal colours; the field's stay.
      c.Screen.SetColours(c.ScreenColours.Foreground, c.ScreenColours.Background, c.Screen.Border());
      StatusRow(c, c.ClearRowOnKey).Clear();
      c.ClearRowOnKey = 0;
      SetReverse(p);
      c.Screen.MoveCursor(f.row, f.column + f.cursorIndex - 1);
    }
    // The extended flag must choose the handler because the codes overlap: 71 is Home as an
    // extended key and G as a character.
    bool ended = key->extended ? HandleExtended(p, f, key->code) : HandleCharacter(p, f, key->code);
    if (ended) return;
  }
}

void SoundRefusal(Console& p) { p.machine.speaker.Tone(440, 3); }

// With no preset, Enter and Esc both return an empty string; LastKey tells them apart, 0 or 27.
std::string AskKey(Console& p, int fieldMode) {
  p.FieldMode = fieldMode;
  EditField(p);
  return p.FieldResult;
}

}  // namespace qz9
