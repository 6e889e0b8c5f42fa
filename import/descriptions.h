// Descriptions a disk carries itself: its root directory's DESCRIPT.ION (a line per file: a
// name, or a name in double quotes, a blank and the description) and the first line of its
// FILE_ID.DIZ, which describes the disk as a whole.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace qz9 {

constexpr std::size_t DescriptionWidth = 36;

struct DiskDescriptions {
  // By file name in capitals ("COMMAND.COM", "DATA"); each text cut to 36 characters.
  std::map<std::string, std::string> files;
  // The first line of FILE_ID.DIZ, cut to 36 characters; empty when there is none.
  std::string disk;
  bool Empty() const { return files.empty() && disk.empty(); }
};

// The lines of a DESCRIPT.ION file; the first line naming a file wins.
std::map<std::string, std::string> ParseDescriptIon(const Bytes& bytes);
// The first line of a FILE_ID.DIZ file, as a description.
std::string FirstDizLine(const Bytes& bytes);

// The DOS name of a record's 12-character file name: "COMMAND .COM" gives "COMMAND.COM",
// a subdirectory's "DATA        " gives "DATA", in capitals.
std::string DosFileName(std::string_view fileName12);

}  // namespace qz9
