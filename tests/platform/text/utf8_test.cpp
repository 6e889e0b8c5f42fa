// The one UTF-8 decoder: every well-formed sequence read, every malformed one refused.
#include <gtest/gtest.h>

#include "platform/text/utf8.h"

namespace qz9 {
namespace {

// Decodes each row's bytes from position 0 and expects either the code point with its length or a
// refusal; what was decoded must encode to the same bytes.
TEST(Utf8, SequencesReadOrRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<char32_t> code;  // nothing: malformed
    // Compared only for rows that decode.
    std::size_t length;
  };
  // The refused rows would give a value if merely unpacked: C0 AF comes to 2F, a slash in two
  // bytes instead of one, ED A0 80 to the surrogate D800, and F4 90 80 80 to 110000, one past the
  // last character.
  for (const Case& c : std::vector<Case>{
           {"ASCII", "A", U'A', 1},
           {"NUL", std::string(1, '\0'), U'\0', 1},
           {"two bytes", "\xC3\xA9", U'\u00E9', 2},
           {"three bytes", "\xE2\x94\x80", U'\u2500', 3},
           {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
           {"the last character", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
           {"overlong two-byte slash", "\xC0\xAF", std::nullopt, 0},
           {"overlong two-byte C1", "\xC1\xBF", std::nullopt, 0},
           {"overlong three-byte", "\xE0\x80\xAF", std::nullopt, 0},
           {"overlong four-byte", "\xF0\x80\x80\xAF", std::nullopt, 0},
           {"surrogate", "\xED\xA0\x80", std::nullopt, 0},
           {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 0},
           {"lead F5", "\xF5\x80\x80\x80", std::nullopt, 0},
           {"stray continuation", "\x80", std::nullopt, 0},
           {"cut short", "\xE2\x94", std::nullopt, 0},
           {"continuation missing", "\xC3" "A", std::nullopt, 0},
       }) {
    SCOPED_TRACE(c.what);
    const std::optional<Utf8Char> got = DecodeUtf8(c.bytes, 0);
    ASSERT_EQ(got.has_value(), c.code.has_value());
    if (!got) continue;
    EXPECT_EQ(got->code, *c.code);
    EXPECT_EQ(got->length, c.length);
    // The encoder writes the same bytes back.
    std::string again;
    AppendUtf8(again, got->code);
    EXPECT_EQ(again, c.bytes);
  }
  // A position equal to the length leaves no byte to read, so the result is empty.
  EXPECT_FALSE(DecodeUtf8("A", 1));
}

}  // namespace
}  // namespace qz9
