// Directory entries decoded into entry-list rows and listing lines.
#include <gtest/gtest.h>

#include "app/reader_screen.h"
#include "support/disk_images.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::EntryBytes;
using test::RowText;

// Raw 32-byte directory entries go through DecodeEntry, which adds a row to the reader's entry
// list and reports to a ScreenReadEvents that writes the listing line. Rows and screen lines build
// up from one Decode to the next, so the order of the calls decides where each entry lands. The
// constructor sets 512-byte clusters and clears the screen, which puts the first line on row 1.
// The size, date and cluster helpers are also called directly with values at their limits.
struct Decoding : testing::Test {
  Decoding() {
    p.reader.clusterSize = 512;
    p.console.Screen.Clear();
  }
  // The events object can be new for each entry because the running state is in the reader and in
  // the screen cursor.
  void Decode(const std::array<std::uint8_t, 32>& entry) {
    ScreenReadEvents shown(p, p.reader);
    DecodeEntry(p.reader, entry.data(), shown);
  }
  // Rows are numbered from 1, as the entry list counts them.
  const DirectoryEntry& Row(int n) const { return p.reader.EntryList.rows[static_cast<std::size_t>(n)]; }
  // Must stay ahead of p, which is bound to t.p: members are built in the order of their
  // declaration.
  test::TestProgram t;
  Program& p = t.p;
};

TEST_F(Decoding, FileRowsAndTheirListingLine) {
  Decode(EntryBytes("COMMAND COM", 0x20, 0x0668, 17792));
  EXPECT_EQ(p.reader.EntryList.count, 1);
  EXPECT_EQ(p.reader.EntryList.nextRow, 2);
  EXPECT_EQ(Row(1).name, "COMMAND .COM");
  EXPECT_EQ(Row(1).date, "03/08/83");
  EXPECT_EQ(Row(1).size, " 17792");
  EXPECT_EQ(Row(1).category, "");
  EXPECT_EQ(p.reader.EntryList.volumeNameRow, 0);
  EXPECT_EQ(RowText(p, 1), std::string(22, ' ') + "COMMAND .COM      03/08/83   17,792");
  // The cursor waits on the row below, where the next entry is listed.
  EXPECT_EQ(p.console.Screen.CursorRow(), 2);
}

TEST_F(Decoding, SizeColumnAndListedSize) {
  struct Row {
    std::uint32_t size;
    const char* column;
    const char* listed;
  };
  // Below 100000 the column is a space and the digits; six digits fill it without the space. In K,
  // 1000000 / 1024 is 976.6 and becomes 977. 102398976 is exactly 99999K, and anything larger is
  // held at that figure so the column stays six wide.
  for (const Row& r : std::vector<Row>{{0, " 0", "        0"},
                                       {999, " 999", "      999"},
                                       {1000, " 1000", "    1,000"},
                                       {99999, " 99999", "   99,999"},
                                       {100000, "100000", "  100,000"},
                                       {362496, "362496", "  362,496"},
                                       {999999, "999999", "  999,999"},
                                       // From a million bytes on: K, rounded up, right-justified.
                                       {1000000, "  977K", "  1,000,000"},
                                       {1234567, " 1206K", "  1,234,567"},
                                       {1457664, " 1424K", "  1,457,664"},
                                       {2949120, " 2880K", "  2,949,120"},
                                       {102398976, "99999K", "  102,398,976"},
                                       {0xFFFFFFFF, "99999K", "  4,294,967,295"}}) {
    SCOPED_TRACE(r.size);
    EXPECT_EQ(SizeText(r.size), r.column);
    // The listed size is padded to nine places up to 999,999 and simply grows after that, keeping
    // two leading spaces.
    EXPECT_EQ(GroupedSize(r.size), r.listed);
  }
}

TEST_F(Decoding, Dates) {
  struct Row {
    std::uint16_t word;
    const char* date;
  };
  // The low five bits are the day, the next four the month and the top seven the years since 1980.
  // 0x0668 gives 8, 3 and 3, so 03/08/83; 0x2821 gives year 20, which is 2000 and shows as 00.
  for (const Row& r : std::vector<Row>{{0x0668, "03/08/83"},
                                       {0x2821, "01/01/00"},
                                       {0x0021, "01/01/80"},
                                       {0x1F9F, "12/31/95"},
                                       {0x0000, "00/00/80"},       // taken as it stands
                                       {0x01BF, "13/31/80"},       // month 13
                                       {0xFFFF, "15/31/07"}}) {  // year 2107
    SCOPED_TRACE(r.word);
    // The word is passed low byte first, the order in which a directory entry stores it.
    EXPECT_EQ(DateText(static_cast<std::uint8_t>(r.word), static_cast<std::uint8_t>(r.word >> 8)), r.date);
  }
}

