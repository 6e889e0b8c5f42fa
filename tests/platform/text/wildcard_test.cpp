// The one wildcard rule: * any run, ? one character, letters A to Z without regard to case.
#include <gtest/gtest.h>

#include "platform/text/wildcard.h"
#include "sort/sort_records.h"

namespace qz9 {
namespace {

TEST(Wildcard, StarsAndQuestionMarksOverTheWholeText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"", "", true},          {"", "A", false},        {"*", "", true},          {"*", "ANY.THING", true},
      {"?", "", false},        {"?", "A", true},        {"??", "A", false},       {"A*B", "AB", true},
      {"A*B", "AXXB", true},   {"A*B", "AXXBX", false}, {"*A*A*", "BANANA", true}, {"*.*", "README", false},
      {"*.*", "A.B", true},    {"W?.C?M", "WS.COM", true}, {"**?*", "X", true},   {"A*?B", "AB", false},
      {"*X", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", true},
      {"*X*X*X*X*X*X*X*X*X*X*X*X*X*X*X*X*X*X*X*X*Y", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", false},
      // Letters A to Z match without regard to case, in the pattern and in the text; PC
      // letters past 127 keep theirs (\x82 is e acute, \x90 E acute).
      {"ab*", "ABC", true},    {"AB*", "abc", true},    {"w?.c?m", "WS.COM", true}, {"\x82*", "\x90", false},
      {"\x82*", "\x82t\x82", true}, {"[", "{", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match);
    // qz9-sort's patterns follow the same rule (past its blank pattern, which matches all).
    if (*c.pattern) {
      EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.match);
    }
  }
}

}  // namespace
}  // namespace qz9
