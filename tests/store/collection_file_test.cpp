// The collection file as SQLite holds it, judged by the sqlite3 program: its schema, its
// version, WAL mode, the rows a disk's write leaves, and which rows count.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "params/params.h"
#include "store/catalog.h"
#include "store/collection_file.h"
#include "support/disk_images.h"

namespace qz9 {
namespace {

using test::RunTool;
using test::ShellQuote;

// What the sqlite3 program answers to one statement (fields "|", nulls "NULL").
std::string Sql(const std::string& db, const std::string& statement) {
  // Nulls are printed as NULL so that the tests can tell them from empty text. Each result row
  // ends in a line feed, which is why the expected strings do too.
  test::ToolResult r = RunTool("sqlite3 -batch -nullvalue NULL " + ShellQuote(db) + " " + ShellQuote(statement));
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

bool SqliteAvailable() { return RunTool("command -v sqlite3").status == 0; }

// A checksum pair comes together or not at all: without a sha256 the crc32 stays unset as well, as
// for a file that could not be read in full.
DeepRow Row(std::string path, std::uint64_t size, std::string sha256 = "") {
  DeepRow r;
  r.path = std::move(path);
  r.size = size;
  r.time = "1991-03-04T05:06:08";
  r.attributes = 0x20;
  if (!sha256.empty()) r.crc32 = 0x0badf00d;
  r.sha256 = std::move(sha256);
  return r;
}

// listing is the fingerprint that CurrentRows later compares. Every disk made here has the same
// image checksums, so only the name, the path built from it and the listing tell two disks apart.
CollectionDisk Disk(std::string name, std::string listing) {
  CollectionDisk d;
  d.name = std::move(name);
  d.listing = std::move(listing);
  d.label = "DESQview";
  d.kind = "1.44M 3.5\" DS/HD";
  d.image.path = "/images/" + d.name + ".IMG";
  d.image.format = "raw";
  d.image.size = 1474560;
  d.image.mtime = 700000000;
  d.image.sha256 = std::string(64, 'a');
  d.image.sha1 = std::string(40, 'b');
  d.image.md5 = std::string(32, 'c');
  // Kept as text, so the leading zeros survive; as a number they would be lost.
  d.image.crc32 = "0000abcd";
  d.readAt = "2027-01-04T03:00:00";
  return d;
}

class CollectionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SqliteAvailable()) GTEST_SKIP() << "sqlite3 is not installed";
  }
  // dir must be declared before db, whose initialiser uses it. Each test gets its own fixture and
  // so its own empty folder.
  test::TempDir dir;
  std::string db = dir.File("QZ9.db");
};

TEST_F(CollectionFileTest, ANewFileHasTheTablesTheVersionAndWalMode) {
  auto f = CollectionFile::Open(db, true);
  ASSERT_TRUE(f->usable()) << f->problem();
  // The tool runs as a separate process while f is still open, so it sees only what has really
  // been committed to the file.
  EXPECT_EQ(Sql(db, "PRAGMA user_version"), std::to_string(CollectionSchemaVersion) + "\n");
  // WAL mode is stored in the database file itself, unlike the other journal modes, so a second
  // connection can see it.
  EXPECT_EQ(Sql(db, "PRAGMA journal_mode"), "wal\n");
  // Column names and types, in order, as the schema documents them.
  EXPECT_EQ(Sql(db, "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('disks')"),
            "name TEXT, listing TEXT, label TEXT, kind TEXT, image TEXT, format TEXT, image_size INTEGER, "
            "image_mtime INTEGER, sha256 TEXT, sha1 TEXT, md5 TEXT, crc32 TEXT, read_at TEXT\n");
  EXPECT_EQ(Sql(db, "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('files')"),
            "disk TEXT, path TEXT, long_name TEXT, in_archive TEXT, directory INTEGER, size INTEGER, time TEXT, "
            "attributes INTEGER, crc32 TEXT, sha256 TEXT, description TEXT, problem TEXT\n");
  // pk is a column's place in the primary key, counted from 1, and 0 for a column outside it.
  EXPECT_EQ(Sql(db, "SELECT pk FROM pragma_table_info('disks') WHERE name = 'name'"), "1\n");
}

