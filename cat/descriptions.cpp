// The DOS names of stored file names, as descriptions name them.
#include <algorithm>

#include "cat/categories.h"

namespace qz9 {

std::string DosNameOf(std::string_view fileName12) {
  auto trim = [](std::string_view s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
  };
  std::string_view base, extension;
  if (fileName12.size() >= 12 && fileName12[8] == '.') {
    base = trim(fileName12.substr(0, 8));
    extension = trim(fileName12.substr(9, 3));
  } else {
    // A label or subdirectory: its 11 characters, the last 3 the extension.
    base = trim(fileName12.substr(0, std::min<std::size_t>(8, fileName12.size())));
    if (fileName12.size() > 8) extension = trim(fileName12.substr(8, std::min<std::size_t>(3, fileName12.size() - 8)));
  }
  std::string out(base);
  if (!extension.empty()) out += "." + std::string(extension);
  return out;
}

}  // namespace qz9
