// Text bound for a terminal or standard output that did not come from this program (host
// paths, archive member names, messages that quote them): every control character shown as
// \xNN, so that no byte of it can move the cursor, retitle or clear the terminal.
#pragma once

#include <string>
#include <string_view>

namespace qz9 {

// UTF-8 text with codes 0-31 and 127, the C1 controls (U+0080 to U+009F, as their two bytes)
// and every byte that is not well-formed UTF-8 written as \xNN (lower-case hex); a backslash
// that begins such a form is written \x5c. With keepLineEnds, LF stays as it is (text of
// several lines).
std::string ShownText(std::string_view text, bool keepLineEnds = false);

}  // namespace qz9