TEST_F(CollectionFileTest, OpeningWithoutCreateMakesNothing) {
  auto f = CollectionFile::Open(db, false);
  EXPECT_EQ(f->state(), CollectionFile::State::Failed);
  // SQLite's default open would create a file, so the refusal has to show on the disk as well as
  // in the state.
  EXPECT_FALSE(std::filesystem::exists(db));
}

TEST_F(CollectionFileTest, ADiskWriteLeavesItsRowAndRowsAndReplacesTheOldOnes) {
  auto f = CollectionFile::Open(db, true);
  ASSERT_TRUE(f->usable());
  DeepRow folder = Row("TOOLS", 0);
  folder.directory = true;
  folder.attributes = 0x10;
  // The path runs on through the archive to the member, while inArchive names the archive alone.
  DeepRow member = Row("TOOLS\\UTILS.ZIP\\GREP.EXE", 23456, std::string(64, 'f'));
  member.inArchive = "TOOLS\\UTILS.ZIP";
  member.longName = "grep-2.5.exe";
  DeepRow bad = Row("BAD.DAT", 1000);
  bad.problem = "a bad sector";
  DeepRow described = Row("README.TXT", 12, std::string(64, 'e'));
  described.description = "Read me first";
  // WriteDisk answers with an empty string on success and with a message otherwise, so comparing
  // with "" also prints the reason for a failure.
  ASSERT_EQ(f->WriteDisk(Disk("GAMES2-2", "f1"), {folder, member, bad, described}), "");
  EXPECT_EQ(Sql(db, "SELECT * FROM disks"),
            "GAMES2-2|f1|DESQview|1.44M 3.5\" DS/HD|/images/GAMES2-2.IMG|raw|1474560|700000000|" + std::string(64, 'a') +
                "|" + std::string(40, 'b') + "|" + std::string(32, 'c') + "|0000abcd|2027-01-04T03:00:00\n");
  // Ordering by rowid shows the rows in the order they were inserted. Attributes 0x10 and 0x20
  // print as 16 and 32, the crc32 is stored as eight hex digits, and empty or unset fields come
  // out as NULL.
  EXPECT_EQ(Sql(db, "SELECT * FROM files ORDER BY rowid"),
            "GAMES2-2|TOOLS|NULL|NULL|1|0|1991-03-04T05:06:08|16|NULL|NULL|NULL|NULL\n"
            "GAMES2-2|TOOLS\\UTILS.ZIP\\GREP.EXE|grep-2.5.exe|TOOLS\\UTILS.ZIP|0|23456|1991-03-04T05:06:08|32|0badf00d|" +
                std::string(64, 'f') + "|NULL|NULL\n"
                "GAMES2-2|BAD.DAT|NULL|NULL|0|1000|1991-03-04T05:06:08|32|NULL|NULL|NULL|a bad sector\n"
                "GAMES2-2|README.TXT|NULL|NULL|0|12|1991-03-04T05:06:08|32|0badf00d|" +
                std::string(64, 'e') + "|Read me first|NULL\n");
  // The rows read back are those written.
  auto back = f->CurrentRows("GAMES2-2", "f1");
  ASSERT_TRUE(back);
  // Covers the way back too: nulls must return as the empty or unset fields they came from, and
  // the order must be the one written.
  EXPECT_EQ(*back, (std::vector<DeepRow>{folder, member, bad, described}));

  // A second write of the disk replaces both its row and its rows; another disk's stay.
  ASSERT_EQ(f->WriteDisk(Disk("OTHER", "o1"), {Row("A.TXT", 1)}), "");
  // The new listing f2 and a single row take the place of f1 and its four rows; any old row left
  // behind would show in the second query below.
  ASSERT_EQ(f->WriteDisk(Disk("GAMES2-2", "f2"), {Row("NEW.TXT", 5)}), "");
  EXPECT_EQ(Sql(db, "SELECT name, listing FROM disks ORDER BY name"), "GAMES2-2|f2\nOTHER|o1\n");
  EXPECT_EQ(Sql(db, "SELECT disk, path FROM files ORDER BY disk, rowid"), "GAMES2-2|NEW.TXT\nOTHER|A.TXT\n");
}

