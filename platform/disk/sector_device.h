// The sectors of one diskette, whatever holds them: a raw image file, bytes in memory, or a
// container image read through libdsk. The FAT code and the sector reader work on this alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/disk/disk_format.h"
#include "platform/machine.h"

namespace qz9 {

// The BIOS statuses a sector read answers with.
constexpr std::uint8_t SectorOk = 0x00;
constexpr std::uint8_t SectorNotFound = 0x04;
constexpr std::uint8_t SectorBadCrc = 0x10;
constexpr std::uint8_t DriveNotReady = 0x80;

// How long a write waits for another program (mtools, say) to let go of an image.
constexpr int ImageLockWaitMs = 3000;

// Why a diskette cannot be written.
enum class DeviceAccess { Writable, NoDiskette, WriteProtected };

class SectorDevice {
 public:
  virtual ~SectorDevice() = default;
  // Reads count 512-byte sectors from the linear sector number first (the image's order:
  // track by track, both sides of a track in turn) into out. A BIOS status: SectorOk, or
  // DriveNotReady when there is no diskette to read, SectorNotFound beyond its end,
  // SectorBadCrc for a read error.
  virtual std::uint8_t Read(std::uint64_t first, std::size_t count, std::uint8_t* out) = 0;
  // Overwrites whole sectors in place, flushed; false when that failed.
  virtual bool Write(std::uint64_t first, const Bytes& sectors) = 0;
  virtual DeviceAccess Access() = 0;
  // Held for a whole read-modify-write; nothing when another program holds the diskette.
  virtual std::unique_ptr<FileLock> Lock() = 0;
  // Why the diskette cannot be read at all, in a sentence; empty when it can.
  virtual std::string Problem() const { return {}; }
};

// Takes the lock of an image for a read-modify-write; nothing when it cannot be had.
using ImageLocker = std::function<std::unique_ptr<FileLock>()>;

// A raw image file on the host: every sector read and written in place through HostFs. Its
// lock is an exclusive flock on the file (as mtools takes one), or what locker gives.
class ImageFileDevice : public SectorDevice {
 public:
  ImageFileDevice(HostFs& fs, std::string path, ImageLocker locker = {})
      : fs_(fs), path_(std::move(path)), locker_(std::move(locker)) {}
  std::uint8_t Read(std::uint64_t first, std::size_t count, std::uint8_t* out) override;
  bool Write(std::uint64_t first, const Bytes& sectors) override;
  DeviceAccess Access() override;
  std::unique_ptr<FileLock> Lock() override {
    return locker_ ? locker_() : fs_.Lock(path_, LockMode::Exclusive, ImageLockWaitMs);
  }

 private:
  HostFs& fs_;
  std::string path_;
  ImageLocker locker_;
};

// An image held in memory: a decompressed image or an archive member. Read-only unless
// made writable (tests); locking it is always granted.
class MemoryDevice : public SectorDevice {
 public:
  explicit MemoryDevice(Bytes image, bool writable = false) : image_(std::move(image)), writable_(writable) {}
  std::uint8_t Read(std::uint64_t first, std::size_t count, std::uint8_t* out) override;
  bool Write(std::uint64_t first, const Bytes& sectors) override;
  DeviceAccess Access() override { return writable_ ? DeviceAccess::Writable : DeviceAccess::WriteProtected; }
  std::unique_ptr<FileLock> Lock() override { return std::make_unique<FileLock>(); }
  const Bytes& Image() const { return image_; }

 private:
  Bytes image_;
  bool writable_;
};

// A diskette that cannot be read (a flux image, a damaged container): every read answers
// "drive not ready", and the problem says why.
class UnreadableDevice : public SectorDevice {
 public:
  explicit UnreadableDevice(std::string problem) : problem_(std::move(problem)) {}
  std::uint8_t Read(std::uint64_t, std::size_t, std::uint8_t*) override { return DriveNotReady; }
  bool Write(std::uint64_t, const Bytes&) override { return false; }
  DeviceAccess Access() override { return DeviceAccess::NoDiskette; }
  std::unique_ptr<FileLock> Lock() override { return std::make_unique<FileLock>(); }
  std::string Problem() const override { return problem_; }

 private:
  std::string problem_;
};

}  // namespace qz9
