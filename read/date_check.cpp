// The date check of start-up: a clock that still shows a date before the system was
// written has not been set.
#include <string_view>

#include "read/shell.h"

namespace qz9 {

namespace {

constexpr int FirstYear = 1984;

// The number of the last `count` characters when they are all digits, else -1.
int TrailingNumber(std::string_view text, std::size_t count) {
  if (text.size() < count) return -1;
  int value = 0;
  for (char ch : text.substr(text.size() - count)) {
    if (ch < '0' || ch > '9') return -1;
    value = value * 10 + (ch - '0');
  }
  return value;
}

}  // namespace

bool SystemDateAccepted(std::string_view date) { return TrailingNumber(date, 4) >= FirstYear; }

bool TypedDateAccepted(std::string_view typed) {
  int twoDigits = TrailingNumber(typed, 2);
  return (twoDigits >= FirstYear % 100 && twoDigits <= 99) || TrailingNumber(typed, 4) >= FirstYear;
}

}  // namespace qz9
