// A data diskette on which a killed write left clusters that no file claims: the next start
// gives them back, so that fsck.fat finds nothing to mend and the catalogue is as it was.
#include <gtest/gtest.h>

#include "store/catalog.h"
#include "support/disk_images.h"
#include "testing/test_context.h"
#include "app/catalog_screens.h"

namespace qz9 {
namespace {

// FAT12 entry n set to value in every FAT copy of a raw image (offsets from its boot sector).
void SetFatEntry(Bytes& image, unsigned n, unsigned value) {
  const unsigned reserved = image[14] | (image[15] << 8);
  const unsigned fats = image[16];
  const unsigned fatSectors = image[22] | (image[23] << 8);
  for (unsigned copy = 0; copy < fats; ++copy) {
    std::size_t at = (reserved + copy * fatSectors) * 512 + n * 3 / 2;
    if (n % 2 == 0) {
      image[at] = static_cast<std::uint8_t>(value & 0xFF);
      image[at + 1] = static_cast<std::uint8_t>((image[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
      image[at] = static_cast<std::uint8_t>((image[at] & 0x0F) | ((value & 0x0F) << 4));
      image[at + 1] = static_cast<std::uint8_t>(value >> 4);
    }
  }
}

TEST(LostClusters, TheNextStartGivesThemBackOnTheDataDiskette) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  const std::string records = std::string("README  .TXTDATA    ") + std::string(60, ' ') + "\r\n" +
                              std::string("\\\x1a") + std::string(78, ' ') + "\r\n";
  const std::string index = " 1 \r\n 1 \r\n\"DATA     Double-Sided 9-sect 300K free    1    1\"\r\n";
  Bytes image = test::MakeImage(test::DiskLayout(360, "DATA", {{"QZ9.DTA", records}, {"QZ9.DT2", index}}));
  // Three clusters, chained, claimed by no entry.
  SetFatEntry(image, 300, 301);
  SetFatEntry(image, 301, 302);
  SetFatEntry(image, 302, 0xFFF);
  ASSERT_FALSE(test::FsckClean(test::CheckImage(image)));

  test::TestContext t;
  Context& p = t.p;
  p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
  p.ParameterTable.entry[Entry::DataDrive] = "B:";
  t.fs().AddDirectory("/img");
  t.fs().Put("/img/data.img", image);
  p.machine.drives.AddImage('B', "/img/data.img");
  LoadDiskIndex(p);
  EXPECT_EQ(1, p.catalog.DiskIndex.diskCount);
  const Bytes& after = t.fs().files["/img/data.img"];
  test::ToolResult fsck = test::CheckImage(after);
  EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
  EXPECT_EQ(test::ToolReadFile(after, "QZ9.DTA"), test::ToBytes(records));
  EXPECT_EQ(test::ToolReadFile(after, "QZ9.DT2"), test::ToBytes(index));
}

}  // namespace
}  // namespace qz9
