// Arbitrary bytes as a diskette image file of any format: recognised, unpacked (gzip,
// Teledisk's advanced compression), decoded by libdsk in its child process, or listed and
// read as an archive. Nothing may crash or hang, nothing is written, every unpacking stays
// within its bound, and the diskette reads through the FAT volume as any other.
//
// Input: one control byte, then the file. Control bits 0-2 put a format's magic in front of
// the bytes (none, IMD, TD0, TD0 advanced, CQM, gzip, zip, tar), so that every path is
// reached from short seeds; bit 3 reads it as an archive.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_program.h"
#include "platform/disk/diskette.h"
#include "platform/disk/fat12_volume.h"
#include "platform/disk/image_formats.h"
#include "platform/disk/teledisk.h"

using namespace qz9;

namespace {

void ReadThrough(std::unique_ptr<SectorDevice> device) {
  std::uint8_t sector[512];
  // A device that cannot be read at all says why; one that can is never written.
  if (device->Read(0, 0, sector) != SectorOk) FUZZ_CHECK(!device->Problem().empty());
  FUZZ_CHECK(device->Access() != DeviceAccess::Writable);
  FUZZ_CHECK(!device->Write(0, Bytes(512, 0)));
  Fat12Volume volume(std::move(device), false);
  for (unsigned s = 0; s < 40; ++s) {
    std::uint8_t status = volume.ReadSector(s, sector);
    FUZZ_CHECK(status == SectorOk || status == SectorNotFound || status == SectorBadCrc || status == DriveNotReady);
  }
  FreeSpace f = volume.QueryFreeSpace();
  FUZZ_CHECK(f.availableClusters <= f.totalClusters);
  volume.ReadFile("README.TXT");
  FUZZ_CHECK(volume.WriteFile("DIR-LIST", Bytes(100, 'x')) != WriteResult::Ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 600000) return 0;
  static const char* const magics[] = {"", "IMD ", "TD", "td", "CQ\x14", "\x1F\x8B", "PK\x03\x04", ""};
  const std::uint8_t control = data[0];
  const char* magic = magics[control & 7];
  Bytes file(magic, magic + std::strlen(magic));
  file.insert(file.end(), data + 1, data + size);
  if ((control & 7) == 7 && file.size() >= 262) std::memcpy(file.data() + 257, "ustar", 5);

  std::string problem;
  if (RecogniseImage(file) == ImageFormat::TeleDiskAdvanced) {
    if (auto plain = ExpandAdvancedTeleDisk(file, MaxImageBytes, problem)) FUZZ_CHECK(plain->size() <= MaxImageBytes + 12);
    else FUZZ_CHECK(!problem.empty());
  }
  if (RecogniseImage(file) == ImageFormat::Gzip) {
    if (auto plain = Gunzip(file, MaxImageBytes, problem)) FUZZ_CHECK(plain->size() <= MaxImageBytes);
    else FUZZ_CHECK(!problem.empty());
  }

  MemoryFs fs;
  fs.AddDirectory("/d");
  fs.Put("/d/image", file);
  if (control & 8) {
    ImageListing listing = ListImages(fs, "/d/image");
    FUZZ_CHECK(listing.images.empty() == !listing.problem.empty());
    for (std::size_t i = 0; i < listing.images.size() && i < 4; ++i) {
      FUZZ_CHECK(listing.images[i].path == "/d/image");
      if (!listing.images[i].member.empty()) ReadThrough(OpenDiskette(fs, listing.images[i]));
    }
  } else if (RecogniseImage(file) != ImageFormat::Raw) {
    ReadThrough(OpenDiskette(fs, ImageSource{"/d/image", ""}));
  }
  // Nothing was written or made.
  FUZZ_CHECK(fs.files.size() == 1 && fs.files.at("/d/image") == file);
  return 0;
}
