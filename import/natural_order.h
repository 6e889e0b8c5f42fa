// Natural name order: letters without regard to case, runs of digits compared as numbers,
// so that DISK2 comes before DISK10.
#pragma once

#include <string_view>

namespace qz9 {

// Negative, zero or positive as a sorts before, with or after b. Names equal in that order
// are told apart by their bytes, so the order is total.
int NaturalCompare(std::string_view a, std::string_view b);
inline bool NaturalLess(std::string_view a, std::string_view b) { return NaturalCompare(a, b) < 0; }

}  // namespace qz9
