// PC lines to UTF-8, and UTF-8 back to PC bytes.
#include "store/pc_text.h"

#include "store/record_text.h"
#include "platform/cp437.h"

namespace qz9 {

// Each code below 32, a line feed included, becomes one blank, so the columns after it keep their
// places.
std::string PcLineToUtf8(std::string_view pcBytes) {
  std::string text(pcBytes);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return Cp437ToUtf8(text);
}

std::optional<std::string> Utf8ToPc(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    // A character cut short by the end of the text is refused here, before its missing bytes would
    // be read.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) return std::nullopt;
    // The mask keeps the lead byte's own bits. C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
    // U+00E9.
    char32_t ch = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      ch = (ch << 6) | (c & 0x3F);
    }
    std::optional<std::uint8_t> pc = UnicodeToCp437(ch);
    if (!pc) return std::nullopt;
    out += static_cast<char>(*pc);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace qz9
