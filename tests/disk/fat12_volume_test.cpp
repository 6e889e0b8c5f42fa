// FAT12 volumes inside diskette images: layouts, sector numbering, statuses, free space,
// and files written here as fsck.fat and mtools see them.
#include "platform/disk/fat12_volume.h"

#include <gtest/gtest.h>

#include <random>

#include "testing/memory_machine.h"
#include "support/disk_images.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::ToBytes;

constexpr const char* ImagePath = "/a.img";

#define REQUIRE_TOOLS() \
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat, mtools or fsck.fat missing"

struct Kind {
  int kilobytes;
  std::uint8_t media;
  unsigned sectorsPerCluster, clusters, rootEntries, rootStart;
};
// The cluster counts follow from the other columns. 160K is 320 sectors; the root starts at 3 and
// its 64 entries of 32 bytes fill 4 sectors, so data starts at 7 and 313 one-sector clusters
// remain. For 360K, 720 - 5 - 7 = 708 sectors make 354 clusters of two.
const Kind Kinds[] = {
    {160, 0xFE, 1, 313, 64, 3},
    {180, 0xFC, 1, 351, 64, 5},
    {320, 0xFF, 2, 315, 112, 3},
    {360, 0xFD, 2, 354, 112, 5},
};

// An image in memory, read through a fresh volume each time.
struct Disk {
  explicit Disk(Bytes image, bool firstDos = false) : dos1(firstDos) {
    fs.AddDirectory("/");
    fs.Put(ImagePath, image);
  }
  // The volume works on this object's fs, which is how writes made through it show up in Image();
  // a Disk must therefore outlive the volumes it hands out.
  Fat12Volume Volume() { return Fat12Volume(fs, ImagePath, dos1); }
  // A reference to the live bytes: a test that compares before and after has to take a copy first.
  // at() throws if the image is not there.
  const Bytes& Image() { return fs.files.at(ImagePath); }
  MemoryFs fs;
  bool dos1;
};

Bytes Sized(std::size_t n, std::uint8_t fill) { return Bytes(n, fill); }

// fsck.fat -n finds nothing to mend.
void ExpectClean(const Bytes& image) {
  test::ToolResult fsck = test::CheckImage(image);
  EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
}

TEST(Fat12Layout, StandardLayoutsOfTheFourMediaBytes) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.kilobytes);
    auto l = StandardLayout(k.media);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->sectorsPerCluster, k.sectorsPerCluster);
    EXPECT_EQ(l->ClusterCount(), k.clusters);
    EXPECT_EQ(l->rootEntries, k.rootEntries);
    EXPECT_EQ(l->RootStart(), k.rootStart);
    EXPECT_EQ(l->totalSectors * 512u, static_cast<unsigned>(k.kilobytes) * 1024u);
  }
  // F9 and F0 each belong to more than one kind in the format table (720K and 1.2M, 1.44M and
  // 2.88M), so such a byte alone cannot give a layout.
  for (std::uint8_t other : {0x00, 0xF0, 0xF8, 0xF9, 0xFB}) EXPECT_FALSE(StandardLayout(other)) << int(other);
}

TEST(Fat12Layout, ParameterBlockWhenUsableElseTheMediaByte) {
  // A parameter block claiming 2 sectors per cluster on an FE disk: it wins when usable.
  Bytes boot = Sized(512, 0), fat = Sized(512, 0);
  fat[0] = 0xFE;
  // Each call rewrites the same set of bytes, so nothing of the row before survives. Sector total
  // and FAT size are constant: 0x0140 is 320 sectors, the size of the FE disk.
  auto setBpb = [&](unsigned bps, unsigned spc, unsigned reserved, unsigned fats, unsigned root) {
    boot[0x0B] = bps & 0xFF, boot[0x0C] = bps >> 8;
    boot[0x0D] = spc, boot[0x0E] = reserved, boot[0x10] = fats, boot[0x11] = root;
    boot[0x13] = 0x40, boot[0x14] = 0x01, boot[0x16] = 1;  // 320 sectors, 1 per FAT
  };
  struct Row {
    const char* what;
    unsigned bps, spc, reserved, fats, root;
    bool fromBpb;
  };
  for (const Row& r : std::vector<Row>{{"usable", 512, 2, 1, 2, 64, true},
                                       {"zeros", 0, 0, 0, 0, 0, false},
                                       {"1024 per sector", 1024, 2, 1, 2, 64, false},
                                       {"no sectors per cluster", 512, 0, 1, 2, 64, false},
                                       {"no reserved", 512, 2, 0, 2, 64, false},
                                       {"no FATs", 512, 2, 1, 0, 64, false},
                                       {"no root entries", 512, 2, 1, 2, 0, false}}) {
    SCOPED_TRACE(r.what);
    setBpb(r.bps, r.spc, r.reserved, r.fats, r.root);
    auto l = LayoutOf(boot, fat);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->fromParameterBlock, r.fromBpb);
    // The cluster size tells which source was used: the block says 2 sectors, the standard FE
    // layout says 1.
    EXPECT_EQ(l->sectorsPerCluster, r.fromBpb ? 2u : 1u);
  }
  // Neither a usable block nor a known media byte: no layout.
  setBpb(0, 0, 0, 0, 0);
  fat[0] = 0xF9;
  EXPECT_FALSE(LayoutOf(boot, fat));
  // Inconsistent blocks (a FAT too small for the clusters) fall back to the media byte.
  fat[0] = 0xFD;
  // With 1 reserved sector, 2 FAT sectors and 7 of root, 710 clusters remain, whose entries need
  // more than 1000 bytes; one FAT sector has 512.
  setBpb(512, 1, 1, 2, 112);
  boot[0x13] = 0xD0, boot[0x14] = 0x02;  // 720 sectors of one cluster each in a 1-sector FAT
  auto l = LayoutOf(boot, fat);
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->fromParameterBlock);
  // 354 is the count of the standard 360K layout with two sectors a cluster, so it can only come
  // from the media byte.
  EXPECT_EQ(l->ClusterCount(), 354u);
}

