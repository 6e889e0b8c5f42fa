// Code page 437 as Unicode and back.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace qz9 {
namespace {

TEST(Cp437, RowsOfTheTable) {
  struct Row {
    std::uint8_t code;
    char32_t ch;
  };
  // The codes below 32 stand for their screen symbols, not for control characters. Code 0 gives a
  // blank just like 0x20, so the table as a whole cannot be reversed without ambiguity.
  for (const Row& r : std::vector<Row>{{0x00, U' '},    {0x01, U'☺'},    {0x0F, U'☼'},    {0x11, U'◄'},    {0x18, U'↑'},
                                       {0x19, U'↓'},    {0x1A, U'→'},    {0x1B, U'←'},    {0x1F, U'▼'},    {0x20, U' '},
                                       {'A', U'A'},     {0x7E, U'~'},    {0x7F, U'⌂'},    {0x80, U'Ç'},    {0x9E, U'₧'},
                                       {0xA8, U'¿'},    {0xB0, U'░'},    {0xB3, U'│'},    {0xC4, U'─'},    {0xC9, U'╔'},
                                       {0xCD, U'═'},    {0xD9, U'┘'},    {0xDA, U'┌'},    {0xDB, U'█'},    {0xDF, U'▀'},
                                       {0xE0, U'α'},    {0xE1, U'ß'},    {0xE6, U'µ'},    {0xF9, U'∙'},    {0xFA, U'·'},
                                       {0xFD, U'²'},    {0xFE, U'■'},    {0xFF, U'\u00A0'}}) {
    SCOPED_TRACE(static_cast<int>(r.code));
    EXPECT_EQ(Cp437ToUnicode(r.code), r.ch);
  }
}

// Only codes 128 to 255 are taken there and back. Each needs a character of its own, since a
// shared one could return only one of its codes.
TEST(Cp437, UpperHalfIsDistinctAndRoundTrips) {
  std::set<char32_t> seen;
  for (int code = 128; code < 256; ++code) {
    SCOPED_TRACE(code);
    char32_t ch = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(ch, 0xA0u);
    EXPECT_TRUE(seen.insert(ch).second);
    EXPECT_EQ(UnicodeToCp437(ch), code);
  }
  // The way back refuses plain ASCII, and also ☺, although code 1 turns into that character on the
  // way out.
  EXPECT_EQ(UnicodeToCp437(U'A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'☺'), std::nullopt);
}

}  // namespace
}  // namespace qz9
