// The images a run is given: folders walked in natural order, files tried by extension or by
// the size of a raw diskette, named PATHs always tried, and no loop through a link.
#include <gtest/gtest.h>

#include "import/collection.h"
#include "testing/memory_machine.h"

namespace qz9 {
namespace {

std::vector<std::string> Paths(const Collection& c) {
  std::vector<std::string> out;
  for (const ImageCandidate& i : c.images) out.push_back((i.problem.empty() ? "" : i.problem + " ") + i.path);
  return out;
}

TEST(GatherImages, AFolderInNaturalOrderWithItsSubfoldersAmongItsFiles) {
  MemoryFs fs;
  fs.AddDirectory("/");
  fs.AddDirectory("/set");
  fs.AddDirectory("/set/disk3");
  fs.AddDirectory("/set/disk3/inner");
  fs.AddDirectory("/set/empty");
  fs.Put("/set/DISK10.IMG", "x");
  fs.Put("/set/disk2.img", "x");
  fs.Put("/set/disk1.ZIP", "x");
  fs.Put("/set/disk3/a.td0", "x");
  fs.Put("/set/disk3/inner/b.imd", "x");
  fs.Put("/set/disk4.bin", Bytes(368640, 0));  // a raw 360K image by its size
  fs.Put("/set/disk5.bin", Bytes(368641, 0));  // one byte more: not a diskette
  fs.Put("/set/readme.txt", "notes");
  fs.Put("/set/img", "no extension, only the letters");
  const std::vector<std::string> expected = {
      "/set/disk1.ZIP", "/set/disk2.img", "/set/disk3/a.td0", "/set/disk3/inner/b.imd", "/set/disk4.bin",
      "/set/DISK10.IMG",
  };
  Collection c = GatherImages(fs, {"/set"}, nullptr);
  EXPECT_EQ(Paths(c), expected);
  EXPECT_EQ(c.passedOver, 3);
  EXPECT_TRUE(c.loops.empty());
}

TEST(GatherImages, NamedPathsAreAlwaysTriedAndMissingOnesKept) {
  MemoryFs fs;
  fs.AddDirectory("/");
  fs.AddDirectory("/d");
  fs.Put("/notes.txt", "a named file is tried whatever its name");
  fs.Put("/d/x.flp", "x");
  Collection c = GatherImages(fs, {"/notes.txt", "/gone.img", "/d"}, nullptr);
  EXPECT_EQ(Paths(c), (std::vector<std::string>{"/notes.txt", "no such file or folder /gone.img", "/d/x.flp"}));
  EXPECT_EQ(c.passedOver, 0);
}

TEST(GatherImages, AFolderLinkingBackIsNotWalkedAgain) {
  // /top/again stands for a link to /top: both have the same identity.
  MemoryFs fs;
  fs.AddDirectory("/");
  fs.AddDirectory("/top");
  fs.AddDirectory("/top/again");
  fs.Put("/top/a.img", "x");
  fs.Put("/top/again/a.img", "x");
  FolderIdentity identity = [](const std::string& path) { return path == "/top/again" ? "/top" : path; };
  Collection c = GatherImages(fs, {"/top", "/top"}, identity);
  EXPECT_EQ(Paths(c), (std::vector<std::string>{"/top/a.img"}));
  EXPECT_EQ(c.loops, (std::vector<std::string>{"/top/again", "/top"}));
}

TEST(GatherImages, ExtensionsInAnyCase) {
  for (const char* name : {"a.img", "A.IMA", "a.Dsk", "a.vfd", "a.flp", "a.imd", "a.td0", "a.cqm", "a.gz", "a.zip",
                           "a.7z", "a.tar", "a.tgz", "a.img.gz"})
    EXPECT_TRUE(HasImageExtension(name)) << name;
  for (const char* name : {"a.txt", "img", ".img", "a.imgx", "a.tar.bz2", "a.iso"})
    EXPECT_FALSE(HasImageExtension(name)) << name;
}

}  // namespace
}  // namespace qz9
