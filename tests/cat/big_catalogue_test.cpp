// A disk in the middle of a large catalogue: picked at the chooser, its page is read from its
// own records (never the whole record file), a description typed into it lands byte for byte
// where the record format puts it, and a kill at any write of the save leaves the old record
// or the new one, on a folder and on a diskette.
#include <gtest/gtest.h>

#include "cat/cat_rig.h"
#include "store/catalog_rig.h"
#include "support/disk_images.h"

namespace qz9::cattest {
namespace {

constexpr int Disks = 300, PerDisk = 10, Picked = 150;

std::string DiskName(int d) {
  std::string digits = std::to_string(d);
  return "D" + std::string(7 - digits.size(), '0') + digits;
}

// Disk d's records: its label, then files; their 82 bytes written from the record format.
std::vector<std::string> BigRecords() {
  std::vector<std::string> out;
  for (int d = 1; d <= Disks; ++d) {
    out.push_back(Rec(Pad(DiskName(d), 12), DiskName(d), "Vol. Name", "", "01/01/90", "0"));
    for (int f = 1; f < PerDisk; ++f) out.push_back(Rec("F" + std::to_string(f) + "      .COM", DiskName(d), "", "", "05/04/86", "100"));
  }
  return out;
}

std::string Joined(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  return bytes + EndMark();
}

std::string BigIndex() {
  std::vector<Disk> disks;
  for (int d = 1; d <= Disks; ++d) disks.push_back({DiskName(d), (d - 1) * PerDisk + 1, d * PerDisk});
  return IndexBytes(disks, Disks * PerDisk);
}

// The record file as the save must leave it: the picked disk's second record with its
// description, nothing else changed.
std::string Saved() {
  std::vector<std::string> records = BigRecords();
  records[static_cast<std::size_t>((Picked - 1) * PerDisk + 1)] =
      Rec("F1      .COM", DiskName(Picked), "", "Middle of the catalogue", "05/04/86", "100");
  return Joined(records);
}

// qz9-cat's calls over a file store that counts what is read and can be killed: the
// catalogue on drive C.
struct BigRig : test::CatalogRig {
  BigRig() {
    fs.AddDirectory("/img");
    fs.Put("/c/QZ9.dta", Joined(BigRecords()));
    fs.Put("/c/QZ9.dt2", BigIndex());
    // The lock file as the first lock makes it: the save's writes are the record's alone.
    fs.Put("/c/QZ9.lck", "");
  }
  long RecordBytesRead() { return fs.bytesRead["/c/QZ9.dta"]; }
  // The rows of the picked disk as the chooser's pick reads them: under the shared lock, the
  // index loaded with them.
  std::vector<PageRow> PickedRows() {
    CatalogHold hold = HoldCatalog(p, LockMode::Shared);
    EXPECT_TRUE(static_cast<bool>(hold));
    p.catalog.DiskIndex = ParseIndexFile(test::ToBytes(BigIndex())).index;
    std::optional<std::vector<PageRow>> rows =
        ReadPageRows(p, p.catalog.DiskIndex.entries[Picked], Pad(DiskName(Picked), 8));
    EXPECT_TRUE(rows);
    return rows.value_or(std::vector<PageRow>{});
  }
  // Down to the first file, its description typed, Up to leave the row (the save), Esc.
  void SaveDescription() {
    std::vector<PageRow> rows = PickedRows();
    keys.Press(KeyCode::Down);
    keys.Type("Middle of the catalogue");
    keys.Press(KeyCode::Up);
    keys.Type("\x1b");
    EditDiskPage(p, Picked, std::move(rows));
  }
};

TEST(BigCatalogue, APickedDiskIsReadFromItsOwnRecords) {
  BigRig rig;
  rig.fs.bytesRead.clear();
  std::vector<PageRow> rows = rig.PickedRows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(PerDisk));
  const std::vector<std::string> records = BigRecords();
  for (int i = 0; i < PerDisk; ++i) {
    const int n = (Picked - 1) * PerDisk + 1 + i;
    EXPECT_EQ(rows[static_cast<std::size_t>(i)].record, n);
    EXPECT_EQ(rows[static_cast<std::size_t>(i)].loaded, records[static_cast<std::size_t>(n - 1)]);
  }
  // Its records and a few of its neighbours' (the widening's look beside the range), not the
  // 3,000 records of the file.
  EXPECT_GE(rig.RecordBytesRead(), PerDisk * RecordSize);
  EXPECT_LT(rig.RecordBytesRead(), 100 * RecordSize);
}

// The range of an entry spread by updates: records of the disk beside it are found too, and
// an entry without a range reads the whole file.
TEST(BigCatalogue, NeighboursOfTheSameDiskAndEntriesWithoutARangeAreFound) {
  BigRig rig;
  std::string index = BigIndex();
  // The picked disk's entry covers only its middle records.
  const std::string picked = DiskText(DiskName(Picked)) + Range((Picked - 1) * PerDisk + 4) + Range((Picked - 1) * PerDisk + 6);
  const std::string whole = DiskText(DiskName(Picked)) + Range((Picked - 1) * PerDisk + 1) + Range(Picked * PerDisk);
  index.replace(index.find(whole), whole.size(), picked);
  rig.fs.Put("/c/QZ9.dt2", index);
  CatalogHold hold = HoldCatalog(rig.p, LockMode::Shared);
  rig.p.catalog.DiskIndex = ParseIndexFile(test::ToBytes(index)).index;
  std::optional<std::vector<PageRow>> rows =
      ReadPageRows(rig.p, rig.p.catalog.DiskIndex.entries[Picked], Pad(DiskName(Picked), 8));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), static_cast<std::size_t>(PerDisk));
  EXPECT_EQ(rows->front().record, (Picked - 1) * PerDisk + 1);
  EXPECT_EQ(rows->back().record, Picked * PerDisk);

  // An entry without a range (a disk left without records, or an old index): every record.
  DiskIndexEntry noRange{DiskText(DiskName(9)), EmptyRangeFirst, 0};
  rig.fs.bytesRead.clear();
  rows = ReadPageRows(rig.p, noRange, Pad(DiskName(9), 8));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), static_cast<std::size_t>(PerDisk));
  EXPECT_EQ(rows->front().record, 8 * PerDisk + 1);
  EXPECT_EQ(rig.RecordBytesRead(), Disks * PerDisk * RecordSize);
}

