// The record file: record fields, reads and writes past the end, file names, OpenCatalog.
#include <gtest/gtest.h>

#include "store/catalog.h"
#include "catalog_rig.h"
#include "console/console.h"
#include "app/catalog_screens.h"

namespace qz9::test {
namespace {

// Single 80-character records are checked first, then the rules that tie records to a disk, then
// RecordFile, and last the opening and closing of the catalogue through the program state.
// RecordFile numbers records from 1 and can hold the whole file or just its tail, fetching earlier
// blocks through a loader; the tests run both forms side by side and log the loader's calls. In
// the last group OpenCatalog must succeed before ReadRecord is used, and scripted keys answer its
// prompt.
TEST(CatalogRecord, FieldsAreFittedToTheirPlaces) {
  struct Case {
    const char* what;
    void (CatalogRecord::*set)(std::string_view);
    std::string value;
    std::size_t offset;
    std::string expected;
  };
  // The fields lie end to end: name at 0, disk at 12, category at 20, description at 30, date at
  // 66 and size at 74, which ends at 80. Text is padded on the right, but a short size is moved to
  // the right, so " 5" becomes five blanks and a 5. A value that is too long keeps its left part,
  // size included: "1234567" is stored as "123456".
  const Case cases[] = {
      {"file name", &CatalogRecord::SetFileName, "COMMAND .COM", 0, "COMMAND .COM"},
      {"long file name keeps its left", &CatalogRecord::SetFileName, "ABCDEFGHIJKLMN", 0, "ABCDEFGHIJKL"},
      {"short disk name padded", &CatalogRecord::SetDiskName, "GAMES", 12, "GAMES   "},
      {"category", &CatalogRecord::SetCategory, "Subdir. ", 20, "Subdir.   "},
      {"empty category", &CatalogRecord::SetCategory, "", 20, std::string(10, ' ')},
      {"description", &CatalogRecord::SetDescription, "notes", 30, Pad("notes", 36)},
      {"date", &CatalogRecord::SetDate, "03/08/83", 66, "03/08/83"},
      {"size of 5", &CatalogRecord::SetSize, " 5", 74, "     5"},
      {"size of 100000", &CatalogRecord::SetSize, "100000", 74, "100000"},
      {"size 17792", &CatalogRecord::SetSize, " 17792", 74, " 17792"},
      {"longer size keeps its left", &CatalogRecord::SetSize, "1234567", 74, "123456"},
      {"empty size", &CatalogRecord::SetSize, "", 74, "      "},
      {"end marker", &CatalogRecord::SetWholeRecord, "\\\x1A", 0, "\\\x1A" + std::string(78, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRecord r;
    (r.*c.set)(c.value);
    EXPECT_EQ(std::string(r.bytes.data() + c.offset, c.expected.size()), c.expected);
    // The line end lies outside the 80 characters, and no setter may disturb it, not even
    // SetWholeRecord.
    EXPECT_EQ(std::string(r.lineEnd()), "\r\n");
  }
}

TEST(CatalogRecord, FieldViewsReadTheirOffsets) {
  CatalogRecord r;
  std::string bytes = Rec("COMMAND .COM", "WORKDISK", "Vol. Name ", "my description", "03/08/83", " 17792");
  std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
  EXPECT_EQ(r.fileName(), "COMMAND .COM");
  EXPECT_EQ(r.diskName(), "WORKDISK");
  EXPECT_EQ(r.category(), "Vol. Name ");
  EXPECT_EQ(r.description(), Pad("my description", 36));
  EXPECT_EQ(r.date(), "03/08/83");
  EXPECT_EQ(r.size(), " 17792");
}

// An eight-blank disk name must not claim the markers or the blank records past the end.
TEST(CatalogRecord, MarkersBelongToNoDisk) {
  struct Case {
    const char* what;
    std::string bytes;
    bool blankDisk;
  };
  // All three records that are no disk's have eight blanks where the disk name stands, so
  // comparing that field is not enough. Nor does a blank file name settle it: the made-up label
  // has one too and still belongs to the disk, its category being filled.
  const Case cases[] = {
      {"end marker", EndRec(), false},
      {"code-26 record", EofRec(), false},
      {"blank record", std::string(80, ' ') + "\r\n", false},
      {"entry of the blank-named disk", Rec("A       .COM", "", "", "", "01/01/87", " 1"), true},
      {"made-up label of the blank-named disk", Rec("", "", "Vol. Name ", "", "", ""), true},
      {"another disk", Rec("A       .COM", "GAMES", "", "", "01/01/87", " 1"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRecord r;
    std::copy(c.bytes.begin(), c.bytes.end(), r.bytes.begin());
    EXPECT_EQ(IsDiskRecord(r, std::string(8, ' ')), c.blankDisk);
  }
}

// One rule for a disk's records: the entry's range from record 1 on, cut at the record count;
// a search takes in the neighbours of the disk, or the whole file when the entry holds no range.
TEST(DiskRecordRange, AnEntryHoldsItsRangeCutAtTheFile) {
  struct Case {
    const char* what;
    int first, last;
    int rangeFirst, rangeLast;  // DiskRecordRange, last < first for none
    int searchFirst, searchLast;  // DiskSearchRange with records 3 to 7 of the disk
  };
  const int recordCount = 10;
  // With ten records, 8 to 12 is cut to 8 to 10, and the search then goes down through the
  // adjoining records of the disk to 3. Entries that hold no range, including one that starts at
  // record 0, make the search cover 1 to 10.
  const Case cases[] = {
      {"a range", 4, 6, 4, 6, 3, 7},
      {"one record", 5, 5, 5, 5, 3, 7},
      {"a range past the file", 8, 12, 8, 10, 3, 10},
      {"the stored empty range", EmptyRangeFirst, 0, 1, 0, 1, 10},
      {"no record", NoRecord, NoRecord, NoRecord, 10, 1, 10},
      {"a new disk's entry", 11, 10, 11, 10, 1, 10},
      {"a range from record 0", 0, 5, 1, 0, 1, 10},
      {"a zero entry", 0, 0, 1, 0, 1, 10},
  };
  // Membership is decided by record number alone, so the search range can be tested without
  // building any records.
  const auto belongs = [](int n) { return n >= 3 && n <= 7; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DiskIndexEntry e{"DISK", c.first, c.last};
    const RecordRange range = DiskRecordRange(e, recordCount);
    // For an empty range only Empty() is checked; which bounds express it is left open.
    if (c.rangeLast < c.rangeFirst) {
      EXPECT_TRUE(range.Empty());
    } else {
      EXPECT_EQ(range.first, c.rangeFirst);
      EXPECT_EQ(range.last, c.rangeLast);
    }
    const RecordRange search = DiskSearchRange(e, recordCount, belongs);
    EXPECT_EQ(search.first, c.searchFirst);
    EXPECT_EQ(search.last, c.searchLast);
  }
}

TEST(RecordFile, PastTheEndReadsBlankAndWritesFillTheGap) {
  const std::string one = Rec("A       .COM", "DISK1", "", "", "01/01/87", " 1");
  // One whole record is followed by seven bytes, so the file ends inside record 2.
  RecordFile f("C:QZ9.dta", ToBytes(one + "PARTIAL"));
  CatalogRecord r;
  f.Read(3, r);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), std::string(80, ' ') + "\r\n");
  f.Read(2, r);  // a short last record: what is there, blanks after
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), Pad("PARTIAL", 80) + "\r\n");
  f.Read(1, r);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), one);
  // Reading past the end or from the short record must not extend or pad the file; only a write
  // may do that.
  EXPECT_FALSE(f.Changed());

