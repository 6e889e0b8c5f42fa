// Reading a diskette's directory: the drive prompt, the sector lists of both DOS
// generations, the error report, the warning, free space, and images made by real tools.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "app/reader_screen.h"
#include "read/disk_change.h"
#include "platform/disk/fat12_volume.h"
#include "support/disk_images.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::PageText;
using test::RowText;

// This must be a macro because GTEST_SKIP returns from the function it stands in. Inside a helper
// function it would leave the helper and the test body would run on without the tools. The
// caller's semicolon ends the streamed statement.
#define REQUIRE_TOOLS() \
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat, mtools or fsck.fat missing"

// One operand is made a std::string so that the parts can be joined with +. The tests use it in
// two ways: as the exact end of a screen row, and as the mark by which a key read is known to be a
// pause.
const std::string Pause = "press " + std::string("\x11\xC4\xC4\xD9") + " to continue";

// One read of a directory on a fresh program. Insert the images first, then call Read with the
// whole key sequence, then look at p. The member t must stay declared before p, since p is a
// reference into it. Pass a Reading by reference: a copy's p would still refer to the first
// object's program.
struct Reading {
  explicit Reading(int dos = 2) : t(true, dos) {}
  // Each drive gets its own file, so drive A is "/A.img". Tests that open the volume a second time
  // to work out the free space rely on that path.
  void Insert(const Bytes& image, char drive = 'A') {
    std::string path = std::string("/") + drive + ".img";
    t.fs().Put(path, image);
    t.mm.drives.AddImage(drive, path);
  }
  // The keys are queued before the call, as the read runs to its end without coming back to the
  // test. The first keys answer the drive prompt and the rest are there for the pauses that
  // follow, in order.
  void Read(const std::string& keys) {
    t.keys().Type(keys);
    ReadDiskDirectory(p);
  }
  // Rows count from 1 up to and including count, so row 0 is not an entry and is left out here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 1; i <= p.reader.EntryList.count; ++i) names.push_back(Row(i).name);
    return names;
  }
  // The index is not checked here: i must be from 1 to count.
  const DirectoryEntry& Row(int i) const { return p.reader.EntryList.rows[static_cast<std::size_t>(i)]; }
  test::TestProgram t;
  Program& p = t.p;
};

// The remainder keeps the number to three digits at most, so 3 - digits.size() cannot wrap round.
// 7 gives "007", 224 gives "224" and 1000 gives "000", so names are distinct for up to 1,000
// entries in a row.
std::string ThreeDigits(unsigned n) {
  std::string digits = std::to_string(n % 1000);
  return std::string(3 - digits.size(), '0') + digits;
}

// The row name of entry n of a numbered directory.
std::string Numbered(unsigned n) { return "F" + ThreeDigits(n) + "    .TXT"; }

// "F001    TXT" ... in the first root slots of a code-built image.
Bytes NumberedEntries(std::uint8_t media, unsigned slots) {
  test::ImageBuilder b(media);
  // Slots count from 0 and names from 1, so slot 0 holds F001. The name is given as the eleven
  // bytes of a directory entry, 8 + 3 with no dot; the dot in Numbered is the reader's. 0x0668 is
  // a packed FAT date: year 3 after 1980, month 3, day 8, shown as 03/08/83.
  for (unsigned s = 0; s < slots; ++s) b.Entry(s, "F" + ThreeDigits(s + 1) + "    TXT", 0x20, 0x0668, 10);
  return b.Build();
}

// The drive does hold a disk with three entries, so a count of 0 shows that Esc left before the
// directory was read, not that there was nothing to find.
TEST(ReadDiskDirectory, DrivePromptAndEsc) {
  Reading r;
  r.p.console.ScreenColours.Highlight = 15;
  r.Insert(NumberedEntries(0xFD, 3));
  r.Read("\x1b");
  EXPECT_EQ(r.p.console.LastKey, 27);
  EXPECT_EQ(r.p.reader.EntryList.count, 0);
  EXPECT_EQ(PageText(r.p), R"(










              Which drive (A,B,etc.) has the disk to be read?

                            Press  Esc  to quit.










)");
  // Row 14 is the "Press  Esc  to quit." line, whose text starts at offset 28. Seven characters
  // on, offsets 35 to 37 are the letters Esc, and these three alone carry the highlight.
  EXPECT_EQ(test::AttrText(r.p, 14).substr(28, 20), ".......HHH..........");
}

TEST(ReadDiskDirectory, DriveAnswers) {
  struct Row {
    const char* keys;
    int driveIndex;
    const char* letter;
  };
  // A lower-case letter counts as its capital. Enter gives index 0 with an empty letter, and the
  // disk is still read. In the last case the prompt passes over E, 1 and the space and takes the
  // c.
  for (const Row& c : std::vector<Row>{{"b", 1, "B"}, {"D", 3, "D"}, {"\r", 0, ""}, {"E1 c", 2, "C"}}) {
    SCOPED_TRACE(c.keys);
    Reading r;
    // The four drives hold the same image, so the list proves that a read took place, while the
    // index and the letter tell which answer was understood.
    for (char d : {'A', 'B', 'C', 'D'}) r.Insert(NumberedEntries(0xFE, 1), d);
    r.Read(c.keys);
    EXPECT_EQ(r.p.reader.driveIndex, c.driveIndex);
    EXPECT_EQ(r.p.reader.driveLetter, c.letter);
    EXPECT_EQ(r.Names(), std::vector<std::string>{Numbered(1)});
  }
}

