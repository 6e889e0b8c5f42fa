// A FAT12 diskette volume inside a raw image file: sector reads, free space, and the
// files of the root directory (read, create, replace, delete, both FAT copies kept equal).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/drives.h"
#include "platform/machine.h"

namespace qz9 {

constexpr unsigned ImageSectorSize = 512;

// Where the parts of a volume lie, in 512-byte sectors from the start of the image.
struct Fat12Layout {
  unsigned sectorsPerCluster = 0;
  unsigned reservedSectors = 0;
  unsigned fatCount = 0;
  unsigned sectorsPerFat = 0;
  unsigned rootEntries = 0;
  unsigned totalSectors = 0;
  unsigned sectorsPerTrack = 0;
  unsigned heads = 0;
  std::uint8_t mediaByte = 0;
  bool fromParameterBlock = false;

  unsigned RootStart() const { return reservedSectors + fatCount * sectorsPerFat; }
  unsigned RootSectors() const { return (rootEntries * 32 + ImageSectorSize - 1) / ImageSectorSize; }
  unsigned DataStart() const { return RootStart() + RootSectors(); }
  unsigned ClusterCount() const { return (totalSectors - DataStart()) / sectorsPerCluster; }
  unsigned ClusterBytes() const { return sectorsPerCluster * ImageSectorSize; }
};

// The standard layout of a media descriptor byte (FE, FC, FF, FD); nothing for others.
std::optional<Fat12Layout> StandardLayout(std::uint8_t mediaByte);
// The layout told by a boot sector and the first FAT sector (either may be absent):
// the parameter block when it is usable and consistent, else the media byte's standard.
std::optional<Fat12Layout> LayoutOf(const Bytes& bootSector, const Bytes& fatSector);

// An 8.3 name ("README.TXT", "dir-list") as the 11 bytes of a directory entry, in capitals;
// nothing when it is no valid DOS name.
std::optional<std::array<std::uint8_t, 11>> DirectoryName(const std::string& name);

// A DOS date and time word pair.
struct DosStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
// The host's local time now, as DOS stores it (years clamped to 1980-2107).
DosStamp DosStampNow();

class Fat12Volume {
 public:
  // dos1Numbering: logical sectors numbered as the first DOS did (8 per track, side 0 first).
  Fat12Volume(HostFs& fs, std::string imagePath, bool dos1Numbering);

  // 0 success; 0x80 image missing or unreadable; 0x04 beyond the end; 0x10 host read error.
  std::uint8_t ReadSector(unsigned logical, std::uint8_t* buffer);
  FreeSpace QueryFreeSpace();
  std::optional<Fat12Layout> Layout();

  // name: a DOS 8.3 name such as "DIR-LIST" or "README.TXT", matched case-insensitively.
  std::optional<Bytes> ReadFile(const std::string& name);
  bool Exists(const std::string& name);
  WriteResult WriteFile(const std::string& name, const Bytes& bytes);
  bool DeleteFile(const std::string& name);
  // Overwrites bytes of an existing file in place from offset (at most its size), growing it
  // into free clusters when they reach past its end; a kill leaves the file's old size.
  WriteResult WriteAt(const std::string& name, std::uint64_t offset, const Bytes& bytes);
  // Cuts an existing file to size bytes (never longer), freeing the clusters past it.
  bool Truncate(const std::string& name, std::uint64_t size);

  // The date and time given to files written from now on; the host's clock when unset.
  void SetStamp(std::optional<DosStamp> stamp) { stamp_ = stamp; }

 private:
  struct Loaded;
  std::optional<Loaded> Load();
  bool WriteFats(const Loaded& v);
  bool WriteRootSector(const Loaded& v, unsigned sector);
  // The image offset of a logical sector; nothing when it lies on a side the disk lacks.
  std::optional<std::uint64_t> ImageSector(unsigned logical);

  HostFs& fs_;
  std::string path_;
  bool dos1_;
  std::optional<DosStamp> stamp_;
};

}  // namespace qz9
