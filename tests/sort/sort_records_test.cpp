// Which records the Sort and Print program takes and in which order: patterns, the six
// orders with their ties, the selections and the files on several disks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sort/sort_fixture.h"
#include "sort/sort_records.h"

namespace qz9 {
namespace {

using sort_test::Rec;

TEST(MatchesPattern, StarsQuestionMarksCaseAndTrailingBlanks) {
  struct Case {
    std::string pattern, text;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"", "ANYTHING", true},
      {"        ", "ANYTHING", true},
      {"A*", "ALPHA   ", true},
      {"a*", "ALPHA", true},            // letters without regard to case
      {"alpha", "ALPHA   ", true},      // trailing blanks of the text do not count
      {"ALPHA   ", "ALPHA", true},      // nor those of the pattern
      {"ALPH", "ALPHA", false},         // the whole text
      {"ALPHAS", "ALPHA", false},
      {"*A", "ALPHA", true},
      {"*A", "ALPHAB", false},
      {"A?PHA", "ALPHA", true},
      {"A?PHA", "APHA", false},         // ? is exactly one character
      {"????", "ABCD    ", true},
      {"????", "ABC     ", false},
      {"?*", "", false},
      {"*", "", true},
      {"********", "GAMES", true},      // a pattern of eight stars takes everything
      {"********", "        ", true},
      {"G*M*S", "GAMES", true},
      {"G*X", "GAMES", false},
      {"*S*", "GAMES", true},
      {"*a*a*a*a*a*a*a*b", "AAAAAAAA", false},
      {" A", " A  ", true},             // leading blanks are characters
      {"A", " A", false},
      {"Vol.*", "Vol. Name ", true},
      {"vol. name", "Vol. Name ", true},
      {"SUB?IR.", "Subdir.   ", true},
      {"\x82*", "\x82T\x90", true},     // PC characters as they are
      {"\x82", "\x90", false},          // no case folding beyond A to Z
      {"*", "*", true},
      {"?", "*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.pattern + "] on [" + c.text + "]");
    EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.matches);
  }
}

TEST(ExtensionOf, ThreeCharactersAfterTheDot) {
  EXPECT_EQ(ExtensionOf(Rec("COMMAND .COM", "D")), "COM");
  EXPECT_EQ(ExtensionOf(Rec("README  .   ", "D")), "   ");
  EXPECT_EQ(ExtensionOf(Rec("DATA", "D", "Subdir.")), "   ");
  EXPECT_EQ(ExtensionOf(Rec("UTILS", "D", "Vol. Name ")), "   ");
}

// Ten records that every order puts differently, with ties on every key, and records no
// order may show.
std::vector<CatalogRecord> OrderTable() {
  CatalogRecord deleted, endMarker;
  deleted.SetWholeRecord(DeletedPattern);
  endMarker.SetWholeRecord(EndMarkerText);
  return {
      Rec("ZED     .TXT", "BETA", "DOCS", "", "01/01/90", "100"),        // 0
      Rec("ALPHA", "ALPHA", "Vol. Name ", "", "", ""),                  // 1
      Rec("ZED     .TXT", "ALPHA", "DOCS", "", "01/01/90", "100"),       // 2
      Rec("ABC     .COM", "BETA", "", "", "05/05/05", "5000"),           // 3
      Rec("ABC     .COM", "BETA", "", "", "05/05/05", "5000"),           // 4: all keys as 3
      Rec("BETA", "BETA", "Vol. Name ", "", "07/07/87", ""),            // 5
      Rec("MID     .BAS", "ALPHA", "GAMES", "", "02/30/88", "5K"),       // 6: 5120 bytes
      Rec("AAA", "ALPHA", "Subdir.", "", "12/12/12", ""),               // 7
      Rec("ABC     .BAT", "ALPHA", "GAMES", "", "01/01/80", "5120"),     // 8
      Rec("ZZZ     .   ", "BETA", "", "", "13/01/90", "1"),             // 9
      deleted,                                                          // 10
      Rec("AAA     .COM", "zzzzzzzz", "", "", "01/01/70", "999999"),     // 11
      endMarker,                                                        // 12
      CatalogRecord(),                                                  // 13: blank
  };
}

