// The PC's character set, code page 437, as Unicode: how the screen's bytes are shown
// and how typed Unicode characters come back to bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz9 {

// The glyph the PC shows for a byte (codes 0-31 and 127 as their graphic forms).
char32_t Cp437ToUnicode(std::uint8_t code);
// The byte of code page 437 for a character from 128 up; nothing for other characters.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);
// PC characters appended as UTF-8; the printable ASCII ones are themselves.
void AppendCp437(std::string& out, std::string_view pcText);
// PC characters as the Unicode characters the screen shows, in UTF-8.
std::string Cp437ToUtf8(std::string_view pcText);

// UTF-8 text (a command line's, a typed query's) as PC bytes, ASCII as itself; nothing, with
// the reason, for a character the PC set lacks or bytes that are not UTF-8. With a
// replacement, such a character (or byte) becomes it instead (for names the collection file
// holds, which may hold any character).
struct PcText {
  std::optional<std::string> text;
  std::string error;
};
PcText Utf8ToCp437(std::string_view utf8, char replacement = '\0');

}  // namespace qz9
