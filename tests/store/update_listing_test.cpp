// Updating a disk's listing: the merge, its result lines, its range, its appends.
#include <gtest/gtest.h>

#include <cstdio>

#include "store/catalog.h"
#include "catalog_rig.h"
#include "app/catalog_screens.h"

namespace qz9::test {
namespace {

// These tests build a small catalogue, give the rig a fresh listing of one disk and check how the
// update merges it into the stored records. A name found again keeps its record and entered text,
// a missing one is overwritten with the deleted mark, and a new one goes behind the last record.
// The results are read from the screen rows, the raw bytes of the record and index files, and the
// index in memory. Records are 82 bytes long and numbered from 1, and the number after the rows is
// the row of the volume name, or 0 for none.
class UpdateListingTest : public ::testing::Test {
 protected:
  // ALPHA's rows as AddThreeDisks stores them, so an update with this list finds nothing to
  // change.
  std::vector<Row> AlphaRows() { return {Label("ALPHA"), File("A1      .COM"), File("A2      .COM")}; }
  CatalogRig rig;
  // A reference into rig, so it must stay declared after it: members are initialised in order of
  // declaration.
  Program& p = rig.p;
};

TEST_F(UpdateListingTest, AnUnchangedDiskKeepsEveryRecordAndItsDescriptions) {
  AddThreeDisks(rig, false);
  Describe(rig, 1, "Vol. Name ", "my utilities");
  Describe(rig, 2, "UTIL", "assembler");
  // Saved after the descriptions are entered, so the comparison at the end also proves that the
  // update left them alone.
  const std::string dta = rig.Dta(), dt2 = rig.Dt2();
  rig.Update("ALPHA", AlphaRows(), 1);
  // The raw string ends right after "press", so the bracket there is its delimiter and not screen
  // text. Its blank lines are screen rows and count towards the 25.
  EXPECT_EQ(PageText(p), R"(                              Updating ALPHA
ALPHA        no chng
A1      .COM no chng
A2      .COM no chng




















                            press)" + EnterGlyph + "to continue");
  EXPECT_EQ(rig.Dta(), dta);
  EXPECT_EQ(rig.Dt2(), dt2);
  EXPECT_EQ(p.catalog.DiskIndex.recordCount, 5);
}

TEST_F(UpdateListingTest, ARemovedFileIsMarkedAndANewOneAppended) {
  AddThreeDisks(rig, false);
  Describe(rig, 2, "UTIL", "assembler");
  // A1 comes back with another date and size. It is still reported as "no chng", yet its record
  // takes both new values and keeps its category and description.
  rig.Update("ALPHA", {Label("ALPHA"), File("A1      .COM", " 2048", "02/02/87"), File("A3      .COM", "100000")}, 1,
             8, " 7");
  EXPECT_EQ(RowText(p, 2), "ALPHA        no chng");
  EXPECT_EQ(RowText(p, 3), "A1      .COM no chng");
  EXPECT_EQ(RowText(p, 4), "A2      .COM deleted");
  EXPECT_EQ(RowText(p, 5), "A3      .COM added");
  EXPECT_EQ(rig.Dta(), LabelRec("ALPHA") + Rec("A1      .COM", "ALPHA", "UTIL", "assembler", "02/02/87", "  2048") +
                           DeletedRec() + BetaRecs() + Rec("A3      .COM", "ALPHA", "", "", "01/01/87", "100000") +
                           EndRec());
  // A2's slot stays in the file as a deleted record, so the count rises from 5 to 6. A3 lands
  // behind BETA as record 6, which stretches ALPHA's range to 1 to 6, across BETA's records 4 and
  // 5.
  EXPECT_EQ(rig.Dt2(), IndexBytes(2, 6,
                                  {IndexLine("ALPHA    Double-Sided 8-sect   7K free", 1, 6),
                                   IndexLine(DiskText("BETA"), 4, 5)}));
}

// The naming dialogue gives an unlabelled disk its made-up volume-name row on an update
// too, so the record the add wrote for it is kept with what was entered for it.
TEST_F(UpdateListingTest, AnUnlabelledDiskKeepsItsVolumeNameRecord) {
  AddThreeDisks(rig, false);
  rig.Add("NOLABEL", {MadeUpLabel("NOLABEL"), File("N1      .TXT")}, 1);
  Describe(rig, 6, "Vol. Name ", "letters of 1986");
  const std::string dta = rig.Dta();
  // Record 6 starts at byte 5 * 82 = 410. Checking it before the update keeps a fault in the add
  // from looking like one in the merge.
  ASSERT_EQ(dta.substr(5 * 82, 82), Rec("NOLABEL", "NOLABEL", "Vol. Name ", "letters of 1986", "", ""));
  rig.Update("NOLABEL", {MadeUpLabel("NOLABEL"), File("N1      .TXT")}, 1);
  EXPECT_EQ(RowText(p, 2), "NOLABEL      no chng");
  EXPECT_EQ(RowText(p, 3), "N1      .TXT no chng");
  EXPECT_EQ(rig.Dta(), dta);
}

TEST_F(UpdateListingTest, ARangeThatDoesNotFitIsRebuiltByAFullScan) {
  struct Case {
    const char* what;
    std::string line;
  };
  const std::string text = DiskText("ALPHA");
  const Case cases[] = {
      {"short line, no range", "\"" + text + "\"\r\n"},
      {"unset range", IndexLine(text, 0, 0)},
      {"range left by a purge", IndexLine(text, 9999, 0)},
      {"first record has a neighbour of the disk", IndexLine(text, 2, 3)},
      {"last record has a neighbour of the disk", IndexLine(text, 1, 2)},
      {"another disk's records", IndexLine(text, 4, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRig r;
    // The last A9 record names ALPHA but lies behind the end marker, as record 7 where the index
    // counts 5. The rebuild must stop at the count: going further would mark A9 deleted or stretch
    // the range to 7.
    r.Put("QZ9.dta", AlphaRecs() + BetaRecs() + EndRec() + FileRec("A9      .COM", "ALPHA"));
    r.Put("QZ9.dt2", IndexBytes(2, 5, {c.line, IndexLine(DiskText("BETA"), 4, 5)}));
    LoadDiskIndex(r.p);
    r.Update("ALPHA", AlphaRows(), 1);
    EXPECT_EQ(r.Dta(), AlphaRecs() + BetaRecs() + EndRec() + FileRec("A9      .COM", "ALPHA"));
    // No record changes here, yet the index is written again, because the corrected range 1 to 3
    // has to be stored.
    EXPECT_EQ(r.Dt2(), IndexBytes(2, 5, {IndexLine(text, 1, 3), IndexLine(DiskText("BETA"), 4, 5)}));
  }
}

// More than 63 result lines: three full columns, the pause, then a cleared screen.
TEST_F(UpdateListingTest, ResultLinesFillThreeColumnsThenPause) {
  std::vector<Row> rows;
  for (int i = 1; i <= 70; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "F%02d     .DAT", i);
    rows.push_back(File(name));
  }
  p.catalog.StartNewCatalog = true;
  rig.Add("BIG", rows, 0);
  std::vector<std::string> pauses;
  // The hook is set after the add, so only screens at which the update waits for a key are
  // collected.
  rig.keys.onRead = [&] { pauses.push_back(PageText(p)); };
  rig.Update("BIG", rows, 0);
  ASSERT_EQ(pauses.size(), 2u);
  std::map<int, std::string> first{{1, std::string(30, ' ') + "Updating BIG"}};
  for (int i = 1; i <= 63; ++i) {
    std::string& line = first[2 + (i - 1) % 21];
    line.resize(static_cast<std::size_t>((i - 1) / 21 * 30), ' ');
    line += std::string(rows[static_cast<std::size_t>(i - 1)].name) + " no chng";
  }
  first[25] = std::string(28, ' ') + "press" + EnterGlyph + "to continue";
  EXPECT_EQ(pauses[0], Page(first));
  std::map<int, std::string> second{{25, first[25]}};
  for (int i = 64; i <= 70; ++i) second[2 + (i - 64)] = rows[static_cast<std::size_t>(i - 1)].name + " no chng";
  EXPECT_EQ(pauses[1], Page(second));
}

TEST_F(UpdateListingTest, AnEmptyOrPartReadAsksBeforeMarkingTheDisksEntries) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    int volumeRow;
    bool failedSector;
    const char* answer;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"nothing read, N", {}, 0, false, "N", false},
      {"nothing read, Esc", {}, 0, false, "\x1b", false},
      {"only the made-up name row, N", {MadeUpLabel("ALPHA")}, 1, false, "N", false},
      {"a sector lost, N", {Label("ALPHA"), File("A1      .COM")}, 1, true, "N", false},
      {"nothing read, Y", {}, 0, false, "Y\r", true},
      {"a sector lost, Y", {Label("ALPHA"), File("A1      .COM")}, 1, true, "Y\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRig one;
    Program& q = one.p;
    AddThreeDisks(one, false);
    const std::string dta = one.Dta(), dt2 = one.Dt2();
    one.Read("ALPHA", c.rows, c.volumeRow);
    if (c.failedSector) q.reader.failedSectors = {{6, 0x04}};
    // The update is set up by hand instead of through rig.Update, so that the key hook can be in
    // place before the question appears.
    q.MenuOption = 1;
    q.reader.updateFlag = true;
    q.reader.diskPosition = FindDiskByName(q, Pad("ALPHA", 8));
    one.Script(c.answer);
    std::string asked;
    one.keys.onRead = [&] {
      // Only the first prompt is kept; otherwise the pause after a Y would overwrite the question
      // under test.
      if (asked.empty()) asked = RowText(q, 25);
    };
    OpenCatalog(q);
    AddDiskToCatalog(q);
    EXPECT_NE(asked.find(c.failedSector ? "Part of the directory could not be read: update ALPHA? (Y/N)"
                                                 : "No entries were read: mark every entry of ALPHA deleted? (Y/N)"),
              std::string::npos)
        << asked;
    EXPECT_EQ(one.Dta() != dta, c.changes);
    if (!c.changes) {
      EXPECT_EQ(one.Dt2(), dt2);
    }
    // A key left over would mean the program asked fewer questions than the case expects.
    EXPECT_TRUE(one.keys.keys.empty());
  }
}

TEST_F(UpdateListingTest, AppendsPastTheRecordLimitAreRefused) {
  std::string dta;
  const std::string dt2 = IndexBytes(1, 99998, {IndexLine(DiskText("ALPHA"), 1, 1)});
  std::string records = LabelRec("ALPHA");
  records.reserve(99999 * 82);
  // With the label this makes 99998 records. The update would append A1 and A2, giving 100000, one
  // more than the limit of 99999.
  for (int n = 2; n <= 99998; ++n) records += FileRec("X       .COM", "OTHER");
  rig.Put("QZ9.dta", records + EndRec());
  rig.Put("QZ9.dt2", dt2);
  LoadDiskIndex(p);
  dta = rig.Dta();
  const DiskIndex before = p.catalog.DiskIndex;
  rig.Update("ALPHA", AlphaRows(), 1);
  EXPECT_EQ(RowText(p, 24), "Not updated: the catalog holds at most 99999 records.");
  EXPECT_EQ(rig.Dta(), dta);
  EXPECT_EQ(rig.Dt2(), dt2);
  // The index in memory must be as it was too, or the next change would build on a refused one.
  EXPECT_EQ(p.catalog.DiskIndex, before);
}

TEST_F(UpdateListingTest, ABlankDiskNameDoesNotTakeTheEndMarker) {
  AddThreeDisks(rig, false);
  rig.Add("", {File("X       .COM")}, 0);
  rig.Update("", {File("X       .COM")}, 0);
  EXPECT_EQ(RowText(p, 2), "X       .COM no chng");
  // An empty row 3 shows that the blank name matched just record 6 and not the end marker behind
  // it as well.
  EXPECT_EQ(RowText(p, 3), "");
  EXPECT_EQ(rig.Dta(), AlphaRecs() + BetaRecs() + FileRec("X       .COM", "") + EndRec());
  EXPECT_EQ(rig.Entry(3).firstRecord, 6);
  EXPECT_EQ(rig.Entry(3).lastRecord, 6);
}

}  // namespace
}  // namespace qz9::test
