// The FAT writer over arbitrary boot sectors, FATs and directories: a list file written,
// then written again shorter or longer. Afterwards the image is exactly as it was (the write
// was refused), or the write went ahead on a disk that was sound and left it sound, with the
// file reading back whole. The image never changes its size.
//
// Input: byte 0 control (bits 0-1: zeros appended up to a 360K, 720K, 1.44M or no larger
// image; bits 2-7: the first file's length in steps of 900 bytes), byte 1 the second file's
// length in the same steps, then the image.
#include <cstdint>

#include "fuzz/fuzz_program.h"
#include "platform/disk/fat12_volume.h"

using namespace qz9;

namespace {

void WriteAndCheck(MemoryFs& fs, const Bytes& file) {
  const Bytes before = fs.files.at("/a.img");
  Fat12Volume volume(fs, "/a.img", false);
  volume.SetStamp(DosStamp{0x0668, 0});
  const bool sound = volume.Writable();
  WriteResult result = volume.WriteFile("DIR-LIST", file);
  const Bytes& after = fs.files.at("/a.img");
  FUZZ_CHECK(after.size() == before.size());
  if (result == WriteResult::UnsoundLayout || result == WriteResult::InconsistentFat) {
    FUZZ_CHECK(!sound);
    FUZZ_CHECK(after == before);
  }
  if (!sound) FUZZ_CHECK(after == before);
  if (Written(result)) {
    FUZZ_CHECK(volume.Writable());
    auto back = volume.ReadFile("DIR-LIST");
    FUZZ_CHECK(back && *back == file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 1500000) return 0;
  const std::uint8_t control = data[0];
  static const std::size_t padded[] = {368640, 737280, 1474560, 0};
  Bytes image(data + 2, data + size);
  if (image.size() < padded[control & 3]) image.resize(padded[control & 3], 0);
  MemoryFs fs;
  fs.AddDirectory("/");
  fs.Put("/a.img", image);
  auto file = [](std::size_t length, std::uint8_t seed) {
    Bytes b(length);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return b;
  };
  WriteAndCheck(fs, file(static_cast<std::size_t>(control >> 2) * 900, control));
  WriteAndCheck(fs, file(static_cast<std::size_t>(data[1] % 64) * 900, data[1]));
  return 0;
}
