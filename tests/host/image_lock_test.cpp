// The lock a diskette write holds on its image, against real processes: flock(1) holding the
// image, and mcopy writing to it under that lock while list files are written here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "host_test_support.h"
#include "platform/drives.h"
#include "platform/host/posix_fs.h"
#include "support/disk_images.h"

namespace qz9 {
namespace {

bool ToolsHere() {
  return qz9::test::ToolsAvailable() && qz9::test::RunTool("command -v flock").status == 0;
}
#define REQUIRE_LOCK_TOOLS() \
  if (!ToolsHere()) GTEST_SKIP() << "mkfs.fat, mtools or flock missing"

// Another process holds the image for a while: the write waits for it, then goes ahead;
// held past the wait, the write is refused and nothing is written.
TEST(ImageLock, AWriteWaitsForAnotherHolderThenGoesAheadOrIsRefused) {
  REQUIRE_LOCK_TOOLS();
  test::TempFolder dir;
  const std::string image = dir.Path("disk.img");
  test::WriteBytes(image, test::MakeImage(test::DiskLayout(360, "LOCKED")));
  PosixFs fs;
  Drives drives(fs, 2);
  drives.AddImage('A', image);

  // The holder lets go only when this test says so (the file "go"), and marks the moment it
  // lets go (the file "released", made while it still holds the lock).
  const std::string go = dir.Path("go"), released = dir.Path("released");
  const std::string holdUntilGo = "flock -x " + test::ShellQuote(image) + " -c 'echo held; while [ ! -e " +
                                  test::ShellQuote(go) + " ]; do sleep 0.02; done; touch " +
                                  test::ShellQuote(released) + "'";
  FILE* holder = ::popen(holdUntilGo.c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr);  // the lock is held now
  const std::string unwritten = test::ReadHostFile(image);
  std::atomic<bool> finished{false};
  WriteResult written = WriteResult::Failed;
  std::thread writer([&] {
    written = drives.WriteFile("A:DIR-LIST", Bytes(500, 'a'));
    finished = true;
  });
  // While the other program holds the image, the write waits and changes nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(finished);
  EXPECT_EQ(test::ReadHostFile(image), unwritten);
  test::WriteBytes(go, Bytes());
  writer.join();
  ::pclose(holder);
  EXPECT_EQ(written, WriteResult::Ok);
  // It went ahead only after the holder was done.
  EXPECT_TRUE(std::filesystem::exists(released));
  EXPECT_EQ(test::ToolReadFile(test::ReadBytes(image), "DIR-LIST"), Bytes(500, 'a'));

  // Held past the whole wait: the write is refused and nothing is written. The holder lets go
  // only after the answer.
  const std::string goAgain = dir.Path("go-again");
  holder = ::popen(("flock -x " + test::ShellQuote(image) + " -c 'echo held; while [ ! -e " + test::ShellQuote(goAgain) +
                    " ]; do sleep 0.02; done'").c_str(),
                   "r");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr);
  const std::string before = test::ReadHostFile(image);
  EXPECT_EQ(drives.WriteFile("A:DIR-LIST", Bytes(900, 'b')), WriteResult::InUse);
  EXPECT_EQ(test::ReadHostFile(image), before);
  test::WriteBytes(goAgain, Bytes());
  ::pclose(holder);
}

// mcopy (under flock(1), since mtools takes no lock of its own on an image file) adds forty
// files while forty list files are written here: every file is there afterwards, and fsck.fat
// finds nothing to mend.
TEST(ImageLock, NothingMcopyWritesMeanwhileIsLost) {
  REQUIRE_LOCK_TOOLS();
  test::TempFolder dir;
  const std::string image = dir.Path("disk.img");
  test::WriteBytes(image, test::MakeImage(test::DiskLayout(1440, "SHARED")));
  std::string files;
  for (int i = 1; i <= 40; ++i) {
    test::WriteBytes(dir.Path("F" + std::to_string(i) + ".TXT"), Bytes(static_cast<std::size_t>(i) * 300, 'm'));
    files += " " + std::to_string(i);
  }
  const std::string loop = "cd " + test::ShellQuote(dir.path.string()) + " && for i in" + files + "; do flock -x " +
                           test::ShellQuote(image) + " mcopy -o -i " + test::ShellQuote(image) + " F$i.TXT ::F$i.TXT || exit 1; done";
  FILE* writer = ::popen(("MTOOLS_SKIP_CHECK=1 sh -c " + test::ShellQuote(loop)).c_str(), "r");
  ASSERT_NE(writer, nullptr);
  PosixFs fs;
  Drives drives(fs, 2);
  drives.AddImage('A', image);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(drives.WriteFile("A:DIR-LIST", Bytes(static_cast<std::size_t>(1000 + 37 * i), 'q')), WriteResult::Ok);
  ASSERT_EQ(::pclose(writer), 0);

  Bytes result = test::ReadBytes(image);
  test::ToolResult fsck = test::CheckImage(result);
  EXPECT_TRUE(test::FsckClean(fsck)) << fsck.output;
  std::vector<test::MdirRow> rows = test::Mdir(result);
  EXPECT_EQ(rows.size(), 41u);
  for (int i = 1; i <= 40; ++i)
    EXPECT_EQ(test::ToolReadFile(result, "F" + std::to_string(i) + ".TXT"), Bytes(static_cast<std::size_t>(i) * 300, 'm')) << i;
  EXPECT_EQ(test::ToolReadFile(result, "DIR-LIST"), Bytes(1000 + 37 * 39, 'q'));
}

}  // namespace
}  // namespace qz9
