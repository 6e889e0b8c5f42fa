// Text of the PC character set written as UTF-8 line by line, and read back from UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz9 {

// The screen's characters as UTF-8, with codes below 32 as blanks: for text whose line
// structure must survive (a report's lines on standard output).
std::string PcLineToUtf8(std::string_view pcBytes);
// UTF-8 text back to PC bytes; nothing when it is not UTF-8 or holds a character the PC set lacks.
std::optional<std::string> Utf8ToPc(std::string_view utf8);

}  // namespace qz9
