// File drives: DOS names on host folders, found case-insensitively, never leaving the folder.
#include <gtest/gtest.h>

#include "testing/memory_machine.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::ToBytes;
using test::ToString;

// Each test builds its own in-memory host file system and a Drives over it, so no state passes
// from one test to the next. Files are put straight into fs, then read, written, renamed or
// deleted through DOS names on drives, and the outcome is checked both in the returned values and
// in the host file map. B and C are mapped to separate folders and C is made current, so a name
// without a letter lands in /other. The disk changer test needs no folders and sets up its own
// pair.
struct Folders {
  Folders() : drives(fs, 2) {
    fs.AddDirectory("/");
    fs.AddDirectory("/data");
    fs.AddDirectory("/data/sub");
    fs.AddDirectory("/other");
    drives.MapFolder('B', "/data");
    drives.MapFolder('C', "/other");
    drives.SetCurrent('C');
  }
  // Must stay declared before drives: members are constructed in this order, and drives is built
  // from fs.
  MemoryFs fs;
  Drives drives;
};

TEST(Drives, SplitsDriveLetters) {
  struct Row {
    const char* dos;
    char drive;
    const char* name;
  };
  // A character that is no letter before the colon gives '?', not 0, so "1:x" cannot pass for a
  // name on the current drive. With nothing before the colon, the whole text stays the name.
  for (const Row& r : std::vector<Row>{{"B:QZ9.DTA", 'B', "QZ9.DTA"}, {"b:x", 'B', "x"}, {"QZ9-PGM.DTA", 0, "QZ9-PGM.DTA"}, {":x", 0, ":x"}, {"1:x", '?', "x"}}) {
    SCOPED_TRACE(r.dos);
    DosName n = SplitDosName(r.dos);
    EXPECT_EQ(n.drive, r.drive);
    EXPECT_EQ(n.name, r.name);
  }
}

TEST(Drives, FindsNamesWithoutRegardToCase) {
  Folders f;
  f.fs.Put("/data/QZ9-PGM.DTA", "params");
  auto bytes = f.drives.ReadFile("B:qz9-pgm.dta");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(ToString(*bytes), "params");
  EXPECT_TRUE(f.drives.FileExists("b:Qz9-Pgm.Dta"));
}

TEST(Drives, ReplacesTheExistingSpellingAndCreatesNewAsSpelled) {
  Folders f;
  f.fs.Put("/data/QZ9-PGM.DTA", "old");
  EXPECT_EQ(f.drives.WriteFile("B:qz9-pgm.dta", ToBytes("new")), WriteResult::Ok);
  EXPECT_EQ(ToString(f.fs.files.at("/data/QZ9-PGM.DTA")), "new");
  EXPECT_EQ(f.fs.files.count("/data/qz9-pgm.dta"), 0u);
  EXPECT_EQ(f.drives.WriteFile("B:qz9.dt2", ToBytes("x")), WriteResult::Ok);
  EXPECT_EQ(f.fs.files.count("/data/qz9.dt2"), 1u);
}