  r.SetWholeRecord(EndRec().substr(0, 2));
  // Writing record 4 first completes record 2 with blanks and its line end, then puts a blank
  // record 3 in between. Without that the new record would not start at a multiple of the record
  // size.
  f.Write(4, r);
  EXPECT_TRUE(f.Changed());
  const std::string blank = std::string(80, ' ') + "\r\n";
  EXPECT_EQ(ToString(f.Contents()), one + Pad("PARTIAL", 80) + "\r\n" + blank + EndRec());
}

// A record file whose records before its held tail are read on demand reads, writes and
// plans its commit exactly as the same file held whole, reading only the blocks it uses.
TEST(RecordFile, OnDemandIsTheWholeFileReadAsNeeded) {
  std::string text;
  for (int i = 1; i <= 300; ++i)
    text += Rec("F" + std::to_string(i) + ".TXT", "DISK" + std::to_string(i / 50), "", "", "01/01/87",
                " " + std::to_string(i));
  // Record 301 is left short on purpose, so both forms must also agree on an incomplete last
  // record.
  text += EndRec().substr(0, 2) + "SHORT";
  const Bytes bytes = ToBytes(text);
  const int first = 300;
  RecordFile whole("C:QZ9.dta", bytes);
  std::vector<std::uint64_t> loads;
  // The held tail starts at record 300, at byte 299 * RecordSize since numbering starts at 1.
  // Records 1 to 299 can come only through the loader, which logs each offset.
  RecordFile lazy("C:QZ9.dta", Bytes(bytes.begin() + (first - 1) * RecordSize, bytes.end()), first,
                  [&](std::uint64_t offset, std::size_t count) {
                    loads.push_back(offset);
                    return std::optional<Bytes>(Bytes(bytes.begin() + static_cast<long>(offset),
                                                      bytes.begin() + static_cast<long>(offset + count)));
                  });
  EXPECT_EQ(lazy.Size(), whole.Size());
  CatalogRecord a, b;
  lazy.Read(70, b);
  whole.Read(70, a);
  EXPECT_EQ(a.bytes, b.bytes);
  // Blocks are 64 records long. Record 70 lies in the second, records 65 to 128, so the one load
  // starts at 64 * RecordSize.
  EXPECT_EQ(loads, std::vector<std::uint64_t>{64 * RecordSize});
  // Writes inside a block, in the held tail, past the end (with a gap) and back over the
  // first record, the same to both.
  const struct {
    int n;
    std::string name;
  } writes[] = {{70, "NEW70.TXT"}, {2, "NEW2.TXT"}, {300, "NEW300.TXT"}, {301, "END"}, {305, "PAST.TXT"}, {1, "NEW1"}};
  for (const auto& w : writes) {
    CatalogRecord r;
    whole.Read(w.n, r);
    r.SetFileName(w.name);
    whole.Write(w.n, r);
    lazy.Write(w.n, r);
  }
  // Written with what it held: no change.
  lazy.Read(150, b);
  // A write of the same bytes leaves record 150 unchanged, and RecordChanged must say so although
  // the record has been written.
  lazy.Write(150, b);
  whole.Write(150, b);
  EXPECT_EQ(lazy.Size(), whole.Size());
  for (int n = 1; n <= 306; ++n) {
    whole.Read(n, a);
    lazy.Read(n, b);
    ASSERT_EQ(a.bytes, b.bytes) << n;
  }
  EXPECT_EQ(lazy.Touched(), whole.Touched());
  for (int n : whole.Touched()) EXPECT_EQ(lazy.RecordChanged(n), whole.RecordChanged(n)) << n;
  EXPECT_FALSE(lazy.RecordChanged(150));
  // Now gives the file with the writes applied, while OriginalBytes still gives the bytes from
  // before them, even for records since overwritten.
  EXPECT_EQ(lazy.Now(0, lazy.Size()), whole.Contents());
  EXPECT_EQ(lazy.OriginalBytes(0, bytes.size()), bytes);
  EXPECT_EQ(whole.OriginalBytes(0, bytes.size()), bytes);
  EXPECT_FALSE(lazy.LoadFailed());
  // Records 1 to 299 make four full blocks and one of 43 records, hence five loads, even though
  // many records were read and written more than once.
  EXPECT_EQ(loads.size(), 5u);  // every block read once
}

