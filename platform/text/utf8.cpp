/*
 * Turns code points into UTF-8 bytes and back: the encoder picks the sequence length from the
 * value, the decoder from the lead byte, then checks the result.
 */
#include "platform/text/utf8.h"

namespace qz9 {

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // U+20AC gives E2 82 AC: the top four bits, then two groups of six.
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

}  // namespace qz9

namespace qz9 {

std::optional<Utf8Char> DecodeUtf8(std::string_view text, std::size_t i) {
  if (i >= text.size()) return std::nullopt;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return Utf8Char{lead, 1};
  // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF, so they
  // get 0 like a stray continuation byte.
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  // Refuses a sequence cut off by the end of the text before b(k) could read past it.
  if (n == 0 || i + n > text.size()) return std::nullopt;
  char32_t code = n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are no characters.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) || (code >= 0xD800 && code <= 0xDFFF))
    return std::nullopt;
  return Utf8Char{code, n};
}

}  // namespace qz9
