// PC colours on colour, 8-colour and monochrome terminals.
#include "platform/terminal_look.h"

#include <gtest/gtest.h>

namespace qz9 {
namespace {

TEST(TerminalLook, ColoursInTerminalOrder) {
  struct Row {
    int fg, bg, colours;
    TerminalLook look;
  };
  for (const Row& r : std::vector<Row>{
           {7, 0, 16, {7, 0, false, false, false, false}},
           {1, 4, 16, {4, 1, false, false, false, false}},    // blue on red
           {6, 3, 16, {3, 6, false, false, false, false}},    // brown on cyan
           {14, 1, 16, {11, 4, false, false, false, false}},  // yellow on blue
           {8, 9, 256, {8, 12, false, false, false, false}},  // dark grey on light blue
           {14, 1, 8, {3, 4, true, false, false, false}},     // 8 colours: bright is bold
           {9, 12, 8, {4, 1, true, false, false, false}},     // bright backgrounds lose brightness
           {20, 0, 16, {1, 0, false, true, false, false}},    // 16-31 blink
           {31, 1, 8, {7, 4, true, true, false, false}},
       }) {
    SCOPED_TRACE(testing::Message() << r.fg << " on " << r.bg << " with " << r.colours);
    EXPECT_EQ(LookOf(static_cast<std::uint8_t>(r.fg), static_cast<std::uint8_t>(r.bg), r.colours), r.look);
  }
}

TEST(TerminalLook, MonochromeShowsReverseAndBold) {
  struct Row {
    int fg, bg;
    bool bold, blink, reverse, hidden;
  };
  for (const Row& r : std::vector<Row>{
           {7, 0, false, false, false, false},   // normal
           {0, 7, false, false, true, false},    // input field: reverse
           {15, 0, true, false, false, false},   // highlight
           {14, 1, true, false, false, false},   // yellow on blue: light text
           {1, 14, false, false, true, false},   // its field
           {23, 0, false, true, false, false},   // blinking
           {0, 0, false, false, false, true},    // invisible
       }) {
    SCOPED_TRACE(testing::Message() << r.fg << " on " << r.bg);
    TerminalLook look = LookOf(static_cast<std::uint8_t>(r.fg), static_cast<std::uint8_t>(r.bg), 0);
    EXPECT_EQ(look, (TerminalLook{-1, -1, r.bold, r.blink, r.reverse, r.hidden}));
  }
}

}  // namespace
}  // namespace qz9