TEST(Fat12Layout, DirectoryNames) {
  struct Row {
    const char* name;
    const char* expected;  // 11 bytes, or nullptr when refused
  };
  // Accepted names are folded to upper case and padded with blanks to 8 + 3 bytes. Names that are
  // too long are refused, not cut: truncating 123456789 could hit another file.
  for (const Row& r : std::vector<Row>{{"README.TXT", "README  TXT"},
                                       {"dir-list", "DIR-LIST   "},
                                       {"a.b", "A       B  "},
                                       {"12345678.123", "12345678123"},
                                       {"123456789", nullptr},
                                       {"A.1234", nullptr},
                                       {".TXT", nullptr},
                                       {"", nullptr},
                                       {"A.B.C", nullptr},
                                       {"A B", nullptr},
                                       {"A*B", nullptr},
                                       {"A\"B", nullptr},
                                       {"A/B", nullptr}}) {
    SCOPED_TRACE(r.name);
    auto n = DirectoryName(r.name);
    if (!r.expected) {
      EXPECT_FALSE(n);
      continue;
    }
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(n->begin(), n->end()), r.expected);
  }
}

// Each image sector holds its own number in its first two bytes.
Bytes NumberedImage(std::uint8_t media) {
  // The result is used unchecked, so media must be one of the four bytes that have a standard
  // layout.
  auto l = StandardLayout(media);
  Bytes image(l->totalSectors * 512, 0);
  for (unsigned s = 0; s < l->totalSectors; ++s) {
    // Low byte first: sector 718 (0x02CE) starts with CE 02.
    image[s * 512] = static_cast<std::uint8_t>(s);
    image[s * 512 + 1] = static_cast<std::uint8_t>(s >> 8);
  }
  // Replaces the low byte of sector 1's own number, so that sector can no longer be recognised by
  // its content.
  image[512] = media;  // sector 1 is the FAT: its media byte tells the layout
  return image;
}

TEST(Fat12Volume, FirstDosNumberingReadsTrackByTrackBothSides) {
  // Logical 321 on an FD disk is track 0, side 1, sector 2. The image has 9 sectors a track, so
  // that is (0 * 2 + 1) * 9 + 1 = 10. Logical 639 is track 39, side 1, sector 8: (39 * 2 + 1) * 9
  // + 7 = 718. With 8 sectors used per track, the ninth is never reached. 640 would need a third
  // side, and 320 a second one on the single-sided FC and FE disks.
  struct Row {
    std::uint8_t media;
    unsigned logical;
    int imageSector;  // -1: not found
  };
  // track (n mod 320) div 8, side n div 320, sector (n mod 8) + 1 of an image stored
  // track by track, both sides of a track in turn, with its own sectors per track.
  for (const Row& r : std::vector<Row>{{0xFD, 5, 5},      {0xFD, 7, 7},     {0xFD, 8, 18},    {0xFD, 320, 9},
                                       {0xFD, 321, 10},   {0xFD, 322, 11},  {0xFD, 639, 718}, {0xFD, 640, -1},
                                       {0xFC, 7, 7},      {0xFC, 8, 9},     {0xFC, 319, 358}, {0xFC, 320, -1},
                                       {0xFF, 7, 7},      {0xFF, 8, 16},    {0xFF, 320, 8},   {0xFF, 321, 9},
                                       {0xFF, 327, 15},   {0xFF, 328, 24},  {0xFE, 8, 8},     {0xFE, 319, 319},
                                       {0xFE, 320, -1}}) {
    SCOPED_TRACE(testing::Message() << std::hex << int(r.media) << std::dec << " sector " << r.logical);
    Disk disk(NumberedImage(r.media), true);
    std::array<std::uint8_t, 512> buffer{};
    std::uint8_t status = disk.Volume().ReadSector(r.logical, buffer.data());
    if (r.imageSector < 0) {
      EXPECT_EQ(status, 0x04);
      continue;
    }
    ASSERT_EQ(status, 0);
    int got = r.logical == 1 ? 1 : buffer[0] | (buffer[1] << 8);
    EXPECT_EQ(got, r.imageSector);
  }
}