// The same four media bytes are read under both DOS versions, and the type codes of DOS 2 are
// those of DOS 1 plus 4. A sector holds 16 entries, so the gap at 49 to 64 is the fourth directory
// sector. The directory of a 9-sector disk starts at sector 5, which makes that one sector 8
// counted from 0: the ninth on the first track, out of reach when a track is taken to have 8.
TEST(ReadDiskDirectory, SectorListsOfBothGenerations) {
  struct Row {
    std::uint8_t media;
    int dos;
    unsigned slots;
    int diskType, clusterSize;
    std::vector<std::pair<unsigned, unsigned>> found;  // ranges of entry numbers
    bool warning;
  };
  for (const Row& c : std::vector<Row>{
           {0xFC, 1, 64, 1, 512, {{1, 48}}, true},
           {0xFD, 1, 112, 2, 1024, {{1, 48}, {65, 112}}, true},
           {0xFE, 1, 64, 3, 512, {{1, 64}}, false},
           {0xFF, 1, 112, 4, 1024, {{1, 112}}, false},
           {0xFC, 2, 64, 5, 512, {{1, 64}}, false},
           {0xFD, 2, 112, 6, 1024, {{1, 112}}, false},
           {0xFE, 2, 64, 7, 512, {{1, 64}}, false},
           {0xFF, 2, 112, 8, 1024, {{1, 112}}, false},
       }) {
    SCOPED_TRACE(testing::Message() << "code " << c.diskType);
    Reading r(c.dos);
    r.Insert(NumberedEntries(c.media, c.slots));
    // The Enter is for the pause after the nine-sector warning. The rows without a warning do not
    // need it.
    r.Read("A\r");
    EXPECT_EQ(r.p.reader.DiskType, c.diskType);
    EXPECT_EQ(r.p.reader.clusterSize, c.clusterSize);
    std::vector<std::string> expected;
    // Both ends of a range belong to it: {1, 48} and {65, 112} give 48 + 48 = 96 names, in disk
    // order.
    for (auto [from, to] : c.found)
      for (unsigned n = from; n <= to; ++n) expected.push_back(Numbered(n));
    EXPECT_EQ(r.Names(), expected);
    // The whole page is searched because the row of the warning depends on how many entries were
    // listed before it.
    bool warned = PageText(r.p).find("Warning: You are reading a 9-sector disk under DOS 1.") != std::string::npos;
    EXPECT_EQ(warned, c.warning);
  }
}

TEST(ReadDiskDirectory, TheNineSectorWarningAndItsPause) {
  Reading r(1);
  r.Insert(NumberedEntries(0xFC, 2));
  r.Read("A\x1b");
  EXPECT_EQ(r.p.console.LastKey, 27);  // Esc at the last pause goes back to the menu
  // The line is 22 spaces, the 12-character name, then the date and the size that NumberedEntries
  // wrote: 0x0668 shown as 03/08/83, and 10 bytes.
  auto line = [](unsigned n) { return std::string(22, ' ') + Numbered(n) + "      03/08/83       10"; };
  EXPECT_EQ(PageText(r.p), line(1) + "\n" + line(2) + R"(

Warning: You are reading a 9-sector disk under DOS 1.
File directory entries 49-64 cannot be read.  See documentation.
                   )" + Pause + "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
  // Under DOS 1 the text stays empty. That differs from " 0", which is what a read under DOS 2
  // leaves when it finds no space at all.
  EXPECT_EQ(r.p.reader.freeSpaceText, "");
}

TEST(ReadDiskDirectory, ReportsFailedReadsBitByBit) {
  test::TestProgram t;
  // The drive letter and the cleared screen are set up by hand, since the report is called
  // directly here and the prompt that would give the letter does not run.
  t.p.reader.driveLetter = "A";
  t.p.console.Screen.Clear();
  t.keys().Type("\r");
  // 0x84 is 0x80 + 0x04, so two messages are due, the higher bit first. The first one follows the
  // drive's name on row 12; later ones start at the left edge of the rows below.
  ReportReadError(t.p, t.p.reader, 0x84);
  EXPECT_EQ(RowText(t.p, 12), std::string(14, ' ') + "Error reading drive A:  Drive did not respond");
  EXPECT_EQ(RowText(t.p, 13), "Sector not found");
  EXPECT_EQ(RowText(t.p, 25), std::string(28, ' ') + Pause);

  struct Row {
    std::uint8_t status;
    std::vector<std::string> lines;
  };
  // 0xFF sets eight bits but gives seven lines, and 0x03 gives a single line: the two lowest bits
  // together make one message, not two.
  for (const Row& c : std::vector<Row>{
           {0xFF,
            {"Drive did not respond", "Seek operation failed", "Controller failure", "Bad CRC", "DMA overrun",
             "Sector not found", "Address mark not found"}},
           {0x03, {"Address mark not found"}},
           {0x40, {"Seek operation failed"}},
       }) {
    SCOPED_TRACE(int(c.status));
    test::TestProgram u;
    u.p.reader.driveLetter = "B";
    u.p.console.Screen.Clear();
    u.keys().Type("\r");
    ReportReadError(u.p, u.p.reader, c.status);
    EXPECT_EQ(RowText(u.p, 12), std::string(14, ' ') + "Error reading drive B:  " + c.lines[0]);
    // lines[i] belongs on row 12 + i, so the seven messages of 0xFF fill rows 12 to 18. lines[0]
    // was checked above together with its prefix, so each case needs at least one line.
    for (std::size_t i = 1; i < c.lines.size(); ++i) EXPECT_EQ(RowText(u.p, 12 + static_cast<int>(i)), c.lines[i]);
  }
}