TEST(SelectRecords, TheSixOrdersAndTheirTies) {
  const std::vector<CatalogRecord> table = OrderTable();
  struct Case {
    SortKey by;
    std::vector<int> order;
  };
  const std::vector<Case> cases = {
      // file name, then disk (ZED on ALPHA before BETA), then record number (3 before 4)
      {SortKey::Name, {7, 8, 3, 4, 1, 5, 6, 2, 0, 9}},
      // disk, its label first although AAA and ABC sort before the labels' names, then file name
      {SortKey::Disk, {1, 7, 8, 6, 2, 5, 3, 4, 0, 9}},
      // category (blank first), then file name, then disk
      {SortKey::Category, {3, 4, 9, 2, 0, 8, 6, 7, 1, 5}},
      // extension (labels, subdirectories and "ZZZ     .   " as three blanks), then name, then disk
      {SortKey::Extension, {7, 1, 5, 9, 6, 8, 3, 4, 2, 0}},
      // oldest first (05 is 2005, 12 is 2012), no valid date last; then file name, then record
      // number: 0 before 2 here, where the name order put 2 first by its disk
      {SortKey::Date, {8, 5, 0, 2, 3, 4, 7, 1, 6, 9}},
      // largest first, 5K counting as 5120 and tying with 5120 bytes; blank as 0
      {SortKey::Size, {8, 6, 3, 4, 0, 2, 9, 7, 1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("order " + std::to_string(static_cast<int>(c.by)));
    Selection s;
    s.by = c.by;
    EXPECT_EQ(SelectRecords(table, s), c.order);
  }
}

TEST(SelectRecords, DisksAndCategoryPatterns) {
  const std::vector<CatalogRecord> table = OrderTable();
  struct Case {
    std::string disks, category;
    std::vector<int> selected;  // in name order
  };
  const std::vector<Case> cases = {
      {"", "", {7, 8, 3, 4, 1, 5, 6, 2, 0, 9}},
      {"********", "", {7, 8, 3, 4, 1, 5, 6, 2, 0, 9}},
      {"a*", "", {7, 8, 1, 6, 2}},
      {"b?ta", "", {3, 4, 5, 0, 9}},
      {"BET", "", {}},
      {"", "GAMES", {8, 6}},
      {"", "vol*", {1, 5}},
      {"", "*", {7, 8, 3, 4, 1, 5, 6, 2, 0, 9}},  // a run of no characters: blank categories too
      {"", "?*", {7, 8, 1, 5, 6, 2, 0}},
      {"ALPHA", "DOCS", {2}},
      {"Z*", "", {}},  // "zzzzzzzz" is deleted, not a disk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("disks [" + c.disks + "] category [" + c.category + "]");
    Selection s;
    s.disks = c.disks;
    s.category = c.category;
    EXPECT_EQ(SelectRecords(table, s), c.selected);
  }
}

TEST(FilesOnSeveralDisks, SameNameAndSizeOnAnotherDisk) {
  CatalogRecord deleted;
  deleted.SetWholeRecord(DeletedPattern);
  const std::vector<CatalogRecord> table = {
      Rec("COMMAND .COM", "A", "", "", "", "25307"),       // 0: and 1
      Rec("COMMAND .COM", "B", "", "", "", "25307"),       // 1
      Rec("COMMAND .COM", "B", "", "", "", "25308"),       // 2: another size
      Rec("README  .TXT", "A", "", "", "", "100"),         // 3: twice on one disk only
      Rec("README  .TXT", "A", "", "", "", "100"),         // 4
      Rec("DATA", "A", "Subdir."),                         // 5: subdirectories never count
      Rec("DATA", "B", "Subdir."),                         // 6
      Rec("SAME", "A", "Vol. Name "),                      // 7: nor labels
      Rec("SAME", "B", "Vol. Name "),                      // 8
      Rec("COMMAND .COM", "zzzzzzzz", "", "", "", "25308"),// 9: nor deleted records
      deleted,                                             // 10
      Rec("FILE    .TXT", "C", "Vol. Name ", "", "", "7"),  // 11: a file by its dot
      Rec("FILE    .TXT", "D", "", "", "", "7"),           // 12
      Rec("SAME", "C"),                                    // 13: a file without dot, once
  };
  const std::vector<bool> expected = {true, true, false, false, false, false, false,
                                      false, false, false, false, true, true, false};
  EXPECT_EQ(FilesOnSeveralDisks(table), expected);

  Selection s;
  s.duplicates = true;
  EXPECT_EQ(SelectRecords(table, s), (std::vector<int>{0, 1, 11, 12}));
  // Another disk anywhere in the catalogue counts, also when only one disk is selected.
  s.disks = "B";
  EXPECT_EQ(SelectRecords(table, s), (std::vector<int>{1}));
}

TEST(TotalsOf, SizesInKAndDifferentDisks) {
  const std::vector<CatalogRecord> table = {Rec("A       .COM", "ONE", "", "", "", "100"),
                                            Rec("B       .COM", "TWO", "", "", "", "2K"),
                                            Rec("C", "ONE", "Vol. Name "), Rec("D       .COM", "ONE", "", "", "", "x1")};
  RecordTotals t = TotalsOf(table, {0, 1, 2, 3});
  EXPECT_EQ(t.files, 4);
  EXPECT_EQ(t.bytes, 100u + 2048u);
  EXPECT_EQ(t.disks, 2);
  RecordTotals none = TotalsOf(table, {});
  EXPECT_EQ(none.files, 0);
  EXPECT_EQ(none.disks, 0);
}

}  // namespace
}  // namespace qz9