TEST(Fat12Volume, LaterDosNumberingIsTheImageOrder) {
  Disk disk(NumberedImage(0xFD));
  std::array<std::uint8_t, 512> buffer{};
  // 8 and 320 are the telling values: under the first DOS numbering the same image gives sectors
  // 18 and 9 for them.
  for (unsigned n : {0u, 5u, 8u, 9u, 320u, 719u}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(disk.Volume().ReadSector(n, buffer.data()), 0);
    if (n != 1) {
      EXPECT_EQ(buffer[0] | (buffer[1] << 8), static_cast<int>(n));
    }
  }
  // A 360K image ends at sector 719, so 720 is the first number outside; 65535 is the largest that
  // fits in 16 bits.
  EXPECT_EQ(disk.Volume().ReadSector(720, buffer.data()), 0x04);
  EXPECT_EQ(disk.Volume().ReadSector(65535, buffer.data()), 0x04);
}

// Host storage whose reads of existing files fail (a bad medium under the image).
class FailingReads : public MemoryFs {
 public:
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override {
    // Only the start of a read is compared with failFrom, so a read that begins below it and runs
    // across succeeds. Reads of zero bytes get through even at or above it. With the default of 0,
    // each read of one byte or more fails.
    if (count > 0 && offset >= failFrom) return std::nullopt;
    return MemoryFs::ReadAt(path, offset, count);
  }
  std::uint64_t failFrom = 0;
};

TEST(Fat12Volume, ReadStatuses) {
  // The statuses are those of the BIOS disk calls: 0x80 when there is no image to read, 0x04 when
  // the sector is not in it, 0x10 when the host fails to deliver bytes that should be there.
  std::array<std::uint8_t, 512> buffer{};
  {
    SCOPED_TRACE("missing image");
    MemoryFs fs;
    fs.AddDirectory("/");
    EXPECT_EQ(Fat12Volume(fs, ImagePath, false).ReadSector(0, buffer.data()), 0x80);
    // A directory in the image's place counts as no diskette, just like a missing file.
    fs.AddDirectory("/dir.img");
    EXPECT_EQ(Fat12Volume(fs, "/dir.img", false).ReadSector(0, buffer.data()), 0x80);
  }
  {
    SCOPED_TRACE("truncated image: a partial last sector is not found");
    // AB bytes form neither a parameter block nor a known media byte, yet sector 2 is read: in the
    // later numbering, raw sectors need no layout. Sector 3 has only 100 of its bytes and is
    // refused as a whole.
    Disk disk(Sized(512 * 3 + 100, 0xAB));
    EXPECT_EQ(disk.Volume().ReadSector(2, buffer.data()), 0);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(disk.Volume().ReadSector(3, buffer.data()), 0x04);
    EXPECT_EQ(disk.Volume().ReadSector(4, buffer.data()), 0x04);
  }
  {
    SCOPED_TRACE("host read error");
    FailingReads fs;
    fs.AddDirectory("/");
    fs.Put(ImagePath, Sized(720 * 512, 0));
    // Puts the bad spot exactly at the start of sector 5, so sector 4 still reads.
    fs.failFrom = 5 * 512;
    Fat12Volume v(fs, ImagePath, false);
    EXPECT_EQ(v.ReadSector(4, buffer.data()), 0);
    EXPECT_EQ(v.ReadSector(5, buffer.data()), 0x10);
  }
}

TEST(Fat12Volume, ReadsNeverWrite) {
  // Entry takes slot, name, attribute, date, size and first cluster; Fat(2, 0xFFF) makes cluster 2
  // the last of its chain. The date 0x0668 is year 3 from 1980, month 3, day 8: 1983-03-08.
  Disk disk(test::ImageBuilder(0xFD).Entry(0, "A       TXT", 0x20, 0x0668, 3, 2).Fat(2, 0xFFF).Build());
  Bytes before = disk.Image();
  std::array<std::uint8_t, 512> buffer{};
  Fat12Volume v = disk.Volume();
  // Sectors 0 to 11 are the boot sector, both FATs and the whole root directory of a 360K disk.
  for (unsigned n = 0; n < 12; ++n) v.ReadSector(n, buffer.data());
  v.QueryFreeSpace();
  v.ReadFile("A.TXT");
  v.Exists("A.TXT");
  EXPECT_EQ(disk.fs.Mutations(), 0);
  EXPECT_EQ(disk.Image(), before);
}

