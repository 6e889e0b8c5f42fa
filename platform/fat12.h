// A FAT12 diskette volume inside a raw image file: sector reads, free space, and the
// files of the root directory (read, create, replace, delete, both FAT copies kept equal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/drives.h"
#include "platform/machine.h"

namespace qz9 {

class Fat12Volume {
 public:
  // dos1Numbering: logical sectors numbered as the first DOS did (8 per track, side 0 first).
  Fat12Volume(HostFs& fs, std::string imagePath, bool dos1Numbering);

  // 0 success; 0x80 image missing or unreadable; 0x04 beyond the end; 0x10 host read error.
  std::uint8_t ReadSector(unsigned logical, std::uint8_t* buffer);
  FreeSpace QueryFreeSpace();

  // name: a DOS 8.3 name such as "DIR-LIST" or "README.TXT", matched case-insensitively.
  std::optional<Bytes> ReadFile(const std::string& name);
  bool Exists(const std::string& name);
  WriteResult WriteFile(const std::string& name, const Bytes& bytes);
  bool DeleteFile(const std::string& name);

 private:
  HostFs& fs_;
  std::string path_;
  bool dos1_;
};

}  // namespace qz9
