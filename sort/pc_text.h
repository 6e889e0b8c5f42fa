// Text of the PC character set written as UTF-8, and read back from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz9 {

// Every byte as the Unicode character the screen shows for it (code page 437).
std::string PcToUtf8(std::string_view pcBytes);
// The same with code 32 to 126 as themselves and codes below 32 as blanks: for text whose line
// structure must survive (a report's lines on standard output).
std::string PcLineToUtf8(std::string_view pcBytes);
// UTF-8 text back to PC bytes; nothing when it is not UTF-8 or holds a character the PC set lacks.
std::optional<std::string> Utf8ToPc(std::string_view utf8);
// One code point as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace qz9
