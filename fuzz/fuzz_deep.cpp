// Arbitrary bytes as a diskette image, read whole by the deep reader: every folder, every
// chain, every archive found by content (libarchive in process; lsar and unar are kept off
// PATH, so that no child process runs). The rows stay within the limit, each archive member
// lies below its archive's row, and a file's bytes read again by its path hash as its row says.
//
// Input: one control byte, then the image. Bits 0-1: zeros appended up to a 160, 360 or
// 1440 KB image (so that short seeds reach the data area).
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/disk/deep_reader.h"
#include "platform/disk/fat12_volume.h"
#include "platform/hash.h"
#include "testing/memory_machine.h"

using namespace qz9;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("PATH", "/nonexistent", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1600000) return 0;
  Bytes image(data + 1, data + size);
  static const std::size_t padded[] = {0, 163840, 368640, 1474560};
  if (image.size() < padded[data[0] & 3]) image.resize(padded[data[0] & 3], 0);

  MemoryFs fs;
  fs.AddDirectory("/");
  fs.Put("/a.img", image);
  Fat12Volume volume(fs, "/a.img", false);
  DeepLimits limits;
  limits.maxRowsPerDisk = 2000;
  limits.maxMemberBytes = 8u << 20;
  DeepListing listing = ReadDeep(volume, limits);
  if (listing.rows.size() > limits.maxRowsPerDisk) std::abort();
  std::map<std::string, int> count;
  for (const DeepRow& r : listing.rows) ++count[r.path];
  int checked = 0;
  for (const DeepRow& r : listing.rows) {
    if (r.path.empty()) std::abort();
    if (!r.inArchive.empty() && r.path.compare(0, r.inArchive.size() + 1, r.inArchive + "\\") != 0) std::abort();
    if (r.sha256.empty() != !r.crc32) std::abort();
    // A file met once, read again by its path: the same bytes.
    if (r.sha256.empty() || count[r.path] != 1 || ++checked > 8) continue;
    std::string problem;
    auto bytes = ReadDeepFile(volume, r.path, problem, limits);
    if (!bytes || bytes->size() != r.size || Sha256Of(bytes->data(), bytes->size()) != r.sha256) std::abort();
  }
  return 0;
}
