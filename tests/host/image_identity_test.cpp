// The identity of diskette image files on the host, as sha256sum, sha1sum, md5sum and zlib
// give it: a raw image, a gzip one and a zip member.
#include "platform/disk/deep_reader.h"

#include <gtest/gtest.h>

#include "platform/host/posix_fs.h"
#include "support/disk_images.h"

namespace qz9 {
namespace {

using test::RunTool;
using test::ShellQuote;
using test::TempDir;

std::string Sh(const TempDir& dir, const std::string& command) {
  test::ToolResult r = RunTool("cd " + ShellQuote(dir.Path()) + " && " + command);
  if (r.status != 0) throw std::runtime_error(command + ": " + r.output);
  return r.output;
}

// The identity of an image as sha256sum, sha1sum, md5sum and zlib give it, for a raw image,
// a gzip one and a zip member.
TEST(ImageIdentity, MatchesTheTools) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat or mtools missing";
  if (RunTool("command -v zip && command -v gzip && command -v unzip").status != 0) GTEST_SKIP() << "zip or gzip missing";
  TempDir dir;
  Sh(dir, "mkfs.fat -C tree.img 1440 >/dev/null 2>&1 && echo hi > a.txt && mcopy -i tree.img a.txt ::");
  Sh(dir, "gzip -k -c tree.img > tree.img.gz && zip -q images.zip tree.img");
  struct Case {
    ImageSource source;
    const char* bytesCommand;  // the bytes as stored
    const char* format;
  } cases[] = {
      {{dir.File("tree.img"), ""}, "cat tree.img", "raw"},
      {{dir.File("tree.img.gz"), ""}, "cat tree.img.gz", "gzip"},
      {{dir.File("images.zip"), "tree.img"}, "unzip -p images.zip tree.img", "zip member"},
  };
  for (const Case& c : cases) {
    PosixFs fs;
    std::string problem;
    auto id = IdentifyImage(fs, c.source, problem);
    ASSERT_TRUE(id) << problem;
    std::string expected = Sh(dir, std::string(c.bytesCommand) +
                                            " | python3 -c 'import sys,zlib,hashlib; b=sys.stdin.buffer.read(); "
                                            "print(hashlib.sha256(b).hexdigest(), hashlib.sha1(b).hexdigest(), "
                                            "hashlib.md5(b).hexdigest(), \"%08x\" % zlib.crc32(b), len(b))'");
    EXPECT_EQ(id->sha256 + " " + id->sha1 + " " + id->md5 + " " + id->crc32 + " " + std::to_string(id->size) + "\n", expected)
        << c.bytesCommand;
    EXPECT_EQ(Sh(dir, std::string(c.bytesCommand) + " | sha256sum | cut -c1-64"), id->sha256 + "\n");
    EXPECT_EQ(id->format, c.format);
    EXPECT_EQ(id->path, c.source.member.empty() ? c.source.path : c.source.path + "/" + c.source.member);
    EXPECT_EQ(std::to_string(id->mtime) + "\n", Sh(dir, "stat -c %Y " + ShellQuote(c.source.path)));
  }
  PosixFs fs;
  std::string problem;
  EXPECT_FALSE(IdentifyImage(fs, {dir.File("gone.img"), ""}, problem));
  EXPECT_FALSE(problem.empty());
}

}  // namespace
}  // namespace qz9
