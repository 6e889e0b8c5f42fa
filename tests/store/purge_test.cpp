// Purge: deleted records dropped, the rest moved down in order, ranges rebuilt, the file never shorter.
#include <gtest/gtest.h>

#include "store/catalog.h"
#include "catalog_rig.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

namespace qz9::test {
namespace {

class PurgeTest : public ::testing::Test {
 protected:
  CatalogRig rig;
  Program& p = rig.p;
};

TEST_F(PurgeTest, ShowsTheNoteNamingTheDataFileAndTheSortProgram) {
  AddThreeDisks(rig, false);
  rig.Purge();
  EXPECT_EQ(PageText(p), R"(










                             purging

Note: Compressing records does not change file size. You must either
       copy QZ9 to another disk in DOS using the /A option, or
       use QZ9-SORT's print-to-file option to do the same thing.








)");
}

TEST_F(PurgeTest, WithoutDeletedRecordsOnlyTheCode26RecordIsAdded) {
  AddThreeDisks(rig, false);
  const std::string dt2 = rig.Dt2();
  rig.Purge();
  EXPECT_EQ(rig.Dta(), AlphaRecs() + BetaRecs() + EndRec() + EofRec());
  EXPECT_EQ(rig.Dt2(), dt2);
  EXPECT_FALSE(rig.Leftovers());
}

TEST_F(PurgeTest, AfterDeletingTheFirstOfTwoTheSecondMovesToTheFront) {
  AddThreeDisks(rig, false);
  rig.Delete("ALPHA");
  rig.Purge();
  // Records past the code-26 record are the stale rest of the old file.
  EXPECT_EQ(rig.Dta(), BetaRecs() + EndRec() + EofRec() + FileRec("B1      .COM", "BETA") + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(1, 2, {IndexLine(DiskText("BETA"), 1, 2)}));
}

TEST_F(PurgeTest, MarkedRecordsAreDroppedAndRangesRebuiltInSortedOrder) {
  // GAMMA before ALPHA in the index, a "zzzzzzzz" record, a disk with no records left,
  // and a range wider than its disk's records.
  rig.Put("QZ9.dta", LabelRec("GAMMA") + Rec("OLD     .TXT", "zzzzzzzz", "", "", "01/01/80", " 1") +
                         DeletedRec() + LabelRec("ALPHA") + FileRec("G1      .COM", "GAMMA") +
                         FileRec("ORPHAN  .COM", "NOINDEX") + EndRec());
  rig.Put("QZ9.dt2", IndexBytes(3, 6,
                                {IndexLine(DiskText("GAMMA"), 1, 5), IndexLine(DiskText("EMPTY"), 3, 3),
                                 IndexLine(DiskText("ALPHA"), 2, 6)}));
  LoadDiskIndex(p);
  rig.Purge();
  EXPECT_EQ(rig.Dta(), LabelRec("GAMMA") + LabelRec("ALPHA") + FileRec("G1      .COM", "GAMMA") +
                           FileRec("ORPHAN  .COM", "NOINDEX") + EndRec() + EofRec() + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(3, 4,
                                  {IndexLine(DiskText("ALPHA"), 2, 2), IndexLine(DiskText("EMPTY"), 9999, 0),
                                   IndexLine(DiskText("GAMMA"), 1, 3)}));
}

// A purge before any disk was added finds no end marker: it writes one.
TEST_F(PurgeTest, ACatalogueThatNeverHadADiskGetsItsEndMarker) {
  p.catalog.StartNewCatalog = true;
  rig.Script("\r");
  PurgeCatalog(p);
  EXPECT_EQ(rig.Dta(), EndRec() + EofRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(0, 0, {}));
}

TEST_F(PurgeTest, ABlankNamedDiskDoesNotTakeTheMarkers) {
  AddThreeDisks(rig, false);
  rig.Add("", {File("X       .COM")}, 0);
  rig.Delete("ALPHA");
  rig.Purge();
  EXPECT_EQ(p.catalog.DiskIndex.recordCount, 3);
  const int blank = FindDiskByName(p, std::string(8, ' '));
  ASSERT_EQ(blank, 1);
  EXPECT_EQ(rig.Entry(blank).firstRecord, 3);
  EXPECT_EQ(rig.Entry(blank).lastRecord, 3);
}

TEST_F(PurgeTest, EscAtTheDataDiskPromptChangesNothing) {
  AddThreeDisks(rig, false);
  rig.fs.files.erase("/c/QZ9.dta");
  const DiskIndex before = p.catalog.DiskIndex;
  rig.Script("\x1b");
  PurgeCatalog(p);
  EXPECT_EQ(p.console.LastKey, 27);
  EXPECT_EQ(p.catalog.DiskIndex, before);
  EXPECT_EQ(rig.Dta(), "<missing>");
}

}  // namespace
}  // namespace qz9::test
