// Highlighted text, pauses and the plain line input.
#include <string>

#include "console/console.h"
#include "shell/program.h"

namespace qz9 {

void SetNormalColours(Program& p) {
  const ScreenColours& c = p.console.ScreenColours;
  p.console.Screen.SetColours(c.Foreground, c.Background, c.Background);
}

void HighlightText(Program& p, std::string_view text) {
  Screen& s = p.console.Screen;
  const ScreenColours& c = p.console.ScreenColours;
  bool highlighted = false;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t bar = text.find('|', position);
    if (bar == std::string_view::npos) {
      s.Print(text.substr(position));
      break;
    }
    s.Print(text.substr(position, bar - position));
    position = bar + 1;
    highlighted = !highlighted;
    s.SetForeground(highlighted ? c.Highlight : c.Foreground);
  }
  s.SetColours(c.Foreground, c.Background, s.Border());
}

void PrintAt(Program& p, int row, int column, std::string_view text) {
  p.console.Screen.MoveCursor(row, column);
  p.console.Screen.Print(text);
}

void PauseHere(Program& p) {
  HighlightText(p, "press|" + EnterGlyph + "|to continue");
  p.console.FieldMode = 0;
  EditField(p);
}

void PauseAtBottom(Program& p) {
  p.console.Screen.MoveCursor(25, 29);
  PauseHere(p);
}

std::string ReadPlainLine(Program& p) {
  Screen& s = p.console.Screen;
  std::string line;
  int row = s.CursorRow();
  int column = s.CursorColumn();
  s.SetCursor(true);
  for (;;) {
    s.MoveCursor(row, column + static_cast<int>(line.size()));
    Present(p);
    std::optional<Key> key = p.machine.keyboard.ReadKey(1000);
    if (!key || key->extended) continue;
    if (key->code == KeyCode::Enter) break;
    if (key->code == KeyCode::Backspace) {
      if (!line.empty()) {
        line.pop_back();
        s.MoveCursor(row, column + static_cast<int>(line.size()));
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

void Present(Program& p) { p.machine.display.Present(p.console.Screen); }

}  // namespace qz9