// A read ahead takes the blocks it does not hold in one read each run, and later reads of
// those records read nothing more.
TEST(RecordFile, AReadAheadReadsTheMissingBlocksAtOnce) {
  std::string text;
  for (int i = 1; i <= 400; ++i) text += Rec("F" + std::to_string(i) + ".TXT", "DISK", "", "", "01/01/87", " 1");
  const Bytes bytes = ToBytes(text + EndRec());
  std::vector<std::pair<std::uint64_t, std::size_t>> loads;
  // Only record 401, the end marker, is held from the start, so all 400 others have to be loaded.
  RecordFile f("C:QZ9.dta", Bytes(bytes.begin() + 400 * RecordSize, bytes.end()), 401,
               [&](std::uint64_t offset, std::size_t count) {
                 loads.emplace_back(offset, count);
                 return std::optional<Bytes>(Bytes(bytes.begin() + static_cast<long>(offset),
                                                   bytes.begin() + static_cast<long>(offset + count)));
               });
  CatalogRecord r;
  f.Read(130, r);  // block 2 (records 129 to 192)
  f.Load(1, 400);  // blocks 0 and 1 at once, then 3 to 6 (the last ends at record 400)
  // Loads are listed as offset and length. Block 2 is already held and splits the read ahead into
  // two runs: 128 records from the start, then 208 from record 193, which stops at record 400
  // where the held tail takes over.
  const std::vector<std::pair<std::uint64_t, std::size_t>> expected = {
      {128 * RecordSize, 64 * RecordSize}, {0, 128 * RecordSize}, {192 * RecordSize, 208 * RecordSize}};
  EXPECT_EQ(loads, expected);
  for (int n = 1; n <= 401; ++n) {
    f.Read(n, r);
    ASSERT_EQ(Bytes(r.bytes.begin(), r.bytes.end()),
              Bytes(bytes.begin() + (n - 1) * RecordSize, bytes.begin() + n * RecordSize)) << n;
  }
  EXPECT_EQ(loads.size(), 3u);
  EXPECT_FALSE(f.LoadFailed());
}