TEST(Fat12Volume, FreeSpaceOfEmptyImagesMadeByMkfs) {
  REQUIRE_TOOLS();
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.kilobytes);
    Disk disk(test::MakeImage({k.kilobytes}));
    FreeSpace f = disk.Volume().QueryFreeSpace();
    EXPECT_EQ(f.sectorsPerCluster, static_cast<int>(k.sectorsPerCluster));
    // In an empty volume the available count equals the total, since the root directory lies
    // outside the clusters.
    EXPECT_EQ(f.availableClusters, static_cast<int>(k.clusters));
    EXPECT_EQ(f.bytesPerSector, 512);
    EXPECT_EQ(f.totalClusters, static_cast<int>(k.clusters));
  }
}

TEST(Fat12Volume, FreeSpaceCountsTheFirstFat) {
  test::ImageBuilder b(0xFE, false);  // no parameter block: the media byte's geometry
  // Whatever is not zero counts as taken: a link to 3, an end mark and the bad-cluster mark FF7
  // take one cluster each. Numbering starts at 2, so 313 clusters end at 314. Entry 315 still fits
  // in the FAT sector, and counting it would give one cluster too few.
  b.Fat(2, 3).Fat(3, 0xFFF).Fat(4, 0xFF7).Fat(315, 0xFFF);  // 315 lies past the last cluster, 314
  Disk disk(b.Build());
  FreeSpace f = disk.Volume().QueryFreeSpace();
  EXPECT_EQ(f.sectorsPerCluster, 1);
  EXPECT_EQ(f.availableClusters, 313 - 3);
  EXPECT_EQ(f.totalClusters, 313);
}

TEST(Fat12Volume, NoFreeSpaceWithoutAReadableVolume) {
  struct Row {
    const char* what;
    Bytes image;
  };
  // A zeroed block and F9 leave both sources of a layout without an answer.
  Bytes unknownMedia = test::ImageBuilder(0xFD).ZeroParameterBlock().FatMedia(0xF9).Build();
  for (const Row& r : std::vector<Row>{{"empty file", {}}, {"one sector", Sized(512, 0)}, {"unknown media", unknownMedia},
                                       {"FAT cut off", Bytes(unknownMedia.begin(), unknownMedia.begin() + 600)}}) {
    SCOPED_TRACE(r.what);
    Disk disk(r.image);
    FreeSpace f = disk.Volume().QueryFreeSpace();
    // Failure is told by zeros in all four fields. A readable volume reports 512 bytes per sector,
    // so that field alone tells the two apart, as the last check here does.
    EXPECT_EQ(f.sectorsPerCluster, 0);
    EXPECT_EQ(f.availableClusters, 0);
    EXPECT_EQ(f.bytesPerSector, 0);
    EXPECT_EQ(f.totalClusters, 0);
  }
  MemoryFs fs;
  EXPECT_EQ(Fat12Volume(fs, "/none.img", false).QueryFreeSpace().bytesPerSector, 0);
}

