// UTF-8, the host's text: characters appended as it encodes them.
#pragma once

#include <string>

namespace qz9 {

// A character appended as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace qz9
