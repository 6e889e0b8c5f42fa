// One disk's list: gathering its records page by page, then its list file on a file drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listings/listing_fixture.h"

namespace qz9 {
namespace {

using test::DeletedRecord;
using test::ListProgram;
using test::DiskText;
using test::EndMarker;
using test::PageText;
using test::PauseRow;
using test::Pad;
using test::RecordBytes;
using test::RowText;
using test::SetDisk;

// The name part is padded to 8, so each name is 12 characters: 7 gives "FILE07  .COM", and
// three-digit numbers still fit.
std::string FileName(int i) { return Pad("FILE" + std::string(i < 10 ? "0" : "") + std::to_string(i), 8) + ".COM"; }

// A gathered record as the screen shows it: its fields two blanks apart, 80 characters.
std::string ScreenLine(int i) {
  // The widths add up to 80: 12 + 10 + 36 + 8 + 6, and four gaps of two. The date and size must
  // equal the defaults of RecordBytes, because GamesFiles passes neither.
  return FileName(i) + "  " + Pad("", 10) + "  " + Pad("File " + std::to_string(i), 36) + "  05/04/86    1024";
}

std::string GatherPage(const std::string& key, int firstFile, int lines, bool paused) {
  std::vector<std::string> rows(25);
  // The key arrives padded to 8 characters, while page text has no blanks at the end of a row, so
  // they are cut off below.
  rows[0] = std::string(29, ' ') + "Contents of " + key;
  while (rows[0].back() == ' ') rows[0].pop_back();
  // Index 2 is screen row 3: the heading is on row 1 and row 2 stays blank.
  for (int k = 0; k < lines; ++k) rows[static_cast<std::size_t>(2 + k)] = ScreenLine(firstFile + k);
  if (paused) rows[24] = PauseRow;
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) text += (i ? "\n" : "") + rows[i];
  return text;
}

std::vector<std::string> GamesFiles(int from, int to) {
  std::vector<std::string> records;
  for (int i = from; i <= to; ++i) records.push_back(RecordBytes(FileName(i), "GAMES", "", "File " + std::to_string(i)));
  return records;
}

TEST(GatherDiskEntries, Pages) {
  struct Page {
    int firstFile, lines;
  };
  struct Case {
    const char* name;
    int entries;
    bool otherDiskFollows;
    // One Enter is typed for each page listed here, so this also sets how many pauses the gather
    // must make.
    std::vector<Page> paused;  // the pages shown at each pause
    Page last;                 // the page left on the screen
  };
  // With 45 entries the pauses come after 19 and after 39, leaving 40 to 45 on the last page. In
  // the first case the 19th entry is followed by another disk's record, so the gather pauses and
  // then shows a heading with no lines under it.
  const std::vector<Case> cases = {
      // The pause depends on the end of the record file, not on more entries following.
      {"19 entries, then another disk's record", 19, true, {{1, 19}}, {1, 0}},
      {"19 entries at the end of the file", 19, false, {}, {1, 19}},
      {"45 entries: pages of 19 and 20", 45, false, {{1, 19}, {20, 20}}, {40, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListProgram d;
    SetDisk(d.p, 1, DiskText("GAMES"), 1, c.entries);
    auto records = GamesFiles(1, c.entries);
    if (c.otherDiskFollows) {
      SetDisk(d.p, 2, DiskText("OTHER"), c.entries + 1, c.entries + 1);
      records.push_back(RecordBytes("X       .COM", "OTHER"));
    }
    d.Records(records);
    d.Choose(1);
    d.keys().Type(std::string(c.paused.size(), '\r'));
    d.Gather();
    // The keyboard keeps a snapshot of the page at each pause. A wrong count must stop the test
    // here, since the loop below indexes both lists.
    ASSERT_EQ(d.keyboard.pages.size(), c.paused.size());
    for (std::size_t i = 0; i < c.paused.size(); ++i)
      EXPECT_EQ(d.keyboard.pages[i], GatherPage("GAMES   ", c.paused[i].firstFile, c.paused[i].lines, true));
    EXPECT_EQ(PageText(d.p), GatherPage("GAMES   ", c.last.firstFile, c.last.lines, false));
    EXPECT_EQ(d.p.reader.EntryList.count, c.entries);
    // The gather must not leave the record file open when it returns.
    EXPECT_FALSE(d.p.catalog.OpenRecords);
  }
}

TEST(GatherDiskEntries, HeadingColours) {
  ListProgram d;
  auto& p = d.p;
  p.console.ScreenColours = {7, 1, 14};
  SetDisk(p, 1, DiskText("GAMES"), 1, 1);
  d.Records(GamesFiles(1, 1));
  d.Choose(1);
  d.Gather();
  // The highlight covers 20 cells, "Contents of " and the full 8 characters of the name, so it
  // runs on over the three blanks after GAMES.
  EXPECT_EQ(test::AttrText(p, 1), std::string(29, '.') + std::string(20, 'H') + std::string(31, '.'));
  EXPECT_EQ(test::AttrText(p, 3), std::string(80, '.'));
}

TEST(GatherDiskEntries, RangesDeletedRecordsAndOtherDisks) {
  const std::string games = DiskText("GAMES");
  struct Case {
    const char* name;
    std::string text;
    // Record numbers counted from 1, both ends included.
    int first, last;
    std::vector<std::string> records;
    std::vector<std::string> expected;
    // The row in the gathered list, counted from 1; 0 means that there is none.
    int volumeNameRow;
  };
  // In the first case the range is 2 to 6, yet A at 1 and D at 7 are gathered too, because they
  // adjoin it and belong to GAMES; Y at 8 does not. Inside the range the deleted record and those
  // of other disks are skipped. In the volume-name case V1 is row 1 and V2 row 3, so 3 is kept;
  // row 4 has the mark in capitals and does not count.
  const std::vector<Case> cases = {
      {"a range spread by updates, neighbours taken in",
       games,
       2,
       6,
       {RecordBytes("A", "GAMES"), RecordBytes("B", "GAMES"), DeletedRecord(), RecordBytes("X", "OTHER"),
        RecordBytes("Z", "zzzzzzzz"), RecordBytes("C", "GAMES"), RecordBytes("D", "GAMES"), RecordBytes("Y", "OTHER")},
       {"A", "B", "C", "D"},
       0},
      {"an unset range scans the whole file",
       games,
       0,
       0,
       {RecordBytes("X", "OTHER"), RecordBytes("A", "GAMES"), RecordBytes("Y", "OTHER"), RecordBytes("B", "GAMES")},
       {"A", "B"},
       0},
      {"a range below its start scans the whole file",
       games,
       4,
       2,
       {RecordBytes("A", "GAMES"), RecordBytes("X", "OTHER"), RecordBytes("Y", "OTHER"), RecordBytes("Z", "OTHER"),
        RecordBytes("B", "GAMES")},
       {"A", "B"},
       0},
      {"a stale range without the disk's records gives an empty list",
       games,
       2,
       3,
       {RecordBytes("A", "OTHER"), RecordBytes("B", "OTHER"), RecordBytes("C", "OTHER")},
       {},
       0},
      {"names are compared on all 8 characters",
       games,
       0,
       0,
       {RecordBytes("A", "GAMES2"), RecordBytes("B", "games"), RecordBytes("C", "GAMES")},
       {"C"},
       0},
      {"the last volume-name row counts",
       games,
       1,
       3,
       {RecordBytes("V1", "GAMES", "Vol. Name "), RecordBytes("A", "GAMES"), RecordBytes("V2", "GAMES", "Vol. Name "),
        RecordBytes("B", "GAMES", "VOL. NAME ")},
       {"V1", "A", "V2", "B"},
       3},
      {"a disk named like the deleted mark takes no deleted record",
       Pad("////////", 38),
       0,
       0,
       {DeletedRecord(), RecordBytes("A", "OTHER"), DeletedRecord()},
       {},
       0},
      {"a blank disk name takes neither the end marker nor what lies past it",
       Pad("", 38),
       1,
       4,
       {RecordBytes("A", "OTHER")},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListProgram fresh;
    SetDisk(fresh.p, 1, c.text, c.first, c.last);
    fresh.Records(c.records);
    fresh.Choose(1);
    fresh.Gather();
    std::vector<std::string> expected;
    // Gathered names are 12 characters wide, so the short names of the cases are padded before the
    // comparison, which also checks their order.
    for (const std::string& n : c.expected) expected.push_back(Pad(n, 12));
    EXPECT_EQ(fresh.GatheredNames(), expected);
    EXPECT_EQ(fresh.p.reader.EntryList.volumeNameRow, c.volumeNameRow);
    EXPECT_FALSE(fresh.p.catalog.OpenRecords);
  }
}

TEST(GatherDiskEntries, GatheredRowsAreExactCopiesOfTheFields) {
  ListProgram d;
  auto& p = d.p;
  // Exactly 36 characters, the full width of the field, so a cut by even one character would show.
  const std::string description36 = "Explore the Great Underground Empire";
  SetDisk(p, 1, DiskText("GAMES"), 1, 1);
  d.Records({RecordBytes("ZORK    .COM", "GAMES", "ADVENTURE", description36, "09/09/85", " 77312")});
  d.Choose(1);
  d.Gather();
  // Row numbers start at 1; the first gathered record is not at index 0.
  const DirectoryEntry& row = p.reader.EntryList.rows[1];
  EXPECT_EQ(row.name, "ZORK    .COM");
  EXPECT_EQ(row.category, "ADVENTURE ");
  EXPECT_EQ(row.description, description36);
  EXPECT_EQ(row.date, "09/09/85");
  EXPECT_EQ(row.size, " 77312");
  // Shown whole on the screen.
  EXPECT_EQ(RowText(p, 3), "ZORK    .COM  ADVENTURE   " + description36 + "  09/09/85   77312");
}

TEST(GatherDiskEntries, GatherStopsAtTheListsCapacityAndSaysSo) {
  ListProgram d;
  auto& p = d.p;
  // A full 2.88M directory and its made-up volume-name row fit; two records more do not.
  ASSERT_EQ(EntryListCapacity, 241);
  // The range covers 243 records, two more than the list holds, so the gather has to stop before
  // the range ends.
  SetDisk(p, 1, DiskText("GAMES"), 1, EntryListCapacity + 2);
  d.Records(GamesFiles(1, EntryListCapacity + 2));
  d.Choose(1);
  // A pause after every 19 rows, then one for the message.
  const std::size_t pauses = EntryListCapacity / 20 + 1;
  // Pages end after entries 19, 39 and so on up to 239, which makes 12 pauses; the message adds
  // one. The formula agrees: 241 / 20 + 1 = 13.
  d.keys().Type(std::string(pauses, '\r'));
  d.Gather();
  EXPECT_EQ(p.reader.EntryList.count, EntryListCapacity);
  EXPECT_EQ(p.reader.EntryList.rows[EntryListCapacity].name, FileName(EntryListCapacity));
  ASSERT_EQ(d.keyboard.pages.size(), pauses);
  // Rows 240 and 241 below the last heading.
  EXPECT_EQ(RowText(p, 3), ScreenLine(EntryListCapacity - 1));
  EXPECT_EQ(RowText(p, 4), ScreenLine(EntryListCapacity));
  // The message has 77 characters, so centring it on 80 leaves one blank in front.
  EXPECT_EQ(RowText(p, 24),
            " Only 241 entries fit in the list: the rest of this disk's files are left out.");
  EXPECT_TRUE(d.keys().keys.empty());
  EXPECT_FALSE(p.catalog.OpenRecords);
}

}  // namespace
}  // namespace qz9