// A parameter block claiming a root of 1,127 sectors far past the end of the image (the fuzz
// target's seed): no more than 32 root sectors are ever tried, the failures are told once,
// and the rest is given up with one message: two pauses, not one per sector.
TEST(ReadDiskDirectory, ARootClaimedPastTheImageIsGivenUpAfterAFewFailedSectors) {
  Bytes seed = test::ReadBytes(std::string(QZ9_SOURCE_DIR) + "/fuzz/corpus/fuzz_image/root-claims-thousands-of-sectors");
  // Stops the test before the iterator arithmetic below if the seed is missing or short. More than
  // 512 bytes leaves at least one whole sector once the first byte is dropped.
  ASSERT_GT(seed.size(), 512u);
  // The seed's first byte is not part of the disk image, which starts at the second byte.
  Bytes image(seed.begin() + 1, seed.end());
  // 368,640 bytes are 720 sectors, the size of a 360K disk. The added zeros make the image a full
  // disk, yet the claimed root of 1,127 sectors still cannot fit in it.
  image.resize(368640, 0);
  Reading r;
  r.Insert(image);
  int pauses = 0;
  std::vector<std::string> told;
  // The hook runs when the program reads a key, which is the moment a message is on the screen
  // waiting. Reading the rows after the call would show the last screen and miss the first
  // message.
  r.t.mm.keyboard.onRead = [&] {
    // Key reads without the pause text on row 25, such as the one at the drive prompt, are not
    // counted.
    if (RowText(r.p, 25).find(Pause) == std::string::npos) return;
    ++pauses;
    told.push_back(RowText(r.p, 12) + "|" + RowText(r.p, 13));
  };
  // Eight Enters are more than the two pauses expected, so a read that paused for each sector
  // would show up as a higher count.
  r.Read("A" + std::string(8, '\r'));
  EXPECT_EQ(pauses, 2);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], std::string(14, ' ') + "Error reading drive A:  Sector not found|");
  // The number comes from the limit: of the 32 root sectors that may be tried, three failed before
  // the read gave up, and 32 - 3 = 29 were left. The three are the ones kept in failedSectors.
  EXPECT_EQ(told[1], std::string(14, ' ') + "Error reading drive A:  Sector after sector failed|"
                                            "The other 29 directory sectors were not read.");
  EXPECT_EQ(r.p.reader.failedSectors.size(), 3u);
  EXPECT_TRUE(DirectoryUnread(r.p.reader));
}

TEST(ReadDiskDirectory, AnEmptyDriveIsReportedAndGivesNoType) {
  Reading r;
  // Set to a real type beforehand, so that the 0 expected below shows that a failed read clears
  // what an earlier disk left behind.
  r.p.reader.DiskType = 6;
  r.Read("B\r");  // nothing in drive B
  EXPECT_EQ(r.p.reader.DiskType, 0);
  EXPECT_EQ(r.p.reader.EntryList.count, 0);
  EXPECT_EQ(RowText(r.p, 12), std::string(14, ' ') + "Error reading drive B:  Drive did not respond");
  EXPECT_EQ(r.p.reader.freeSpaceText, " 0");
}

// Host storage under which one image sector cannot be read.
class OneBadSector : public MemoryFs {
 public:
  // The offset has to match exactly: a read that begins at the bad sector fails, while a longer
  // one that begins before it and runs across it succeeds. That suits a directory read sector by
  // sector; BadSectorInAnyRead handles longer reads. Reads of no bytes pass. Set bad before
  // reading, as its default of 0 is the boot sector.
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override {
    if (count > 0 && offset == bad * 512) return std::nullopt;
    return MemoryFs::ReadAt(path, offset, count);
  }
  std::uint64_t bad = 0;
};

TEST(ReadDiskDirectory, AFailedDirectorySectorIsSkipped) {
  test::TestProgram t;
  OneBadSector fs;
  fs.AddDirectory("/");
  // 56 entries fill three directory sectors and half of a fourth. The directory of this kind
  // starts at sector 3, so sectors 3 to 6 hold entries 1 to 16, 17 to 32, 33 to 48 and 49 to 56.
  fs.Put("/a.img", NumberedEntries(0xFE, 56));
  fs.bad = 5;  // the third directory sector of a single-sided 8-sector disk
  Drives drives(fs, 2);
  drives.AddImage('A', "/a.img");
  // The program gets its own drives over the failing storage but shares the other devices with t.
  // This is why keys typed through t still reach it.
  Machine machine{t.mm.display, t.mm.keyboard, t.mm.speaker, t.mm.clock, t.mm.printer, t.mm.launcher, drives, t.mm.options};
  Program p(machine);
  t.keys().Type("A\x1b");  // Esc at the error's pause: the read goes on
  ReadDiskDirectory(p);
  // Losing one sector of 16 entries leaves 56 - 16 = 40.
  ASSERT_EQ(p.reader.EntryList.count, 40);
  for (int i = 1; i <= 32; ++i) EXPECT_EQ(p.reader.EntryList.rows[static_cast<std::size_t>(i)].name, Numbered(static_cast<unsigned>(i)));
  // The rows close up over the gap: row 33 holds F049, 16 further on than its number, and row 40
  // holds F056.
  for (int i = 33; i <= 40; ++i) EXPECT_EQ(p.reader.EntryList.rows[static_cast<std::size_t>(i)].name, Numbered(static_cast<unsigned>(i + 16)));
  EXPECT_EQ(p.reader.DiskType, 7);
  EXPECT_EQ(p.console.LastKey, 27);  // Esc at the last pause of the read
  EXPECT_NE(PageText(p).find("Error reading drive A:  Bad CRC"), std::string::npos);
}

// Host storage under which every read that takes in one image sector fails, as a device's
// multi-sector read does; it counts the reads that start in a 1.44M disk's root directory.
class BadSectorInAnyRead : public MemoryFs {
 public:
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override {
    // The root of a 1.44M disk follows the boot sector and two FATs of 9 sectors, 1 + 18 = 19, and
    // its 224 entries take 14 sectors, up to 33. The count is raised before the failure test, so a
    // read that fails is counted too.
    if (offset >= 19 * 512 && offset < 33 * 512) ++rootReads;
    // The read and the bad sector are half-open byte ranges, and the read fails if they overlap by
    // even one byte. A read ending exactly where the sector begins, or beginning where it ends,
    // goes through. With bad empty nothing fails.
    if (bad && count > 0 && offset < (*bad + 1) * 512 && offset + count > *bad * 512) return std::nullopt;
    return MemoryFs::ReadAt(path, offset, count);
  }
  std::optional<std::uint64_t> bad;
  int rootReads = 0;
};

