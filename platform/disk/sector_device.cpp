// Raw image files and images in memory as sector devices.
#include "platform/disk/sector_device.h"

#include <algorithm>

namespace qz9 {

// Serves sectors from a raw image file through HostFs, or from bytes in memory, by turning sector
// numbers into byte offsets. The file device keeps no copy, so each call goes to the host, and a
// short read counts as beyond the end with out left untouched. The memory device checks its own
// bounds.
std::uint8_t ImageFileDevice::Read(std::uint64_t first, std::size_t count, std::uint8_t* out) {
  std::size_t want = count * ImageSectorSize;
  auto bytes = fs_.ReadAt(path_, first * ImageSectorSize, want);
  // An image that cannot be opened is an empty drive; one that fails later, a read error.
  if (!bytes) {
    if (fs_.Stat(path_) != HostFs::Kind::File || !fs_.ReadAt(path_, 0, 0)) return DriveNotReady;
    return SectorBadCrc;
  }
  if (bytes->size() < want) return SectorNotFound;
  std::copy(bytes->begin(), bytes->end(), out);
  return SectorOk;
}

bool ImageFileDevice::Write(std::uint64_t first, const Bytes& sectors) {
  return fs_.WriteAt(path_, first * ImageSectorSize, sectors);
}

DeviceAccess ImageFileDevice::Access() {
  if (fs_.Stat(path_) != HostFs::Kind::File) return DeviceAccess::NoDiskette;
  return fs_.Writable(path_) ? DeviceAccess::Writable : DeviceAccess::WriteProtected;
}

std::uint8_t MemoryDevice::Read(std::uint64_t first, std::size_t count, std::uint8_t* out) {
  std::uint64_t sectors = image_.size() / ImageSectorSize;
  // Subtracting instead of adding first and count avoids a wrapped sum. A partial last sector is
  // not counted: 1000 bytes hold one sector.
  if (first > sectors || count > sectors - first) return SectorNotFound;
  auto from = image_.begin() + static_cast<long>(first * ImageSectorSize);
  std::copy(from, from + static_cast<long>(count * ImageSectorSize), out);
  return SectorOk;
}

bool MemoryDevice::Write(std::uint64_t first, const Bytes& sectors) {
  if (!writable_) return false;
  std::uint64_t at = first * ImageSectorSize;
  // A write must fit whole, as the image never grows: in 1024 bytes, two sectors from sector 1 are
  // refused.
  if (at > image_.size() || sectors.size() > image_.size() - at) return false;
  std::copy(sectors.begin(), sectors.end(), image_.begin() + static_cast<long>(at));
  return true;
}

}  // namespace qz9
