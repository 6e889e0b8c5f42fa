// Copying a found file out of its image into a host folder: the image opened from where it
// was read and checked to be the one read, the file's bytes (through the FAT or the archive
// holding them) checked against the catalogue's SHA-256, and a new file written whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/disk/deep_reader.h"
#include "platform/machine.h"

namespace qz9 {

struct CopyOutcome {
  bool copied = false;
  std::string message;  // one line, UTF-8: what was copied where, or why nothing was
};

// The name a copy of the row takes: its long name where it has one that a host folder can
// hold, else its DOS name (the last part of its path).
std::string CopyName(const DeepRow& row);
// The first name in folder that no file has: name itself, then NAME~2.EXT, NAME~3.EXT ...
// (nothing when every one up to ~9999 is taken).
std::optional<std::string> FreeCopyName(HostFs& fs, const std::string& folder, const std::string& name);

// "YYYY-MM-DDTHH:MM:SS" as the host's local time gives it (the wall clock DOS wrote), in
// seconds since the epoch; nothing for any other text.
std::optional<std::int64_t> LocalTimeOf(const std::string& time);

// Copies the file of row, on the disk read from image, into folder. Nothing is written unless
// every check holds; an existing file is never replaced.
//   "Copied GREP.EXE (23,456 bytes) to DIR/GREP.EXE"
//   "The image is no longer at PATH."  "The image has changed since it was read."
//   "The file's bytes do not match the catalogue."
CopyOutcome CopyOut(HostFs& fs, const ImageIdentity& image, const DeepRow& row, const std::string& folder,
                    bool dos1Numbering, const DeepLimits& limits = {});

}  // namespace qz9
