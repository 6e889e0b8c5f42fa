// A commit's undo journal written from its format by a test, for the tests of a change left
// half done: a file's print (its size and FNV-1a, as the journal names the index before and
// after) and the journal's end line.
#pragma once

#include <cstdio>
#include <string>

namespace qz9::test {

// "SIZE:FINGERPRINT", the fingerprint 16 lower-case hex digits of FNV-1a over the bytes.
inline std::string JournalPrint(const std::string& bytes) {
  unsigned long long h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", h);
  return std::to_string(bytes.size()) + ":" + hex;
}

// The journal's text before its end line, with the end line that vouches for it.
inline std::string WithJournalEnd(const std::string& body) {
  const std::string print = JournalPrint(body);
  return body + "END " + print.substr(print.find(':') + 1) + "\r\n";
}

}  // namespace qz9::test
