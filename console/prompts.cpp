// Highlighted text, pauses and the plain line input.
#include <string>

#include "console/console.h"
#include "console/status_row.h"
#include "platform/machine_set.h"

namespace qz9 {

// Text goes into p.Screen at its cursor, and Present hands that screen to the machine's display.
// ReadPlainLine does this before each wait for a key, so what was typed shows. The two pauses
// write their prompt through HighlightText and then wait in EditField with FieldMode 0.
void SetNormalColours(Console& p) {
  const ScreenColours& c = p.ScreenColours;
  p.Screen.SetColours(c.Foreground, c.Background, c.Background);
}

void HighlightText(Console& p, std::string_view text) {
  Screen& s = p.Screen;
  const ScreenColours& c = p.ScreenColours;
  bool highlighted = false;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t bar = text.find('|', position);
    if (bar == std::string_view::npos) {
      s.Print(text.substr(position));
      break;
    }
    s.Print(text.substr(position, bar - position));
    // Each bar is dropped and flips the colour: "press|X|to continue" writes only X highlighted.
    // An unpaired bar highlights the rest of the text, so the normal colours are set again after
    // the loop.
    position = bar + 1;
    highlighted = !highlighted;
    s.SetForeground(highlighted ? c.Highlight : c.Foreground);
  }
  s.SetColours(c.Foreground, c.Background, s.Border());
}

void PrintAt(Console& p, int row, int column, std::string_view text) {
  p.Screen.MoveCursor(row, column);
  p.Screen.Print(text);
}

void PrintCentred(Console& p, int row, std::string_view text) {
  const int length = static_cast<int>(text.size());
  // Columns count from 1: a text of 10 starts at (80 - 10) / 2 + 1 = 36 and ends at 45; an odd
  // length leaves its spare column on the right.
  PrintAt(p, row, (80 - length) / 2 + 1, text);
}

void PauseHere(Console& p) {
  HighlightText(p, "press|" + EnterGlyph + "|to continue");
  p.FieldMode = 0;
  EditField(p);
}

void PauseAtBottom(Console& p) {
  p.Screen.MoveCursor(BottomRow, 29);
  PauseHere(p);
}

std::string ReadPlainLine(Console& p) {
  Screen& s = p.Screen;
  std::string line;
  int row = s.CursorRow();
  int column = s.CursorColumn();
  s.SetCursor(true);
  for (;;) {
    s.MoveCursor(row, column + static_cast<int>(line.size()));
    Present(p);
    std::optional<Key> key = p.machine.keyboard.ReadKey(-1);
    if (!key || key->extended) continue;
    if (key->code == KeyCode::Enter) break;
    if (key->code == KeyCode::Backspace) {
      if (!line.empty()) {
        line.pop_back();
        s.MoveCursor(row, column + static_cast<int>(line.size()));
        // The blank wipes the dropped character and moves the cursor on; the top of the loop puts
        // it back.
        s.Print(" ");
      }
      continue;
    }
    // The line stays on its row: at most up to column 79.
    if (key->code >= 32 && key->code < 127 && column + static_cast<int>(line.size()) < ScreenColumns) {
      s.MoveCursor(row, column + static_cast<int>(line.size()));
      s.Print(std::string(1, static_cast<char>(key->code)));
      line.push_back(static_cast<char>(key->code));
    }
  }
  s.SetCursor(false);
  s.MoveCursor(row, column + static_cast<int>(line.size()));
  s.NewLine();
  return line;
}

void Present(Console& p) { p.machine.display.Present(p.Screen); }

}  // namespace qz9
