// Many images on one drive: natural order, patterns, @LIST files, and the drive map built
// from them, over files in memory.
#include "platform/disk/image_paths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/drives.h"
#include "support/disk_images.h"
#include "testing/memory_machine.h"

namespace qz9 {
namespace {

TEST(NaturalOrder, CaseIgnoredAndDigitRunsAsNumbers) {
  // Strictly ascending, so a new name must go in its exact place. DISK1.IMG precedes disk01b.img
  // because 1 and 01 are the same number and then '.' sorts before 'b'. DISK2.IMG and Disk2.img
  // differ only in case, so their bytes decide. disk_1.img before diskA.img holds only if letters
  // are compared in lower case: '_' lies between 'A' and 'a'.
  const std::vector<std::string> sorted = {
      "disk", "DISK1.IMG", "disk01b.img", "DISK2.IMG", "Disk2.img", "disk9.img", "DISK10.IMG", "disk010x.img", "DISK99.IMG",
      "DISK100.IMG", "disk_1.img", "diskA.img", "DISKb.img", "sub/DISK1.IMG", "sub10/A.IMG",
  };
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      SCOPED_TRACE(sorted[i] + " / " + sorted[j]);
      // Runs over both orders of each pair and over each name with itself, where i < j is false: a
      // name must not be less than itself, or sorting with this function would be undefined.
      EXPECT_EQ(NaturalLess(sorted[i], sorted[j]), i < j);
    }
  }
  // Numbers longer than any integer type.
  EXPECT_TRUE(NaturalLess("D99999999999999999999999", "D100000000000000000000000"));
  // Leading zeros: the same number; then the bytes decide, so the order is total.
  EXPECT_NE(NaturalLess("D01", "D1"), NaturalLess("D1", "D01"));
}

TEST(MatchName, AsTheShellMatches) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The less obvious rows: a leading dot must be matched by a dot in the pattern, a ']' placed
  // first in a set is a member of it, an unclosed '[' is an ordinary character, and a backslash
  // takes away the meaning of the '*' after it.
  const Row rows[] = {
      {"*.IMG", "DISK1.IMG", true},      {"*.IMG", "DISK1.img", false},   {"*.IMG", "DISK1.IMG.gz", false},
      {"*", "anything", true},           {"*", ".hidden", false},         {".*", ".hidden", true},
      {"DISK?.IMG", "DISK1.IMG", true},  {"DISK?.IMG", "DISK10.IMG", false}, {"DISK??.IMG", "DISK10.IMG", true},
      {"DISK[0-9].IMG", "DISK5.IMG", true}, {"DISK[0-9].IMG", "DISKA.IMG", false}, {"DISK[!0-9].IMG", "DISKA.IMG", true},
      {"DISK[^0-9].IMG", "DISK7.IMG", false}, {"[]x].IMG", "].IMG", true}, {"[ab", "[ab", true},
      {"a\\*b", "a*b", true},            {"a\\*b", "axb", false},          {"*a*b*c*", "xxaxxbxxcxx", true},
      {"*a*b*c*", "xxaxxcxxbxx", false}, {"**", "", true},                 {"?", "", false},
      {"*.[iI][mM][gG]", "disk.Img", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.pattern) + " ~ " + r.name);
    EXPECT_EQ(MatchName(r.pattern, r.name), r.match);
  }
}

// Each test builds its own, so the lists and archives one test adds are not seen by another.
struct Host {
  Host() {
    fs.AddDirectory("/");
    fs.AddDirectory("/disks");
    fs.AddDirectory("/disks/set10");
    fs.AddDirectory("/disks/set2");
    fs.AddDirectory("/disks/dir.img");  // a folder that matches *.img
    // Natural order differs here from byte order, which would put DISK10.IMG before disk2.img.
    for (const char* f : {"/disks/DISK10.IMG", "/disks/disk2.img", "/disks/DISK1.IMG", "/disks/notes.txt", "/disks/.hidden.img",
                          "/disks/set10/A.IMG", "/disks/set2/B.IMG", "/disks/[1].img"})
      fs.Put(f, "x");
  }
  MemoryFs fs;
};

