// The readers of a disk's own descriptions, the names they are matched by, and the count of
// the categories in use.
#include <gtest/gtest.h>

#include "cat/cat_rig.h"

namespace qz9::cattest {
namespace {

TEST(Descriptions, DescriptIonLines) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> lines;
  };
  // The zero-byte case gives its lengths, 7 and 3, because a plain literal would end at the zero.
  // Literals are split after some hex escapes because a following letter such as "b" or "c" would
  // be read as another hex digit.
  const std::vector<Case> cases = {
      {"name, blank, text", "readme.txt Read me\r\n", {{"readme.txt", "Read me"}}},
      {"line feeds alone, several blanks", "A.B   two\nC.D\tthree\n", {{"A.B", "two"}, {"C.D", "three"}}},
      {"a quoted name with blanks", "\"long name.txt\" Quoted\r\n", {{"long name.txt", "Quoted"}}},
      {"an unclosed quote is no line", "\"open.txt Nothing\r\n", {}},
      {"a name without text is no line", "lonely.txt\r\nx.y \r\n", {}},
      {"cut to 36", "f " + std::string(50, 'w'), {{"f", std::string(36, 'w')}}},
      {"no blank left at the cut", "f " + std::string(35, 'w') + " more", {{"f", std::string(35, 'w')}}},
      {"the extended data dropped", "f Text\x04\xC2more", {{"f", "Text"}}},
      {"control bytes become blanks", "f a\x01" "b\x1b" "c", {{"f", "a b c"}}},
      {"PC bytes kept", "f Caf\x82", {{"f", "Caf\x82"}}},
      {"ends at code 26", "a.b one\r\n\x1A" "c.d two\r\n", {{"a.b", "one"}}},
      {"zero bytes inside a name", std::string("a\0b x\r\n", 7), {{std::string("a\0b", 3), "x"}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // All cases share one loop, so the trace is what names the failing one.
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::string>> got;
    for (const DescriptionLine& l : ParseDescriptIon(c.bytes)) got.push_back({l.name, l.text});
    EXPECT_EQ(c.lines, got);
  }
}

TEST(Descriptions, FileIdDizTitleIsItsFirstLineWithText) {
  EXPECT_EQ(std::optional<std::string>("Utilities"), FileIdDizTitle("Utilities\r\nmore\r\n"));
  // Lines of blanks alone are skipped, and the title loses its blanks at both ends.
  EXPECT_EQ(std::optional<std::string>("Second"), FileIdDizTitle("\r\n   \r\n  Second  \r\n"));
  EXPECT_EQ(std::optional<std::string>(std::string(36, 'x')), FileIdDizTitle(std::string(40, 'x')));
  // Code 26 ends the text here too, so the words behind it give no title.
  EXPECT_EQ(std::nullopt, FileIdDizTitle("\r\n\x1A" "after the end"));
  EXPECT_EQ(std::nullopt, FileIdDizTitle(""));
}

TEST(Descriptions, StoredNamesAsDosNames) {
  // Stored names are 12 characters wide: eight for the name, then a dot and the extension. "OLD
  // BAK " has the extension right after the eight without a dot, and "MAKEFILE.   " loses its dot
  // because no extension follows.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"README  .TXT", "README.TXT"}, {"COMMAND .COM", "COMMAND.COM"}, {"MAKEFILE.   ", "MAKEFILE"},
      {"DOCS        ", "DOCS"},       {"OLD     BAK ", "OLD.BAK"},      {"", ""}};
  for (const auto& [stored, dos] : cases) EXPECT_EQ(dos, DosNameOf(stored)) << stored;
}

TEST(Categories, CountedOverTheWholeFileUpToTheRecordCount) {
  // Of the nine records inside the count, four add to the result: two MAIL on different disks,
  // BOOKS and the one in PC letters. The label, the subdirectory, the blank category, the deleted
  // record and the one on disk "zzzzzzzz" are left out.
  std::string bytes = Rec("A       .TXT", "ONE", "MAIL") + Rec("B       .TXT", "TWO", "MAIL") +
                      Rec("L           ", "ONE", "Vol. Name") + Rec("S           ", "ONE", "Subdir.") +
                      Rec("C       .TXT", "ONE") + Deleted() + Rec("Z       .TXT", "zzzzzzzz", "GONE") +
                      Rec("D       .TXT", "TWO", "\x82t\xE9") + Rec("E       .TXT", "TWO", "BOOKS") + EndMark() +
                      Rec("F       .TXT", "OLD", "PAST");  // beyond the record count: left over
  std::vector<CategoryCount> got = CategoriesInUse(bytes, 9);
  std::vector<std::pair<std::string, int>> flat;
  for (const CategoryCount& c : got) flat.push_back({c.category, c.records});
  // Sorted by byte: the PC letters above 127 come last.
  const std::vector<std::pair<std::string, int>> expected = {
      {Pad("BOOKS", 10), 1}, {Pad("MAIL", 10), 2}, {Pad("\x82t\xE9", 10), 1}};
  EXPECT_EQ(expected, flat);
  // A short last record is counted as it reads.
  std::string shortLast = Rec("G       .TXT", "TWO", "TAIL").substr(0, 25);
  // The nine full records are kept and the end marker gives way to a tenth cut at 25 bytes. That
  // leaves name, disk and 5 characters of the category, "TAIL ", which must still come back padded
  // to 10.
  got = CategoriesInUse(bytes.substr(0, 9 * RecordSize) + shortLast, 10);
  // The size is asserted, not just expected, because the next line indexes the result. TAIL sorts
  // third, after BOOKS and MAIL and before the PC letters.
  ASSERT_EQ(4u, got.size());
  EXPECT_EQ(Pad("TAIL", 10), got[2].category);
}

}  // namespace
}  // namespace qz9::cattest