TEST(Fat12Volume, ReadsFilesAndStopsAtBrokenChains) {
  test::ImageBuilder b(0xFE);
  // The chain goes from cluster 2 straight to 5, so a reader that took neighbouring clusters
  // instead of following the FAT would fetch the wrong second half.
  b.Entry(0, "GOOD    TXT", 0x20, 0, 700, 2).Fat(2, 5).Fat(5, 0xFFF);
  // 5000 bytes need ten clusters, but 3 and 4 point at each other: following the links without a
  // limit would never end. SHORT fails the other way, as 1500 bytes need three clusters and its
  // chain has one.
  b.Entry(1, "LOOP    TXT", 0x20, 0, 5000, 3).Fat(3, 4).Fat(4, 3);
  b.Entry(2, "SHORT   TXT", 0x20, 0, 1500, 6).Fat(6, 0xFFF);
  b.Entry(3, "FREE    TXT", 0x20, 0, 10, 7);  // its cluster is marked free
  b.Entry(4, "WILD    TXT", 0x20, 0, 10, 4000);
  b.Entry(5, "EMPTY   TXT", 0x20, 0, 0, 0);
  b.Entry(6, "SUB        ", 0x10, 0, 0, 8).Fat(8, 0xFFF);
  Bytes image = b.Build();
  // Data clusters start at sector 7; cluster c at sector 7 + c - 2.
  for (int i = 0; i < 512; ++i) image[(7 + 0) * 512 + i] = 'a', image[(7 + 3) * 512 + i] = 'b';
  Disk disk(image);
  Fat12Volume v = disk.Volume();
  auto good = v.ReadFile("good.txt");
  ASSERT_TRUE(good);
  ASSERT_EQ(good->size(), 700u);
  // Byte 511 is the last of cluster 2 and 512 the first of cluster 5, so these two checks sit on
  // both sides of the jump. 700 bytes end inside the second cluster, and the rest of it must not
  // be returned.
  EXPECT_EQ((*good)[511], 'a');
  EXPECT_EQ((*good)[512], 'b');
  EXPECT_EQ((*good)[699], 'b');
  // A broken chain gives no file at all, not the part that could be read. A subdirectory is no
  // file either, although its chain is sound.
  for (const char* name : {"LOOP.TXT", "SHORT.TXT", "FREE.TXT", "WILD.TXT", "SUB", "NONE.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(v.ReadFile(name));
  }
  EXPECT_TRUE(v.Exists("Good.Txt"));
  EXPECT_FALSE(v.Exists("SUB"));
  // An empty file is a result with no bytes, which callers must keep apart from no result. Its
  // first cluster is 0 and must not be followed.
  auto empty = v.ReadFile("EMPTY.TXT");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Fat12Volume, LookupsSkipLabelsFragmentsAndWhatFollowsTheEnd) {
  test::ImageBuilder b(0xFD);
  b.Entry(0, "A       TXT", 0x08, 0, 0);  // a label of the same bytes
  b.Entry(1, "A       TXT", 0x0F, 0, 0);  // a long-name fragment
  // E5 as first byte marks a deleted entry: the search has to step over it and go on.
  b.Entry(2, "\xE5       TXT", 0x20, 0, 0);
  // A first byte of zero ends the directory, so the valid entry placed after it must stay unseen.
  b.RawEntry(3, std::array<std::uint8_t, 32>{});
  b.Entry(4, "B       TXT", 0x20, 0, 0);  // behind the end of the directory
  Disk disk(b.Build());
  EXPECT_FALSE(disk.Volume().Exists("A.TXT"));
  EXPECT_FALSE(disk.Volume().Exists("B.TXT"));
}

Bytes Pattern(std::size_t n, unsigned seed) {
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on any
  // platform and a failure can be repeated. Different seeds keep old and new contents apart.
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(Fat12Volume, WrittenFilesPassFsckAndReadBackWithMtools) {
  REQUIRE_TOOLS();
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.kilobytes);
    Disk disk(test::MakeImage({k.kilobytes, "", {{"FIRST.TXT", "first file"}}, {"SUB"}}));
    Bytes big = Pattern(5000, 1), one = ToBytes("x");
    Fat12Volume v = disk.Volume();
    // Sets the date and time for the entries written next; mdir must show this date as 1983-03-08.
    v.SetStamp(DosStamp{0x0668, 0x6000});
    ASSERT_EQ(v.WriteFile("dir-list", big), WriteResult::Ok);
    ASSERT_EQ(v.WriteFile("ONE.TXT", one), WriteResult::Ok);
    ASSERT_EQ(v.WriteFile("EMPTY", {}), WriteResult::Ok);
    ExpectClean(disk.Image());
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "DIR-LIST"), big);
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "ONE.TXT"), one);
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "EMPTY"), Bytes{});
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "FIRST.TXT"), ToBytes("first file"));
    EXPECT_EQ(v.ReadFile("DIR-LIST"), big);
    bool listed = false;
    for (const test::MdirRow& row : test::Mdir(disk.Image()))
      if (row.name == "DIR-LIST" && row.ext == "   ") listed = row.size == 5000 && row.date == "1983-03-08";
    EXPECT_TRUE(listed);
    // Clusters taken: 5000 bytes and 1 byte, in whole clusters.
    unsigned bytesPerCluster = k.sectorsPerCluster * 512;
    // With 512-byte clusters 5000 bytes take 10, in all 10 + 1 + 1 + 1 = 13; with 1024-byte ones
    // 5, in all 8. EMPTY has an entry but takes no cluster, so it is not in the sum.
    unsigned used = (5000 + bytesPerCluster - 1) / bytesPerCluster + 1 + 1 /* FIRST */ + 1 /* SUB */;
    EXPECT_EQ(v.QueryFreeSpace().availableClusters, static_cast<int>(k.clusters - used));
  }
}

