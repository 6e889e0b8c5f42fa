// Text for a terminal: every control character shown as \xNN, everything else as it is.
#include <gtest/gtest.h>

#include "platform/text/shown_text.h"
#include "store/record_text.h"

namespace qz9 {
namespace {

// Compares table rows with the text shown on a terminal and, in the second test, with the CSV
// fields written with and without the formula guard. Both expect control characters as \xNN.
TEST(ShownText, ControlCharactersAreShownEscaped) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
    // Spares the line feed alone; an ESC in the same text is still escaped.
    bool keepLineEnds = false;
  };
  // A backslash is escaped only where it would read as an escape: in C:\x1b\y the first becomes
  // \x5c, the second stays.
  for (const Case& c : std::vector<Case>{
           {"plain", "/home/me/disk 1.img", "/home/me/disk 1.img"},
           {"UTF-8 kept", "/m\xC3\xA9/\xE2\x94\x80.img", "/m\xC3\xA9/\xE2\x94\x80.img"},
           {"a title and a clear", "x\x1b]2;OWNED\x07\x1b[2Jy.img", "x\\x1b]2;OWNED\\x07\\x1b[2Jy.img"},
           {"NUL, tab, CR, LF, DEL", std::string("a\0b\tc\rd\ne\x7f", 10), "a\\x00b\\x09c\\x0dd\\x0ae\\x7f"},
           {"LF kept in lines", "one\ntwo\x1b\n", "one\ntwo\\x1b\n", true},
           {"C1 controls", "a\xC2\x9B" "2Jb\xC2\x85", "a\\xc2\\x9b2Jb\\xc2\\x85"},
           {"no UTF-8", "a\xFF\x9B\xC3", "a\\xff\\x9b\\xc3"},
           {"a backslash that reads as an escape", "C:\\x1b\\y", "C:\\x5cx1b\\y"},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownText(c.text, c.keepLineEnds), c.shown);
  }
}

// The guard is an apostrophe before a leading =, +, -, @, tab or CR; a=b gets none, as its = is
// not first. Separately, a field holding double quotes is wrapped in quotes and has them doubled,
// guarded or raw.
TEST(CsvCells, FormulaLikeCellsAreGuardedUnlessRaw) {
  struct Case {
    std::string text;
    std::string guarded;
    std::string raw;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "plain", "plain"},
           {"=HYPERLINK(\"http://x\",\"Click\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"Click\"\")\"",
            "\"=HYPERLINK(\"\"http://x\"\",\"\"Click\"\")\""},
           {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0"},
           {"@SUM(1+1)", "'@SUM(1+1)", "@SUM(1+1)"},
           {"+X.COM", "'+X.COM", "+X.COM"},
           {"-X.COM", "'-X.COM", "-X.COM"},
           {"\tTAB", "'\\x09TAB", "\\x09TAB"},
           {"\rCR", "'\\x0dCR", "\\x0dCR"},
           {"a=b", "a=b", "a=b"},
           {"", "", ""},
       }) {
    SCOPED_TRACE(c.text);
    std::string guarded, raw;
    AppendCsvField(guarded, c.text);
    AppendCsvField(raw, c.text, CsvCells::Raw);
    EXPECT_EQ(guarded, c.guarded);
    EXPECT_EQ(raw, c.raw);
  }
}

}  // namespace
}  // namespace qz9