// A later kind's root is read in one host read; when that fails, sector by sector, the failed
// sector told and the others' entries kept.
TEST(ReadDiskDirectory, ALaterKindsRootIsReadAtOnceAndSectorBySectorWhenASectorFails) {
  REQUIRE_TOOLS();
  std::vector<test::DiskFile> files;
  // File i is i bytes long, so each entry has a size of its own as well as a name. The names fit
  // 8.3 and take one slot apiece, which lets 224 of them fill the root exactly.
  for (unsigned i = 1; i <= 224; ++i) files.push_back({"F" + ThreeDigits(i) + ".TXT", std::string(i, 'x')});
  const Bytes image = test::MakeImage(test::DiskLayout(1440, "", files));
  ASSERT_EQ(test::Mdir(image).size(), 224u);
  struct Case {
    std::optional<std::uint64_t> bad;  // the third root sector, entries 33 to 48
    int entries;
    int rootReads;
  };
  // Sector 21 is 19 + 2, the third of the root. Without it 224 - 16 = 208 entries are left. The
  // reads are one for the whole root, which fails, and then 14 for its sectors one by one.
  for (const Case& c : {Case{std::nullopt, 224, 1}, Case{21, 208, 1 + 14}}) {
    SCOPED_TRACE(c.bad ? "a bad root sector" : "every sector sound");
    test::TestProgram t;
    BadSectorInAnyRead fs;
    fs.AddDirectory("/");
    fs.Put("/a.img", image);
    fs.bad = c.bad;
    Drives drives(fs, 2);
    drives.AddImage('A', "/a.img");
    Machine machine{t.mm.display, t.mm.keyboard, t.mm.speaker, t.mm.clock, t.mm.printer, t.mm.launcher, drives, t.mm.options};
    Program p(machine);
    // The sound disk gets no key for a pause, since none is expected there.
    t.keys().Type(c.bad ? "A\x1b" : "A");  // Esc at the error's pause: the read goes on
    ReadDiskDirectory(p);
    EXPECT_EQ(fs.rootReads, c.rootReads);
    ASSERT_EQ(p.reader.EntryList.count, c.entries);
    EXPECT_EQ(p.reader.DiskType, DiskType1440K);
    const unsigned skipped = c.bad ? 16 : 0;
    for (unsigned i = 1; i <= static_cast<unsigned>(c.entries); ++i)
      EXPECT_EQ(p.reader.EntryList.rows[i].name, Numbered(i <= 32 ? i : i + skipped));
    // The failed sector, told as a host read error (Bad CRC) at its pause.
    using Failed = std::vector<std::pair<unsigned, std::uint8_t>>;
    // A failure is kept as the sector's number on the disk, counted from 0, with its status. It is
    // 21 here, not 2, its place within the root.
    const Failed failed = c.bad ? Failed{{21u, SectorBadCrc}} : Failed{};
    EXPECT_EQ(p.reader.failedSectors, failed);
    EXPECT_TRUE(t.keys().keys.empty());  // the failure's pause took the Esc
  }
}

TEST(ReadDiskDirectory, UnknownMediaBytesWithoutAParameterBlockEndSilently) {
  // None of these is among 0xFC to 0xFF, the bytes that name the four kinds. With the parameter
  // block zeroed as well, nothing is left to give the layout.
  for (std::uint8_t media : {0xF8, 0x00, 0xF9, 0xF0, 0xFB}) {
    for (int dos : {1, 2}) {
      SCOPED_TRACE(testing::Message() << int(media) << " DOS " << dos);
      Reading r(dos);
      r.Insert(test::ImageBuilder(0xFD).ZeroParameterBlock().Entry(0, "FILE    TXT", 0x20, 0x0668, 10).FatMedia(media).Build());
      r.Read("A");
      EXPECT_EQ(r.p.reader.DiskType, 0);
      EXPECT_EQ(r.p.reader.EntryList.count, 0);
      // 24 line ends with nothing between them are 25 empty rows: the drive prompt has been
      // cleared away and no message has taken its place.
      EXPECT_EQ(PageText(r.p), std::string(24, '\n'));
    }
  }
}

TEST(ReadDiskDirectory, UnknownMediaBytesWithAUsableParameterBlockAreOtherFat12) {
  // A 360K layout told by its parameter block, but a media byte naming none of the four kinds.
  for (std::uint8_t media : {0xF8, 0x00, 0xF9, 0xF0, 0xFB}) {
    for (int dos : {1, 2}) {
      SCOPED_TRACE(testing::Message() << int(media) << " DOS " << dos);
      Reading r(dos);
      // Slots 0 and 111 are the first and last of a 112-entry root. Finding both shows that the
      // read covers its seven sectors from end to end, across the empty slots between.
      r.Insert(test::ImageBuilder(0xFD).Entry(0, "FILE    TXT", 0x20, 0x0668, 10).Entry(111, "LAST    TXT", 0x20, 0x0668, 20).FatMedia(media).Build());
      r.Read("A");
      EXPECT_EQ(r.p.reader.DiskType, DiskTypeOtherFat12);
      EXPECT_EQ(DiskKindName(r.p.reader), " Other FAT12        ");
      EXPECT_EQ(DiskKindCapacity(r.p.reader), 360);
      EXPECT_EQ(r.p.reader.clusterSize, 1024);
      // Linear numbering under both versions: the directory's last entry is found, no warning.
      EXPECT_EQ(r.Names(), (std::vector<std::string>{"FILE    .TXT", "LAST    .TXT"}));
      EXPECT_EQ(RowText(r.p, 3), "");
    }
  }
}

TEST(ReadDiskDirectory, FreeSpaceTexts) {
  struct Row {
    int bytesPerSector, sectorsPerCluster, available;
    const char* text;
  };
  // The figure is in thousands of bytes, rounded to the nearest, with a space before it. 354
  // clusters of 1,024 bytes are 362,496, hence 362; 3 of 512 are 1,536, hence 2; 313 of 512 are
  // 160,256, hence 160. A row of zeros gives 0.
  for (const Row& c : std::vector<Row>{{512, 2, 354, " 362"}, {512, 2, 1, " 1"}, {512, 1, 3, " 2"}, {512, 2, 0, " 0"},
                                       {0, 0, 0, " 0"},       {512, 1, 313, " 160"}}) {
    SCOPED_TRACE(c.text);
    FreeSpace f;
    f.bytesPerSector = c.bytesPerSector;
    f.sectorsPerCluster = c.sectorsPerCluster;
    f.availableClusters = c.available;
    EXPECT_EQ(FreeSpaceText(f), c.text);
  }
}