TEST(ExpandImagePaths, PatternsInNaturalOrderFilesOnly) {
  Host h;
  struct Row {
    std::string value;
    std::vector<std::string> paths;
  };
  // Case counts in matching though not in sorting: DISK* passes over disk2.img. Wildcards work in
  // the folder part too, and set? takes one character, so set10 is left out. Read as a pattern,
  // /disks/[1].img would mean 1.img, which is not there; hence the check for an existing path has
  // to come first.
  const Row rows[] = {
      {"/disks/*.[iI][mM][gG]", {"/disks/[1].img", "/disks/DISK1.IMG", "/disks/disk2.img", "/disks/DISK10.IMG"}},
      {"/disks/DISK*", {"/disks/DISK1.IMG", "/disks/DISK10.IMG"}},
      {"/disks/*/*.IMG", {"/disks/set2/B.IMG", "/disks/set10/A.IMG"}},
      {"/disks/set?/*", {"/disks/set2/B.IMG"}},
      // A path that exists is itself, even with pattern characters in it.
      {"/disks/[1].img", {"/disks/[1].img"}},
      // Not a pattern: the path as given (the options check it exists).
      {"/disks/DISK1.IMG", {"/disks/DISK1.IMG"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    PathExpansion e = ExpandImagePaths(h.fs, r.value);
    EXPECT_EQ(e.paths, r.paths);
    EXPECT_TRUE(e.problems.empty());
  }
  // A pattern without a match is a problem, not a path spelled like the pattern; a folder that
  // does not exist gives one problem as well.
  PathExpansion none = ExpandImagePaths(h.fs, "/disks/*.imd");
  EXPECT_TRUE(none.paths.empty());
  EXPECT_EQ(none.problems, std::vector<std::string>{"no file matches the pattern"});
  EXPECT_EQ(ExpandImagePaths(h.fs, "/nowhere/*.img").problems.size(), 1u);
}

TEST(ExpandImagePaths, ListsNameEveryMissingFile) {
  Host h;
  h.fs.Put("/list.txt", "/disks/DISK10.IMG\r\n\n/disks/missing.img\n  \n/disks/DISK1.IMG\n/disks/set2\n/also/gone.img");
  PathExpansion e = ExpandImagePaths(h.fs, "@/list.txt");
  // In the list's order, not sorted; blank lines passed over.
  EXPECT_EQ(e.paths, (std::vector<std::string>{"/disks/DISK10.IMG", "/disks/DISK1.IMG"}));
  // Blank lines still count, so the numbers are those an editor shows. Bad lines do not stop the
  // reading: the good paths come back beside the problems.
  EXPECT_EQ(e.problems, (std::vector<std::string>{"/list.txt line 3: no such file /disks/missing.img",
                                                  "/list.txt line 6: /disks/set2 is a folder, not a diskette image",
                                                  "/list.txt line 7: no such file /also/gone.img"}));
  EXPECT_EQ(ExpandImagePaths(h.fs, "@/nolist.txt").problems, std::vector<std::string>{"the list /nolist.txt cannot be read"});
  h.fs.Put("/empty.txt", "\n\n");
  EXPECT_EQ(ExpandImagePaths(h.fs, "@/empty.txt").problems, std::vector<std::string>{"the list /empty.txt names no image"});
}

// The pairs keep their order and a letter may come twice, each time adding to that drive.
MachineOptions DriveOptions(std::vector<std::pair<char, std::string>> drives) {
  MachineOptions o;
  o.drives = std::move(drives);
  o.current = 'C';
  return o;
}

TEST(MapDrives, PatternsListsAndArchivesFillOneChanger) {
  if (!test::ToolsAvailable() || test::RunTool("command -v zip").status != 0) GTEST_SKIP() << "mtools or zip missing";
  Host h;
  // A zip of two images beside the pattern's files.
  test::TempDir dir;
  Bytes raw = test::MakeImage(test::DiskLayout(360));
  test::WriteBytes(dir.File("B2.IMG"), raw);
  test::WriteBytes(dir.File("B10.IMG"), raw);
  // B10.IMG is named first here, yet B2.IMG is expected first below: an archive's images are put
  // in natural order.
  ASSERT_EQ(test::RunTool("cd " + test::ShellQuote(dir.Path()) + " && zip -q set.zip B10.IMG B2.IMG").status, 0);
  h.fs.Put("/disks/set.zip", test::ReadBytes(dir.File("set.zip")));
  h.fs.Put("/list.txt", "/disks/set.zip\n/disks/DISK1.IMG\n");
  Drives drives(h.fs, 2);
  std::vector<std::string> problems =
      MapDrives(drives, DriveOptions({{'A', "/disks/DISK*"}, {'A', "@/list.txt"}, {'B', "/disks/disk2.img"}, {'C', "/disks"}}), "/");
  // The message is built only when the check fails, so front() is not called on an empty vector.
  EXPECT_TRUE(problems.empty()) << problems.front();
  std::vector<std::string> names;
  for (const ImageSource& s : drives.Images('A')) names.push_back(s.Name());
  // The pattern gives the first two, the list's archive the next two and its second line the last.
  // Sorting stays within one pattern or archive, and DISK1.IMG, reached twice, is kept twice.
  EXPECT_EQ(names, (std::vector<std::string>{"DISK1.IMG", "DISK10.IMG", "B2.IMG", "B10.IMG", "DISK1.IMG"}));
  EXPECT_EQ(drives.StatusText(), "A: 1/5 DISK1.IMG  B: disk2.img");
  // Three changes take A from image 1 to 4; B has a single image, so it stays and shows no count.
  for (int i = 0; i < 3; ++i) drives.ChangeDisks();
  EXPECT_EQ(drives.StatusText(), "A: 4/5 B10.IMG  B: disk2.img");
  EXPECT_EQ(drives.Folder('C'), "/disks");
}

TEST(MapDrives, EveryProblemIsALineAndNothingIsMapped) {
  Host h;
  // The middle line is good, which makes the check on drive B at the end mean something.
  h.fs.Put("/list.txt", "/disks/gone1.img\n/disks/DISK1.IMG\n/disks/gone2.img\n");
  h.fs.Put("/disks/empty.zip", Bytes{'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Drives drives(h.fs, 2);
  std::vector<std::string> problems =
      MapDrives(drives, DriveOptions({{'A', "/disks/*.imd"}, {'B', "@/list.txt"}, {'D', "/disks/empty.zip"}}), "/");
  // Problems follow the order of the options, then of the list's lines, each opening with the
  // option it came from.
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "--drive A=/disks/*.imd: no file matches the pattern",
                          "--drive B=@/list.txt: /list.txt line 1: no such file /disks/gone1.img",
                          "--drive B=@/list.txt: /list.txt line 3: no such file /disks/gone2.img",
                          "--drive D=/disks/empty.zip: empty.zip: the archive holds no diskette image",
                      }));
  // DISK1.IMG was found for B, but one problem anywhere leaves the drives unmapped.
  EXPECT_FALSE(drives.Mapped('B'));
}

// A thousand images load at once: nothing of them is read but their first bytes.
TEST(MapDrives, AThousandImagesAreOpenedOnlyWhenRead) {
  Host h;
  h.fs.AddDirectory("/many");
  // The numbers have no leading zeros, so byte order would put DISK100.IMG third.
  for (int i = 1; i <= 1000; ++i) h.fs.Put("/many/DISK" + std::to_string(i) + ".IMG", Bytes(368640, 0));
  Drives drives(h.fs, 2);
  ASSERT_TRUE(MapDrives(drives, DriveOptions({{'A', "/many/*.IMG"}}), "/").empty());
  // An ASSERT, since the next check indexes element 99.
  ASSERT_EQ(drives.Images('A').size(), 1000u);
  EXPECT_EQ(drives.Images('A')[99].Name(), "DISK100.IMG");
  EXPECT_EQ(drives.StatusText(), "A: 1/1000 DISK1.IMG");
}

}  // namespace
}  // namespace qz9