// The disks of an image and the rows of a disk are found through an index, not a scan of
// the table; a file made before the disks' index gets it with its first write.
TEST_F(CollectionFileTest, ImagesAndDisksAreFoundThroughIndexes) {
  {
    // The inner scope closes the collection before the tool looks at the file and later changes
    // its schema.
    auto f = CollectionFile::Open(db, true);
    ASSERT_TRUE(f->usable());
  }
  const char* plan = "EXPLAIN QUERY PLAN SELECT name FROM disks WHERE sha256 = 'x'";
  EXPECT_NE(Sql(db, plan).find("USING INDEX disks_sha256"), std::string::npos) << Sql(db, plan);
  EXPECT_NE(Sql(db, "EXPLAIN QUERY PLAN SELECT path FROM files WHERE disk = 'x'").find("USING INDEX files_disk"),
            std::string::npos);
  // Puts the file in the state of one made before this index. The check that follows proves the
  // plan no longer uses an index, so its return can only come from the write.
  Sql(db, "DROP INDEX disks_sha256");
  ASSERT_EQ(Sql(db, plan).find("USING INDEX"), std::string::npos);
  // The file exists by now, so it opens without permission to create.
  auto f = CollectionFile::Open(db, false);
  ASSERT_TRUE(f->usable());
  ASSERT_EQ(f->WriteDisk(Disk("GAMES", "g1"), {Row("A.TXT", 1)}), "");
  EXPECT_NE(Sql(db, plan).find("USING INDEX disks_sha256"), std::string::npos) << Sql(db, plan);
  EXPECT_EQ(f->DisksOfImage(std::string(64, 'a')), std::vector<std::string>{"GAMES"});
}

TEST_F(CollectionFileTest, AFolderReadAsADriveHasNoImageNorChecksums) {
  auto f = CollectionFile::Open(db, true);
  // All fields not set here keep their defaults. Of the 13 columns only name, listing and read_at
  // are filled, and the other ten must be NULL rather than empty text or zero.
  CollectionDisk d;
  d.name = "FOLDER";
  d.listing = "x";
  d.readAt = "2027-01-04T03:00:00";
  ASSERT_EQ(f->WriteDisk(d, {Row("A.TXT", 1)}), "");
  EXPECT_EQ(Sql(db, "SELECT * FROM disks"), "FOLDER|x|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|2027-01-04T03:00:00\n");
}

