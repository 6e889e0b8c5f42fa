// PC lines to UTF-8.
#include "sort/pc_text.h"

#include "store/record_text.h"
#include "platform/cp437.h"

namespace qz9 {

// Converts between the PC character set and UTF-8, in one direction for output and in the other
// for text typed by the user.
std::string PcLineToUtf8(std::string_view pcBytes) {
  std::string text(pcBytes);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return Cp437ToUtf8(text);
}

}  // namespace qz9
