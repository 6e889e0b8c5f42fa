// The in-place sorts of the entry list and the move of the volume-name row to the front.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/reader_screen.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

// Each test fills the program's entry list in place, runs a sort or the label move on it, and
// reads the result back by name or by original row. Rows count from 1, and row 0 is a spare slot
// outside the list that the label move reads from. Because the description holds the number a row
// started with, the order read back shows which row went where even when names are equal. The list
// lives in the test program, so a test that fills it twice works on the same rows.
struct Sorting : testing::Test {
  // Rows 1 to n from {name, category}; description numbers the original row.
  void Fill(const std::vector<std::pair<std::string, std::string>>& rows, int volumeNameRow = 0) {
    EntryList& list = p.reader.EntryList;
    for (std::size_t i = 0; i < rows.size(); ++i)
      list.rows[i + 1] = DirectoryEntry{rows[i].first, "01/01/86", " 1", rows[i].second, std::to_string(i + 1)};
    // Rows beyond count keep what an earlier Fill left there, so the helpers below read no further
    // than count.
    list.count = static_cast<int>(rows.size());
    list.volumeNameRow = volumeNameRow;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 1; i <= p.reader.EntryList.count; ++i) names.push_back(p.reader.EntryList.rows[static_cast<std::size_t>(i)].name);
    return names;
  }
  std::vector<std::string> Descriptions() const {
    std::vector<std::string> d;
    for (int i = 1; i <= p.reader.EntryList.count; ++i) d.push_back(p.reader.EntryList.rows[static_cast<std::size_t>(i)].description);
    return d;
  }
  test::TestProgram t;
  // Bound from t, so it must stay declared after it: members are initialised in the order of
  // declaration.
  Program& p = t.p;
};

TEST_F(Sorting, ByNameWithTheVolumeNameRowFirst) {
  // In plain name order MYDISK would fall between ALPHA and ZETA, so its first place can come only
  // from the volume row 3.
  Fill({{"ZETA    .   ", ""}, {"ALPHA   .BAS", ""}, {"MYDISK      ", ""}, {"ALPHA   .COM", ""}}, 3);
  SortEntriesShown(p, p.reader.EntryList);
  EXPECT_EQ(Names(), (std::vector<std::string>{"MYDISK      ", "ALPHA   .BAS", "ALPHA   .COM", "ZETA    .   "}));
  EXPECT_EQ(p.reader.EntryList.volumeNameRow, 1);
  // All five columns moved together.
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"3", "2", "4", "1"}));
  EXPECT_EQ(test::RowText(p, 25), std::string(30, ' ') + "Sorting file names");
}

TEST_F(Sorting, UnsignedBytesAndPrefixesDecide) {
  struct Case {
    const char* what;
    std::vector<std::string> in, out;
  };
  // The first unequal byte decides. In AB and ABC it is the third, blank (32) against C (67); in
  // the DATA pair it is the ninth, blank against point (46). As signed chars, 0x80 and 0xE1 would
  // be negative and wrongly come before z.
  for (const Case& c : std::vector<Case>{
           {"shorter name first", {"ABC     .COM", "AB      .COM"}, {"AB      .COM", "ABC     .COM"}},
           {"blank before point", {"DATA    .TXT", "DATA        "}, {"DATA        ", "DATA    .TXT"}},
           {"point, digits, capitals, small letters", {"a", "A", "1", "."}, {".", "1", "A", "a"}},
           {"high bytes after ASCII", {"\x80", "z", "\xE1"}, {"z", "\x80", "\xE1"}},
           {"a prefix is smaller", {"ABC", "AB", ""}, {"", "AB", "ABC"}},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string& n : c.in) rows.push_back({n, ""});
    Fill(rows);
    SortEntriesShown(p, p.reader.EntryList);
    EXPECT_EQ(Names(), c.out);
    EXPECT_EQ(p.reader.EntryList.volumeNameRow, 0);
  }
}

TEST_F(Sorting, SmallListsAndRowZero) {
  p.reader.EntryList.rows[0] = DirectoryEntry{"SCRATCH", "", "", "", ""};
  Fill({});
  SortEntriesShown(p, p.reader.EntryList);
  EXPECT_EQ(p.reader.EntryList.count, 0);
  Fill({{"ONLY", ""}}, 1);
  SortEntriesShown(p, p.reader.EntryList);
  EXPECT_EQ(Names(), std::vector<std::string>{"ONLY"});
  EXPECT_EQ(p.reader.EntryList.volumeNameRow, 1);
  // Without a volume-name row, row 0 is not touched.
  p.reader.EntryList.rows[0] = DirectoryEntry{"SCRATCH", "", "", "", ""};
  Fill({{"B", ""}, {"A", ""}});
  SortEntriesShown(p, p.reader.EntryList);
  EXPECT_EQ(p.reader.EntryList.rows[0].name, "SCRATCH");
}