TEST(BigCatalogue, ADescriptionSavedInTheMiddleChangesThatRecordAlone) {
  BigRig rig;
  const std::string index = rig.Dt2();
  rig.SaveDescription();
  EXPECT_EQ(test::FirstDifference(test::ToBytes(Saved()), rig.fs.files["/c/QZ9.dta"]), "");
  EXPECT_EQ(rig.Dt2(), index);
  EXPECT_FALSE(rig.fs.files.count("/c/QZ9.dtj"));
}

// Killed at each write of the save in turn: the old file or the saved one, and a second
// program that starts then reads the disk's page as the file holds it.
TEST(BigCatalogue, AKillAtAnyWriteOfTheSaveLeavesTheOldOrTheNewRecord) {
  const std::string before = Joined(BigRecords()), after = Saved();
  BigRig untouched;
  untouched.fs.KillAt(0);
  untouched.SaveDescription();
  const int writes = untouched.fs.Count();
  ASSERT_GE(writes, 1);
  for (int kill = 1; kill <= writes; ++kill) {
    SCOPED_TRACE("killed at write " + std::to_string(kill));
    BigRig dying;
    dying.fs.KillAt(kill);
    EXPECT_THROW(dying.SaveDescription(), test::Killed);
    const std::string now = dying.Dta();
    EXPECT_TRUE(now == before || now == after) << test::FirstDifference(test::ToBytes(before), dying.fs.files["/c/QZ9.dta"]);

    BigRig restarted;
    restarted.fs.files = dying.fs.files;
    std::vector<PageRow> rows = restarted.PickedRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(PerDisk));
    EXPECT_EQ(rows[1].loaded, now.substr(static_cast<std::size_t>((Picked - 1) * PerDisk + 1) * RecordSize, RecordSize));
  }
}

// The catalogue on a diskette in drive B: the save goes through the FAT writer, whose writes
// to the image a kill may stop at any one; the image stays sound and holds the old or the new
// file.
TEST(BigCatalogue, AKillAtAnyWriteOfADiskettesSaveLeavesTheOldOrTheNewFile) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  const std::string before = Joined(BigRecords()), after = Saved();
  const Bytes image = test::MakeImage(test::DiskLayout(360, "DATA", {{"QZ9.DTA", before}, {"QZ9.DT2", BigIndex()}}));
  auto onDiskette = [](BigRig& rig, const Bytes& bytes) {
    rig.p.ParameterTable.entry[Entry::DataDrive] = "B:";
    rig.fs.Put("/img/data.img", bytes);
    rig.drives.AddImage('B', "/img/data.img");
  };
  BigRig untouched;
  onDiskette(untouched, image);
  untouched.fs.KillAt(0);
  untouched.SaveDescription();
  const int writes = untouched.fs.Count();
  std::optional<Bytes> saved = test::ToolReadFile(untouched.fs.files["/img/data.img"], "QZ9.DTA");
  ASSERT_TRUE(saved);
  ASSERT_EQ(test::ToString(*saved), after);
  ASSERT_GE(writes, 1);
  for (int kill = 1; kill <= writes; ++kill) {
    SCOPED_TRACE("killed at write " + std::to_string(kill));
    BigRig dying;
    onDiskette(dying, image);
    dying.fs.KillAt(kill);
    EXPECT_THROW(dying.SaveDescription(), test::Killed);

    // The next program's first hold reclaims what the kill left to no file.
    BigRig restarted;
    onDiskette(restarted, dying.fs.files["/img/data.img"]);
    std::vector<PageRow> rows = restarted.PickedRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(PerDisk));
    const Bytes& now = restarted.fs.files["/img/data.img"];
    std::optional<Bytes> file = test::ToolReadFile(now, "QZ9.DTA");
    ASSERT_TRUE(file);
    EXPECT_TRUE(test::ToString(*file) == before || test::ToString(*file) == after);
    EXPECT_EQ(rows[1].loaded, test::ToString(*file).substr(static_cast<std::size_t>((Picked - 1) * PerDisk + 1) * RecordSize, RecordSize));
    EXPECT_TRUE(test::FsckClean(test::CheckImage(now)));
  }
}

}  // namespace
}  // namespace qz9::cattest