TEST_F(CollectionFileTest, OnlyRowsWhoseFingerprintMatchesTheRecordsNowCount) {
  auto f = CollectionFile::Open(db, true);
  ASSERT_EQ(f->WriteDisk(Disk("ONE", "p1"), {Row("A.TXT", 1), Row("B.TXT", 2)}), "");
  ASSERT_EQ(f->WriteDisk(Disk("TWO", "p2"), {Row("C.TXT", 3)}), "");
  ASSERT_EQ(f->WriteDisk(Disk("THREE", "p3"), {Row("D.TXT", 4)}), "");
  // now maps a disk's name to the fingerprint of its records at present. The expected rows come in
  // order of disk name, so THREE stands before TWO although it was written later.
  struct Case {
    const char* what;
    std::map<std::string, std::string> now;
    std::vector<std::string> shown;  // disk:path
  } cases[] = {
      {"all current", {{"ONE", "p1"}, {"TWO", "p2"}, {"THREE", "p3"}}, {"ONE:A.TXT", "ONE:B.TXT", "THREE:D.TXT", "TWO:C.TXT"}},
      {"TWO re-read behind the file's back", {{"ONE", "p1"}, {"TWO", "changed"}, {"THREE", "p3"}},
       {"ONE:A.TXT", "ONE:B.TXT", "THREE:D.TXT"}},
      {"THREE no longer in the index", {{"ONE", "p1"}, {"TWO", "p2"}}, {"ONE:A.TXT", "ONE:B.TXT", "TWO:C.TXT"}},
      {"a disk without rows", {{"FOUR", "p4"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> shown;
    for (const CollectionRow& r : f->CurrentRows(c.now)) shown.push_back(r.disk + ":" + r.row.path);
    EXPECT_EQ(shown, c.shown);
  }
  // For a single disk a stale or unknown listing gives no value at all, which a caller can tell
  // from a current disk that has no rows.
  EXPECT_FALSE(f->CurrentRows("TWO", "changed"));
  EXPECT_FALSE(f->CurrentRows("FOUR", "p4"));
  ASSERT_TRUE(f->CurrentRows("TWO", "p2"));
}

// One search reads each row once, keeping only what it asks for, in the order of the whole read.
TEST_F(CollectionFileTest, AScanKeepsWhatItIsAskedForInDiskAndWalkOrder) {
  auto f = CollectionFile::Open(db, true);
  // The rows are chosen so that each outcome below occurs: A.TXT kept whole, B.TXT by its names,
  // C.TXT refused by the keep function and D.TXT stopped by the check.
  DeepRow named = Row("B.TXT", 2, std::string(64, 'e'));
  named.longName = "Bee, long";
  DeepRow folder = Row("C.TXT", 3);
  folder.directory = true;
  ASSERT_EQ(f->WriteDisk(Disk("ONE", "p1"), {Row("A.TXT", 1, std::string(64, 'd')), named, folder}), "");
  ASSERT_EQ(f->WriteDisk(Disk("TWO", "p2"), {Row("D.TXT", 4)}), "");
  ASSERT_EQ(f->WriteDisk(Disk("GONE", "p9"), {Row("E.TXT", 5)}), "");
  // ONE written again after TWO: its rows now lie after TWO's in the table.
  ASSERT_EQ(f->WriteDisk(Disk("ONE", "p1"), {Row("A.TXT", 1, std::string(64, 'd')), named, folder}), "");
  const std::map<std::string, std::string> now = {{"ONE", "p1"}, {"TWO", "p2"}};
  // The plain read is the yardstick for the filtered one. It gives ONE's three rows and then TWO's
  // one, by disk name and not by place in the table; GONE is not in now and is left out.
  const std::vector<CollectionRow> all = f->CurrentRows(now);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].row.path, "A.TXT");
  EXPECT_EQ(all[3].disk, "TWO");
  std::vector<std::string> offered, checked;
  // Two functions take part: the second checks names and may turn a row away early, and the first
  // decides how much to keep of a row that is both current and let through.
  const std::vector<CollectionRow> kept = f->CurrentRows(
      now,
      [&](const CollectionRowView& v) {
        offered.push_back(std::string(v.disk) + ":" + std::string(v.path) + ":" + std::to_string(v.size));
        return v.path == "B.TXT" ? RowKeep::Names : v.path == "C.TXT" ? RowKeep::None : RowKeep::Whole;
      },
      [&](std::string_view path, std::string_view longName, std::string_view, bool directory) {
        checked.push_back(std::string(path) + "|" + std::string(longName) + (directory ? "|dir" : ""));
        return path != "D.TXT";
      });
  // The check sees every row (the gone disk's too); keep only the current rows it let by.
  std::sort(checked.begin(), checked.end());
  // Both lists are sorted before comparing, so the test does not depend on the order of the calls,
  // only on each row being seen once.
  EXPECT_EQ(checked, (std::vector<std::string>{"A.TXT|", "B.TXT|Bee, long", "C.TXT||dir", "D.TXT|", "E.TXT|"}));
  std::sort(offered.begin(), offered.end());
  // D.TXT is missing because the check refused it, E.TXT because its disk is not current. C.TXT is
  // offered and only then refused.
  EXPECT_EQ(offered, (std::vector<std::string>{"ONE:A.TXT:1", "ONE:B.TXT:2", "ONE:C.TXT:3"}));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].disk, "ONE");
  EXPECT_EQ(kept[0].row, all[0].row);
  // By its names alone: no size, time nor checksum.
  EXPECT_EQ(kept[1].row.path, "B.TXT");
  EXPECT_EQ(kept[1].row.longName, "Bee, long");
  EXPECT_EQ(kept[1].row.size, 0u);
  EXPECT_EQ(kept[1].row.sha256, "");
  // The disks of the rows kept, read by name; the file as it was.
  const std::vector<CollectionDisk> disks = f->Disks(std::set<std::string>{"ONE", "NONE"});
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].image.path, "/images/ONE.IMG");
  f.reset();
  // Still three rows, though only two were kept: the choice concerns the result and must not
  // delete anything.
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM files WHERE disk = 'ONE'"), "3\n");
}