TEST(Drives, TwoSpellingsOfOneNameAreAmbiguousAndNeitherIsTaken) {
  Folders f;
  f.fs.Put("/data/QZ9.dt2", "first");
  f.fs.Put("/data/Qz9.Dt2", "second");
  f.fs.Put("/data/ONE.TXT", "one");
  // The last spelling matches one host file exactly, and even that does not settle the choice.
  for (const char* name : {"B:QZ9.DT2", "B:qz9.dt2", "B:Qz9.Dt2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(f.drives.AmbiguousName(name), "QZ9.dt2, Qz9.Dt2");
    EXPECT_FALSE(f.drives.ReadFile(name));
    EXPECT_FALSE(f.drives.ReadFileAt(name, 0, 10));
    EXPECT_FALSE(f.drives.FileExists(name));
    EXPECT_FALSE(f.drives.HostPath(name));
    EXPECT_FALSE(Written(f.drives.WriteFile(name, ToBytes("x"))));
    EXPECT_FALSE(f.drives.DeleteFile(name));
  }
  EXPECT_EQ(ToString(f.fs.files.at("/data/QZ9.dt2")), "first");
  EXPECT_EQ(ToString(f.fs.files.at("/data/Qz9.Dt2")), "second");
  // One spelling is no ambiguity.
  EXPECT_EQ(f.drives.AmbiguousName("B:one.txt"), "");
  // An empty answer also covers a name with no file, so it does not show that the file exists.
  EXPECT_EQ(f.drives.AmbiguousName("B:none.txt"), "");
  EXPECT_TRUE(f.drives.ReadFile("B:one.txt"));
}

TEST(Drives, NamesWithoutDriveUseTheCurrentDrive) {
  Folders f;
  f.fs.Put("/other/QZ9-PGM.DTA", "here");
  EXPECT_TRUE(f.drives.ReadFile("QZ9-PGM.DTA"));
  EXPECT_FALSE(f.drives.ReadFile("B:QZ9-PGM.DTA"));
}

TEST(Drives, NamesThatWouldLeaveTheFolderAreNotFound) {
  Folders f;
  f.fs.Put("/secret", "no");
  f.fs.Put("/data/sub/x", "no");
  // "B:sub/x" is refused although the file lies below the mapped folder: only names directly in it
  // count.
  for (const char* name : {"B:../secret", "B:sub/x", "B:..", "B:.", "B:", "B:a\\b", "B:/secret"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(f.drives.ReadFile(name));
    EXPECT_FALSE(f.drives.FileExists(name));
    EXPECT_NE(f.drives.WriteFile(name, ToBytes("x")), WriteResult::Ok);
  }
  EXPECT_EQ(ToString(f.fs.files.at("/secret")), "no");
}

TEST(Drives, UnmappedDrivesHaveNoFiles) {
  Folders f;
  EXPECT_FALSE(f.drives.ReadFile("E:X"));
  EXPECT_EQ(f.drives.WriteFile("E:X", ToBytes("x")), WriteResult::NoDrive);
  EXPECT_EQ(f.drives.FreeSpaceQuery(5).sectorsPerCluster, 0);
  std::uint8_t sector[512];
  // Drive numbers start at 0 here, so 0 is A and 1 is B.
  EXPECT_EQ(f.drives.SectorReader(0, 1, sector), 0x80) << "no diskette in A";
  EXPECT_EQ(f.drives.SectorReader(1, 1, sector), 0x80) << "a file drive is not a diskette";
}

TEST(Drives, ReadOnlyFolderRefusesAndKeepsTheOldFile) {
  Folders f;
  f.fs.Put("/data/QZ9.DT2", "old");
  f.fs.SetReadOnly("/data");
  EXPECT_EQ(f.drives.WriteFile("B:QZ9.DT2", ToBytes("new")), WriteResult::ReadOnly);
  // Catches a write that empties the file before it finds the folder read-only.
  EXPECT_EQ(ToString(f.fs.files.at("/data/QZ9.DT2")), "old");
}

TEST(Drives, RenameAndDeleteStayOnOneDrive) {
  Folders f;
  f.fs.Put("/data/A.TMP", "a");
  EXPECT_FALSE(f.drives.RenameFile("B:A.TMP", "C:A.DTA"));
  // Succeeds only if the refused rename above left A.TMP in place.
  EXPECT_TRUE(f.drives.RenameFile("B:a.tmp", "B:A.DTA"));
  EXPECT_EQ(ToString(f.fs.files.at("/data/A.DTA")), "a");
  EXPECT_TRUE(f.drives.DeleteFile("B:a.dta"));
  EXPECT_FALSE(f.drives.FileExists("B:A.DTA"));
}

TEST(Drives, DiskChangerCyclesImagesAndNamesThem) {
  MemoryFs fs;
  Drives drives(fs, 2);
  // None of these images is put in fs: the status text takes its names from the paths alone.
  drives.AddImage('A', "/img/one.img");
  drives.AddImage('A', "/img/two.img");
  drives.AddImage('B', "/img/three.img");
  EXPECT_EQ(drives.StatusText(), "A: 1/2 one.img  B: three.img");
  // Drive A steps from 1 to 2 and then wraps to 1; B has a single image, so it stays and shows no
  // count.
  drives.ChangeDisks();
  EXPECT_EQ(drives.StatusText(), "A: 2/2 two.img  B: three.img");
  drives.ChangeDisks();
  EXPECT_EQ(drives.StatusText(), "A: 1/2 one.img  B: three.img");
}

}  // namespace
}  // namespace qz9
