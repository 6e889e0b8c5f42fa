// Descriptions a disk carries itself, read as qz9-cat's F6 reads them: its root directory's
// DESCRIPT.ION (a description per file) and the first line of its FILE_ID.DIZ (the disk's own).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace qz9 {

struct DiskDescriptions {
  // By DOS file name in capitals ("COMMAND.COM", "DATA"); texts as PC bytes, cut to 36.
  std::map<std::string, std::string> files;
  // From FILE_ID.DIZ; empty when there is none.
  std::string disk;
  bool Empty() const { return files.empty() && disk.empty(); }
  // The text for a record's 12-character file name; empty when there is none.
  std::string ForFile(std::string_view fileName12) const;
};

// From the two files' bytes (nothing for a file the disk does not have).
DiskDescriptions DescriptionsOf(const std::optional<Bytes>& descriptIon, const std::optional<Bytes>& fileIdDiz);

}  // namespace qz9