TEST(ReadDiskDirectory, FreeSpaceAndLastDiskUnderEachVersion) {
  REQUIRE_TOOLS();
  Bytes empty360 = test::MakeImage({360});
  struct Row {
    int dos;
    const char* freeText;
    const char* lastDiskRead;
  };
  // A freshly formatted 360K disk has 354 free clusters, the 362 of the table above. Under DOS 2
  // the read also copies the current disk name to lastDiskRead; under DOS 1 both texts stay empty.
  for (const Row& c : std::vector<Row>{{2, " 362", "UTIL    "}, {1, "", ""}}) {
    SCOPED_TRACE(c.dos);
    Reading r(c.dos);
    r.p.reader.currentDiskName = "UTIL    ";
    r.Insert(empty360);
    r.Read("A\r");  // Enter for the warning's pause under DOS 1
    EXPECT_EQ(r.p.reader.freeSpaceText, c.freeText);
    EXPECT_EQ(r.p.reader.lastDiskRead, c.lastDiskRead);
  }
}

// The rows of a read in directory order agree with what mdir lists for the image.
void ExpectRowsAsMdir(const Reading& r, const Bytes& image) {
  std::vector<test::MdirRow> listed = test::Mdir(image);
  std::vector<const DirectoryEntry*> rows;
  // The volume-name row is left out because it is compared on its own below, against the label.
  // Dropping it here keeps rows[i] and listed[i] on the same entry.
  for (int i = 1; i <= r.p.reader.EntryList.count; ++i)
    if (i != r.p.reader.EntryList.volumeNameRow) rows.push_back(&r.Row(i));
  // The sizes must agree before the loop uses one index for both lists. An ASSERT here leaves this
  // helper and not the test that called it, so the caller's later checks still run.
  ASSERT_EQ(rows.size(), listed.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const test::MdirRow& m = listed[i];
    SCOPED_TRACE(m.name + "." + m.ext);
    // Both forms are 12 characters wide. A file has a dot between the 8 and the 3; a directory has
    // the eleven characters run together and a space at the end.
    EXPECT_EQ(rows[i]->name, m.directory ? m.name + m.ext + " " : m.name + "." + m.ext);
    EXPECT_EQ(rows[i]->size, SizeText(m.size));
    // mdir's date is year first, so 1983-03-08 is cut into 03, 08 and 83 and becomes 03/08/83.
    EXPECT_EQ(rows[i]->date, m.date.substr(5, 2) + "/" + m.date.substr(8, 2) + "/" + m.date.substr(2, 2));
    EXPECT_EQ(rows[i]->category, m.directory ? "Subdir. " : "");
  }
  std::string label = test::MdirLabel(image);
  if (label.empty()) {
    EXPECT_EQ(r.p.reader.EntryList.volumeNameRow, 0);
  } else {
    // Row 0 means that there is no volume name, so this has to hold before the row is looked up.
    ASSERT_NE(r.p.reader.EntryList.volumeNameRow, 0);
    // The row's name is padded with spaces and mdir's label is not, so the padding is taken off
    // before the two are compared.
    std::string ours = r.Row(r.p.reader.EntryList.volumeNameRow).name;
    while (!ours.empty() && ours.back() == ' ') ours.pop_back();
    EXPECT_EQ(ours, label);
  }
}

TEST(ReadDiskDirectory, ImagesMadeByMkfsAndMtoolsReadAsMdirListsThem) {
  REQUIRE_TOOLS();
  // The name "longer name.text" does not fit 8.3, so mtools stores long-name slots next to the
  // short entry. The row counts agree with mdir's only if those extra slots are not listed as
  // files.
  std::vector<test::DiskLayout> layouts = {
      {160, "LABEL160",
       {{"COMMAND.COM", std::string(17792, 'c'), "1983-03-08 12:00:00"},
        {"README.TXT", "read me", "1999-12-31 23:59:00"},
        {"longer name.text", "a long name", "2000-01-01 00:00:00"},
        {"HIDDEN.SYS", "h", "1985-06-15 10:00:00", "+h +s"},
        {"NOEXT", std::string(600, 'n'), "1984-02-29 08:00:00", "+r"}},
       {"DATA"},
       {"OLD.BAK", "GONE.TMP"}},
      {180, "", {{"A.TXT", "a"}, {"B.TXT", std::string(100000, 'b'), "1990-07-04 12:00:00"}}, {}, {"C.TXT"}},
      {320, "DISK320", {{"ONE.DAT", std::string(1127, '1')}, {"TWO.DAT", ""}}, {"SUB1", "SUB2"}},
      {360, "", {{"BIG.ZIP", std::string(316836, 'z'), "1990-06-03 20:17:00"}}, {"ETC"}, {"X.X"}},
  };
  for (const test::DiskLayout& layout : layouts) {
    SCOPED_TRACE(layout.kilobytes);
    Bytes image = test::MakeImage(layout);
    Reading r;
    r.Insert(image);
    r.Read("A");
    ExpectRowsAsMdir(r, image);
    // The expected text comes from the program's own Fat12Volume, not from the tools. It shows
    // that the read keeps the right volume's figure; the rounding is pinned down in
    // FreeSpaceTexts.
    EXPECT_EQ(r.p.reader.freeSpaceText, FreeSpaceText(Fat12Volume(r.t.fs(), "/A.img", false).QueryFreeSpace()));
  }
}

