// The disk index: the index file's bytes, loading with the drive prompt, saving, sorting, lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "store/catalog.h"
#include "store/store.h"
#include "catalog_rig.h"
#include "console/console.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

namespace qz9::test {
namespace {

// Index text goes through ParseIndexFile and FormatIndexFile first, with expected values given as
// exact bytes, so a change in padding, quoting or number width shows up at once. The later tests
// work on the program state inside a rig: they put files on a test drive, script the keys, call
// the load, save, sort or find function, then compare the entries, the screen rows and the stored
// bytes. Entries are numbered from 1, and the lookups answer 0 for a name they do not find.
// Bisection needs the sorted order that SortDiskIndex leaves; FindDiskByName is also used here on
// an index that was not sorted.
const std::string WorkText = "WORKDISK Double-Sided 9-sect 354K free";

TEST(FreeSpacePart, RightJustifiedFigureThenKFree) {
  // The figure takes exactly four positions, so the part is always ten characters long. A wider
  // figure keeps its rightmost four: 12345 gives "2345K free". A minus sign uses one of the
  // positions, so -123 just fits.
  const std::pair<int, std::string> cases[] = {
      {1234, "1234K free"}, {5, "   5K free"}, {-3, "  -3K free"}, {123, " 123K free"},
      {0, "   0K free"},    {12345, "2345K free"}, {-123, "-123K free"},
  };
  for (const auto& [figure, text] : cases) {
    SCOPED_TRACE(figure);
    EXPECT_EQ(FreeSpacePart(figure), text);
  }
}

TEST(IndexFile, ParsesCountsQuotedLinesAndShortLines) {
  IndexParse r = ParseIndexFile(Golden("new_catalog_one_disk.dt2"));
  ASSERT_EQ(r.outcome, IndexParse::Outcome::Ok);
  EXPECT_EQ(r.index.diskCount, 1);
  EXPECT_EQ(r.index.recordCount, 5);
  // A full line is 48 characters: 38 of text, five for the first record and five for the last.
  // WorkText is exactly 38 long, so it comes back without padding.
  EXPECT_EQ(r.index.entries[1], (DiskIndexEntry{WorkText, 1, 5}));

  // Commas as separators, an unquoted item, and lines shorter than 48 characters.
  r = ParseIndexFile(ToBytes("3,12,\"SHORT    Single-Sided 8-sect\",UNQUOTED\r\n\"" + std::string(47, 'x') + "\"\r\n"));
  ASSERT_EQ(r.outcome, IndexParse::Outcome::Ok);
  EXPECT_EQ(r.index.entries[1], (DiskIndexEntry{"SHORT    Single-Sided 8-sect", 0, 0}));
  // A line under 48 characters has no room for the range, so all of it is text and both bounds are
  // 0. Even 47 characters, one short, are not split.
  EXPECT_EQ(r.index.entries[2], (DiskIndexEntry{"UNQUOTED", 0, 0}));
  EXPECT_EQ(r.index.entries[3], (DiskIndexEntry{std::string(47, 'x'), 0, 0}));
  EXPECT_EQ(r.index.entries[4], DiskIndexEntry{});
}

TEST(IndexFile, UnreadableCountsAndDamageAfterThem) {
  using O = IndexParse::Outcome;
  const std::string line = IndexLine(WorkText, 1, 5);
  struct Case {
    std::string bytes;
    O outcome;
    std::string error;
  };
  // Two kinds of failure are kept apart. When either count cannot be read, as with "two" or "5x",
  // the outcome is CountsUnreadable with no error text; once both counts are read, a bad value or
  // a missing line is Damaged and says why. Code 26 ends the input, so the "2" case finds one line
  // of two. With zero disks no line is needed, and the last case is Ok.
  const Case cases[] = {
      {"", O::CountsUnreadable, ""},
      {"\x1A", O::CountsUnreadable, ""},
      {"two\r\n5\r\n", O::CountsUnreadable, ""},
      {"1\r\n", O::CountsUnreadable, ""},
      {"1\r\n5x\r\n", O::CountsUnreadable, ""},
      {"2\r\n5\r\n" + line + "\x1A", O::Damaged, "only 1 of 2 disk lines"},
      {"10000\r\n5\r\n", O::Damaged, "disk count 10000 is outside 0 to 9999"},
      {"-1\r\n5\r\n", O::Damaged, "disk count -1 is outside 0 to 9999"},
      {"0\r\n100000\r\n", O::Damaged, "record count 100000 is outside 0 to 99999"},
      {"1\r\n5\r\n\"" + WorkText + "   -1    5\"\r\n", O::Damaged,
       "disk line 1 has a record range outside 0 to 99999"},
      {"0\r\n0\r\n\x1A", O::Ok, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    IndexParse r = ParseIndexFile(ToBytes(c.bytes));
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(IndexFile, FormatsCountsQuotedLinesAndEndByte) {
  DiskIndex x;
  x.diskCount = 3;
  x.recordCount = 9999;
  x.entries[1] = {WorkText, 1, 5};
  x.entries[2] = {"GAMES   ", 0, 0};  // a short text keeps its line at 48 characters
  // First 9999 with last 0 is how an empty range is stored: the last bound lies below the first.
  x.entries[3] = {"ARCHIVE  Single-Sided 8-sect 120K free", 9999, 0};
  EXPECT_EQ(ToString(FormatIndexFile(x)),
            IndexBytes(3, 9999,
                       {IndexLine(WorkText, 1, 5), IndexLine("GAMES", 0, 0),
                        IndexLine("ARCHIVE  Single-Sided 8-sect 120K free", 9999, 0)}));
}

// Record numbers of five digits fill their five positions, with no blank before them; a
// catalogue of 200 disks or fewer is written as it always was.
TEST(IndexFile, RecordNumbersOfFiveDigitsFillTheirPositions) {
  DiskIndex x;
  x.diskCount = 2;
  x.recordCount = 99999;
  x.entries[1] = {WorkText, 9999, 10000};
  x.entries[2] = {"LASTDISK Double-Sided 9-sect 354K free", 10001, 99999};
  // The bounds 9999 and 10000 are written as " 9999" and "10000", and 10001 and 99999 run together
  // as "1000199999". A reader must therefore cut the line by position; splitting at blanks would
  // merge the two numbers.
  const std::string bytes = "2\r\n99999\r\n\"" + WorkText + " 999910000\"\r\n"
                            "\"LASTDISK Double-Sided 9-sect 354K free1000199999\"\r\n\x1A";
  EXPECT_EQ(ToString(FormatIndexFile(x)), bytes);
  IndexParse back = ParseIndexFile(ToBytes(bytes));
  ASSERT_EQ(back.outcome, IndexParse::Outcome::Ok);
  EXPECT_EQ(back.index, x);

  // The bound that means "no record yet" is never written: such a disk has the empty range.
  x.entries[2].firstRecord = NoRecord;
  x.entries[2].lastRecord = 0;
  // NoRecord in memory becomes first 9999, last 0 in the file, so reading the bytes back does not
  // give NoRecord again.
  EXPECT_NE(ToString(FormatIndexFile(x)).find("354K free 9999    0\""), std::string::npos);
}

// 9,999 disks: every line read back, the last one in its place.
TEST(IndexFile, HoldsNineThousandNineHundredNinetyNineDisks) {
  std::vector<std::string> lines;
  // Each disk gets its own record number, ten times its index, so a line read into the wrong entry
  // is noticed. The highest, 99990, still fits five digits.
  for (int i = 1; i <= 9999; ++i) lines.push_back(IndexLine("D" + std::to_string(i), i * 10, i * 10));
  IndexParse r = ParseIndexFile(ToBytes(IndexBytes(9999, 99990, lines)));
  ASSERT_EQ(r.outcome, IndexParse::Outcome::Ok) << r.error;
  EXPECT_EQ(r.index.diskCount, 9999);
  // The text comes back padded to 38 characters, because a full line gives its text by position,
  // trailing blanks included.
  EXPECT_EQ(r.index.entries[9999], (DiskIndexEntry{Pad("D9999", 38), 99990, 99990}));
  EXPECT_EQ(ToString(FormatIndexFile(r.index)), IndexBytes(9999, 99990, lines));
}

// An index put in the form its bytes read back as is what ParseIndexFile gives of them;
// one whose bytes would read back as something else, or not at all, is left as it was.
TEST(IndexFile, AsReadBackIsWhatTheBytesReadBackAs) {
  struct Case {
    const char* what;
    DiskIndexEntry entry;
    bool readsBack;
  };
  // The true cases may still change in memory: a short text is padded, a long one is cut to 38,
  // and a NoRecord first bound becomes the stored empty range. The false cases hold something the
  // line format cannot carry, such as a quote or code 26 inside the text, or a bound outside 0 to
  // 99999.
  const Case cases[] = {
      {"a full line", {WorkText, 1, 5}, true},
      {"a short text", {"GAMES", 6, 9}, true},
      {"a text past 38 characters", {WorkText + "EXTRA", 10, 12}, true},
      {"no record yet", {"EMPTY", NoRecord, 1}, true},
      {"the stored empty range", {"EMPTY2", EmptyRangeFirst, 0}, true},
      {"bounds of five digits", {"BIG", 10000, 99999}, true},
      {"an empty text", {"", 0, 0}, true},
      {"a quote in the text", {"BAD\"NAME", 13, 14}, false},
      {"code 26 in the text", {std::string("BAD\x1A"), 13, 14}, false},
      {"a negative first bound", {"NEG", -1, 3}, false},
      {"a negative last bound", {"NEG", 3, -1}, false},
      {"a last bound past every record", {"HIGH", 3, NoRecord}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskIndex x;
    x.diskCount = 2;
    x.recordCount = 99999;
    x.entries[1] = {"FIRST", 1, 2};
    x.entries[2] = c.entry;
    // The bytes are made before AsReadBack touches its copy. Comparing them later with the bytes
    // of the normalised index shows that normalising changes only the form in memory, not what is
    // written.
    const Bytes bytes = FormatIndexFile(x);
    DiskIndex normal = x;
    ASSERT_EQ(AsReadBack(normal), c.readsBack);
    IndexParse back = ParseIndexFile(bytes);
    if (c.readsBack) {
      ASSERT_EQ(back.outcome, IndexParse::Outcome::Ok) << back.error;
      EXPECT_EQ(back.index, normal);
      EXPECT_EQ(FormatIndexFile(normal), bytes);
    } else {
      EXPECT_EQ(normal, x);
      // A refused index may fail to parse or may parse as something else; either is accepted, as
      // long as it does not read back equal to x.
      EXPECT_FALSE(back.outcome == IndexParse::Outcome::Ok && back.index == x);
    }
  }
  DiskIndex counts;
  counts.diskCount = 0;
  counts.recordCount = MaxRecords + 1;
  EXPECT_FALSE(AsReadBack(counts));
}

// Since p refers to a member of rig, rig has to be declared first: members are initialised in the
// order of their declaration.
class DiskIndexTest : public ::testing::Test {
 protected:
  CatalogRig rig;
  Program& p = rig.p;
};

TEST_F(DiskIndexTest, LoadsTheIndexOfTheDataDrive) {
  // The extension is in capitals here and in small letters in other tests, so the load must find
  // the file whatever the case of its name.
  rig.Put("QZ9.DT2", ToString(Golden("new_catalog_one_disk.dt2")));
  LoadDiskIndex(p);
  EXPECT_EQ(p.catalog.DiskIndex.diskCount, 1);
  EXPECT_EQ(p.catalog.DiskIndex.recordCount, 5);
  EXPECT_EQ(rig.Entry(1), (DiskIndexEntry{WorkText, 1, 5}));
  EXPECT_FALSE(p.catalog.StartNewCatalog);
}

TEST_F(DiskIndexTest, NoIndexPromptsAndEscStartsANewCatalogue) {
  p.console.ScreenColours = {7, 1, 15};
  // Leftovers of an earlier index are planted so that the comparison with an empty DiskIndex
  // proves Esc clears the entries as well as the count.
  p.catalog.DiskIndex.diskCount = 2;
  p.catalog.DiskIndex.entries[1].text = "OLD";
  rig.Script("\x1b");
  LoadDiskIndex(p);
  EXPECT_EQ(RowText(p, 12), std::string(19, ' ') + "Drive containing QZ9:");
  EXPECT_EQ(RowText(p, 13), std::string(19, ' ') + "(Press Esc if starting a new file.)");
  // The three H cells fall on "Esc": 19 blanks and the seven characters of "(Press " come before
  // it, which makes 26.
  EXPECT_EQ(AttrText(p, 13), std::string(26, '.') + "HHH" + std::string(51, '.'));
  EXPECT_EQ(p.console.Screen.Border(), 1);
  EXPECT_EQ(p.catalog.DiskIndex, DiskIndex{});
  EXPECT_TRUE(p.catalog.StartNewCatalog);
}

TEST_F(DiskIndexTest, AnotherDriveIsTriedAndAnEmptyAnswerFailsAgain) {
  rig.fs.AddDirectory("/b");
  rig.drives.MapFolder('B', "/b");
  rig.fs.Put("/b/qz9.dt2", ToString(Golden("new_catalog_one_disk.dt2")));
  rig.Put("QZ9.dt2", "");  // an empty index on C counts as unreadable
  int prompts = 0;
  rig.keys.onRead = [&] { ++prompts; };
  // The bare Enter keeps drive C, whose empty index fails again and brings the second prompt. The
  // "b" then selects the other drive and is stored as "B:".
  rig.Script("\rb");
  LoadDiskIndex(p);
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(p.ParameterTable.entry[Entry::DataDrive], "B:");
  EXPECT_EQ(p.catalog.DiskIndex.diskCount, 1);
  EXPECT_FALSE(p.catalog.StartNewCatalog);
}

TEST_F(DiskIndexTest, DamageAfterTheCountsIsFatalAndChangesNoFile) {
  const std::string damaged = "3\r\n5\r\n" + IndexLine(WorkText, 1, 5) + "\x1A";
  rig.Put("QZ9.dt2", damaged);
  // The exception is caught by hand because its message is compared too: it must name the file and
  // give the parser's own error text.
  try {
    LoadDiskIndex(p);
    FAIL() << "no fatal";
  } catch (const FatalCalled& e) {
    EXPECT_EQ(std::string(e.what()), "C:QZ9.dt2: the index file is damaged: only 1 of 3 disk lines");
  }
  EXPECT_EQ(rig.Dt2(), damaged);
  EXPECT_EQ(rig.fs.Count(), 0);
}

TEST_F(DiskIndexTest, AShortLineKeepsItsTextAndIsFoundByName) {
  rig.Put("QZ9.dt2", IndexBytes(2, 9, {IndexLine(WorkText, 1, 5), "\"GAMES    Single-Sided 8-sect\"\r\n"}));
  LoadDiskIndex(p);
  EXPECT_EQ(rig.Entry(2), (DiskIndexEntry{"GAMES    Single-Sided 8-sect", 0, 0}));
  // The name must equal the first eight characters of the text exactly. "GAMES" without its
  // padding and "games   " both give 0, so callers have to pad the name and keep its case.
  EXPECT_EQ(FindDiskByName(p, "GAMES   "), 2);
  EXPECT_EQ(FindDiskByName(p, "WORKDISK"), 1);
  EXPECT_EQ(FindDiskByName(p, "games   "), 0);
  EXPECT_EQ(FindDiskByName(p, "GAMES"), 0);
}

TEST_F(DiskIndexTest, SaveRebuildsOnlyTheCurrentEntryByEitherFreeSpaceRule) {
  struct Case {
    const char* what;
    int dos;
    int diskType;
    std::string freeText;
    float spaceUsed;
    std::string text;
  };
  // Under version 2 the free figure is taken from freeSpaceText; type 6 gives the same wording as
  // type 2, and type 7 the same as type 3. Under version 1 the used bytes are divided by 1000,
  // rounded and taken from the capacity: 2500 gives 2.5, then 3, and 180 - 3 is 177; 163000 gives
  // 163, and 160 - 163 is -3.
  const Case cases[] = {
      {"version 2 figure", 2, 6, " 1234", 0, "NEWDISK  Double-Sided 9-sect1234K free"},
      {"version 2, folded type", 2, 7, " 5", 0, "NEWDISK  Single-Sided 8-sect   5K free"},
      {"version 1 capacity less space used", 1, 2, "", 6144, "NEWDISK  Double-Sided 9-sect 354K free"},
      {"version 1 half rounds away from zero", 1, 1, "", 2500, "NEWDISK  Single-Sided 9-sect 177K free"},
      {"version 1 full disk goes negative", 1, 3, "", 163000, "NEWDISK  Single-Sided 8-sect  -3K free"},
      {"no disk type keeps the name, padded", 2, 0, " 99", 0, "NEWDISK                               "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRig r;
    r.p.DosMajorVersion = c.dos;
    DiskIndex& x = r.p.catalog.DiskIndex;
    x.diskCount = 2;
    x.recordCount = 3;
    x.entries[1] = {"OLDDISK  Single-Sided 8-sect", 1, 2};
    x.entries[2] = {"NEWDISK ", 3, 3};
    r.p.catalog.currentEntry = 2;
    r.p.reader.DiskType = c.diskType;
    r.p.reader.freeSpaceText = c.freeText;
    r.p.reader.spaceUsedSum = c.spaceUsed;
    CompleteCurrentText(r.p);
    SaveDiskIndex(r.p);
    EXPECT_EQ(r.Dt2(), IndexBytes(2, 3, {IndexLine("OLDDISK  Single-Sided 8-sect", 1, 2), IndexLine(c.text, 3, 3)}));
    // The type is back at 0 afterwards. As the last case shows, type 0 adds no format or free
    // space to a name, so a later save cannot apply this disk's figures again.
    EXPECT_EQ(r.p.reader.DiskType, 0);
  }
}

TEST_F(DiskIndexTest, FailedSaveInAReadOnlyFolderKeepsTheOldIndex) {
  const std::string old = ToString(Golden("new_catalog_one_disk.dt2"));
  rig.Put("QZ9.dt2", old);
  rig.Put("QZ9.dta", ToString(Golden("new_catalog_one_disk.dta")));
  LoadDiskIndex(p);
  // The folder becomes read-only only after the load, so that the save is the step that fails.
  rig.fs.SetReadOnly("/c");
  // A delete that finds no records changes the index alone.
  p.catalog.DiskIndex.entries[1].text = "OTHER   ";
  const DiskIndex before = p.catalog.DiskIndex;
  rig.Delete("OTHER");
  EXPECT_EQ(rig.Dt2(), old);
  // The failed delete must also be undone in memory: the snapshot still holds "OTHER   ", and the
  // index has to equal it. LastKey 27, the code of Esc, tells the caller that nothing was done.
  EXPECT_EQ(p.catalog.DiskIndex, before);
  EXPECT_EQ(p.console.LastKey, 27);
  EXPECT_EQ(RowText(p, 24), "Catalog not changed: C:QZ9.dt2 cannot be written (read-only).");
  EXPECT_FALSE(rig.Leftovers());
}

TEST_F(DiskIndexTest, SortKeepsRangesWithTheirNames) {
  DiskIndex& x = p.catalog.DiskIndex;
  x.diskCount = 3;
  x.entries[1] = {Pad("BETA", 38), 1, 4};
  x.entries[2] = {Pad("ALPHA", 38), 5, 9};
  x.entries[3] = {Pad("GAMMA", 38), 10, 12};
  SortDiskIndex(p);
  EXPECT_EQ(x.entries[1], (DiskIndexEntry{Pad("ALPHA", 38), 5, 9}));
  EXPECT_EQ(x.entries[2], (DiskIndexEntry{Pad("BETA", 38), 1, 4}));
  EXPECT_EQ(x.entries[3], (DiskIndexEntry{Pad("GAMMA", 38), 10, 12}));
  EXPECT_EQ(FindDiskBisect(p, "BETA    "), 2);
}

TEST_F(DiskIndexTest, BisectOnOneEntry) {
  p.catalog.DiskIndex.diskCount = 1;
  p.catalog.DiskIndex.entries[1].text = WorkText;
  EXPECT_EQ(FindDiskBisect(p, "WORKDISK"), 1);
  EXPECT_EQ(FindDiskBisect(p, "WORKDISC"), 0);
  // Entry 1 still holds its text, so the 0 expected next proves that the search is bounded by
  // diskCount and not by what the entries contain.
  p.catalog.DiskIndex.diskCount = 0;
  EXPECT_EQ(FindDiskBisect(p, "WORKDISK"), 0);
}

// The Shell sort and the bisection against a plain sort and search.
TEST_F(DiskIndexTest, SortAndBisectAgreeWithAPlainSortAndSearch) {
  std::mt19937 random(1986);
  // The bytes 80 and E1 hex are negative where char is signed. They make the test fail if names
  // are compared as signed characters.
  const std::string alphabet = " 0AB\x80\xE1zZ-";
  auto randomName = [&] {
    std::string s;
    for (int i = 0; i < 8; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 400; ++round) {
    // The first 201 rounds take every size from 0 to 200 once, and the rest draw a size at random
    // from the same span.
    const int n = round < 201 ? round : static_cast<int>(random() % 201);
    SCOPED_TRACE("disks " + std::to_string(n) + ", round " + std::to_string(round));
    std::set<std::string> names;
    while (static_cast<int>(names.size()) < n) names.insert(randomName());
    std::vector<std::string> shuffled(names.begin(), names.end());
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    DiskIndex& x = p.catalog.DiskIndex;
    x = DiskIndex{};
    x.diskCount = n;
    // Both bounds hold the disk's place before sorting. Afterwards firstRecord leads back to the
    // name in shuffled, which shows that each range moved with its text.
    for (int i = 1; i <= n; ++i) x.entries[static_cast<std::size_t>(i)] = {shuffled[static_cast<std::size_t>(i - 1)] +
                                                                              " Double-Sided 9-sect 100K free",
                                                                          i, i};
    SortDiskIndex(p);
    std::vector<std::string> expected(names.begin(), names.end());  // std::set: unsigned byte order
    for (int i = 1; i <= n; ++i) {
      const DiskIndexEntry& e = x.entries[static_cast<std::size_t>(i)];
      ASSERT_EQ(e.text.substr(0, 8), expected[static_cast<std::size_t>(i - 1)]);
      ASSERT_EQ(shuffled[static_cast<std::size_t>(e.firstRecord - 1)], e.text.substr(0, 8));
    }
    for (int i = 1; i <= n; ++i) ASSERT_EQ(FindDiskBisect(p, expected[static_cast<std::size_t>(i - 1)]), i);
    for (int tries = 0; tries < 20; ++tries) {
      // A random name may happen to be in the set, above all in large rounds, so only names really
      // absent must give 0.
      std::string absent = randomName();
      if (!names.count(absent)) {
        ASSERT_EQ(FindDiskBisect(p, absent), 0);
      }
    }
  }
}

}  // namespace
}  // namespace qz9::test
