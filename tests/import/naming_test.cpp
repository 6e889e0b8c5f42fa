// Natural name order, the names an imported disk gets, and the descriptions a disk carries.
#include <gtest/gtest.h>

#include "import/descriptions.h"
#include "import/disk_name.h"
#include "import/natural_order.h"
#include "testing/test_context.h"

namespace qz9 {
namespace {

TEST(NaturalOrder, DigitRunsCompareAsNumbersAndLettersWithoutCase) {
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
  none.volumeNameRow = 0;
  EXPECT_EQ(LabelDiskName(none), std::nullopt);
}

TEST(ImportName, FromTheFileNameByTheCharacterRule) {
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

TEST(ImportDescriptions, DescriptIonLinesByNameAndFileIdDizFirstLine) {
  const std::string descript =
      "README.TXT Read this first\r\n"
      "\"long name.txt\" A long name in quotes\r\n"
      "game.exe    The game itself, with blanks before it\r\n"
      "DATA The data folder\r\n"
      "readme.txt A second line for the same file\r\n"
      "NODESCRIPTION\r\n"
      "TOOLONG.DOC 12345678901234567890123456789012345678901234\r\n"
      "TABS.TXT\tTabbed\tdescription\r\n"
      "4DOS.TXT With extra data\x04\xC2\x01\r\n"
      "\x1A" "AFTER.END Not read\r\n";
  const auto files = ParseDescriptIon(test::ToBytes(descript));
  const std::map<std::string, std::string> expected = {
      {"README.TXT", "Read this first"},
      {"LONG NAME.TXT", "A long name in quotes"},
      {"GAME.EXE", "The game itself, with blanks before"},
      {"DATA", "The data folder"},
      {"TOOLONG.DOC", "123456789012345678901234567890123456"},
      {"TABS.TXT", "Tabbed description"},
      {"4DOS.TXT", "With extra data"},
  };
  EXPECT_EQ(files, expected);
  EXPECT_EQ(FirstDizLine(test::ToBytes("  Best Games Vol. 1  \r\nsecond line\r\n")), "Best Games Vol. 1");
  EXPECT_EQ(FirstDizLine(test::ToBytes("")), "");
}

TEST(ImportDescriptions, ARecordsFileNameAsADosName) {
  EXPECT_EQ(DosFileName("COMMAND .COM"), "COMMAND.COM");
  EXPECT_EQ(DosFileName("README  .   "), "README");
  EXPECT_EQ(DosFileName("DATA        "), "DATA");
  EXPECT_EQ(DosFileName("SUB     DIR "), "SUB.DIR");
  EXPECT_EQ(DosFileName("a       .b  "), "A.B");
}

}  // namespace
}  // namespace qz9
