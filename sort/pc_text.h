// Text of the PC character set written as UTF-8 line by line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz9 {

// The screen's characters as UTF-8, with codes below 32 as blanks: for text whose line
// structure must survive (a report's lines on standard output).
std::string PcLineToUtf8(std::string_view pcBytes);

}  // namespace qz9
