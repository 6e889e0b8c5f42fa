// The FAT writer's safety: no write to a layout that is not a sound FAT12 one, none on a FAT
// whose chains disagree with the directories, lost clusters given back, the whole
// read-modify-write under the image's lock, and free space from the boot sector and FAT alone.
#include <gtest/gtest.h>

#include "platform/disk/fat12_volume.h"
#include "support/disk_images.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::ToBytes;

#define REQUIRE_TOOLS() \
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat, mtools or fsck.fat missing"

constexpr const char* ImagePath = "/a.img";

// The fields of an image's parameter block and the places they give, read independently.
struct Image {
  explicit Image(Bytes b) : bytes(std::move(b)) {}
  unsigned U8(std::size_t at) const { return bytes[at]; }
  unsigned U16(std::size_t at) const { return bytes[at] | bytes[at + 1] << 8; }
  unsigned ClusterSize() const { return U8(0x0D); }
  unsigned FatStart() const { return U16(0x0E); }
  unsigned FatSectors() const { return U16(0x16); }
  unsigned RootStart() const { return FatStart() + U8(0x10) * FatSectors(); }
  // FAT entry n, in every copy.
  unsigned Fat(unsigned n) const {
    std::size_t at = FatStart() * 512 + n + n / 2;
    unsigned v = U16(at);
    return n & 1 ? v >> 4 : v & 0xFFF;
  }
  void SetFat(unsigned n, unsigned value) {
    for (unsigned k = 0; k < U8(0x10); ++k) {
      std::size_t at = (FatStart() + k * FatSectors()) * 512 + n + n / 2;
      unsigned v = U16(at);
      v = n & 1 ? (v & 0x000F) | (value << 4) : (v & 0xF000) | value;
      bytes[at] = static_cast<std::uint8_t>(v), bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  // The root entry of an 11-byte name.
  std::size_t Entry(const std::string& name11) const {
    for (std::size_t at = RootStart() * 512;; at += 32)
      if (std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 11) == name11) return at;
  }
  unsigned StartOf(const std::string& name11) const { return U16(Entry(name11) + 26); }
  void SetStart(const std::string& name11, unsigned cluster) {
    std::size_t at = Entry(name11) + 26;
    bytes[at] = static_cast<std::uint8_t>(cluster), bytes[at + 1] = static_cast<std::uint8_t>(cluster >> 8);
  }
  void SetSize(const std::string& name11, std::uint32_t size) {
    std::size_t at = Entry(name11) + 28;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  // The clusters of a chain, as the FAT gives them.
  std::vector<unsigned> Chain(unsigned start) const {
    std::vector<unsigned> chain;
    for (unsigned c = start; c >= 2 && c < 0xFF0 && chain.size() < 5000; c = Fat(c)) chain.push_back(c);
    return chain;
  }
  unsigned FirstFree() const {
    for (unsigned c = 2;; ++c)
      if (Fat(c) == 0) return c;
  }
  Bytes bytes;
};

struct Disk {
  explicit Disk(const Bytes& image) {
    fs.AddDirectory("/");
    fs.Put(ImagePath, image);
  }
  Fat12Volume Volume() {
    Fat12Volume v(fs, ImagePath, false);
    v.SetStamp(DosStamp{0x0668, 0x6000});
    return v;
  }
  const Bytes& Bytes_() { return fs.files.at(ImagePath); }
  MemoryFs fs;
};

// A 360K disk as mtools leaves it: an old list file of three clusters, a read-me of two, an
// empty file, and a subdirectory with a file of its own.
Bytes ListedDisk(int kilobytes = 360) {
  test::DiskLayout layout(kilobytes, "LISTED",
                      {{"DIR-LIST", std::string(kilobytes == 360 ? 3000 : 1500, 'L')},
                       {"README.TXT", std::string(kilobytes == 360 ? 2000 : 1000, 'R')},
                       {"EMPTY.TXT", ""}});
  Bytes image = test::MakeImage(layout);
  test::TempDir dir;
  test::WriteBytes(dir.File("d.img"), image);
  test::WriteBytes(dir.File("INNER.TXT"), ToBytes("inside"));
  test::ToolResult r = test::RunTool("mmd -i " + test::ShellQuote(dir.File("d.img")) + " ::SUB && mcopy -i " +
                                     test::ShellQuote(dir.File("d.img")) + " " + test::ShellQuote(dir.File("INNER.TXT")) + " ::SUB/INNER.TXT");
  if (r.status != 0) throw std::runtime_error(r.output);
  return test::ReadBytes(dir.File("d.img"));
}

// INNER.TXT's entry in SUB's first cluster.
std::size_t InnerEntry(const Image& im) {
  unsigned sub = im.StartOf("SUB        ");
  unsigned rootSectors = (im.U16(0x11) * 32 + 511) / 512;
  std::size_t cluster = (im.RootStart() + rootSectors + (sub - 2) * im.ClusterSize()) * 512;
  for (std::size_t at = cluster;; at += 32)
    if (std::string(im.bytes.begin() + static_cast<long>(at), im.bytes.begin() + static_cast<long>(at) + 11) == "INNER   TXT") return at;
}

TEST(FatWriter, LayoutsThatAreNotSoundFat12AreNeverWritten) {
  REQUIRE_TOOLS();
  struct Case {
    const char* what;
    int kilobytes;
    std::function<void(Image&)> damage;
  };
  const std::vector<Case> cases = {
      // Written as told, 200 FAT copies would cover the directory and the files' data.
      {"a FAT count of 200", 360, [](Image& im) { im.bytes[0x10] = 200; }},
      {"three FATs on a 1.44M disk", 1440, [](Image& im) { im.bytes[0x10] = 3; }},
      // The directory is read at its standard place (sectors 5 to 11); this parameter block
      // puts a root of 224 entries there and the data behind it.
      {"a 360K parameter block unlike the layout the disk is read with", 360,
       [](Image& im) { im.bytes[0x11] = 224 & 0xFF, im.bytes[0x12] = 0; }},
      {"an image cut short of its data area", 1440, [](Image& im) { im.bytes.resize(1000 * 1024); }},
      {"a parameter block larger than the image", 720,
       [](Image& im) { im.bytes[0x13] = 0xD0, im.bytes[0x14] = 0x07; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image im(ListedDisk(c.kilobytes));
    c.damage(im);
    Disk disk(im.bytes);
    EXPECT_EQ(disk.Volume().WriteFile("DIR-LIST", Bytes(5000, 'n')), WriteResult::UnsoundLayout);
    EXPECT_EQ(disk.Volume().WriteFile("NEW.TXT", Bytes(10, 'n')), WriteResult::UnsoundLayout);
    EXPECT_FALSE(disk.Volume().DeleteFile("README.TXT"));
    EXPECT_TRUE(disk.Bytes_() == im.bytes);
  }
  // One FAT is sound: written, and fsck.fat agrees.
  test::TempDir dir;
  ASSERT_EQ(test::RunTool("mkfs.fat -C --invariant -F 12 -f 1 " + test::ShellQuote(dir.File("one.img")) + " 1440 >/dev/null").status, 0);
  Disk disk(test::ReadBytes(dir.File("one.img")));
  ASSERT_EQ(Image(disk.Bytes_()).U8(0x10), 1u);
  EXPECT_EQ(disk.Volume().WriteFile("DIR-LIST", Bytes(5000, 'n')), WriteResult::Ok);
  test::ToolResult fsck = test::CheckImage(disk.Bytes_());
  EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
  EXPECT_EQ(test::ToolReadFile(disk.Bytes_(), "DIR-LIST"), Bytes(5000, 'n'));
}

TEST(FatWriter, FatsThatDisagreeWithTheDirectoriesAreNeverWritten) {
  REQUIRE_TOOLS();
  const std::string list = "DIR-LIST   ", readme = "README  TXT", empty = "EMPTY   TXT";
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
  };
  const std::vector<Case> cases = {
      // The list file's chain runs into the read-me's clusters: freed and overwritten, the
      // read-me would be lost.
      {"a chain running into another file's cluster",
       [&](Image& im) { im.SetFat(im.Chain(im.StartOf(list)).back(), im.StartOf(readme)); }},
      {"a chain too short for its file", [&](Image& im) { im.SetSize(readme, 5000); }},
      {"a chain into a free cluster", [&](Image& im) { im.SetFat(im.Chain(im.StartOf(list))[1], im.FirstFree()); }},
      {"a chain that loops", [&](Image& im) { im.SetFat(im.Chain(im.StartOf(readme))[1], im.StartOf(readme)); }},
      {"a chain ending in a bad cluster", [&](Image& im) { im.SetFat(im.Chain(im.StartOf(readme))[1], 0xFF7); }},
      {"a chain leaving the data area", [&](Image& im) { im.SetFat(im.Chain(im.StartOf(readme))[0], 0xF00); }},
      {"a first cluster outside the data area", [&](Image& im) { im.SetStart(readme, 4000); }},
      {"an empty file holding another file's cluster", [&](Image& im) { im.SetStart(empty, im.StartOf(readme)); }},
      {"a file of some size without a cluster", [&](Image& im) { im.SetStart(readme, 0); }},
      {"a file in a subdirectory sharing a root file's cluster",
       [&](Image& im) {
         std::size_t at = InnerEntry(im) + 26;
         im.bytes[at] = static_cast<std::uint8_t>(im.StartOf(readme)), im.bytes[at + 1] = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image im(ListedDisk());
    c.damage(im);
    Disk disk(im.bytes);
    // Two list-file writes, as two runs of option 3.
    EXPECT_EQ(disk.Volume().WriteFile("DIR-LIST", Bytes(2500, 'a')), WriteResult::InconsistentFat);
    EXPECT_EQ(disk.Volume().WriteFile("DIR-LIST", Bytes(4000, 'b')), WriteResult::InconsistentFat);
    EXPECT_EQ(disk.Volume().WriteFile("OTHER.TXT", Bytes(10, 'c')), WriteResult::InconsistentFat);
    EXPECT_FALSE(disk.Volume().DeleteFile("DIR-LIST"));
    EXPECT_TRUE(disk.Bytes_() == im.bytes);
  }
}

// A chain longer than its file is what a write killed before its entry grew leaves: no
// fault, and replacing the file gives the whole chain back.
TEST(FatWriter, AChainLongerThanItsFileIsWrittenOver) {
  REQUIRE_TOOLS();
  Image im(ListedDisk());
  im.SetSize("DIR-LIST   ", 1000);
  Disk disk(im.bytes);
  EXPECT_EQ(disk.Volume().WriteFile("DIR-LIST", Bytes(200, 'a')), WriteResult::Ok);
  test::ToolResult fsck = test::CheckImage(disk.Bytes_());
  EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
  EXPECT_EQ(test::ToolReadFile(disk.Bytes_(), "README.TXT"), Bytes(2000, 'R'));
}

// A write killed after the FATs and before the entry leaves clusters that no entry claims:
// the next write gives them back, and fsck.fat then finds nothing to mend.
TEST(FatWriter, LostClustersAreGivenBackByTheNextWrite) {
  REQUIRE_TOOLS();
  Image im(ListedDisk());
  unsigned a = im.FirstFree();
  im.SetFat(a, a + 1), im.SetFat(a + 1, a + 2), im.SetFat(a + 2, 0xFFF);
  ASSERT_FALSE(test::FsckClean(test::CheckImage(im.bytes)));
  {
    Disk disk(im.bytes);
    ASSERT_EQ(disk.Volume().WriteFile("DIR-LIST", Bytes(2500, 'a')), WriteResult::Ok);
    test::ToolResult fsck = test::CheckImage(disk.Bytes_());
    EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
    EXPECT_EQ(test::ToolReadFile(disk.Bytes_(), "DIR-LIST"), Bytes(2500, 'a'));
    EXPECT_EQ(test::ToolReadFile(disk.Bytes_(), "SUB/INNER.TXT"), ToBytes("inside"));
  }
  {
    Disk disk(im.bytes);
    FreeSpace before = disk.Volume().QueryFreeSpace();
    EXPECT_TRUE(disk.Volume().ReclaimLostClusters());
    EXPECT_EQ(disk.Volume().QueryFreeSpace().availableClusters, before.availableClusters + 3);
    EXPECT_TRUE(test::FsckClean(test::CheckImage(disk.Bytes_())));
  }
}

// Free space from the boot sector and the FAT only: a 180K image cut after sector 7 (its FAT
// whole, its directory not) has all its free clusters.
TEST(FatWriter, FreeSpaceNeedsOnlyTheBootSectorAndTheFat) {
  REQUIRE_TOOLS();
  Bytes whole = test::MakeImage(test::DiskLayout(180, "", {{"A.TXT", std::string(3000, 'a')}}));
  Bytes cut(whole.begin(), whole.begin() + 8 * 512);
  Disk all(whole), part(cut);
  FreeSpace expected = all.Volume().QueryFreeSpace();
  ASSERT_EQ(expected.availableClusters, 351 - 6);
  FreeSpace got = part.Volume().QueryFreeSpace();
  EXPECT_EQ(got.availableClusters, expected.availableClusters);
  EXPECT_EQ(got.sectorsPerCluster, expected.sectorsPerCluster);
  EXPECT_EQ(got.bytesPerSector, 512);
  EXPECT_EQ(got.totalClusters, expected.totalClusters);
  // Cut inside the FAT: no answer.
  Disk fatCut(Bytes(whole.begin(), whole.begin() + 2 * 512));
  EXPECT_EQ(fatCut.Volume().QueryFreeSpace().bytesPerSector, 0);
}

// A store that notes whether every change to the image happened under a lock held on it.
class WatchedFs : public MemoryFs {
 public:
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override {
    if (!Locked(path)) ++unlockedWrites;
    ++writes;
    return MemoryFs::WriteAt(path, offset, bytes);
  }
  int writes = 0, unlockedWrites = 0;
};

TEST(FatWriter, TheWholeWriteIsUnderTheImagesLock) {
  REQUIRE_TOOLS();
  Bytes image = ListedDisk();
  WatchedFs fs;
  fs.AddDirectory("/");
  fs.Put(ImagePath, image);
  {
    // Another program holds the image: nothing is written, and the user is told.
    auto other = fs.Lock(ImagePath, LockMode::Exclusive, 0);
    ASSERT_TRUE(other);
    EXPECT_EQ(Fat12Volume(fs, ImagePath, false).WriteFile("DIR-LIST", Bytes(100, 'x')), WriteResult::InUse);
    EXPECT_FALSE(Fat12Volume(fs, ImagePath, false).DeleteFile("README.TXT"));
    EXPECT_EQ(fs.writes, 0);
    EXPECT_TRUE(fs.files.at(ImagePath) == image);
  }
  EXPECT_EQ(Fat12Volume(fs, ImagePath, false).WriteFile("DIR-LIST", Bytes(100, 'x')), WriteResult::Ok);
  EXPECT_TRUE(Fat12Volume(fs, ImagePath, false).DeleteFile("README.TXT"));
  EXPECT_GT(fs.writes, 3);
  EXPECT_EQ(fs.unlockedWrites, 0);
  EXPECT_FALSE(fs.Locked(ImagePath));
}

// A catalogue kept on a diskette holds the image's lock through the drives for a whole
// change: the files it writes there take no second lock, which would wait on the first.
TEST(FatWriter, WritesUnderTheCataloguesOwnLockOnTheDiskette) {
  REQUIRE_TOOLS();
  MemoryFs fs;
  fs.AddDirectory("/");
  fs.Put(ImagePath, ListedDisk());
  Drives drives(fs, 2);
  drives.AddImage('A', ImagePath);
  for (LockMode mode : {LockMode::Exclusive, LockMode::Shared}) {
    auto catalogue = drives.Lock("A:QZ9.LCK", mode, 0);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(drives.WriteFile("A:QZ9.DTA", Bytes(300, 'r')), WriteResult::Ok);
    EXPECT_TRUE(drives.DeleteFile("A:QZ9.DTA"));
  }
  // Let go: another program's lock is waited for, then refused.
  auto other = fs.Lock(ImagePath, LockMode::Exclusive, 0);
  EXPECT_EQ(drives.WriteFile("A:QZ9.DTA", Bytes(300, 'r')), WriteResult::InUse);
}

}  // namespace
}  // namespace qz9
