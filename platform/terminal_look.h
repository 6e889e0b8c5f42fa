// How a cell's PC colours look on a terminal: colour numbers in the terminal's (ANSI)
// order and the attributes that stand in for what the terminal cannot show.
#pragma once

#include <cstdint>

namespace qz9 {

struct TerminalLook {
  int fg = -1;  // terminal colour numbers; -1 on a monochrome display
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool hidden = false;  // text in its own background colour on a monochrome display
  friend bool operator==(const TerminalLook&, const TerminalLook&) = default;
};

// fg 0-31 (16-31 blink), bg 0-15; colours is the terminal's count (0 for monochrome).
// With 8 colours bright text is bold; monochrome shows the lighter colour as the text's
// (reverse where the background is the lighter) and bright text as bold.
TerminalLook LookOf(std::uint8_t fg, std::uint8_t bg, int colours);

}  // namespace qz9
