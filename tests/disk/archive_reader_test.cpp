// Archives read in one pass: the bytes taken from the host for every image of an archive stay
// within a small multiple of the archive's size (a reader that started again from the front
// for every member would read it once per member), and every member is its own image, two of
// one name included. The archives are made by zip, tar and python's zipfile.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/disk/archive_reader.h"
#include "platform/disk/diskette.h"
#include "support/disk_images.h"
#include "testing/memory_machine.h"

namespace qz9 {
namespace {

using test::ShellQuote;

// A memory host that counts what is read from it.
class CountingFs : public MemoryFs {
 public:
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override {
    auto bytes = MemoryFs::ReadAt(path, offset, count);
    if (bytes) read += bytes->size();
    return bytes;
  }
  std::optional<Bytes> Read(const std::string& path) override {
    auto bytes = MemoryFs::Read(path);
    if (bytes) read += bytes->size();
    return bytes;
  }
  std::uint64_t read = 0;
};

void RunOk(const std::string& command) {
  test::ToolResult r = test::RunTool(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// Every sector of the device, as its image's bytes.
Bytes Sectors(SectorDevice& device, std::size_t size) {
  Bytes out(size);
  for (std::size_t at = 0; at < size; at += 512)
    if (device.Read(at / 512, 1, out.data() + at) != SectorOk) return {};
  return out;
}

// The archive's images listed and each opened, as qz9-import reads them.
struct ArchiveRead {
  std::vector<ImageSource> images;
  std::vector<Bytes> bytes;  // each image's sectors (empty for one that is no diskette)
  std::uint64_t hostBytes = 0;
};
ArchiveRead ReadAll(const Bytes& archive, std::size_t imageSize) {
  CountingFs fs;
  fs.AddDirectory("/d");
  fs.Put("/d/disks", archive);
  ArchiveRead r;
  ImageListing listing = ListImages(fs, "/d/disks");
  EXPECT_EQ(listing.problem, "");
  r.images = listing.images;
  for (const ImageSource& image : listing.images) {
    std::unique_ptr<SectorDevice> device = OpenDiskette(fs, image);
    r.bytes.push_back(device->Problem().empty() && imageSize ? Sectors(*device, imageSize) : Bytes{});
  }
  r.hostBytes = fs.read;
  return r;
}

TEST(ArchiveOnePass, TwoThousandMembersOfAZipAreReadInOnePass) {
  if (test::RunTool("command -v python3").status != 0) GTEST_SKIP() << "python3 missing";
  test::TempDir dir;
  RunOk("cd " + ShellQuote(dir.Path()) +
        " && python3 -c \"import zipfile; z = zipfile.ZipFile('many.zip', 'w'); "
        "[z.writestr('m%04d.img' % i, b'x') for i in range(2000)]; z.close()\"");
  const Bytes zip = test::ReadBytes(dir.File("many.zip"));
  ASSERT_FALSE(zip.empty());
  ArchiveRead r = ReadAll(zip, 0);
  ASSERT_EQ(r.images.size(), 2000u);
  EXPECT_EQ(r.images.front().member, "m0000.img");
  EXPECT_EQ(r.images.back().member, "m1999.img");
  // Once over the archive (its central directory and its members), with room for libarchive's
  // look-ahead; 2,000 starts from the front would read its directory 2,000 times.
  EXPECT_LE(r.hostBytes, 3 * zip.size()) << "archive of " << zip.size() << " bytes";
  ASSERT_TRUE(r.images.front().archive);
  EXPECT_EQ(r.images.front().archive->Opens(), 1);
}

// A tgz is one compressed stream: within the reader's budget its images are kept as the
// listing passes them; past it they are read on from where the reader stands, keeping the
// next ones to be asked for, also when the archive holds them in the reverse order.
TEST(ArchiveOnePass, ImagesOfATgzAreReadInOnePassWithinTheBudgetAndAFewPastIt) {
  if (!test::ToolsAvailable() || test::RunTool("command -v tar && command -v gzip").status != 0)
    GTEST_SKIP() << "mkfs.fat, mtools, tar or gzip missing";
  struct Case {
    int kilobytes, count;
    bool reversed;  // the archive holds them from the last name to the first
    int opens;      // of the archive from its front
  };
  for (const Case& c : {Case{160, 150, false, 1}, Case{360, 200, false, 2}, Case{360, 200, true, 3}}) {
    SCOPED_TRACE(std::to_string(c.count) + " images of " + std::to_string(c.kilobytes) + "K" +
                 (c.reversed ? ", reversed" : ""));
    test::TempDir dir;
    const Bytes raw = test::MakeImage(test::DiskLayout(c.kilobytes, "SAME", {{"A.TXT", "a"}}));
    RunOk("mkdir " + ShellQuote(dir.File("in")));
    test::WriteBytes(dir.File("in/disk0000.img"), raw);
    RunOk("cd " + ShellQuote(dir.File("in")) + " && for i in $(seq 1 " + std::to_string(c.count - 1) +
          "); do cp disk0000.img $(printf 'disk%04d.img' $i); done && ls | sort" + (c.reversed ? " -r" : "") +
          " | tar -czf ../disks.tgz -T -");
    const Bytes tgz = test::ReadBytes(dir.File("disks.tgz"));
    ArchiveRead r = ReadAll(tgz, raw.size());
    ASSERT_EQ(r.images.size(), static_cast<std::size_t>(c.count));
    for (const Bytes& b : r.bytes) EXPECT_TRUE(b == raw);
    EXPECT_LE(r.hostBytes, static_cast<std::uint64_t>(c.opens + 1) * tgz.size());
    EXPECT_EQ(r.images.front().archive->Opens(), c.opens);
  }
}

// Python's zipfile writes a second member of one name (with a warning); each is an image of
// its own, the second shown with "#2", and either is found again by its name and number.
TEST(ArchiveOnePass, TwoMembersOfOneNameAreTwoImages) {
  if (!test::ToolsAvailable() || test::RunTool("command -v python3").status != 0)
    GTEST_SKIP() << "mkfs.fat, mtools or python3 missing";
  test::TempDir dir;
  const Bytes one = test::MakeImage(test::DiskLayout(360, "ONE", {{"ONE.TXT", "1"}}));
  const Bytes two = test::MakeImage(test::DiskLayout(360, "TWO", {{"TWO.TXT", "2"}}));
  test::WriteBytes(dir.File("one.img"), one);
  test::WriteBytes(dir.File("two.img"), two);
  RunOk("cd " + ShellQuote(dir.Path()) +
        " && python3 -W ignore -c \"import zipfile; z = zipfile.ZipFile('same.zip', 'w'); "
        "z.write('one.img', 'disk.img'); z.write('two.img', 'disk.img'); z.close()\"");
  RunOk("unzip -l " + ShellQuote(dir.File("same.zip")) + " | grep -c ' disk.img$' | grep -qx 2");
  const Bytes zip = test::ReadBytes(dir.File("same.zip"));
  ArchiveRead r = ReadAll(zip, one.size());
  ASSERT_EQ(r.images.size(), 2u);
  EXPECT_EQ(r.images[0].Display(), "/d/disks/disk.img");
  EXPECT_EQ(r.images[1].Display(), "/d/disks/disk.img#2");
  EXPECT_FALSE(r.images[0] == r.images[1]);
  EXPECT_TRUE(r.bytes[0] == one);
  EXPECT_TRUE(r.bytes[1] == two);

  // Named by path and number alone (as a stored image path names it), without the listing.
  MemoryFs fs;
  fs.AddDirectory("/d");
  fs.Put("/d/disks", zip);
  for (int occurrence : {1, 2, 3}) {
    SCOPED_TRACE(occurrence);
    std::unique_ptr<SectorDevice> device = OpenDiskette(fs, ImageSource{"/d/disks", "disk.img", occurrence});
    if (occurrence == 3) {
      EXPECT_EQ(device->Problem(), "disk.img: it is no longer in the archive.");
    } else {
      EXPECT_TRUE(Sectors(*device, one.size()) == (occurrence == 1 ? one : two));
    }
  }
}

}  // namespace
}  // namespace qz9
