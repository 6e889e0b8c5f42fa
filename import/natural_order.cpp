// Natural name order.
#include "import/natural_order.h"

namespace qz9 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
unsigned char Lower(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  // The first difference in leading zeros, for numbers of equal value ("7" before "007").
  int zeros = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ia = i, jb = j;
      while (ia < a.size() && a[ia] == '0') ++ia;
      while (jb < b.size() && b[jb] == '0') ++jb;
      std::size_t ea = ia, eb = jb;
      while (ea < a.size() && IsDigit(a[ea])) ++ea;
      while (eb < b.size() && IsDigit(b[eb])) ++eb;
      // Without leading zeros the longer run is the larger number; equal lengths compare digit by digit.
      if (ea - ia != eb - jb) return ea - ia < eb - jb ? -1 : 1;
      int order = a.substr(ia, ea - ia).compare(b.substr(jb, eb - jb));
      if (order != 0) return order < 0 ? -1 : 1;
      if (zeros == 0 && ia - i != jb - j) zeros = ia - i < jb - j ? -1 : 1;
      i = ea;
      j = eb;
      continue;
    }
    unsigned char x = Lower(a[i]), y = Lower(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  if (zeros != 0) return zeros;
  int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

}  // namespace qz9