TEST(Fat12Volume, WritingAgainReplacesTheFile) {
  REQUIRE_TOOLS();
  Disk disk(test::MakeImage({360}));
  Fat12Volume v = disk.Volume();
  int empty = v.QueryFreeSpace().availableClusters;
  // The sizes shrink, grow, drop to nothing and end one byte over a cluster, so each round
  // replaces a chain of another length.
  for (std::size_t size : {9000u, 3000u, 20000u, 0u, 1025u}) {
    SCOPED_TRACE(size);
    Bytes data = Pattern(size, static_cast<unsigned>(size));
    ASSERT_EQ(v.WriteFile("LIST.TXT", data), WriteResult::Ok);
    ASSERT_EQ(v.WriteFile("list.txt", data), WriteResult::Ok);  // the same file, whatever the case
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "LIST.TXT"), data);
    auto rows = test::Mdir(disk.Image());
    EXPECT_EQ(rows.size(), 1u);
    ExpectClean(disk.Image());
    // Only the current version may hold clusters: 9000 bytes take 9 and 1025 take 2. If a replaced
    // chain were not given back, the count would fall further with each write.
    EXPECT_EQ(v.QueryFreeSpace().availableClusters, empty - static_cast<int>((size + 1023) / 1024));
  }
}

// Fills a 160 KB image so that exactly `leftClusters` clusters stay free.
Bytes NearlyFull(unsigned leftClusters, Bytes oldFile) {
  // Clusters on a 160K disk are one sector, hence the 512 below. leftClusters must not exceed what
  // is free once oldFile is stored, or the unsigned subtraction wraps. The checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  Disk disk(test::MakeImage({160}));
  Fat12Volume v = disk.Volume();
  EXPECT_EQ(v.WriteFile("OLD.DAT", oldFile), WriteResult::Ok);
  unsigned free = static_cast<unsigned>(v.QueryFreeSpace().availableClusters);
  EXPECT_EQ(v.WriteFile("FILLER", Bytes((free - leftClusters) * 512, 'f')), WriteResult::Ok);
  return disk.Image();
}

TEST(Fat12Volume, ReplacesOnlyWhenTheNewFileFitsCountingTheOldOne) {
  REQUIRE_TOOLS();
  Bytes old = Pattern(3 * 512, 7);
  {
    SCOPED_TRACE("fits only in the old file's place");
    Disk disk(NearlyFull(1, old));
    // Four clusters are needed, one is free and the old file holds three: it fits exactly, and
    // afterwards none is free.
    Bytes bigger = Pattern(4 * 512, 8);
    ASSERT_EQ(disk.Volume().WriteFile("OLD.DAT", bigger), WriteResult::Ok);
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "OLD.DAT"), bigger);
    EXPECT_EQ(disk.Volume().QueryFreeSpace().availableClusters, 0);
    ExpectClean(disk.Image());
  }
  {
    SCOPED_TRACE("does not fit: the old file stays");
    Disk disk(NearlyFull(1, old));
    Bytes before = disk.Image();
    // One byte more makes it five clusters against four. NEW.DAT has no old version to count, so
    // its two clusters stand against the single free one. The image must stay equal to the last
    // byte, which means the refusal has to come before anything is written.
    EXPECT_EQ(disk.Volume().WriteFile("OLD.DAT", Pattern(4 * 512 + 1, 9)), WriteResult::DiskFull);
    EXPECT_EQ(disk.Volume().WriteFile("NEW.DAT", Pattern(2 * 512, 9)), WriteResult::DiskFull);
    EXPECT_EQ(disk.Image(), before);
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "OLD.DAT"), old);
    ExpectClean(disk.Image());
  }
}

TEST(Fat12Volume, AFullRootDirectoryRefusesNewFilesCleanly) {
  REQUIRE_TOOLS();
  Disk disk(test::MakeImage({160}));
  Fat12Volume v = disk.Volume();
  // A 160K root directory has 64 slots, while the files take only 64 of 313 clusters, so the
  // directory fills up long before the data area.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(v.WriteFile("F" + std::to_string(i), ToBytes("x")), WriteResult::Ok) << i;
  Bytes before = disk.Image();
  EXPECT_EQ(v.WriteFile("ONEMORE", ToBytes("x")), WriteResult::DirectoryFull);
  EXPECT_EQ(disk.Image(), before);
  EXPECT_EQ(v.WriteFile("F63", ToBytes("replaced")), WriteResult::Ok);  // a replace needs no new slot
  ExpectClean(disk.Image());
  EXPECT_EQ(test::ToolReadFile(disk.Image(), "F63"), ToBytes("replaced"));
  // A deleted entry's slot is taken again.
  EXPECT_TRUE(v.DeleteFile("F10"));
  EXPECT_EQ(v.WriteFile("ONEMORE", ToBytes("y")), WriteResult::Ok);
  ExpectClean(disk.Image());
}

