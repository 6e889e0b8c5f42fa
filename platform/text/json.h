// The one JSON string writer of the programs' outputs (JSON lines, qz9-import's report, the
// HTML page's data).
#pragma once

#include <string>
#include <string_view>

namespace qz9 {

// UTF-8 text appended as a JSON string: the quote and the backslash escaped, line feed,
// carriage return and tab in their short forms, the other control codes and DEL as \u00xx.
// For a script inside an HTML page, < > and & go as \u00xx too, so that no "</script>" can
// end it.
void AppendJsonString(std::string& out, std::string_view utf8, bool insideHtml = false);
std::string JsonString(std::string_view utf8);

}  // namespace qz9
