// Control characters escaped for a terminal.
#include "platform/text/shown_text.h"

#include "platform/text/utf8.h"

namespace qz9 {

namespace {

void AppendEscaped(std::string& out, unsigned char b) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[b >> 4];
  out += hex[b & 15];
}

}  // namespace

std::string ShownText(std::string_view text, bool keepLineEnds) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n' && keepLineEnds) {
      out += '\n';
      ++i;
      continue;
    }
    if (b < 32 || b == 127) {
      AppendEscaped(out, b);
      ++i;
      continue;
    }
    // A backslash that would read as an escape is itself escaped, so what is shown is never
    // ambiguous.
    if (b == '\\' && i + 1 < text.size() && text[i + 1] == 'x') {
      AppendEscaped(out, b);
      ++i;
      continue;
    }
    if (b < 128) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::optional<Utf8Char> ch = DecodeUtf8(text, i);
    if (!ch) {
      AppendEscaped(out, b);
      ++i;
      continue;
    }
    if (ch->code >= 0x80 && ch->code <= 0x9F) {
      for (std::size_t k = 0; k < ch->length; ++k) AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
    } else {
      out.append(text.substr(i, ch->length));
    }
    i += ch->length;
  }
  return out;
}

}  // namespace qz9
