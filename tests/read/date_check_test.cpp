// The date check of start-up: which clock dates and typed dates are accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read/shell.h"

namespace qz9 {
namespace {

// Runs tables of date strings through the two year checks of start-up. The clock's date must be a
// full one from 1984 on, so a bare 84 fails there.
TEST(DateCheck, SystemDate) {
  struct Case {
    const char* date;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"01-01-1980", false}, {"12-31-1983", false}, {"01-01-1984", true}, {"12-22-1986", true},
      {"06-15-1999", true},  {"01-01-2000", true},  {"03-04-2024", true}, {"03-04-2083", true},
      {"", false},           {"84", false},         {"01-01-19x5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(c.accepted, SystemDateAccepted(c.date));
  }
}

// Here the end of the text decides: xx-yy-85 and a bare 84 pass. A two-digit 24 counts as below 84
// and fails, where 2024 passes, and a blank after 84 spoils it.
TEST(DateCheck, TypedDate) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"1-1-84", true},       {"12-25-83", false},   {"12-25-99", true},  {"today", false},
      {"", false},            {"9", false},          {"84", true},        {"12-25-1983", false},
      {"12-25-1984", true},   {"12-25-2024", true},  {"12-25-00", false}, {"12-25-24", false},
      {"12-25-84 ", false},   {"xx-yy-85", true},    {"1985", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.accepted, TypedDateAccepted(c.typed));
  }
}

}  // namespace
}  // namespace qz9
