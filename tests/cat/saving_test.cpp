// Saving a row: a write that fails (read-only file, failed write, full or missing diskette),
// an entry changed by another program since the page was loaded, and the check that the
// screen never shows as saved what the file does not hold.
#include <gtest/gtest.h>

#include "cat/cat_rig.h"
#include "support/disk_images.h"

namespace qz9::cattest {
namespace {

using test::RowText;

class SavingTest : public CatRig {
 protected:
  // Row 25 at every read, the messages a user saw in turn.
  std::vector<std::string> Messages() {
    std::vector<std::string> seen;
    t.keys().onRead = [&] {
      std::string row = RowText(p, 25).substr(0, std::min<std::size_t>(72, RowText(p, 25).size()));
      row = row.substr(0, row.find_last_not_of(' ') + 1);
      if (!row.empty() && (seen.empty() || seen.back() != row)) seen.push_back(row);
    };
    Run();
    t.keys().onRead = nullptr;
    return seen;
  }
  std::string CopyAll() { return File().substr(RecordSize, RecordSize); }
};

TEST_F(SavingTest, AReadOnlyFileIsNotSavedAndEscDropsTheChange) {
  LayUtils();
  const std::string before = File();
  t.fs().SetReadOnly("/c/QZ9.dta");
  t.keys().Type("\rGAMES");
  t.keys().Press(KeyCode::Down);  // leaves the row: the save fails
  t.keys().Type("\r");            // tries again: fails again
  t.keys().Type("\x1b");          // drops this row's change
  t.keys().Type("\x1b");
  std::vector<std::string> seen = Messages();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("Not saved: the record file is read-only.", seen[0]);
  EXPECT_EQ(before, File());
  // The row shows what the file holds, not the text that was never saved.
  EXPECT_EQ("COPYALL .BAT" + std::string(49, ' ') + "05/04/86     15", RowText(p, 5));
}

TEST_F(SavingTest, EnterTriesAgainOnceTheFaultIsGone) {
  LayUtils();
  t.fs().SetReadOnly("/c/QZ9.dta");
  t.keys().Type("\rGAMES");
  t.keys().Press(KeyCode::Down);
  int reads = 0;
  t.keys().onRead = [&] {
    if (++reads == 8) t.fs().SetReadOnly("/c/QZ9.dta", false);  // at the Not saved question
  };
  t.keys().Type("\r\x1b");
  Run();
  EXPECT_EQ(Rec("COPYALL .BAT", "UTILS", "GAMES", "", "05/04/86", "15"), CopyAll());
}

TEST_F(SavingTest, AFailedWriteSaysSoAndLeavesTheRecordAsItWas) {
  LayUtils();
  const std::string before = File();
  t.keys().Type("\rGAMES");
  t.keys().Press(KeyCode::Down);
  t.keys().Type("\x1b\x1b");
  // The lock file is made at the first lock; the write in place is the first change after it.
  t.fs().Put("/c/QZ9.lck", "");
  t.fs().FailAfter(1);
  std::vector<std::string> seen = Messages();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("Not saved: the write to drive C: failed.", seen[0]);
  EXPECT_EQ(before, File());
}

// An entry another program wrote between the page's load and the save is not overwritten:
// the message says so and the row shows the record as the file holds it now. The message
// stays until the next key, whatever that key does: End, which moves the cursor within the
// field, takes it away as a key that leaves the field does.
struct ChangedElsewhereCase {
  const char* what;
  bool endAfterTheSave;  // End typed after the save (else Esc leaves the page at once)
};

class ChangedElsewhereTest : public SavingTest, public ::testing::WithParamInterface<ChangedElsewhereCase> {};

TEST_P(ChangedElsewhereTest, TheEntryIsNotOverwrittenAndTheMessageGoesAtTheNextKey) {
  const ChangedElsewhereCase& c = GetParam();
  LayUtils();
  t.keys().Type("\rGAMES");
  t.keys().Press(KeyCode::Down);
  if (c.endAfterTheSave) {
    t.keys().Press(KeyCode::End);
    t.keys().Type("\x1b\x1b");
  } else {
    t.keys().Type("\x1b");
  }
  const std::string other = Rec("COPYALL .BAT", "UTILS", "BATCH", "From the other program", "05/04/86", "15");
  int reads = 0;
  std::vector<std::string> seen;
  t.keys().onRead = [&] {
    // Between the page's load and the save, another program writes the record.
    if (++reads == 2) {
      std::string bytes = File();
      bytes.replace(RecordSize, RecordSize, other);
      t.fs().Put("/c/QZ9.dta", bytes);
    }
    seen.push_back(RowText(p, 25));
  };
  Run();
  t.keys().onRead = nullptr;
  EXPECT_EQ(other, CopyAll());
  ASSERT_GE(seen.size(), 8u);
  EXPECT_EQ(ChangedElsewhereText, seen[7].substr(0, seen[7].find_last_not_of(' ') + 1));
  // The row as the file holds it now.
  EXPECT_EQ("COPYALL .BAT BATCH      From the other program", RowText(p, 5).substr(0, 46));
  if (c.endAfterTheSave) {
    std::size_t shown = 0;
    while (shown < seen.size() && seen[shown].rfind(ChangedElsewhereText, 0) != 0) ++shown;
    ASSERT_LT(shown + 1, seen.size());
    const std::string next = seen[shown + 1].substr(0, 72);
    EXPECT_EQ(next.find_first_not_of(' '), std::string::npos) << next;
  }
}

INSTANTIATE_TEST_SUITE_P(SavingTest, ChangedElsewhereTest,
                         ::testing::Values(ChangedElsewhereCase{"EscAfterTheSave", false},
                                           ChangedElsewhereCase{"EndAfterTheSave", true}),
                         [](const ::testing::TestParamInfo<ChangedElsewhereCase>& c) { return c.param.what; });

TEST_F(SavingTest, ARecordDeletedMeanwhileIsNeverWrittenInto) {
  LayUtils();
  t.keys().Type("\rGAMES");
  t.keys().Press(KeyCode::Down);
  t.keys().Press(KeyCode::Up);
  t.keys().Type("AGAIN");
  t.keys().Press(KeyCode::Down);
  t.keys().Type("\x1b");
  int reads = 0;
  t.keys().onRead = [&] {
    if (++reads == 2) {
      std::string bytes = File();
      bytes.replace(RecordSize, RecordSize, Deleted());
      t.fs().Put("/c/QZ9.dta", bytes);
    }
  };
  Run();
  EXPECT_EQ(Deleted(), CopyAll());
}

// The catalogue on a diskette in drive B: the whole file goes through the FAT writer.
class DisketteSavingTest : public SavingTest {
 protected:
  void SetUp() override {
    SavingTest::SetUp();
    if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
    p.ParameterTable.entry[Entry::DataDrive] = "B:";
    for (const std::string& r : UtilsAndLetters()) records += r;
    records += EndMark();
    index = IndexBytes({{"UTILS", 1, 5}, {"LETTERS", 6, 7}}, 7);
    p.catalog.DiskIndex = ParseIndexFile(test::ToBytes(index)).index;
    t.fs().AddDirectory("/img");
    p.machine.drives.AddImage('B', "/img/data.img");
  }
  void Insert(std::size_t filler) {
    std::vector<test::DiskFile> files = {{"QZ9.DTA", records}, {"QZ9.DT2", index}};
    if (filler > 0) files.push_back({"FILLER.BIN", std::string(filler, 'x')});
    t.fs().Put("/img/data.img", test::MakeImage(test::DiskLayout(360, "DATA", files)));
  }
  std::string OnDisk() {
    std::optional<Bytes> b = test::ToolReadFile(t.fs().files["/img/data.img"], "QZ9.DTA");
    return b ? test::ToString(*b) : "(unreadable)";
  }
  void RunB() { EditDiskPage(p, 1, records); }
  std::string records, index;
};

TEST_F(DisketteSavingTest, TheRecordFileIsRewrittenWithOnlyTheRowsFieldsChanged) {
  Insert(0);
  t.keys().Type("\rGAMES\tAll of them\r\x1b");
  RunB();
  std::string expected = records;
  expected.replace(RecordSize, RecordSize, Rec("COPYALL .BAT", "UTILS", "GAMES", "All of them", "05/04/86", "15"));
  EXPECT_EQ(expected, OnDisk());
  EXPECT_TRUE(test::FsckClean(test::CheckImage(t.fs().files["/img/data.img"])));
}

// A write to the image that fails at any point of the save (a kill, a removed diskette)
// leaves the record file as it was or as saved, never without the record or half rewritten.
TEST_F(DisketteSavingTest, AFailureAtAnyWriteOfTheSaveLeavesTheOldOrTheNewFile) {
  std::string expected = records;
  expected.replace(RecordSize, RecordSize, Rec("COPYALL .BAT", "UTILS", "GAMES", "All of them", "05/04/86", "15"));
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    Insert(0);
    t.fs().FailAfter(n);
    t.keys().Type("\rGAMES\tAll of them\r\x1b\x1b\x1b");
    RunB();
    t.fs().FailAfter(0);
    t.keys().keys.clear();
    const std::string now = OnDisk();
    EXPECT_TRUE(now == records || now == expected) << now.substr(0, 200);
    EXPECT_TRUE(test::FsckClean(test::CheckImage(t.fs().files["/img/data.img"])));
  }
}

TEST_F(DisketteSavingTest, AFullDisketteIsNotSavedAndKeepsTheOldFile) {
  // A record file that fills its cluster to the last byte and ends in a short record: saving
  // that record makes the file grow into a cluster the full diskette does not have.
  std::vector<std::string> lay = UtilsAndLetters();
  for (int i = 0; i < 5; ++i) lay.push_back(Rec("MORE" + std::to_string(i) + "    .LTR", "LETTERS"));
  records.clear();
  for (const std::string& r : lay) records += r;
  records += Rec("SHORT   .LTR", "LETTERS").substr(0, 1024 - records.size());
  ASSERT_EQ(1024u, records.size());
  index = IndexBytes({{"UTILS", 1, 5}, {"LETTERS", 6, 13}}, 13);
  p.catalog.DiskIndex = ParseIndexFile(test::ToBytes(index)).index;
  Insert(0);
  const FreeSpace free = p.machine.drives.FreeSpaceQuery(2);
  ASSERT_EQ(1024, free.sectorsPerCluster * free.bytesPerSector);
  // The same diskette with a filler that takes every free cluster.
  Insert(static_cast<std::size_t>(free.availableClusters) * 1024);
  ASSERT_EQ(0, p.machine.drives.FreeSpaceQuery(2).availableClusters);
  t.keys().Press(KeyCode::CtrlPgDn);
  t.keys().Type("NEW");
  t.keys().Press(KeyCode::Up);
  t.keys().Type("\x1b\x1b");
  std::vector<std::string> seen;
  t.keys().onRead = [&] {
    std::string row = RowText(p, 25);
    if (row.rfind("Not saved", 0) == 0) seen.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  };
  EditDiskPage(p, 2, records);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("Not saved: the disk in drive B: is full.", seen[0]);
  EXPECT_EQ(records, OnDisk());
  EXPECT_TRUE(test::FsckClean(test::CheckImage(t.fs().files["/img/data.img"])));
}

TEST_F(DisketteSavingTest, ARemovedDisketteIsNamedAsSuch) {
  Insert(0);
  t.keys().Type("\rGAMES");
  t.keys().Press(KeyCode::Down);
  t.keys().Type("\x1b\x1b");
  int reads = 0;
  std::vector<std::string> seen;
  Bytes image = t.fs().files["/img/data.img"];
  t.keys().onRead = [&] {
    if (++reads == 2) t.fs().files.erase("/img/data.img");  // taken out while the row is typed
    std::string row = RowText(p, 25);
    if (row.rfind("Not saved", 0) == 0) seen.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  };
  RunB();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("Not saved: no diskette in drive B:.", seen[0]);
  // Put back, the diskette holds the file as it was.
  t.fs().files["/img/data.img"] = image;
  EXPECT_EQ(records, OnDisk());
}

}  // namespace
}  // namespace qz9::cattest