TEST_F(Decoding, VolumeLabelsAndSubdirectories) {
  Decode(EntryBytes("MYDISK     ", 0x08, 0x0668, 0));
  Decode(EntryBytes("DATA       ", 0x10, 0x0668, 0));
  Decode(EntryBytes("ARCHIVED   ", 0x28, 0x0668, 0));  // label bit with archive: a plain file
  Decode(EntryBytes("HIDDEN  DIR", 0x12, 0x0668, 0));  // directory bit with hidden: a plain file
  EXPECT_EQ(p.reader.EntryList.count, 4);
  // The stored name keeps its 12 places, but a label or subdirectory has a blank where a file has
  // its point.
  EXPECT_EQ(Row(1).name, "MYDISK      ");
  EXPECT_EQ(Row(1).category, "");
  EXPECT_EQ(p.reader.EntryList.volumeNameRow, 1);
  EXPECT_EQ(Row(2).name, "DATA        ");
  EXPECT_EQ(Row(2).category, "Subdir. ");
  EXPECT_EQ(Row(3).name, "ARCHIVED.   ");
  EXPECT_EQ(Row(4).name, "HIDDEN  .DIR");
  EXPECT_EQ(Row(4).category, "");
  EXPECT_EQ(p.reader.spaceUsedSum, 0.0f);
  // The screen shows every name with its point; the subdirectory gets a line of its own.
  EXPECT_EQ(RowText(p, 1), std::string(22, ' ') + "MYDISK  .         03/08/83        0");
  EXPECT_EQ(RowText(p, 2), std::string(22, ' ') + "DATA    .         03/08/83        0");
  EXPECT_EQ(RowText(p, 3), std::string(24, ' ') + "-subdirectory name.  Subdirectory not read.");
  EXPECT_EQ(RowText(p, 4), std::string(22, ' ') + "ARCHIVED.         03/08/83        0");
}

TEST_F(Decoding, UnusedDeletedAndLongNameEntriesAreSkipped) {
  std::array<std::uint8_t, 32> unused = EntryBytes("GHOST   TXT", 0x20, 0x0668, 5);
  // The remaining bytes still look like a valid file, so only the zero in the first byte can cause
  // the skip.
  unused[0] = 0x00;
  Decode(EntryBytes("FIRST   TXT", 0x20, 0x0668, 1));
  Decode(unused);
  Decode(EntryBytes("\xE5OOO    TXT", 0x20, 0x0668, 1));
  // The length 11 is needed: without it the string would end at the first zero byte.
  Decode(EntryBytes(std::string("Ab\0c\0d\0e\0f\0", 11), 0x0F, 0, 0));
  Decode(EntryBytes("SECOND  TXT", 0x20, 0x0668, 1));
  EXPECT_EQ(p.reader.EntryList.count, 2);
  EXPECT_EQ(Row(1).name, "FIRST   .TXT");
  EXPECT_EQ(Row(2).name, "SECOND  .TXT");
  // Skipped entries take no screen line either, so the two files are on rows 1 and 2.
  EXPECT_EQ(RowText(p, 3), "");
}

TEST_F(Decoding, SpaceUsedInWholeClusters) {
  struct Row {
    int clusterSize;
    std::uint32_t size;
    float added;
  };
  // A remainder adds a cluster only when it is more than a tenth of one. For 512 the limit is
  // 51.2, so 51 bytes add nothing and 52 add 512; for 1024 it is 102.4, so 1126 (1024 + 102) stays
  // at one cluster and 1127 takes two.
  for (const Row& r : std::vector<Row>{{512, 1, 0},       {512, 51, 0},       {512, 52, 512},     {512, 563, 512},
                                       {512, 564, 1024},  {1024, 1126, 1024}, {1024, 1127, 2048}, {1024, 0, 0},
                                       {1024, 362496, 362496}}) {
    SCOPED_TRACE(testing::Message() << r.clusterSize << "/" << r.size);
    // The sum runs on from entry to entry, so each case needs a reader that starts from zero.
    test::TestProgram fresh;
    fresh.p.reader.clusterSize = r.clusterSize;
    ScreenReadEvents shown(fresh.p, fresh.p.reader);
    DecodeEntry(fresh.p.reader, EntryBytes("FILE    TXT", 0x20, 0, r.size).data(), shown);
    EXPECT_EQ(fresh.p.reader.spaceUsedSum, r.added);
    EXPECT_EQ(ClusterSpace(static_cast<float>(r.size), r.clusterSize), r.added);
  }
}

TEST_F(Decoding, AFullListTakesNoMore) {
  for (int i = 0; i < EntryListRows + 5; ++i) Decode(EntryBytes("FILE    TXT", 0x20, 0, 1));
  EXPECT_EQ(p.reader.EntryList.count, EntryListRows);
  // There is a row past the limit, but decoding must leave it empty: NameDisk may need it when it
  // puts a volume-name row in front of a full list.
  EXPECT_EQ(Row(EntryListRows + 1).name, "");
  EXPECT_EQ(p.reader.entriesLeftOut, 5);
}

}  // namespace
}  // namespace qz9
