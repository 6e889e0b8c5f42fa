// Adding a disk: the confirmation, the records written as one block, the index line, limits.
#include <gtest/gtest.h>

#include "store/catalog.h"
#include "catalog_rig.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

namespace qz9::test {
namespace {

const std::string WorkText = "WORKDISK Double-Sided 9-sect 354K free";

// Every row becomes one record, the label and the subdirectory included, so this disk fills
// records 1 to 5.
std::vector<Row> WorkRows() {
  return {Row{"WORKDISK    ", "12/01/86", " 0", "", ""}, File("AUTOEXEC.BAT", " 5", "12/01/86"),
          File("BIGFILE .DAT", "100000", "11/15/86"), File("COMMAND .COM", " 17792", "03/08/83"),
          Row{"DATA        ", "11/30/86", " 0", "Subdir. ", ""}};
}

// GoogleTest builds a new fixture for each test, so no catalogue carries over from one test to the
// next.
class AddDiskTest : public ::testing::Test {
 protected:
  // A new catalogue with the one disk of five entries.
  void AddWorkDisk() {
    // Set before the add, which then begins a catalogue instead of extending one.
    p.catalog.StartNewCatalog = true;
    rig.Add("WORKDISK", WorkRows(), 1);
  }
  CatalogRig rig;
  // A reference into rig, so rig has to stay declared above it: members are initialised in order
  // of declaration.
  Program& p = rig.p;
};

TEST_F(AddDiskTest, NewCatalogueWithOneDiskMatchesTheGoldenFiles) {
  std::string question;
  // Row 25 is copied whenever a key is about to be read, because by the end of the add the
  // question there has given way to "Adding to catalog".
  rig.keys.onRead = [&] { question = RowText(p, 25); };
  AddWorkDisk();
  EXPECT_EQ(question, std::string(26, ' ') + "Add to catalog?  (Y/N)");
  EXPECT_EQ(RowText(p, 25), std::string(31, ' ') + "Adding to catalog");
  EXPECT_EQ(FirstDifference(Golden("new_catalog_one_disk.dta"), ToBytes(rig.Dta())), "");
  EXPECT_EQ(FirstDifference(Golden("new_catalog_one_disk.dt2"), ToBytes(rig.Dt2())), "");
  // Six records of 82 bytes: the five entries and the end marker.
  EXPECT_EQ(rig.Dta().size(), 492u);
  EXPECT_EQ(p.catalog.DiskIndex.recordCount, 5);
  EXPECT_EQ(rig.Entry(1), (DiskIndexEntry{WorkText, 1, 5}));
  // A finished add also empties the list of entries read and closes the record file.
  EXPECT_EQ(p.reader.EntryList.count, 0);
  EXPECT_EQ(p.reader.EntryList.volumeNameRow, 0);
  EXPECT_EQ(p.reader.DiskType, 0);
  EXPECT_FALSE(p.catalog.OpenRecords);
  EXPECT_FALSE(rig.Leftovers());
}

TEST_F(AddDiskTest, ASecondDiskOverwritesTheEndMarkerAndAShortNameIsPadded) {
  AddWorkDisk();
  rig.Add("GAMES", {MadeUpLabel("GAMES"), File("PACMAN  .EXE", " 40960", "05/04/84")}, 1, 5, " 12");
  const std::string work = ToString(Golden("new_catalog_one_disk.dta"));
  // The first 5 * 82 = 410 bytes stay as they were. Record 6 starts where the old end marker
  // stood, and a new marker follows record 7.
  EXPECT_EQ(rig.Dta(), work.substr(0, 5 * 82) + Rec("GAMES", "GAMES", "Vol. Name ", "", "", "") +
                           Rec("PACMAN  .EXE", "GAMES", "", "", "05/04/84", " 40960") + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(2, 7,
                                  {IndexLine(WorkText, 1, 5),
                                   IndexLine("GAMES    Single-Sided 9-sect  12K free", 6, 7)}));
}

TEST_F(AddDiskTest, NoLeavesBothFilesAndOtherAnswersAskAgain) {
  AddWorkDisk();
  const std::string dta = rig.Dta(), dt2 = rig.Dt2();
  rig.Read("GAMES", {File("PACMAN  .EXE")}, 0);
  int questions = 0;
  // The comparison adds 1 for each key read while the question is showing, so the total counts
  // keys, not separate questions: x, Enter and n make 3.
  rig.keys.onRead = [&] { questions += RowText(p, 25).find("Add to catalog?") != std::string::npos; };
  rig.Script("x\rn");
  OpenCatalog(p);
  AddDiskToCatalog(p);
  EXPECT_EQ(questions, 3);
  EXPECT_EQ(rig.Dta(), dta);
  EXPECT_EQ(rig.Dt2(), dt2);
  EXPECT_EQ(p.catalog.DiskIndex.diskCount, 1);
  // Answering no still drops the entries and the name of the disk that was read.
  EXPECT_EQ(p.reader.EntryList.count, 0);
  EXPECT_EQ(p.reader.currentDiskName, "");
  EXPECT_FALSE(p.catalog.OpenRecords);
}

TEST_F(AddDiskTest, AnAnswerEndedByEscIsAskedAgain) {
  AddWorkDisk();
  const std::string dta = rig.Dta(), dt2 = rig.Dt2();
  rig.Read("GAMES", {File("PACMAN  .EXE")}, 0);
  int questions = 0;
  rig.keys.onRead = [&] { questions += RowText(p, 25).find("Add to catalog?") != std::string::npos; };
  rig.Script("");
  rig.keys.Press(KeyCode::Ins);
  rig.keys.Type("Y\x1bn");
  OpenCatalog(p);
  AddDiskToCatalog(p);
  EXPECT_EQ(questions, 4);  // Ins, Y and Esc at the first question, n at the second
  EXPECT_EQ(rig.Dta(), dta);
  EXPECT_EQ(rig.Dt2(), dt2);
  EXPECT_EQ(p.catalog.DiskIndex.diskCount, 1);
}

TEST_F(AddDiskTest, AfterSortingTheNewDiskFollowsTheSortedEntries) {
  rig.Put("QZ9.dta", EndRec());
  // Both disks are empty and the record count is 0, so the disk added later gets record 1 as its
  // first and last.
  rig.Put("QZ9.dt2", IndexBytes(2, 0, {IndexLine("BETA", 0, 0), IndexLine("ALPHA", 0, 0)}));
  LoadDiskIndex(p);
  SortDiskIndex(p);
  // AARDVARK would sort before ALPHA, yet its line is expected last: the add appends and does not
  // sort again.
  rig.Add("AARDVARK", {Label("AARDVARK")}, 1);
  EXPECT_EQ(rig.Dt2(), IndexBytes(3, 1,
                                  {IndexLine("ALPHA", 0, 0), IndexLine("BETA", 0, 0),
                                   IndexLine("AARDVARK Double-Sided 9-sect 354K free", 1, 1)}));
}

TEST_F(AddDiskTest, AddsPastTheLimitsAreRefusedAndWriteNothing) {
  struct Case {
    const char* what;
    int disks;
    int records;
    int rows;
    bool added;
  };
  // Each limit is tried on both sides: 9998 + 1 disks fit and 9999 + 1 do not; 99998 + 1 records
  // fit and 99998 + 2 do not. The last case adds no record, yet is refused once the count stands
  // at 99999.
  const Case cases[] = {
      {"9999 disks already", 9999, 10, 1, false},
      {"9998 disks", 9998, 10, 1, true},
      {"records past 99999", 1, 99998, 2, false},
      {"last record 99999", 1, 99998, 1, true},
      {"an empty disk at 99999 records", 1, 99999, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A rig of its own for each case, so that files and index start afresh.
    CatalogRig r;
    std::vector<std::string> lines;
    // Every line claims record 1 only, whatever the count in the header. The new disk's last
    // record must therefore come from the header: with 10 records and one row it is 11, not 2.
    for (int i = 1; i <= c.disks; ++i) lines.push_back(IndexLine("D" + std::to_string(i), 1, 1));
    const std::string dt2 = IndexBytes(c.disks, c.records, lines);
    // The disks' records, then the end marker after the last.
    std::string dta;
    // Up to 100000 records of 82 bytes, the end marker included, are reserved at once to spare
    // repeated regrowth.
    dta.reserve(static_cast<std::size_t>(c.records + 1) * 82);
    for (int n = 1; n <= c.records; ++n) dta += FileRec("F       .COM", "D1");
    dta += EndRec();
    r.Put("QZ9.dt2", dt2);
    r.Put("QZ9.dta", dta);
    LoadDiskIndex(r.p);
    std::vector<Row> rows;
    // Six blanks pad the name to eight characters only while i has one digit; the cases need at
    // most two rows.
    for (int i = 0; i < c.rows; ++i) rows.push_back(File("F" + std::to_string(i) + "      .COM"));
    r.Add("NEWDISK", rows, 0);
    EXPECT_EQ(r.p.catalog.DiskIndex.diskCount, c.disks + (c.added ? 1 : 0));
    if (c.added) {
      EXPECT_NE(r.Dt2(), dt2);
      EXPECT_EQ(r.Entry(c.disks + 1).lastRecord, c.records + c.rows);
    } else {
      // A refusal must leave both files byte for byte as they were and the count in memory
      // unchanged, but the entries read are still dropped.
      EXPECT_EQ(r.Dt2(), dt2);
      EXPECT_EQ(r.Dta(), dta);
      EXPECT_EQ(RowText(r.p, 24), "Not added: the catalog holds at most 9999 disks and 99999 records.");
      EXPECT_EQ(r.p.catalog.DiskIndex.recordCount, c.records);
      EXPECT_EQ(r.p.reader.EntryList.count, 0);
    }
  }
}

}  // namespace
}  // namespace qz9::test