TEST_F(CollectionFileTest, DeletingAndPruningTakeTheDisksRowsWithThem) {
  auto f = CollectionFile::Open(db, true);
  // The disks share one fingerprint, which does no harm here because deleting and pruning go by
  // name.
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) ASSERT_EQ(f->WriteDisk(Disk(name, "p"), {Row("A.TXT", 1)}), "");
  ASSERT_EQ(f->DeleteDisk("TWO"), "");
  EXPECT_EQ(Sql(db, "SELECT name FROM disks ORDER BY name"), "FOUR\nONE\nTHREE\n");
  EXPECT_EQ(Sql(db, "SELECT DISTINCT disk FROM files ORDER BY disk"), "FOUR\nONE\nTHREE\n");
  // Rows left with no disk row (a file another tool changed) go too.
  Sql(db, "INSERT INTO files(disk, path) VALUES('STRAY', 'X.TXT')");
  // The list names what stays. THREE goes because it is not listed, STRAY because it has no disk
  // row, and NOT-THERE is ignored and does not appear as a new disk.
  ASSERT_EQ(f->KeepOnly({"ONE", "FOUR", "NOT-THERE"}), "");
  EXPECT_EQ(Sql(db, "SELECT name FROM disks ORDER BY name"), "FOUR\nONE\n");
  EXPECT_EQ(Sql(db, "SELECT DISTINCT disk FROM files ORDER BY disk"), "FOUR\nONE\n");
}

TEST_F(CollectionFileTest, ANewerVersionIsNeitherReadNorWritten) {
  {
    auto f = CollectionFile::Open(db, true);
    ASSERT_EQ(f->WriteDisk(Disk("ONE", "p1"), {Row("A.TXT", 1)}), "");
  }
  // One above the version this program writes is enough to stand for a file from a later program.
  Sql(db, "PRAGMA user_version = " + std::to_string(CollectionSchemaVersion + 1));
  auto f = CollectionFile::Open(db, true);
  EXPECT_EQ(f->state(), CollectionFile::State::Newer);
  EXPECT_NE(f->problem().find("newer version"), std::string::npos) << f->problem();
  // Reads of a newer file answer as if it were empty, while the writes below return a message.
  // Callers that need to know the difference must look at state().
  EXPECT_TRUE(f->Disks().empty());
  EXPECT_TRUE(f->CurrentRows({{"ONE", "p1"}}).empty());
  EXPECT_FALSE(f->CurrentRows("ONE", "p1"));
  EXPECT_NE(f->WriteDisk(Disk("TWO", "p2"), {}), "");
  EXPECT_NE(f->DeleteDisk("ONE"), "");
  EXPECT_NE(f->KeepOnly({}), "");
  // Two statements in one run print one after the other: the disk's name, then the count of rows,
  // both as they were before the refused calls.
  EXPECT_EQ(Sql(db, "SELECT name FROM disks; SELECT count(*) FROM files"), "ONE\n1\n");
}