TEST(RecordFile, AFailedReadOnDemandIsToldAndReadsBlank) {
  const std::string one = Rec("A       .COM", "DISK1", "", "", "01/01/87", " 1");
  // The loader returns an empty optional, which stands for a failed read. The single record given
  // is record 2, because the held tail is said to start there.
  RecordFile f("C:QZ9.dta", ToBytes(one), 2,
               [](std::uint64_t, std::size_t) { return std::optional<Bytes>(); });
  CatalogRecord r;
  f.Read(2, r);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), one);
  // Record 2 comes from the held tail without calling the loader, so no failure is noted yet.
  EXPECT_FALSE(f.LoadFailed());
  f.Read(1, r);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), std::string(80, ' ') + "\r\n");
  // The blank result looks just like a read past the end, so LoadFailed is what tells a caller the
  // two apart.
  EXPECT_TRUE(f.LoadFailed());
}

TEST(CatalogFiles, NamesJoinDriveBaseAndExtension) {
  struct Case {
    std::string drive, base, records, index;
  };
  // The parts are joined as they are, with no separator added; an empty drive therefore gives a
  // plain file name.
  const Case cases[] = {{"B:", "QZ9", "B:QZ9.dta", "B:QZ9.dt2"}, {"", "QZ9-FILE", "QZ9-FILE.dta", "QZ9-FILE.dt2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    CatalogRig rig;
    rig.p.ParameterTable.entry[Entry::DataDrive] = c.drive;
    rig.p.ParameterTable.entry[Entry::DataFiles] = c.base;
    EXPECT_EQ(RecordFileName(rig.p), c.records);
    EXPECT_EQ(IndexFileName(rig.p), c.index);
  }
}

class OpenCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override { rig.p.console.ScreenColours = {7, 0, 15}; }
  CatalogRig rig;
  Program& p = rig.p;
};