TEST_F(Sorting, EqualKeysAreNeverSwappedByNameButAreByCategory) {
  Fill({{"SAME", "X"}, {"SAME", "X"}});
  SortEntriesShown(p, p.reader.EntryList);
  // The two rows are still in their first order here, so the reversal below is the work of the
  // category sort alone.
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"1", "2"}));
  SortEntriesByCategory(p.reader.EntryList);
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"2", "1"}));
}

TEST_F(Sorting, ByCategoryThenName) {
  // The label's category begins with V and would sort behind UTIL; row 4 given as the volume row
  // is what brings it to the front. Rows with an empty category come next.
  Fill({{"ZAP     .COM", "UTIL"},
        {"PACMAN  .EXE", "GAMES"},
        {"README  .TXT", ""},
        {"LABEL       ", "Vol. Name "},
        {"CHESS   .EXE", "GAMES"},
        {"AUTOEXEC.BAT", ""},
        {"ARC     .EXE", "UTIL"}},
       4);
  // Row 25 must be blank beforehand, or the last check could not show that this sort prints
  // nothing.
  p.console.Screen.Clear();
  SortEntriesByCategory(p.reader.EntryList);
  EXPECT_EQ(Names(), (std::vector<std::string>{"LABEL       ", "AUTOEXEC.BAT", "README  .TXT", "CHESS   .EXE",
                                               "PACMAN  .EXE", "ARC     .EXE", "ZAP     .COM"}));
  EXPECT_EQ(p.reader.EntryList.volumeNameRow, 1);
  EXPECT_EQ(test::RowText(p, 25), "");  // no message
}

TEST_F(Sorting, AnyListComesOutInOrderWithTheSameRows) {
  // The fixed seed gives the same lists on each run, so a failing round can be repeated.
  std::mt19937 random(42);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    int n = static_cast<int>(random() % 114);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < n; ++i) {
      // One to three letters out of A, B and C make just 39 names, so longer lists are bound to
      // hold duplicates and prefixes.
      std::string name(1 + random() % 3, 'A');
      for (char& c : name) c = static_cast<char>('A' + random() % 3);
      rows.push_back({name, std::string(1, static_cast<char>('a' + random() % 2))});
    }
    // The test of n comes first because an empty list would mean a remainder by zero; 0 stands for
    // no volume row.
    int volume = n > 0 && random() % 2 ? 1 + static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
    std::string label = volume ? std::to_string(volume) : "";
    Fill(rows, volume);
    bool byCategory = round % 2;
    byCategory ? SortEntriesByCategory(p.reader.EntryList) : SortEntriesShown(p, p.reader.EntryList);

    std::vector<std::string> before, after = Descriptions();
    for (int i = 1; i <= n; ++i) before.push_back(std::to_string(i));
    std::vector<std::string> sortedAfter = after;
    // Both lists are sorted as text, 10 before 2, which does no harm as they are only compared
    // with each other.
    std::sort(sortedAfter.begin(), sortedAfter.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(sortedAfter, before);  // the same rows
    const EntryList& list = p.reader.EntryList;
    int first = 1;
    if (volume) {
      EXPECT_EQ(list.volumeNameRow, 1);
      EXPECT_EQ(list.rows[1].description, label);
      // The volume row stands outside the order, so the first pair compared is then rows 2 and 3.
      first = 2;
    }
    for (int i = first + 1; i <= n; ++i) {
      const DirectoryEntry &a = list.rows[static_cast<std::size_t>(i - 1)], &b = list.rows[static_cast<std::size_t>(i)];
      // The low byte between the parts makes a difference in category count before any difference
      // in name.
      auto key = [&](const DirectoryEntry& e) { return byCategory ? e.category + '\x01' + e.name : e.name; };
      EXPECT_LE(key(a), key(b)) << "rows " << i - 1 << " and " << i;
    }
  }
}

TEST_F(Sorting, MoveLabelToFrontShiftsTheRowsAbove) {
  Fill({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}});
  // The label is taken from row 0, not from row 3, so the caller must have put it there first. C,
  // still in row 3, is lost, while D behind it stays and count remains 4.
  p.reader.EntryList.rows[0] = DirectoryEntry{"LABEL", "", "", "Vol. Name ", "0"};
  p.reader.EntryList.volumeNameRow = 3;  // rows 1 and 2 move down, row 3 is overwritten
  MoveLabelToFront(p.reader.EntryList);
  EXPECT_EQ(Names(), (std::vector<std::string>{"LABEL", "A", "B", "D"}));
  EXPECT_EQ(p.reader.EntryList.volumeNameRow, 1);
}

}  // namespace
}  // namespace qz9