TEST_F(CollectionFileTest, TheListingFingerprintIsTheSha256OfNamesDatesAndSizes) {
  // Two disks' records interleaved, as updates leave them; categories and descriptions vary.
  std::vector<CatalogRecord> records;
  auto add = [&records](const char* name, const char* disk, const char* category, const char* description,
                        const char* date, const char* size) {
    CatalogRecord r;
    r.SetFileName(name);
    r.SetDiskName(disk);
    r.SetCategory(category);
    r.SetDescription(description);
    r.SetDate(date);
    r.SetSize(size);
    records.push_back(r);
  };
  // UTILS holds records 1, 3 and 4 and OTHER holds record 2, so the range of UTILS runs across a
  // record that is not its own.
  add("COMMAND .COM", "UTILS", "", "", "03/08/83", "17792");
  add("README  .TXT", "OTHER", "Docs", "x", "01/01/90", "12");
  add("UTILS   .   ", "UTILS", "Vol. Name ", "", "", "");
  add("GREP    .EXE", "UTILS", "Tools", "Finds text", "12/31/99", "1424K");
  Bytes file;
  for (const CatalogRecord& r : records) file.insert(file.end(), r.bytes.begin(), r.bytes.end());
  test::WriteBytes(dir.File("QZ9.dta"), file);
  // The judge: python's hashlib over bytes 0-11 and 66-79 of each of the disk's records.
  auto expected = [this](const std::string& disk) {
    test::ToolResult r = RunTool(
        "python3 -c " +
        ShellQuote("import hashlib,sys\nd=open(sys.argv[1],'rb').read()\nh=hashlib.sha256()\n"
                   "for i in range(0,len(d),82):\n r=d[i:i+82]\n if r[12:20].decode().rstrip()==sys.argv[2]: "
                   "h.update(r[0:12]+r[66:80])\nprint(h.hexdigest())") +
        " " + ShellQuote(dir.File("QZ9.dta")) + " " + disk);
    return r.output;
  };
  // The range 1 to 4 takes in OTHER's record as well; the disk name filters it out and leaves
  // three.
  const std::vector<CatalogRecord> utils = DiskRecords(file, 1, 4, "UTILS   ");
  ASSERT_EQ(utils.size(), 3u);
  EXPECT_EQ(ListingFingerprint(utils) + "\n", expected("UTILS"));
  // Descriptions and categories are left out; a date or a size is not.
  std::vector<CatalogRecord> edited = utils;
  edited[2].SetCategory("Other");
  edited[2].SetDescription("Edited by qz9-cat");
  EXPECT_EQ(ListingFingerprint(edited), ListingFingerprint(utils));
  // One digit of the size is enough to change the fingerprint, and with it the standing of the
  // rows stored under the old one.
  edited[2].SetSize("1425K");
  EXPECT_NE(ListingFingerprint(edited), ListingFingerprint(utils));
  // A slice of the file starting at a later record gives the same records.
  Bytes tail(file.begin() + 82, file.end());
  // The last argument is the number of the slice's first record. With record 1 cut off, the range
  // 1 to 4 yields only records 3 and 4, the second and third of UTILS.
  EXPECT_EQ(ListingFingerprint(DiskRecords(tail, 1, 4, "UTILS   ", 2)), ListingFingerprint({utils[1], utils[2]}));
  // Every disk of an index at once, or one at a time when asked for: the same fingerprints.
  DiskIndex two;
  // Index entries are counted from 1, and the first 8 characters of the text are the disk's name.
  // The two ranges overlap, as they do after updates.
  two.entries[1] = {"UTILS    360K", 1, 4};
  two.entries[2] = {"OTHER    360K", 2, 2};
  two.diskCount = 2;
  const std::map<std::string, std::string> all = DiskFingerprints(two, file);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at("UTILS") + "\n", expected("UTILS"));
  EXPECT_EQ(all.at("OTHER") + "\n", expected("OTHER"));
  // Asked out of index order, and twice for UTILS, to show that an answer does not depend on
  // earlier questions. A disk that is not in the index gives no value.
  DiskFingerprinter fingerprintOf(two, file);
  EXPECT_EQ(fingerprintOf("OTHER"), all.at("OTHER"));
  EXPECT_EQ(fingerprintOf("UTILS"), all.at("UTILS"));
  EXPECT_EQ(fingerprintOf("UTILS"), all.at("UTILS"));
  EXPECT_EQ(fingerprintOf("GAMES"), std::nullopt);
}

TEST(CollectionFileName, IsBesideTheRecordFileAsTheLockIs) {
  ParameterTable table;
  table.entry[Entry::DataDrive] = "B:";
  table.entry[Entry::DataFiles] = "QZ9";
  EXPECT_EQ(CollectionFileName(table), "B:QZ9.db");
  EXPECT_EQ(CollectionDiskName("GAMES2-2"), "GAMES2-2");
  // Trailing spaces are dropped and the DOS code page byte 0x84 becomes the two UTF-8 bytes of the
  // same letter, a with two dots, since SQLite text is UTF-8.
  EXPECT_EQ(CollectionDiskName("A\x84     "), "A\xc3\xa4");
}

}  // namespace
}  // namespace qz9
