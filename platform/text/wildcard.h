// The one wildcard rule of the programs' patterns (disk names, categories, file names).
#pragma once

#include <string>
#include <string_view>

namespace qz9 {

// Letters a to z in upper case; every other byte as it is (PC letters past 127 keep their case).
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string UpperAscii(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

// The whole text against a pattern in which * stands for any run of characters and ? for
// exactly one; letters A to Z match without regard to case. Linear in practice: one star is
// remembered, never a tree of them.
bool WildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace qz9
