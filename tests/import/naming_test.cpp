// Natural name order and the names an imported disk gets.
#include <gtest/gtest.h>

#include "import/disk_name.h"
#include "import/natural_order.h"

namespace qz9 {
namespace {

// Checks the ordering of names and the making of 8-character disk names with tables of inputs and
// expected results. Each ordering pair is compared both ways round, so the sign must flip when the
// arguments swap. The naming tests start from a directory label or a file name and expect a result
// padded with blanks to 8 characters; a label can also give no name at all. The series test then
// shortens such a name so that a dash and number still fit in the same width.
TEST(NaturalOrder, DigitRunsCompareAsNumbersAndLettersWithoutCase) {
  // Ties need a rule too: "7" sorts before "007" though the values are equal, and "DISK1" before
  // "disk1". The 20-digit pair exceeds 64 bits, so digit runs can't simply be converted to
  // integers.
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"DISK2", "DISK10"},     {"disk2.img", "DISK10.IMG"}, {"a", "B"},          {"A", "b"},
      {"disk9", "disk09a"},    {"7", "007"},                {"x1y2", "x1y10"},   {"abc", "abcd"},
      {"DISK1", "disk1"},      {"1", "a"},                  {"file 2", "file10"}, {"99999999999999999999", "100000000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " < " + c.after);
    EXPECT_LT(NaturalCompare(c.before, c.after), 0);
    EXPECT_GT(NaturalCompare(c.after, c.before), 0);
  }
  EXPECT_EQ(NaturalCompare("same", "same"), 0);
}

// Rows count from 1, so nextRow is count + 1, and volumeNameRow points at the row holding the
// label.
EntryList Labelled(const std::string& name12) {
  EntryList list;
  list.rows[1] = DirectoryEntry{name12, "05/04/86", " 0", "", ""};
  list.rows[2] = DirectoryEntry{"FILE    .TXT", "05/04/86", " 10", "", ""};
  list.count = 2;
  list.nextRow = 3;
  list.volumeNameRow = 1;
  return list;
}

TEST(ImportName, TheLabelAsTheNamingPromptOffersAndTakesIt) {
  // The cut to 8 characters comes before the checks: the quote in ninth place is dropped and does
  // no harm, while one in third place rejects the label.
  const struct {
    const char* what;
    std::string label12;
    std::optional<std::string> name;
  } cases[] = {
      {"a short label, padded", "GAMES       ", "GAMES   "},
      {"only its first 8 characters", "LONGLABELXY ", "LONGLABE"},
      {"lower case kept as the prompt shows it", "games       ", "games   "},
      {"leading blanks kept", "  UTIL      ", "  UTIL  "},
      {"PC characters kept", "M\x81LLER     ", "M\x81LLER  "},
      {"all blanks", "            ", std::nullopt},
      {"a double quote", "GA\"ME      ", std::nullopt},
      {"code 26", "GA\x1AME      ", std::nullopt},
      {"the deleted-record mark", "////////    ", std::nullopt},
      {"the other deleted mark", "zzzzzzzzABC ", std::nullopt},
      {"a quote past the 8th character is not offered", "ABCDEFGH\"   ", "ABCDEFGH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LabelDiskName(Labelled(c.label12)), c.name);
  }
  EntryList none = Labelled("GAMES       ");
  // The label text stays in row 1; only the index is cleared, so 0 alone must mean that there is
  // no label.
  none.volumeNameRow = 0;
  EXPECT_EQ(LabelDiskName(none), std::nullopt);
}

TEST(ImportName, FromTheFileNameByTheCharacterRule) {
  // A suffix is dropped only if something remains before it, so ".gz" stays whole. "util.img.gz"
  // loses two suffixes, "two.dots.img" just the last.
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"games.img", "GAMES   "},
      {"disk0001.IMA", "DISK0001"},
      {"averylongname.img", "AVERYLON"},
      {"util.img.gz", "UTIL    "},
      {"util.tar.gz", "UTIL    "},
      {"util.imd", "UTIL    "},
      {"noext", "NOEXT   "},
      {"two.dots.img", "TWO.DOTS"},
      {"my disk (1).img", "MY DISK "},
      {"a\"b{c}d~.img", "A_B_C_D_"},
      {"Disk_Ä1.img", "DISK__1 "},  // one "_" per character, not per byte
      {"tab\there.img", "TAB_HERE"},
      {".hidden", ".HIDDEN "},
      {".gz", ".GZ     "},
      {"[1]@^.img", "[1]@^   "},
      {"\xFF\xFE.img", "__      "},  // bytes that are no UTF-8
      {"   .img", "_       "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(FileDiskName(c.file), c.name);
  }
}

TEST(ImportName, TheSeriesCutsTheNameToFitItsNumber) {
  // The stem gets 8 characters less the dash and digits: for 100 that is 8 - 4 = 4, giving
  // "LONG-100".
  const struct {
    const char* name;
    int n;
    const char* series;
  } cases[] = {
      {"GAMES   ", 2, "GAMES-2 "},  {"LONGNAME", 2, "LONGNA-2"}, {"LONGNAME", 10, "LONGN-10"},
      {"LONGNAME", 100, "LONG-100"}, {"LONGNAME", 9999, "LON-9999"}, {"AB      ", 10, "AB-10   "},
      {"MY DISK ", 2, "MY DIS-2"},  {"AB CDEFG", 1000, "AB-1000 "},  // no blank left before the dash
      {"X       ", 3, "X-3     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.n));
    EXPECT_EQ(SeriesName(c.name, c.n), c.series);
  }
}

}  // namespace
}  // namespace qz9
