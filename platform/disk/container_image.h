// Container images (IMD, TD0, CQM and the other formats of libdsk) decoded into their
// sectors. libdsk is not robust against damaged files (it crashes on some), so it runs in a
// child process with a time limit: whatever the file holds, the program gets the sectors or
// a reason, never a crash or a hang.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/disk_format.h"
#include "platform/disk/sector_device.h"

namespace qz9 {

// How long libdsk may take over one image.
constexpr int ContainerDecodeSeconds = 10;

struct DecodedContainer {
  Geometry geometry;                   // ours: the parameter block's, the media byte's or the container's
  std::vector<std::uint8_t> statuses;  // one BIOS status per sector, in linear order
  Bytes sectors;                       // 512 bytes per sector, in linear order
};

// Every sector of the container, numbered by the geometry DecideGeometry gives from its boot
// sector and first FAT sector. libdskType names the driver ("imd", "tele", ...). Nothing,
// with the reason in problem, when libdsk cannot read it.
std::optional<DecodedContainer> DecodeContainer(const Bytes& image, const char* libdskType, std::string& problem);

// The decoded sectors as a diskette: read-only (a container is never written), each sector
// answering with its own status.
class ContainerDevice : public SectorDevice {
 public:
  explicit ContainerDevice(DecodedContainer decoded) : decoded_(std::move(decoded)) {}
  std::uint8_t Read(std::uint64_t first, std::size_t count, std::uint8_t* out) override;
  bool Write(std::uint64_t, const Bytes&) override { return false; }
  DeviceAccess Access() override { return DeviceAccess::WriteProtected; }
  std::unique_ptr<FileLock> Lock() override { return std::make_unique<FileLock>(); }
  const DecodedContainer& Decoded() const { return decoded_; }

 private:
  DecodedContainer decoded_;
};

}  // namespace qz9