// The later kinds, made by both mkfs.fat and mformat: read from their parameter blocks with
// linear numbers under both DOS versions, no warning, every entry as mdir lists it.
TEST(ReadDiskDirectory, LaterKindsReadFromTheirParameterBlocks) {
  REQUIRE_TOOLS();
  struct Kind {
    int kilobytes, diskType, clusterSize;
    const char* name;
  };
  // The 1680K row has no kind of its own and falls to the general one, but its capacity and
  // cluster size are still expected to be exact, since they come from its parameter block.
  const Kind kinds[] = {
      {720, DiskType720K, 1024, " 3.5-inch DD 720K   "},
      {1200, DiskType1200K, 512, " 5.25-inch HD 1.2M  "},
      {1440, DiskType1440K, 512, " 3.5-inch HD 1.44M  "},
      {2880, DiskType2880K, 1024, " 3.5-inch ED 2.88M  "},
      {1680, DiskTypeOtherFat12, 512, " Other FAT12        "},
  };
  for (const Kind& k : kinds) {
    for (test::Formatter formatter : {test::Formatter::MkfsFat, test::Formatter::Mformat}) {
      test::DiskLayout layout(k.kilobytes, "KIND" + std::to_string(k.kilobytes),
                          {{"README.TXT", "read me", "1999-12-31 23:59:00"},
                           {"BIG.DAT", std::string(70000, 'b'), "1994-03-02 10:00:00"},
                           {"longer name.text", "a long name", "2000-01-01 00:00:00"}},
                          {"DATA"}, {"OLD.BAK"});
      layout.formatter = formatter;
      Bytes image = test::MakeImage(layout);
      // One image serves both versions, while the program is new each time, so nothing from the
      // first read can help the second.
      for (int dos : {1, 2}) {
        SCOPED_TRACE(testing::Message() << k.kilobytes << "K " << (formatter == test::Formatter::Mformat ? "mformat" : "mkfs.fat")
                                        << " DOS " << dos);
        Reading r(dos);
        r.Insert(image);
        r.Read("A");
        EXPECT_EQ(r.p.reader.DiskType, k.diskType);
        EXPECT_EQ(DiskKindName(r.p.reader), k.name);
        EXPECT_EQ(DiskKindCapacity(r.p.reader), k.kilobytes);
        EXPECT_EQ(r.p.reader.clusterSize, k.clusterSize);
        ExpectRowsAsMdir(r, image);
        // The entries listed and nothing after them: no warning, no pause.
        EXPECT_EQ(RowText(r.p, 7), "");
        EXPECT_TRUE(r.t.keys().keys.empty());
        if (dos == 2)
          EXPECT_EQ(r.p.reader.freeSpaceText, FreeSpaceText(Fat12Volume(r.t.fs(), "/A.img", false).QueryFreeSpace()));
        else
          EXPECT_EQ(r.p.reader.freeSpaceText, "");
      }
    }
  }
}

// A 1.44M disk with all 224 root entries in use and a 2.88M one with all 240: every entry
// is read into the list, with room for the made-up volume-name row.
TEST(ReadDiskDirectory, FullRootDirectoriesOfTheLaterKinds) {
  REQUIRE_TOOLS();
  for (int kilobytes : {1440, 2880}) {
    SCOPED_TRACE(kilobytes);
    // 224 entries are 14 sectors of 16, and 240 are 15. The second number is also EntryListRows,
    // the most the list takes from a disk, so that case fills it with nothing left out.
    const int entries = kilobytes == 1440 ? 224 : 240;
    std::vector<test::DiskFile> files;
    for (int i = 1; i <= entries; ++i)
      files.push_back({"F" + ThreeDigits(static_cast<unsigned>(i)) + ".TXT", std::string(static_cast<std::size_t>(i), 'x')});
    Bytes image = test::MakeImage(test::DiskLayout(kilobytes, "", files));
    ASSERT_EQ(test::Mdir(image).size(), static_cast<std::size_t>(entries));
    Reading r;
    r.Insert(image);
    r.Read("A");
    ASSERT_EQ(r.p.reader.EntryList.count, entries);
    EXPECT_EQ(r.p.reader.entriesLeftOut, 0);
    EXPECT_EQ(r.Row(entries).name, Numbered(static_cast<unsigned>(entries)));
    ExpectRowsAsMdir(r, image);
    EXPECT_LT(r.p.reader.EntryList.count, EntryListCapacity);
  }
}

// A file of a million bytes or more keeps its size in K, rounded up; mdir agrees on the bytes.
TEST(ReadDiskDirectory, SizesOfAMillionBytesAndMoreAreKeptInK) {
  REQUIRE_TOOLS();
  // 1,457,664 bytes are the 2,847 data sectors of a 1.44M disk. Taking off 16K leaves 1,441,280
  // for the first file and 32 sectors free, enough for the 20 that the 9,999 bytes of the second
  // one need.
  Bytes image = test::MakeImage(test::DiskLayout(
      1440, "", {{"HUGE.DAT", std::string(1457664 - 16 * 1024, 'h')}, {"SMALL.TXT", std::string(999999 - 990000, 's')}}));
  std::vector<test::MdirRow> listed = test::Mdir(image);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].size, 1441280u);
  Reading r;
  r.Insert(image);
  r.Read("A");
  ASSERT_EQ(r.p.reader.EntryList.count, 2);
  // 1,441,280 / 1,024 is 1,407.5, rounded up to 1,408. The file below stays under a million and
  // keeps its size in bytes.
  EXPECT_EQ(r.Row(1).size, " 1408K");
  EXPECT_EQ(r.Row(2).size, " 9999");
  // The screen lists the bytes, grouped.
  EXPECT_EQ(RowText(r.p, 1).substr(22), "HUGE    .DAT      05/04/86  1,441,280");
}

// A root directory larger than the list: the entries past its capacity are left out, and
// the screen says so.
TEST(ReadDiskDirectory, ARootLargerThanTheListSaysWhatIsLeftOut) {
  // A 1.44M layout with a 256-entry root, 250 of them in use.
  Bytes image(1474560, 0);
  // The fields are little-endian: 0x0200 bytes per sector, 1 sector per cluster, 1 reserved sector
  // and 2 FATs. On the next lines come 0x0100 = 256 root entries, 0x0B40 = 2,880 sectors, 9
  // sectors per FAT, 18 per track and 2 heads.
  image[0x0B] = 0x00, image[0x0C] = 0x02, image[0x0D] = 1, image[0x0E] = 1, image[0x10] = 2;
  image[0x11] = 0x00, image[0x12] = 0x01, image[0x13] = 0x40, image[0x14] = 0x0B, image[0x15] = 0xF0;
  image[0x16] = 9, image[0x18] = 18, image[0x1A] = 2;
  image[512] = 0xF0, image[513] = 0xFF, image[514] = 0xFF;
  for (unsigned i = 0; i < 250; ++i) {
    auto e = test::EntryBytes("F" + ThreeDigits(i + 1) + "    TXT", 0x20, 0x0668, 10);
    // The root starts at sector 1 + 2 * 9 = 19 and an entry takes 32 bytes. The 250 entries end at
    // byte 8,000 of the 8,192 that a 256-entry root has, and the last six slots stay zero.
    std::copy(e.begin(), e.end(), image.begin() + 19 * 512 + i * 32);
  }
  Reading r;
  r.Insert(image);
  // The Enter is for the pause under the message on the entries left out. The empty key queue
  // checked at the end shows that the pause did come.
  r.Read("A\r");
  // The kind is the geometry's, whatever the root's size.
  EXPECT_EQ(r.p.reader.DiskType, DiskType1440K);
  EXPECT_EQ(r.p.reader.EntryList.count, EntryListRows);
  EXPECT_EQ(r.p.reader.entriesLeftOut, 10);
  EXPECT_NE(PageText(r.p).find("Only 240 entries fit in the list: 10 more on this disk are left out."), std::string::npos);
  EXPECT_TRUE(r.t.keys().keys.empty());
}

