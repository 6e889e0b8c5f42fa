// The member checks the archive readers compare with: CRC32 as python's zlib gives it and
// ARC's CRC-16 as lsar reads it from archives made by arc, each over bytes fed in pieces.
#include "platform/hash.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/disk_images.h"

namespace qz9 {
namespace {

using test::RunTool;
using test::ShellQuote;

// Archives three files with the real tools, takes the checksums those report, and recomputes both
// over the same files with the running value passed from piece to piece. The result must not
// depend on where the pieces are cut.
TEST(MemberChecks, CrcsMatchTheToolsWhateverThePieces) {
  if (RunTool("command -v arc && command -v lsar && command -v python3").status != 0)
    GTEST_SKIP() << "arc, lsar or python3 missing";
  test::TempDir dir;
  const std::string in = "cd " + ShellQuote(dir.Path()) + " && ";
  // 70001 bytes leave a remainder for the larger pieces: 10000 sevens and 1 byte, or 65536 and
  // 4465. The other two files cover a single byte and no bytes.
  ASSERT_EQ(RunTool(in + "head -c 70001 /dev/urandom > A.BIN && printf 'x' > B.TXT && : > C.TXT && "
                         "arc a T.ARC A.BIN B.TXT C.TXT >/dev/null").status, 0);
  test::ToolResult listed = RunTool(in + "lsar -j T.ARC | python3 -c 'import sys,json,zlib\n"
                                         "for e in json.load(sys.stdin)[\"lsarContents\"]:\n"
                                         " n=e[\"XADFileName\"]; print(n, e[\"ARCCRC16\"], zlib.crc32(open(n,\"rb\").read()))'");
  ASSERT_EQ(listed.status, 0) << listed.output;
  std::istringstream lines(listed.output);
  std::string name;
  unsigned crc16 = 0;
  std::uint32_t crc32 = 0;
  int seen = 0;
  while (lines >> name >> crc16 >> crc32) {
    SCOPED_TRACE(name);
    ++seen;
    const Bytes bytes = test::ReadBytes(dir.File(name));
    // The last size exceeds the file, so everything goes in one call. For the empty file the loop
    // below never runs and both sums stay 0.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}, bytes.size() + 1}) {
      std::uint16_t c16 = 0;
      std::uint32_t c32 = 0;
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        c16 = Crc16Arc(c16, bytes.data() + at, n);
        c32 = Crc32Of(c32, bytes.data() + at, n);
      }
      EXPECT_EQ(c16, crc16) << piece;
      EXPECT_EQ(c32, crc32) << piece;
    }
  }
  // Without this, an empty or unreadable listing would end the loop early and pass.
  EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace qz9
