// Whole-file replaces on a real folder: the new bytes or, on any failure, the old ones; nothing
// written through what stands at a temporary's name; file drives that never lead out of their
// folder; FIFOs refused without waiting.
#include "platform/host/posix_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "host/host_test_support.h"
#include "platform/drives.h"

namespace qz9 {
namespace {

namespace fs = std::filesystem;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PosixFs, ReplaceWritesTheNewBytesAndLeavesNothingBeside) {
  test::TempFolder dir;
  std::string path = dir.Path("QZ9.DT2");
  PosixFs pfs;
  ASSERT_TRUE(pfs.ReplaceAtomically(path, B("first\r\n\x1a")));
  ASSERT_TRUE(pfs.ReplaceAtomically(path, B("second")));
  EXPECT_EQ(test::ReadHostFile(path), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(PosixFs, AFailedReplaceKeepsTheOldBytes) {
  test::TempFolder dir;
  std::string path = dir.Path("QZ9.DT2");
  PosixFs pfs;
  ASSERT_TRUE(pfs.ReplaceAtomically(path, B("old index")));
  // The new file cannot be made beside the old one.
  fs::create_directory(path + ".qz9-new");
  EXPECT_FALSE(pfs.ReplaceAtomically(path, B("new index")));
  EXPECT_EQ(test::ReadHostFile(path), "old index");
}

TEST(PosixFs, AReplaceInAReadOnlyFolderFailsAndKeepsTheOldBytes) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  test::TempFolder dir;
  std::string path = dir.Path("QZ9-PGM.DTA");
  PosixFs pfs;
  ASSERT_TRUE(pfs.ReplaceAtomically(path, B("old parameters")));
  ::chmod(dir.path.c_str(), 0555);
  EXPECT_FALSE(pfs.Writable(path));
  EXPECT_FALSE(pfs.ReplaceAtomically(path, B("new parameters")));
  ::chmod(dir.path.c_str(), 0755);
  EXPECT_EQ(test::ReadHostFile(path), "old parameters");
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

const std::string OutsideBytes = "outside the mapped folders";

TEST(PosixFs, AReplaceNeverWritesThroughWhatStandsAtItsTemporaryName) {
  struct Case {
    const char* what;
    bool outsideExists;
    std::function<void(const std::string& temp, const std::string& outside)> plant;
  } cases[] = {
      {"a symlink to a file outside", true, [](auto& temp, auto& outside) { ::symlink(outside.c_str(), temp.c_str()); }},
      {"a dangling symlink", false, [](auto& temp, auto& outside) { ::symlink(outside.c_str(), temp.c_str()); }},
      {"a FIFO", false, [](auto& temp, auto&) { ::mkfifo(temp.c_str(), 0644); }},
      {"what a killed replace left", false, [](auto& temp, auto&) { test::WriteHostFile(temp, "half an index"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir, elsewhere;
    std::string path = dir.Path("QZ9.DT2"), temp = path + PosixFs::TemporarySuffix;
    std::string outside = elsewhere.Path("SECRET");
    test::WriteHostFile(path, "old index");
    if (c.outsideExists) test::WriteHostFile(outside, OutsideBytes);
    c.plant(temp, outside);
    ASSERT_TRUE(Exists(temp));
    PosixFs pfs;
    EXPECT_EQ(test::AnswerWithin(5000, [&] { return pfs.ReplaceAtomically(path, B("new index")); }), true);
    EXPECT_EQ(test::ReadHostFile(path), "new index");
    EXPECT_FALSE(IsLink(path));
    EXPECT_FALSE(Exists(temp));
    if (c.outsideExists) EXPECT_EQ(test::ReadHostFile(outside), OutsideBytes);
    else EXPECT_FALSE(Exists(outside));
  }
}

// A temporary that a live program holds is its replace in progress: a replace of the same file
// here fails instead of taking it, and the start-up's clean-up leaves it; once its writer is
// gone, it is a stray like any other.
TEST(PosixFs, StrayTemporariesAreRemovedButNotOneBeingWritten) {
  test::TempFolder dir, elsewhere;
  std::string outside = elsewhere.Path("SECRET");
  test::WriteHostFile(outside, OutsideBytes);
  test::WriteHostFile(dir.Path("QZ9.DT2"), "old index");
  std::string live = dir.Path("QZ9.DT2.qz9-new");
  test::WriteHostFile(live, "a replace in progress");
  int held = ::open(live.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  test::WriteHostFile(dir.Path("QZ9.DTA.qz9-new"), "left by a killed save");
  ASSERT_EQ(::symlink(outside.c_str(), dir.Path("QZ9-PGM.DTA.qz9-new").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("DIR-LIST.qz9-new").c_str(), 0644), 0);
  const char* kept[] = {"QZ9.DT2.qz9-new.keep", "NOTES.qz9-newer", ".qz9-new", "QZ9.DT2"};
  for (const char* name : {"QZ9.DT2.qz9-new.keep", "NOTES.qz9-newer", ".qz9-new"}) test::WriteHostFile(dir.Path(name), "mine");
  fs::create_directory(dir.Path("OLD.qz9-new"));

  PosixFs pfs;
  EXPECT_FALSE(pfs.ReplaceAtomically(dir.Path("QZ9.DT2"), B("new index")));
  pfs.RemoveStrayTemporaries(dir.path.string());
  for (const char* name : {"QZ9.DTA.qz9-new", "QZ9-PGM.DTA.qz9-new", "DIR-LIST.qz9-new"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Exists(dir.Path(name)));
  }
  for (const char* name : kept) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Exists(dir.Path(name)));
  }
  EXPECT_TRUE(fs::is_directory(dir.Path("OLD.qz9-new")));
  EXPECT_EQ(test::ReadHostFile(live), "a replace in progress");
  EXPECT_EQ(test::ReadHostFile(dir.Path("QZ9.DT2")), "old index");
  EXPECT_EQ(test::ReadHostFile(outside), OutsideBytes);

  ::close(held);
  pfs.RemoveStrayTemporaries(dir.path.string());
  EXPECT_FALSE(Exists(live));
  EXPECT_TRUE(pfs.ReplaceAtomically(dir.Path("QZ9.DT2"), B("new index")));
}

// A file drive's names stay inside its folder: a symlink that leads out of it (or nowhere) is
// not found, and is never written, renamed over or removed through; one that stays inside
// works. An image named by its own path is the user's choice and follows its link.
TEST(PosixFs, FileDriveLinksThatLeaveTheFolderAreRefused) {
  test::TempFolder root;
  std::string folder = root.Path("c"), outside = root.Path("outside");
  fs::create_directory(folder);
  fs::create_directory(outside);
  test::WriteHostFile(outside + "/SECRET.DTA", OutsideBytes);
  test::WriteHostFile(outside + "/disk.img", std::string(1024, 'I'));
  test::WriteHostFile(folder + "/REAL.DTA", "inside");
  struct Link {
    const char* name;
    std::string target;
    std::optional<std::string> read;
  } links[] = {
      {"OUT.DTA", outside + "/SECRET.DTA", std::nullopt},
      {"REL.DTA", "../outside/SECRET.DTA", std::nullopt},
      {"HOP.DTA", "REL.DTA", std::nullopt},  // inside, to a link that leads out
      {"DANGLE.DTA", outside + "/NONE.DTA", std::nullopt},
      {"LOOP.DTA", "LOOP.DTA", std::nullopt},
      {"IN.DTA", "REAL.DTA", "inside"},
      {"DOT.DTA", "./REAL.DTA", "inside"},
  };
  for (const Link& l : links) ASSERT_EQ(::symlink(l.target.c_str(), (folder + "/" + l.name).c_str()), 0) << l.name;
  test::WriteHostFile(folder + "/NEW.DTA", "to be renamed");
  PosixFs pfs;
  Drives drives(pfs, 2);
  drives.MapFolder('C', folder);
  for (const Link& l : links) {
    SCOPED_TRACE(l.name);
    std::string name = std::string("C:") + l.name;
    std::optional<Bytes> bytes = drives.ReadFile(name);
    EXPECT_EQ(bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt, l.read);
    std::unique_ptr<FileView> view = drives.ViewFile(name);
    EXPECT_EQ(view ? std::optional<std::string>(std::string(view->bytes().begin(), view->bytes().end())) : std::nullopt,
              l.read);
    EXPECT_EQ(drives.FileExists(name), l.read.has_value());
    if (l.read) continue;
    EXPECT_FALSE(Written(drives.WriteFile(name, B("written"))));
    EXPECT_FALSE(drives.DeleteFile(name));
    EXPECT_FALSE(drives.RenameFile("C:NEW.DTA", name));
    EXPECT_TRUE(IsLink(folder + "/" + l.name));
  }
  EXPECT_EQ(test::ReadHostFile(outside + "/SECRET.DTA"), OutsideBytes);
  EXPECT_FALSE(Exists(outside + "/NONE.DTA"));
  EXPECT_EQ(test::ReadHostFile(folder + "/NEW.DTA"), "to be renamed");
  // A link inside is written like its name: the new file takes the link's place.
  EXPECT_TRUE(Written(drives.WriteFile("C:IN.DTA", B("written"))));
  EXPECT_EQ(test::ReadHostFile(folder + "/IN.DTA"), "written");
  EXPECT_EQ(test::ReadHostFile(folder + "/REAL.DTA"), "inside");

  ASSERT_EQ(::symlink((outside + "/disk.img").c_str(), (folder + "/link.img").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/disk.img").c_str(), root.Path("link.img").c_str()), 0);
  EXPECT_EQ(pfs.ReadAt(root.Path("link.img"), 512, 4), B("IIII"));
  EXPECT_EQ(pfs.Stat(root.Path("link.img")), HostFs::Kind::File);
}

// A file mapped shows the bytes a read gives, an empty file and one past a page included;
// a missing file gives nothing, as a read does.
TEST(PosixFs, AViewHoldsWhatAReadGives) {
  test::TempFolder dir;
  PosixFs pfs;
  std::string large;
  for (int i = 0; i < 5000; ++i) large += "record " + std::to_string(i) + "\r\n";
  for (const std::string& contents : {std::string(), std::string("\x1a"), large}) {
    SCOPED_TRACE(contents.size());
    test::WriteHostFile(dir.Path("QZ9.DTA"), contents);
    std::unique_ptr<FileView> view = pfs.View(dir.Path("QZ9.DTA"));
    ASSERT_TRUE(view);
    EXPECT_EQ(std::string(view->bytes().begin(), view->bytes().end()), contents);
    EXPECT_EQ(pfs.Read(dir.Path("QZ9.DTA")), B(contents));
  }
  EXPECT_FALSE(pfs.View(dir.Path("NONE.DTA")));
}

// An image read sector by sector stays open between reads only while its name leads to it:
// written in place, it reads the new bytes; replaced, removed, or made a link out of its
// confined folder, the next read sees that at once.
TEST(PosixFs, ReadsAtOffsetsFollowWhatTheNameLeadsTo) {
  test::TempFolder root;
  const std::string folder = root.Path("c"), image = root.Path("c/disk.img");
  fs::create_directory(folder);
  test::WriteHostFile(image, std::string(1024, 'a'));
  test::WriteHostFile(root.Path("outside.img"), std::string(1024, 'o'));
  PosixFs pfs;
  pfs.Confine(folder);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::optional<Bytes> read;
  } steps[] = {
      {"first read", [] {}, B("aaaa")},
      {"written in place", [&] { ASSERT_TRUE(pfs.WriteAt(image, 512, B("bbbb"))); }, B("bbbb")},
      {"replaced", [&] { ASSERT_TRUE(pfs.ReplaceAtomically(image, Bytes(1024, 'c'))); }, B("cccc")},
      {"removed", [&] { fs::remove(image); }, std::nullopt},
      {"made again", [&] { test::WriteHostFile(image, std::string(1024, 'd')); }, B("dddd")},
      {"a link out of the folder",
       [&] {
         fs::remove(image);
         ASSERT_EQ(::symlink(root.Path("outside.img").c_str(), image.c_str()), 0);
       },
       std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(pfs.ReadAt(image, 512, 4), step.read);
    EXPECT_EQ(pfs.ReadAt(image, 512, 4), step.read);  // the same again, from what is held
  }
}

// A FIFO (or a character device) where a file or an image is expected is refused at once:
// nothing waits for a writer or a reader.
TEST(PosixFs, AFifoIsRefusedWithoutWaiting) {
  test::TempFolder dir, images;
  ASSERT_EQ(::mkfifo(dir.Path("QZ9.DT2").c_str(), 0644), 0);
  std::string image = images.Path("disk.img");
  ASSERT_EQ(::mkfifo(image.c_str(), 0644), 0);
  PosixFs pfs;
  Drives drives(pfs, 2);
  drives.MapFolder('C', dir.path.string());
  struct Case {
    const char* what;
    std::function<bool()> refused;
  } cases[] = {
      {"read a catalogue file", [&] { return !drives.ReadFile("C:QZ9.DT2") && !drives.FileExists("C:QZ9.DT2"); }},
      {"map a catalogue file", [&] { return !drives.ViewFile("C:QZ9.DT2") && !pfs.View(dir.Path("QZ9.DT2")); }},
      {"replace a catalogue file", [&] { return !Written(drives.WriteFile("C:QZ9.DT2", B("index"))); }},
      {"stat an image", [&] { return pfs.Stat(image) == HostFs::Kind::Other && !pfs.Writable(image); }},
      {"read an image", [&] { return !pfs.ReadAt(image, 0, 512) && !pfs.Read(image); }},
      {"write an image", [&] { return !pfs.WriteAt(image, 0, Bytes(512, 0)); }},
      {"a character device as an image", [&] { return pfs.Stat("/dev/zero") == HostFs::Kind::Other && !pfs.ReadAt("/dev/zero", 0, 512); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::AnswerWithin(5000, c.refused), true);
  }
  struct stat st {};
  ASSERT_EQ(::lstat(dir.Path("QZ9.DT2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The catalogue's lock file is opened as every file is: not through a link out of its folder
// (and nothing is created there), not waiting on a FIFO; an image named through a link is
// locked like the image.
TEST(PosixFs, ALockFileIsOpenedAsEveryFileIs) {
  test::TempFolder root;
  std::string folder = root.Path("c"), outside = root.Path("outside");
  fs::create_directory(folder);
  fs::create_directory(outside);
  test::WriteHostFile(outside + "/disk.img", std::string(1024, 'I'));
  ASSERT_EQ(::symlink((outside + "/QZ9.lck").c_str(), (folder + "/QZ9.lck").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder + "/FIFO.lck").c_str(), 0644), 0);
  ASSERT_EQ(::symlink((outside + "/disk.img").c_str(), root.Path("disk.img").c_str()), 0);
  PosixFs pfs;
  pfs.Confine(folder);
  EXPECT_FALSE(pfs.Lock(folder + "/QZ9.lck", LockMode::Exclusive, 0));
  EXPECT_FALSE(Exists(outside + "/QZ9.lck"));
  EXPECT_EQ(test::AnswerWithin(5000, [&] { return !pfs.Lock(folder + "/FIFO.lck", LockMode::Shared, 0); }), true);
  EXPECT_TRUE(pfs.Lock(root.Path("disk.img"), LockMode::Exclusive, 0));
  auto made = pfs.Lock(folder + "/NEW.lck", LockMode::Exclusive, 0);
  EXPECT_TRUE(made);
  struct stat st {};
  ASSERT_EQ(::lstat((folder + "/NEW.lck").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_FALSE(pfs.Lock(folder + "/NEW.lck", LockMode::Shared, 100)) << "held by the first";
}

}  // namespace
}  // namespace qz9