TEST(Fat12Volume, RefusalsChangeNothing) {
  test::ImageBuilder b(0xFD);
  // Attribute 0x21 is read-only plus archive, 0x10 a subdirectory. Both get sound chains, so a
  // refusal can only come from the attribute.
  b.Entry(0, "LOCKED  TXT", 0x21, 0, 1, 2).Fat(2, 0xFFF).Entry(1, "SUB        ", 0x10, 0, 0, 3).Fat(3, 0xFFF);
  struct Row {
    const char* name;
    WriteResult expected;
  };
  // A name that cannot be stored gives NotFound, not a failure of the disk, and the subdirectory
  // is never replaced by a file of its name.
  for (const Row& r : std::vector<Row>{{"LOCKED.TXT", WriteResult::ReadOnly},
                                       {"SUB", WriteResult::Failed},
                                       {"BAD*NAME", WriteResult::NotFound},
                                       {"TOOLONGNAME", WriteResult::NotFound}}) {
    SCOPED_TRACE(r.name);
    Disk disk(b.Build());
    EXPECT_EQ(disk.Volume().WriteFile(r.name, ToBytes("data")), r.expected);
    EXPECT_EQ(disk.fs.Mutations(), 0);
  }
  {
    SCOPED_TRACE("image not writable");
    Disk disk(b.Build());
    // Here the host file is read-only, not an entry inside the volume; a write reports both as
    // ReadOnly.
    disk.fs.SetReadOnly(ImagePath);
    EXPECT_EQ(disk.Volume().WriteFile("NEW.TXT", ToBytes("data")), WriteResult::ReadOnly);
    EXPECT_FALSE(disk.Volume().DeleteFile("LOCKED.TXT"));
  }
  {
    SCOPED_TRACE("no image, no volume, or a data area past the end of the image");
    MemoryFs fs;
    EXPECT_EQ(Fat12Volume(fs, "/none.img", false).WriteFile("A", ToBytes("x")), WriteResult::NoDiskette);
    // The image exists but has neither a parameter block nor a known media byte, so the result is
    // Failed and not NoDiskette.
    Disk garbage(Sized(720 * 512, 0));
    EXPECT_EQ(garbage.Volume().WriteFile("A", ToBytes("x")), WriteResult::Failed);
    Bytes cut = b.Build();
    // Only the last sector is gone, half of the last cluster, and the file needs a single byte.
    // The write is still refused, because the layout promises more sectors than the image has.
    cut.resize(cut.size() - 512);
    Disk truncated(cut);
    EXPECT_EQ(truncated.Volume().WriteFile("A", ToBytes("x")), WriteResult::UnsoundLayout);
    EXPECT_EQ(truncated.fs.Mutations(), 0);
  }
  Disk disk(b.Build());
  EXPECT_FALSE(disk.Volume().DeleteFile("LOCKED.TXT"));
  EXPECT_FALSE(disk.Volume().DeleteFile("SUB"));
  EXPECT_FALSE(disk.Volume().DeleteFile("NONE.TXT"));
  EXPECT_EQ(disk.fs.Mutations(), 0);
}

TEST(Fat12Volume, DeletingGivesTheClustersBack) {
  REQUIRE_TOOLS();
  Disk disk(test::MakeImage({320, "", {{"KEEP.TXT", "keep"}}}));
  Fat12Volume v = disk.Volume();
  int before = v.QueryFreeSpace().availableClusters;
  ASSERT_EQ(v.WriteFile("GONE.TXT", Pattern(7000, 3)), WriteResult::Ok);
  EXPECT_TRUE(v.DeleteFile("gone.txt"));
  EXPECT_FALSE(v.Exists("GONE.TXT"));
  EXPECT_EQ(v.QueryFreeSpace().availableClusters, before);
  ExpectClean(disk.Image());
  EXPECT_EQ(test::ToolReadFile(disk.Image(), "KEEP.TXT"), ToBytes("keep"));
}

// Whatever write fails, the file's entry names either the old bytes or the new ones.
TEST(Fat12Volume, AnInterruptedWriteNeverLeavesAnEntryOverGarbage) {
  REQUIRE_TOOLS();
  Bytes old = Pattern(3000, 11), fresh = Pattern(4000, 12);  // 6 clusters, then 8
  for (bool tight : {false, true}) {
    // The tight disk has 3 free clusters and 6 held by the old file: the 8 new ones fit only if
    // old ones are used again. On the roomy 360K disk, where clusters are 1024 bytes, the new file
    // can be stored beside the old one.
    Bytes start = tight ? NearlyFull(3, old) : test::MakeImage({360});
    if (!tight) {
      Disk d(start);
      ASSERT_EQ(d.Volume().WriteFile("OLD.DAT", old), WriteResult::Ok);
      start = d.Image();
    }
    // Each round starts from the same image and lets a later write fail, until the number lies
    // beyond the last write needed and WriteFile returns Ok.
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE(testing::Message() << (tight ? "tight, " : "roomy, ") << "write " << failing << " fails");
      Disk disk(start);
      disk.fs.FailAfter(failing);
      WriteResult result = disk.Volume().WriteFile("OLD.DAT", fresh);
      // Switches the failure off, so that the checks see only what the interrupted write left
      // behind.
      disk.fs.FailAfter(0);
      auto now = disk.Volume().ReadFile("OLD.DAT");
      if (result == WriteResult::Ok) {
        EXPECT_EQ(now, fresh);
        ExpectClean(disk.Image());
        break;
      }
      // In this case the new contents must be complete: what failed is only giving back the old
      // space.
      if (result == WriteResult::SavedSpaceNotFreed) {
        EXPECT_EQ(now, fresh) << "saved means the new file reads back";
      } else {
        EXPECT_EQ(result, WriteResult::Failed);
        // After a failure the file may also be unreadable or gone, but if it reads back, it must
        // be wholly old or wholly new, never a mixture.
        EXPECT_TRUE(!now || *now == old || *now == fresh);
      }
      // Keeps the loop from running for ever if WriteFile never reaches Ok.
      ASSERT_LT(failing, 50);
    }
  }
}