TEST(ReadDiskDirectory, AnEntryStartingWithZeroInTheMiddleIsSkippedAndReadingGoesOn) {
  REQUIRE_TOOLS();
  test::DiskLayout layout{360, "", {{"FIRST.TXT", "1"}, {"MIDDLE.TXT", "2"}, {"LAST.TXT", "3"}}};
  Bytes image = test::MakeImage(layout);
  std::vector<test::MdirRow> all = test::Mdir(image);
  // The three files must be there, one slot each, before a slot is overwritten by its place.
  ASSERT_EQ(all.size(), 3u);
  // The root of a 360K disk starts at sector 5, and slot 1 is 32 bytes into it. By the FAT rules a
  // zero first byte means that no entries follow, which is where mdir stops.
  image[5 * 512 + 32] = 0x00;  // slot 1: MIDDLE.TXT
  Reading r;
  r.Insert(image);
  r.Read("A");
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"FIRST   .TXT", "LAST    .TXT"}));
  EXPECT_EQ(test::Mdir(image).size(), 1u);  // mdir stops at the zero; this reader does not
}

TEST(ReadDiskDirectory, EntriesFortyNineToSixtyFourUnderDosOne) {
  REQUIRE_TOOLS();
  test::DiskLayout layout{360};
  for (int i = 1; i <= 70; ++i) {
    layout.files.push_back({"F" + ThreeDigits(static_cast<unsigned>(i)) + ".TXT", std::to_string(i)});
  }
  Bytes image = test::MakeImage(layout);
  for (int dos : {1, 2}) {
    SCOPED_TRACE(dos);
    Reading r(dos);
    r.Insert(image);
    r.Read("A\r");
    std::vector<std::string> expected;
    // Under DOS 1 entries 49 to 64 are missing, so 48 + 6 = 54 of the 70 names are expected. Under
    // DOS 2 the whole 70 are.
    for (unsigned n = 1; n <= 70; ++n)
      if (dos == 2 || n <= 48 || n >= 65) expected.push_back(Numbered(n));
    EXPECT_EQ(r.Names(), expected);
    EXPECT_EQ(r.p.reader.DiskType, dos == 1 ? 2 : 6);
    EXPECT_EQ(PageText(r.p).find("File directory entries 49-64 cannot be read.") != std::string::npos, dos == 1);
  }
}

// The DIR listing of a disk as its README section quotes it: name, extension, size, date.
struct Listed {
  std::string name, ext;
  bool directory;
  std::uint32_t size;
  std::string date;  // MM/DD/YY
};

// Finds the section whose heading names the image, takes its first fenced block and picks out the
// lines shaped like DIR entries. The result is empty if there is no such section or if it has no
// block of its own.
std::vector<Listed> ReadmeListing(const std::string& readme, const std::string& image) {
  std::vector<Listed> rows;
  std::size_t heading = 0;
  for (;;) {
    // The search string starts with a line end, so a heading on the very first line of the text
    // would not be found. Starting at heading + 1 moves past the one just looked at.
    heading = readme.find("\n## ", heading + 1);
    if (heading == std::string::npos) return rows;
    std::string title = readme.substr(heading, readme.find('\n', heading + 1) - heading);
    // The backticks make the name match as a whole: a heading for a longer file name that begins
    // the same way is not taken.
    if (title.find("`" + image + "`") != std::string::npos) break;
  }
  auto next = readme.find("\n## ", heading + 1);
  auto open = readme.find("```\n", heading);
  // The opening fence must be bare, with no language name after it. One that lies beyond the next
  // heading belongs to another section and is refused.
  if (open == std::string::npos || (next != std::string::npos && open > next)) return rows;
  auto close = readme.find("```", open + 4);
  std::istringstream in(readme.substr(open + 4, close - open - 4));
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("Directory of A:\\ETC") != std::string::npos) break;  // a subdirectory's own list
    // An entry has its name in columns 0 to 7, a space, the extension in 9 to 11, and the size and
    // date from column 13. Headings and totals that begin with a space or are too short drop out
    // here.
    if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
    std::istringstream fields(line.substr(13));
    std::string size, date;
    if (!(fields >> size >> date)) continue;
    auto dash1 = date.find('-'), dash2 = date.rfind('-');
    if (dash1 == std::string::npos || dash1 == dash2) continue;
    // DIR leaves out the leading zero of a month, while the reader shows two digits: 3-08-83 has
    // to become 03/08/83.
    auto two = [](std::string s) { return s.size() < 2 ? "0" + s : s; };
    rows.push_back({line.substr(0, 8), line.substr(9, 3), size == "<DIR>",
                    size == "<DIR>" ? 0u : static_cast<std::uint32_t>(std::stoul(size)),
                    two(date.substr(0, dash1)) + "/" + two(date.substr(dash1 + 1, dash2 - dash1 - 1)) + "/" +
                        date.substr(dash2 + 1)});
  }
  return rows;
}

