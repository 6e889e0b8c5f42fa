// PC bytes to UTF-8 and back.
#include "sort/pc_text.h"

#include "platform/cp437.h"

namespace qz9 {

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string PcToUtf8(std::string_view pcBytes) {
  std::string out;
  out.reserve(pcBytes.size() + pcBytes.size() / 4);
  for (char c : pcBytes) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) out += c;
    else AppendUtf8(out, Cp437ToUnicode(b));
  }
  return out;
}

std::string PcLineToUtf8(std::string_view pcBytes) {
  std::string out;
  out.reserve(pcBytes.size() + pcBytes.size() / 4);
  for (char c : pcBytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32) out += ' ';
    else if (b < 127) out += c;
    else AppendUtf8(out, Cp437ToUnicode(b));
  }
  return out;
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
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) return std::nullopt;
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
