// Archives of diskette images (zip, 7z, tar and compressed tars) read through libarchive over
// the host storage: members are listed and read into memory, never extracted anywhere, so a
// member's name (even one holding "../") only ever names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace qz9 {

struct ArchiveMember {
  std::string path;  // as the archive names it
  std::uint64_t size = 0;
};

// The regular files of the archive at path, in the archive's order; nothing, with the reason
// in problem, when libarchive cannot read it.
std::optional<std::vector<ArchiveMember>> ListArchive(HostFs& fs, const std::string& path, std::string& problem);

// The bytes of the first member named memberPath, up to limit bytes; nothing, with the reason
// (libarchive's own words for a method it cannot unpack, such as Implode), when it cannot be had.
std::optional<Bytes> ReadArchiveMember(HostFs& fs, const std::string& path, const std::string& memberPath,
                                       std::size_t limit, std::string& problem);

}  // namespace qz9