TEST(ReadDiskDirectory, RealDisks) {
  const std::string folder = test::RealDisksFolder();
  // The disks are not needed for the other tests, so a missing folder skips this one and gives the
  // reason.
  if (std::string why = test::RealDisksMissing(folder); !why.empty()) GTEST_SKIP() << why;
  std::ifstream in(folder + "/README.md");
  std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Disk {
    const char* file;
    const char* listing;  // the README section whose listing applies
    int diskType, count;
    const char* label;    // the volume-name row's name, or nullptr
    const char* freeText;
    bool asMdir;  // mdir sees the same entries
  };
  // The second image takes the README section of the first, because the same entries are expected
  // from it. An empty listing means that no section is compared for that disk.
  for (const Disk& d : std::vector<Disk>{
           {"PCDISKMAG-DISK1.img", "PCDISKMAG-DISK1.img", 7, 15, nullptr, " 1", true},
           {"PCDISKMAG-DISK1-NOBPB.img", "PCDISKMAG-DISK1.img", 7, 15, nullptr, " 1", true},
           // Its label has the archive bit too: for this reader a file, for mdir a label.
           {"PCMAG-UTIL-VOL1-1986.img", "", 8, 49, nullptr, " 77", false},
           {"SCBC-1990.img", "SCBC-1990.img", 6, 6, nullptr, " 5", true},
           {"DESQVIEW-102.img", "DESQVIEW-102.img", 6, 52, "DESQview102 ", " 12", true},
           {"SOFTWARE-CAROUSEL.img", "SOFTWARE-CAROUSEL.img", 6, 16, nullptr, " 156", true},
       }) {
    SCOPED_TRACE(d.file);
    Bytes image = test::ReadBytes(folder + "/" + d.file);
    ASSERT_FALSE(image.empty());
    Reading r;
    r.Insert(image);
    r.Read("A\r\r\r");
    EXPECT_EQ(r.p.reader.DiskType, d.diskType);
    EXPECT_EQ(r.p.reader.EntryList.count, d.count);
    EXPECT_EQ(r.p.reader.freeSpaceText, d.freeText);
    if (d.label) {
      ASSERT_EQ(r.p.reader.EntryList.volumeNameRow, 1);
      EXPECT_EQ(r.Row(1).name, d.label);
    } else {
      EXPECT_EQ(r.p.reader.EntryList.volumeNameRow, 0);
    }
    std::vector<Listed> listed = ReadmeListing(readme, d.listing);
    if (*d.listing) {
      std::vector<const DirectoryEntry*> rows;
      for (int i = 1; i <= r.p.reader.EntryList.count; ++i)
        if (i != r.p.reader.EntryList.volumeNameRow) rows.push_back(&r.Row(i));
      ASSERT_EQ(rows.size(), listed.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(listed[i].name);
        EXPECT_EQ(rows[i]->name, listed[i].directory ? listed[i].name + listed[i].ext + " " : listed[i].name + "." + listed[i].ext);
        EXPECT_EQ(rows[i]->size, SizeText(listed[i].size));
        EXPECT_EQ(rows[i]->date, listed[i].date);
      }
    }
    if (d.asMdir && test::ToolsAvailable()) ExpectRowsAsMdir(r, image);
    if (!d.asMdir) {
      // The label is listed as a file name, so its ten letters are split after the eighth, given a
      // dot and padded: PC_UTILI, TY and one space.
      EXPECT_EQ(r.Row(3).name, "PC_UTILI.TY ");
    }
    // The same disk under the first DOS: the same sectors for 8-sector disks.
    Reading one(1);
    one.Insert(image);
    one.Read("A\r\r\r");
    EXPECT_EQ(one.p.reader.DiskType, d.diskType - 4);
    // Codes 7 and 8 are the 8-sector kinds, whose directory lies at the same sectors under both
    // versions. Code 6 is a 9-sector kind, where DOS 1 loses entries 49 to 64, so the names need
    // not agree and are not compared.
    if (d.diskType != 6) {
      EXPECT_EQ(one.Names(), r.Names());
    }
  }
}

TEST(ReadDiskDirectory, DamagedImagesGiveAnEmptyListOrTheReport) {
  struct Case {
    std::string what;
    Bytes image;
  };
  Bytes full = NumberedEntries(0xFD, 112);
  std::vector<Case> cases = {
      {"empty file", {}},
      {"half a sector", Bytes(256, 0xFD)},
      {"boot sector only", Bytes(512, 0)},
      {"cut in the directory", Bytes(full.begin(), full.begin() + 7 * 512 + 100)},
      {"media F9", test::ImageBuilder(0xFD).FatMedia(0xF9).Build()},
      {"media F0", test::ImageBuilder(0xFD).FatMedia(0xF0).Build()},
      {"zeroed parameter block", test::ImageBuilder(0xFD).ZeroParameterBlock().Build()},
      {"all FF", Bytes(368640, 0xFF)},
  };
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // The generator is seeded with the case number, so a failure named "random 17" can be run
    // again with the same bytes.
    std::mt19937 random(seed);
    Bytes junk(seed % 4 == 0 ? 368640 : random() % 6000);
    for (auto& b : junk) b = static_cast<std::uint8_t>(random());
    // Byte 512 is the first of the FAT, where the media byte is. Odd seeds leave a remainder of 1
    // or 3, so it becomes 0xFD or 0xFF, and the junk gets past the media check to the directory.
    // Even seeds keep the random byte.
    if (junk.size() > 512 && seed % 2) junk[512] = static_cast<std::uint8_t>(0xFC + seed % 4);
    cases.push_back({"random " + std::to_string(seed), junk});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int dos : {1, 2}) {
      Reading r(dos);
      r.Insert(c.image);
      // Ten Enters are given because the number of pauses depends on which sectors fail.
      r.Read("A" + std::string(10, '\r'));
      EXPECT_GE(r.p.reader.DiskType, 0);
      EXPECT_LE(r.p.reader.DiskType, DiskTypeOtherFat12);
      EXPECT_LE(r.p.reader.EntryList.count, EntryListRows);
      // Whatever the damage, an unknown type and a filled list must not occur together. Beyond
      // that the type and the count are held only to their ranges.
      if (r.p.reader.DiskType == 0) {
        EXPECT_EQ(r.p.reader.EntryList.count, 0);
      }
    }
  }
}

}  // namespace
}  // namespace qz9