TEST_F(OpenCatalogTest, AnExistingFileOpensWithoutAPrompt) {
  const std::string one = Rec("A       .COM", "DISK1", "", "", "01/01/87", " 1");
  rig.Put("qz9.DTA", one);
  rig.Script("");
  OpenCatalog(p);
  ASSERT_TRUE(p.catalog.OpenRecords);
  EXPECT_NE(p.console.LastKey, 27);
  // An empty bottom row shows that no prompt was written, as that is the row the prompt uses.
  EXPECT_EQ(RowText(p, 25), "");
  ReadRecord(p, 1);
  EXPECT_EQ(p.catalog.RecordBuffer.fileName(), "A       .COM");
  EXPECT_EQ(p.catalog.RecordBuffer.lineEnd(), "\r\n");
}

TEST_F(OpenCatalogTest, MissingFilePromptsAndEscCancelsWithoutCreating) {
  rig.Script("\x1b");
  OpenCatalog(p);
  EXPECT_EQ(p.console.LastKey, 27);
  EXPECT_FALSE(p.catalog.OpenRecords);
  EXPECT_EQ(RowText(p, 25), std::string(14, ' ') + "Press" + EnterGlyph + "when disk with QZ9 data is in drive C:");
  // The six marked cells are those of EnterGlyph, which follows 14 blanks and the five letters of
  // "Press", thus at column 19.
  EXPECT_EQ(AttrText(p, 25), std::string(19, '.') + std::string(6, 'H') + std::string(55, '.'));
  EXPECT_EQ(rig.Dta(), "<missing>");
}

TEST_F(OpenCatalogTest, EnterRetriesUntilTheDataDiskIsThere) {
  rig.Script("\r\r");
  int reads = 0;
  // The user puts the data disk in before the second Enter.
  rig.keys.onRead = [&] {
    // The file appears during the second key read, so the first Enter still finds nothing and must
    // bring the prompt back. An empty file is enough for the open to succeed.
    if (++reads == 2) rig.Put("QZ9.dta", "");
  };
  OpenCatalog(p);
  EXPECT_TRUE(p.catalog.OpenRecords);
  EXPECT_EQ(reads, 2);
  EXPECT_NE(p.console.LastKey, 27);
}

TEST_F(OpenCatalogTest, NewCatalogueCreatesTheFileAtTheFirstEnter) {
  p.catalog.StartNewCatalog = true;
  rig.Script("\r");
  OpenCatalog(p);
  ASSERT_TRUE(p.catalog.OpenRecords);
  // The flag is cleared once the file exists, so a later open that misses the file will not create
  // another one.
  EXPECT_FALSE(p.catalog.StartNewCatalog);
  EXPECT_EQ(rig.Dta(), "");
}

TEST_F(OpenCatalogTest, WithoutANewCatalogueEnterDoesNotCreate) {
  // Two Enters show that repeating the key does not create the file either; the Esc is there to
  // end the prompt loop.
  rig.Script("\r\r\x1b");
  OpenCatalog(p);
  EXPECT_EQ(p.console.LastKey, 27);
  EXPECT_EQ(rig.Dta(), "<missing>");
}

TEST_F(OpenCatalogTest, CloseWithoutChangesWritesNothing) {
  rig.Put("QZ9.dta", EndRec());
  rig.Put("QZ9.dt2", IndexBytes(0, 0, {}));
  OpenCatalog(p);
  ReadRecord(p, 1);
  CloseCatalog(p);
  EXPECT_FALSE(p.catalog.OpenRecords);
  // The count is taken after CloseCatalog, so the difference covers SaveDiskIndex alone: one
  // change for the index and none for the unchanged record file.
  const int before = rig.fs.Count();
  SaveDiskIndex(p);
  EXPECT_EQ(rig.fs.Count() - before, 1);  // the index alone
  EXPECT_EQ(rig.Dta(), EndRec());
}

}  // namespace
}  // namespace qz9::test
