// The kinds table, what a disk is taken for from its first two sectors, and the geometry by
// which a container's sectors are numbered.
#include "platform/disk/disk_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/disk_images.h"

namespace qz9 {
namespace {

// GTEST_SKIP returns from the function it is expanded in, so this has to stand directly in a test
// body; inside a helper it would leave only the helper and the test would run on.
#define REQUIRE_TOOLS() \
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat, mtools or fsck.fat missing"

// Makes no bounds check: the image must hold at least (n + 1) * 512 bytes.
Bytes Sector(const Bytes& image, unsigned n) {
  return Bytes(image.begin() + n * 512, image.begin() + (n + 1) * 512);
}

// A boot sector whose parameter block holds the given fields (all else zero).
Bytes BootSector(unsigned spc, unsigned root, unsigned total, std::uint8_t media, unsigned spf, unsigned spt,
                 unsigned heads, unsigned fats = 2, unsigned bytesPerSector = 512) {
  // Two-byte fields are stored low byte first: a total of 2880 (0x0B40) becomes 40 at 0x13 and 0B
  // at 0x14. The reserved count is fixed at 1. Only the low byte of spf, spt and heads is written,
  // so these must stay below 256.
  Bytes b(512, 0);
  b[0x0B] = static_cast<std::uint8_t>(bytesPerSector), b[0x0C] = static_cast<std::uint8_t>(bytesPerSector >> 8);
  b[0x0D] = static_cast<std::uint8_t>(spc), b[0x0E] = 1, b[0x10] = static_cast<std::uint8_t>(fats);
  b[0x11] = static_cast<std::uint8_t>(root), b[0x12] = static_cast<std::uint8_t>(root >> 8);
  b[0x13] = static_cast<std::uint8_t>(total), b[0x14] = static_cast<std::uint8_t>(total >> 8);
  b[0x15] = media, b[0x16] = static_cast<std::uint8_t>(spf);
  b[0x18] = static_cast<std::uint8_t>(spt), b[0x1A] = static_cast<std::uint8_t>(heads);
  return b;
}

Bytes FatSector(std::uint8_t media) {
  Bytes f(512, 0);
  // FAT12 packs two 12-bit entries into three bytes: with media F0 these three read as FF0 and FFF
  // for entries 0 and 1. The zeros behind them mark free clusters.
  f[0] = media, f[1] = 0xFF, f[2] = 0xFF;
  return f;
}

TEST(DiskFormats, TheKindsTable) {
  const auto& formats = DiskFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    const DiskFormat& f = formats[i];
    SCOPED_TRACE(f.name);
    // A kind's number is its place in the table, so a kind added to the enum needs its row at the
    // same place.
    EXPECT_EQ(static_cast<std::size_t>(f.kind), i);
    if (f.kind == DiskKind::None) {
      EXPECT_STREQ(f.name, "");
      continue;
    }
    EXPECT_EQ(std::strlen(f.name), 20u);
    EXPECT_EQ(f.name[0], ' ');
    // OtherFat12 takes in disks of different sizes, 360K and 1680K among the rows tested below, so
    // it has no single geometry to multiply out.
    if (f.kind == DiskKind::OtherFat12) continue;
    // The capacity is the geometry's, in K.
    EXPECT_EQ(static_cast<unsigned>(f.capacity) * 2, f.cylinders * f.heads * f.sectorsPerTrack);
  }
  struct Row {
    DiskKind kind;
    const char* name;
    int capacity;
    unsigned spt;
    std::uint8_t media;
    unsigned root;
  };
  const Row rows[] = {
      {DiskKind::SingleSided9, " Single-Sided 9-sect", 180, 9, 0xFC, 64},
      {DiskKind::DoubleSided9, " Double-Sided 9-sect", 360, 9, 0xFD, 112},
      {DiskKind::SingleSided8, " Single-Sided 8-sect", 160, 8, 0xFE, 64},
      {DiskKind::DoubleSided8, " Double-Sided 8-sect", 320, 8, 0xFF, 112},
      {DiskKind::DoubleDensity720, " 3.5-inch DD 720K   ", 720, 9, 0xF9, 112},
      {DiskKind::HighDensity1200, " 5.25-inch HD 1.2M  ", 1200, 15, 0xF9, 224},
      {DiskKind::HighDensity1440, " 3.5-inch HD 1.44M  ", 1440, 18, 0xF0, 224},
      {DiskKind::ExtraDensity2880, " 3.5-inch ED 2.88M  ", 2880, 36, 0xF0, 240},
  };
  for (const Row& r : rows) {
    const DiskFormat& f = FormatOf(r.kind);
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(f.name, r.name);
    EXPECT_EQ(f.capacity, r.capacity);
    EXPECT_EQ(f.sectorsPerTrack, r.spt);
    EXPECT_EQ(f.mediaByte, r.media);
    EXPECT_EQ(f.rootEntries, r.root);
    // The flag is set for exactly the four sizes up to 360K; the media byte test below relies on
    // it.
    EXPECT_EQ(f.firstDos, r.capacity <= 360);
  }
}

// Images of every kind made by both tools: the kind, the capacity and the layout they tell.
TEST(IdentifyDisk, ImagesOfEveryKindMadeByMkfsAndMformat) {
  REQUIRE_TOOLS();
  struct Row {
    int kilobytes;
    DiskKind kind;
    unsigned spc, root, rootStart;
  };
  // The root follows one reserved sector and two FATs, so rootStart also checks the FAT size: 19
  // on the 1440K disk means 1 + 2 * 9, and 3 on the 160K disk means 1 + 2 * 1.
  const Row rows[] = {
      {160, DiskKind::SingleSided8, 1, 64, 3},       {180, DiskKind::SingleSided9, 1, 64, 5},
      {320, DiskKind::DoubleSided8, 2, 112, 3},      {360, DiskKind::DoubleSided9, 2, 112, 5},
      {720, DiskKind::DoubleDensity720, 2, 112, 7},  {1200, DiskKind::HighDensity1200, 1, 224, 15},
      {1440, DiskKind::HighDensity1440, 1, 224, 19}, {2880, DiskKind::ExtraDensity2880, 2, 240, 19},
      {1680, DiskKind::OtherFat12, 1, 224, 21},
  };
  for (const Row& r : rows) {
    for (test::Formatter formatter : {test::Formatter::MkfsFat, test::Formatter::Mformat}) {
      // Sizes up to 360K are tried with mkfs.fat alone; from 720K up both tools make an image.
      if (r.kilobytes <= 360 && formatter == test::Formatter::Mformat) continue;
      SCOPED_TRACE(testing::Message() << r.kilobytes << (formatter == test::Formatter::Mformat ? " mformat" : " mkfs.fat"));
      test::DiskLayout layout(r.kilobytes);
      layout.formatter = formatter;
      Bytes image = test::MakeImage(layout);
      DiskIdentity id = IdentifyDisk(Sector(image, 0), Sector(image, 1));
      EXPECT_EQ(id.kind, r.kind);
      EXPECT_EQ(id.capacity, r.kilobytes);
      EXPECT_EQ(id.layout.sectorsPerCluster, r.spc);
      EXPECT_EQ(id.layout.rootEntries, r.root);
      EXPECT_EQ(id.layout.RootStart(), r.rootStart);
      // The layout has to account for the whole image, with no sector left over at the end.
      EXPECT_EQ(id.layout.totalSectors * 512u, image.size());
    }
  }
}

TEST(IdentifyDisk, TheMediaByteOfTheFourKindsWinsOverAnyParameterBlock) {
  // A 1.44M parameter block on a disk whose FAT starts with FD: a 360K disk, read as such.
  Bytes boot = BootSector(1, 224, 2880, 0xF0, 9, 18, 2);
  // The boot sector stays the same for all four values, so only the first byte of the FAT can
  // change the answer.
  for (std::uint8_t media : {0xFC, 0xFD, 0xFE, 0xFF}) {
    SCOPED_TRACE(int(media));
    DiskIdentity id = IdentifyDisk(boot, FatSector(media));
    EXPECT_TRUE(FormatOf(id.kind).firstDos);
    EXPECT_EQ(FormatOf(id.kind).mediaByte, media);
    // The capacity is the table's too: for FD it is 360, not the 1440 that the block's 2880
    // sectors would give.
    EXPECT_EQ(id.capacity, FormatOf(id.kind).capacity);
    // No parameter block at all: the same kind.
    EXPECT_EQ(IdentifyDisk(Bytes(512, 0), FatSector(media)).kind, id.kind);
  }
}

TEST(IdentifyDisk, AParameterBlockNamesAKindByItsGeometry) {
  struct Row {
    const char* what;
    Bytes boot;
    std::uint8_t media;
    DiskKind kind;
    int capacity;
  };
  // The refused rows each break one rule. A 2-sector FAT holds 682 entries, too few for 2861
  // clusters. 8100 sectors less 1 + 64 + 14 leave 8021 clusters, beyond the 4084 FAT12 can have.
  // 4000 root entries take 250 sectors from sector 3 on, past the end of a 250-sector disk. A 360K
  // geometry with media F9 is only OtherFat12, as the four small kinds go by their own media
  // bytes.
  const Row rows[] = {
      {"720K", BootSector(2, 112, 1440, 0xF9, 3, 9, 2), 0xF9, DiskKind::DoubleDensity720, 720},
      {"1.2M", BootSector(1, 224, 2400, 0xF9, 7, 15, 2), 0xF9, DiskKind::HighDensity1200, 1200},
      {"1.44M", BootSector(1, 224, 2880, 0xF0, 9, 18, 2), 0xF0, DiskKind::HighDensity1440, 1440},
      {"1.44M with an unusual media byte", BootSector(1, 224, 2880, 0xF8, 9, 18, 2), 0xF8, DiskKind::HighDensity1440, 1440},
      {"2.88M", BootSector(2, 240, 5760, 0xF0, 9, 36, 2), 0xF0, DiskKind::ExtraDensity2880, 2880},
      {"1.68M", BootSector(1, 224, 3360, 0xF0, 10, 21, 2), 0xF0, DiskKind::OtherFat12, 1680},
      {"360K geometry, media F9", BootSector(2, 112, 720, 0xF9, 2, 9, 2), 0xF9, DiskKind::OtherFat12, 360},
      {"1.44M sectors on 9-sector tracks", BootSector(1, 224, 2880, 0xF0, 9, 9, 2), 0xF0, DiskKind::OtherFat12, 1440},
      {"one FAT", BootSector(1, 224, 2880, 0xF0, 9, 18, 2, 1), 0xF0, DiskKind::HighDensity1440, 1440},
      {"bytes per sector 1024", BootSector(1, 224, 2880, 0xF0, 9, 18, 2, 2, 1024), 0xF0, DiskKind::None, 0},
      {"no root entries", BootSector(1, 0, 2880, 0xF0, 9, 18, 2), 0xF0, DiskKind::None, 0},
      {"no FATs", BootSector(1, 224, 2880, 0xF0, 9, 18, 2, 0), 0xF0, DiskKind::None, 0},
      {"a FAT too small for its clusters", BootSector(1, 224, 2880, 0xF0, 2, 18, 2), 0xF0, DiskKind::None, 0},
      {"FAT16-sized: 8000 clusters", BootSector(1, 224, 8100, 0xF8, 32, 18, 2), 0xF8, DiskKind::None, 0},
      {"root past the end", BootSector(1, 4000, 250, 0xF0, 1, 18, 2), 0xF0, DiskKind::None, 0},
      {"zeroed", Bytes(512, 0), 0xF0, DiskKind::None, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    DiskIdentity id = IdentifyDisk(r.boot, FatSector(r.media));
    EXPECT_EQ(id.kind, r.kind);
    EXPECT_EQ(id.capacity, r.capacity);
  }
  // A boot sector that could not be read, or half of one.
  EXPECT_EQ(IdentifyDisk(Bytes{}, FatSector(0xF0)).kind, DiskKind::None);
  // F0 is not one of the four media bytes that decide alone, so without a whole boot sector
  // nothing is left to name a kind.
  EXPECT_EQ(IdentifyDisk(Bytes(100, 0), FatSector(0xF0)).kind, DiskKind::None);
}

TEST(DecideGeometry, ParameterBlockThenMediaByteThenTheContainer) {
  // Differs from the expected geometry of each row decided by other means, so a wrong fall back to
  // the container shows up.
  const Geometry container{80, 2, 9};
  struct Row {
    const char* what;
    Bytes boot;
    std::uint8_t media;
    Geometry expected;
  };
  // Cylinders come from the total: 3360 / (21 * 2) = 80 and 720 / (9 * 2) = 40. With 99 heads of
  // 18 sectors, 2880 does not divide evenly, and F0 names no kind by itself, so the container's
  // geometry stands.
  const Row rows[] = {
      {"1.44M parameter block", BootSector(1, 224, 2880, 0xF0, 9, 18, 2), 0xF0, {80, 2, 18}},
      {"1.68M parameter block", BootSector(1, 224, 3360, 0xF0, 10, 21, 2), 0xF0, {80, 2, 21}},
      // The first DOS wrote no parameter block: a 160K disk is 8 sectors a track, whatever
      // the container's guess.
      {"160K without a parameter block", Bytes(512, 0), 0xFE, {40, 1, 8}},
      {"320K without a parameter block", Bytes(512, 0), 0xFF, {40, 2, 8}},
      {"180K without a parameter block", Bytes(512, 0), 0xFC, {40, 1, 9}},
      {"360K parameter block", BootSector(2, 112, 720, 0xFD, 2, 9, 2), 0xFD, {40, 2, 9}},
      {"no kind: the container's", Bytes(512, 0), 0x00, container},
      {"a parameter block of 99 heads", BootSector(1, 224, 2880, 0xF0, 9, 18, 99), 0xF0, container},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(DecideGeometry(r.boot, FatSector(r.media), container), r.expected);
  }
}

}  // namespace
}  // namespace qz9
