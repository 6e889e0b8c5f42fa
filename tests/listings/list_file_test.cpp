// A disk's own list file: its lines byte for byte, the questions before it, and writing
// it onto a file drive or into a diskette image checked by fsck.fat and mtools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listings/listing_fixture.h"
#include "support/disk_images.h"

namespace qz9 {
namespace {

using test::DeletedRecord;
using test::FirstDifference;
using test::Golden;
using test::ListProgram;
using test::Pad;
using test::RecordBytes;
using test::RowText;
using test::SetDisk;
using test::ToBytes;
using test::ToString;

const std::string Description36 = "Explore the Great Underground Empire";

// GAMES (with a volume-name row, records out of order), UTILS (none), EMPTY (no records).
void Catalogue(ListProgram& d) {
  Program& p = d.p;
  // The ranges must agree with the order of the records below: GAMES has 1 to 6, record 7 is
  // deleted, and UTILS has 8 to 10. EMPTY has no range set, and no record carries its name.
  SetDisk(p, 1, "GAMES    Double-Sided 9-sect 354K free", 1, 6);
  SetDisk(p, 2, "UTILS    Single-Sided 8-sect  12K free", 8, 10);
  SetDisk(p, 3, "EMPTY    Single-Sided 9-sect 179K free", 0, 0);
  d.Records({
      RecordBytes("ZORK    .COM", "GAMES", "ADVENTURE", Description36, "09/09/85", " 77312"),
      RecordBytes("CHESS   .EXE", "GAMES", "BOARD", "Chess against the computer", "11/30/85", " 51234"),
      RecordBytes("GAMES", "GAMES", "Vol. Name ", "Games collection, spring 1986", "05/04/86", "     0"),
      RecordBytes("ROGUE   .EXE", "GAMES", "ADVENTURE", "Dungeon crawl", "03/15/86", " 80000"),
      RecordBytes("BASICA  .COM", "GAMES", "", "", "06/01/84", " 26112"),
      RecordBytes("PACMAN  .COM", "GAMES", "ARCADE", "Maze game", "01/02/86", "123456"),
      DeletedRecord(),
      RecordBytes("EDLIN   .COM", "UTILS", "EDITOR", "Line editor", "03/08/83", "  2392"),
      RecordBytes("DEBUG   .COM", "UTILS", "TOOLS", "Debugger", "03/08/83", "  6049"),
      RecordBytes("ASSEMBLE.COM", "UTILS", "TOOLS", "Macro assembler", "10/20/83", " 15360"),
  });
}

// Option 3 after the chooser: open, gather, then the two questions answered by keys.
void SaveList(ListProgram& d, int disk, const std::string& keys) {
  // The gather fills the entry list that the writer then sorts and saves, so it has to come first.
  // The answers are typed only after it, and so are meant for the writer's questions.
  d.Choose(disk);
  d.Gather();
  d.keys().Type(keys);
  WriteDiskListFile(d.p, d.p.reader.EntryList, d.p.listings);
}

TEST(WriteDiskListFile, ListFilesMatchTheirGoldens) {
  struct Case {
    const char* name;
    int disk;
    const char* keys;
    const char* golden;
  };
  const std::vector<Case> cases = {
      {"by file name", 1, "1A", "list_label_by_name.lst"},
      {"by category", 1, "2A", "list_label_by_category.lst"},
      {"Esc at the sort question sorts by category", 1, "\x1b" "A", "list_label_by_category.lst"},
      {"an empty sort answer sorts by category", 1, "\rA", "list_label_by_category.lst"},
      {"lower-case drive letter", 1, "1a", "list_label_by_name.lst"},
      {"a wrong drive asks both questions again", 1, "11\r\r2I1A", "list_label_by_name.lst"},
      {"the sort is made again after a wrong drive", 1, "1Z2A", "list_label_by_category.lst"},
      {"no volume-name row", 2, "1A", "list_no_label_by_name.lst"},
      {"a disk without records", 3, "1A", "list_empty.lst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListProgram d;
    Catalogue(d);
    SaveList(d, c.disk, c.keys);
    EXPECT_TRUE(d.keys().keys.empty());
    // This stops the test before the lookup below, which throws when the file is missing.
    ASSERT_EQ(d.mm.fs.files.count("/a/DIR-LIST"), 1u);
    EXPECT_EQ(FirstDifference(Golden(c.golden), d.mm.fs.files.at("/a/DIR-LIST")), "");
    EXPECT_EQ(RowText(d.p, 12), std::string(29, ' ') + "Saving as DIR-LIST");
  }
}

// Row 12 of a page as the snapshot keyboard saw it.
std::string Row12(const std::string& page) {
  // Eleven newlines are skipped to reach row 12. The page needs at least 12 rows: after a failed
  // search, npos + 1 is 0 and the count would start again from the top.
  std::size_t at = 0;
  for (int row = 1; row < 12; ++row) at = page.find('\n', at) + 1;
  return page.substr(at, page.find('\n', at) - at);
}

TEST(WriteDiskListFile, EscAtTheDriveQuestionWritesNothing) {
  ListProgram d;
  Catalogue(d);
  d.Choose(1);
  d.Gather();
  // Earlier snapshots are dropped, so that the two pages counted below are those of the sort and
  // drive questions.
  d.keyboard.pages.clear();
  d.keys().Type("1\x1b");
  WriteDiskListFile(d.p, d.p.reader.EntryList, d.p.listings);
  ASSERT_EQ(d.keyboard.pages.size(), 2u);
  EXPECT_EQ(Row12(d.keyboard.pages[0]), std::string(24, ' ') + "Sort by <1> File name or <2> Category?");
  // The disk name stands in the question with its padding to 8 characters, hence the four blanks
  // after GAMES.
  EXPECT_EQ(Row12(d.keyboard.pages[1]),
            "    Place GAMES    disk into a drive and enter the drive spec. (A-H):");
  EXPECT_EQ(d.p.console.LastKey, KeyCode::Esc);
  EXPECT_EQ(d.mm.fs.files.count("/a/DIR-LIST"), 0u);
}

TEST(WriteDiskListFile, ReplacesAnOldFileWhateverItsSpelling) {
  ListProgram d;
  Catalogue(d);
  // The old content is long, so that any part of it left behind the new list would show up in the
  // comparison.
  d.mm.fs.Put("/a/dir-list", std::string(5000, 'x'));
  SaveList(d, 2, "1A");
  EXPECT_EQ(d.mm.fs.files.count("/a/DIR-LIST"), 0u);
  EXPECT_EQ(FirstDifference(Golden("list_no_label_by_name.lst"), d.mm.fs.files.at("/a/dir-list")), "");
}

TEST(WriteDiskListFile, DrivesThatCannotTakeItSayWhyAndPause) {
  struct Case {
    const char* name;
    const char* keys;
    std::string listName;
    bool readOnly;
    std::string message;
  };
  // F lies within A to H, so it is taken as an answer, and only then is the drive found missing.
  // The Enter at the end of each script answers the pause after the message.
  const std::vector<Case> cases = {
      {"no such drive", "1F\r", "DIR-LIST", false, "There is no drive F:; the list file was not saved."},
      {"read-only folder", "1A\r", "DIR-LIST", true, "The disk in drive A: is write-protected; the list file was not saved."},
      {"no list-file name", "1A\r", "", false, "A: is not a usable file name; the list file was not saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListProgram d;
    Catalogue(d);
    d.p.ParameterTable.entry[Entry::ListFile] = c.listName;
    d.mm.fs.SetReadOnly("/a", c.readOnly);
    // The catalogue's lock file, made by the first lock, is there before the list is saved.
    d.mm.fs.Put("/c/QZ9.lck", Bytes{});
    const auto filesBefore = d.mm.fs.files.size();
    SaveList(d, 1, c.keys);
    EXPECT_TRUE(d.keys().keys.empty());
    EXPECT_EQ(d.keys().exhausted, 0);
    EXPECT_EQ(d.mm.fs.files.size(), filesBefore);
    // The message is centred on 80 columns, with an odd blank left over on the right: 50
    // characters for the missing drive give 15 blanks in front.
    EXPECT_EQ(RowText(d.p, 14), std::string((80 - c.message.size()) / 2, ' ') + c.message);
    EXPECT_EQ(RowText(d.p, 25), test::PauseRow);
  }
}

// --- Diskette images -------------------------------------------------------------------------

constexpr const char* ImagePath = "/images/a.img";

// Drive A holds the image; the list file goes into its root directory.
void LoadImage(ListProgram& d, const Bytes& image) {
  // The folder and the image must exist before drive A is pointed at them. Writes to the drive
  // change the stored bytes, which ImageNow reads back.
  d.mm.fs.AddDirectory("/images");
  d.mm.fs.Put(ImagePath, image);
  d.mm.drives.AddImage('A', ImagePath);
}

// A reference to the live image, not a copy: keep a copy of your own to compare with the state
// before a write.
const Bytes& ImageNow(const ListProgram& d) { return d.mm.fs.files.at(ImagePath); }

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper, and the test would go on.
#define REQUIRE_TOOLS() \
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat, fsck.fat and mtools are needed"

TEST(WriteDiskListFile, OntoEveryKindOfImage) {
  REQUIRE_TOOLS();
  struct Case {
    int kilobytes;
    int dosVersion;
  };
  for (const Case& c : {Case{160, 2}, Case{180, 2}, Case{320, 2}, Case{360, 2}, Case{160, 1}, Case{320, 1}}) {
    SCOPED_TRACE(std::to_string(c.kilobytes) + "K under DOS " + std::to_string(c.dosVersion));
    ListProgram d(c.dosVersion);
    Catalogue(d);
    test::DiskLayout layout;
    layout.kilobytes = c.kilobytes;
    layout.label = "GAMES";
    // Files already on the disk make the list share the space with others, and README.TXT is read
    // again at the end to see that it is unchanged.
    layout.files = {{"README.TXT", std::string(3000, 'r')}, {"ZORK.COM", std::string(77312, 'z')}};
    LoadImage(d, test::MakeImage(layout));
    SaveList(d, 1, "1A");
    // Messages about a failed save go to row 14, so an empty row means that none was shown.
    EXPECT_EQ(RowText(d.p, 14), "");
    test::ToolResult fsck = test::CheckImage(ImageNow(d));
    EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
    auto written = test::ToolReadFile(ImageNow(d), "DIR-LIST");
    ASSERT_TRUE(written);
    EXPECT_EQ(FirstDifference(Golden("list_label_by_name.lst"), *written), "");
    EXPECT_EQ(test::ToolReadFile(ImageNow(d), "README.TXT"), ToBytes(std::string(3000, 'r')));
  }
}

TEST(WriteDiskListFile, WritingAgainReplacesTheListOnTheImage) {
  REQUIRE_TOOLS();
  ListProgram d;
  Catalogue(d);
  test::DiskLayout layout;
  layout.kilobytes = 360;
  // An older, longer list file of the same name.
  layout.files = {{"DIR-LIST", std::string(5000, 'o')}, {"A.TXT", "a"}};
  LoadImage(d, test::MakeImage(layout));
  // The two lists differ in their order, so finding the one sorted by name at the end proves that
  // the second write took effect.
  SaveList(d, 1, "2A");
  SaveList(d, 1, "1A");
  test::ToolResult fsck = test::CheckImage(ImageNow(d));
  EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
  EXPECT_EQ(FirstDifference(Golden("list_label_by_name.lst"), *test::ToolReadFile(ImageNow(d), "DIR-LIST")), "");
  int lists = 0;
  // Entries are counted because a second one with the same name could go unnoticed when the file
  // is read by name.
  for (const test::MdirRow& row : test::Mdir(ImageNow(d)))
    if (row.name == "DIR-LIST" && row.ext == "   ") {
      ++lists;
      EXPECT_EQ(row.size, 891u);
    }
  EXPECT_EQ(lists, 1);
}

TEST(WriteDiskListFile, ImagesThatCannotTakeItStayAsTheyWere) {
  REQUIRE_TOOLS();
  // 160K: 313 clusters of 512 bytes and 64 root entries.
  test::DiskLayout full;
  full.kilobytes = 160;
  // 313 * 512 = 160256 bytes take up every cluster, so none is left for the list.
  full.files = {{"BIG.DAT", std::string(313 * 512, 'b')}};
  test::DiskLayout rootFull;
  rootFull.kilobytes = 160;
  // The label uses a root entry of its own, so with the 63 small files all 64 are taken, although
  // plenty of clusters stay free.
  rootFull.label = "CROWDED";
  for (int i = 0; i < 63; ++i) rootFull.files.push_back({"F" + std::to_string(i) + ".TXT", "f"});
  test::DiskLayout readOnly;
  readOnly.kilobytes = 360;

  struct Case {
    const char* name;
    // A reference, so the layouts above must outlive the cases.
    const test::DiskLayout& layout;
    bool protect;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a full disk", full, false, "The disk in drive A: is full; the list file was not saved."},
      {"a full root directory", rootFull, false,
       "The directory of the disk in drive A: is full; the list file was not saved."},
      {"a read-only image", readOnly, true, "The disk in drive A: is write-protected; the list file was not saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListProgram d;
    Catalogue(d);
    // Kept as a separate copy, since the program works on the stored image.
    const Bytes before = test::MakeImage(c.layout);
    LoadImage(d, before);
    d.mm.fs.SetReadOnly(ImagePath, c.protect);
    SaveList(d, 1, "1A\r");
    EXPECT_EQ(RowText(d.p, 14), std::string((80 - c.message.size()) / 2, ' ') + c.message);
    EXPECT_EQ(d.keys().exhausted, 0);
    // A refused save must not change a single byte: no half-written entry and no cluster already
    // marked as used.
    EXPECT_EQ(FirstDifference(before, ImageNow(d)), "");
    test::ToolResult fsck = test::CheckImage(ImageNow(d));
    EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
  }
}

}  // namespace
}  // namespace qz9
