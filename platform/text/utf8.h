// UTF-8, the host's text: characters appended as it encodes them, and read back strictly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qz9 {

// A character appended as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// One character read from UTF-8 text, and the bytes its sequence took.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 1;
};
// The character whose sequence starts at byte i of text; nothing for a malformed one: a stray
// continuation byte, a lead byte without its continuations, an overlong form, a surrogate, or
// a value past U+10FFFF.
std::optional<Utf8Char> DecodeUtf8(std::string_view text, std::size_t i);

}  // namespace qz9
