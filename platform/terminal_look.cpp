// PC colours on terminals: colour order, brightness, monochrome.
#include "platform/terminal_look.h"

#include <array>

namespace qz9 {

namespace {

// The PC's black, blue, green, cyan, red, magenta, brown, white in ANSI order.
constexpr std::array<int, 8> AnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

// Perceived brightness of the 16 colours of the colour adapter (its RGB values weighted).
int Luminance(int colour) {
  constexpr std::array<int, 16> rgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  int v = rgb[colour & 15];
  return 299 * (v >> 16) + 587 * ((v >> 8) & 0xFF) + 114 * (v & 0xFF);
}

}  // namespace

TerminalLook LookOf(std::uint8_t fg, std::uint8_t bg, int colours) {
  TerminalLook look;
  look.blink = fg >= 16;
  int text = fg & 15;
  int back = bg & 15;
  if (colours >= 16) {
    look.fg = AnsiOf[text & 7] + (text & 8);
    look.bg = AnsiOf[back & 7] + (back & 8);
  } else if (colours >= 8) {
    look.fg = AnsiOf[text & 7];
    look.bg = AnsiOf[back & 7];
    look.bold = (text & 8) != 0;
  } else {
    look.reverse = Luminance(back) > Luminance(text);
    look.hidden = Luminance(back) == Luminance(text);
    look.bold = !look.reverse && !look.hidden && (text & 8) != 0;
  }
  return look;
}

}  // namespace qz9
