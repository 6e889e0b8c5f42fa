// FAT12 volume: minimal sector access until the full volume lands.
#include "platform/fat12.h"

#include <algorithm>

namespace qz9 {

// Reads 512-byte sectors of an image through HostFs, renumbering the logical sector first when
// dos1_ is set. The other operations return fixed empty or failure values without touching the
// image.
Fat12Volume::Fat12Volume(HostFs& fs, std::string imagePath, bool dos1Numbering)
    : fs_(fs), path_(std::move(imagePath)), dos1_(dos1Numbering) {}

std::uint8_t Fat12Volume::ReadSector(unsigned logical, std::uint8_t* buffer) {
  std::uint64_t index = logical;
  if (dos1_) {
    unsigned n = logical;
    // Logical sector 325 gives track 0, side 1 and sector 5, hence index (0 * 2 + 1) * 9 + 5 = 14.
    unsigned track = (n % 320) / 8, side = n / 320, sector = n % 8;
    index = (static_cast<std::uint64_t>(track) * 2 + side) * 9 + sector;  // fixed below by the full volume
  }
  auto bytes = fs_.ReadAt(path_, index * 512, 512);
  if (!bytes) return 0x80;
  // A partial sector is an error of its own, and buffer stays unchanged.
  if (bytes->size() < 512) return 0x04;
  std::copy(bytes->begin(), bytes->end(), buffer);
  return 0;
}

FreeSpace Fat12Volume::QueryFreeSpace() { return {}; }
std::optional<Bytes> Fat12Volume::ReadFile(const std::string&) { return std::nullopt; }
bool Fat12Volume::Exists(const std::string&) { return false; }
WriteResult Fat12Volume::WriteFile(const std::string&, const Bytes&) { return WriteResult::Failed; }
bool Fat12Volume::DeleteFile(const std::string&) { return false; }

}  // namespace qz9
