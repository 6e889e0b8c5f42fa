// Whole-file replaces on a real folder: the new bytes or, on any failure, the old ones.
#include "platform/host/posix_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/host_test_support.h"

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

}  // namespace
}  // namespace qz9