TEST(Fat12Volume, FillingTheEndSlotKeepsLeftoversBehindTheEndUnseen) {
  REQUIRE_TOOLS();
  // Slots after the first 0x00 hold old entries that DOS never shows.
  test::ImageBuilder b(0xFD);
  b.Entry(0, "A       TXT", 0x20, 0x0668, 0, 0);
  b.RawEntry(1, std::array<std::uint8_t, 32>{});
  b.Entry(2, "GHOST   TXT", 0x20, 0x0668, 0, 0);
  Disk disk(b.Build());
  // NEW.TXT takes slot 1, which was the end of the directory. The end then has to move to slot 2:
  // with only slot 1 filled, a search would run on and bring GHOST.TXT back.
  ASSERT_EQ(disk.Volume().WriteFile("NEW.TXT", ToBytes("new")), WriteResult::Ok);
  auto rows = test::Mdir(disk.Image());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].name, "NEW     ");
  EXPECT_FALSE(disk.Volume().Exists("GHOST.TXT"));
  ExpectClean(disk.Image());
}

TEST(Fat12Volume, WritesOntoRealDisks) {
  REQUIRE_TOOLS();
  const std::string folder = test::RealDisksFolder();
  if (std::string why = test::RealDisksMissing(folder); !why.empty()) GTEST_SKIP() << why;
  for (const char* name : {"DESQVIEW-102.img", "SCBC-1990.img", "PCMAG-UTIL-VOL1-1986.img"}) {
    SCOPED_TRACE(name);
    Bytes image = test::ReadBytes(folder + "/" + name);
    ASSERT_FALSE(image.empty());
    Disk disk(image);
    Bytes data = Pattern(2000, 5);
    ASSERT_EQ(disk.Volume().WriteFile("DIR-LIST", data), WriteResult::Ok);
    EXPECT_EQ(test::ToolReadFile(disk.Image(), "DIR-LIST"), data);
    ExpectClean(disk.Image());
    std::size_t rowsBefore = test::Mdir(image).size();
    // The original image is still at hand because Disk works on its own copy. The count rises by
    // one only if the disk had no DIR-LIST before.
    EXPECT_EQ(test::Mdir(disk.Image()).size(), rowsBefore + 1);
  }
}

TEST(Fat12Volume, RandomImagesNeverCrash) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // Every third seed gives a full 360K of noise; the others give fewer than 8000 bytes, so
    // images end within the FATs, the root or the first data clusters.
    Bytes image = Pattern(seed % 3 == 0 ? 720 * 512 : (random() % 8000), seed);
    // Give some of them a believable start so that the deeper code runs.
    if (seed % 2 == 0 && image.size() > 1024) {
      // Bytes 11 to 27 hold the parameter block from bytes per sector to heads, taken from a valid
      // 360K disk. The size condition keeps this copy and the media byte at 512 inside the image.
      Bytes bpb = test::ImageBuilder(0xFD).Build();
      std::copy(bpb.begin() + 11, bpb.begin() + 28, image.begin() + 11);
      image[512] = 0xFD;
    }
    Disk disk(image);
    Fat12Volume v = disk.Volume();
    std::array<std::uint8_t, 512> buffer{};
    // Results are ignored from here on: the test fails only if a call crashes or hangs. The calls
    // share one volume, so the delete also runs on whatever the write made of the image.
    for (unsigned n : {0u, 1u, 5u, 320u, 700u}) v.ReadSector(n, buffer.data());
    v.QueryFreeSpace();
    v.ReadFile("A.TXT");
    v.WriteFile("DIR-LIST", Pattern(3000, seed));
    v.DeleteFile("DIR-LIST");
  }
}

}  // namespace
}  // namespace qz9
