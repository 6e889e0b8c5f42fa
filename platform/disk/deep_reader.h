// The whole of a diskette, below its root: every file and folder at any depth, VFAT long
// names, every file's bytes read through its FAT chain and hashed, and the members of the
// archives on the disk (found by content, one nested level), hashed as they stream. What the
// collection file holds of a disk, and what copying a file out of an image reads.
//
// Limits keep a hostile disk harmless: nothing is written to disk; a member is hashed up to
// MaxMemberBytes and MaxMemberSeconds; at most MaxRowsPerDisk rows; past any limit the row
// stays, with its problem said.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/diskette.h"
#include "platform/machine.h"

namespace qz9 {

class Fat12Volume;

struct DeepLimits {
  std::uint64_t maxMemberBytes = 64ull << 20;
  double maxMemberSeconds = 10.0;
  // An archive's members are read for at most this long, all together; the ones after it
  // are listed without their bytes.
  double maxArchiveSeconds = 60.0;
  std::size_t maxRowsPerDisk = 10000;
};

// One file or folder of a disk, at any depth, or one member of an archive on it.
struct DeepRow {
  // From the root, "\"-separated, as DOS shows it: "TOOLS\BIN\GREP.EXE"; an archive member:
  // the archive's path, "\", the member's own path: "UTILS.ZIP\GREP.EXE".
  std::string path;
  // A VFAT long name (assembled and checksum-verified), or an archive member's name where it
  // is not 8.3; empty otherwise.
  std::string longName;
  // The path of the archive holding it; empty for a file of the disk itself.
  std::string inArchive;
  bool directory = false;
  std::uint64_t size = 0;         // exact bytes
  std::string time;               // "YYYY-MM-DDTHH:MM:SS" as stored, no zone; empty if none
  std::uint8_t attributes = 0;
  std::optional<std::uint32_t> crc32;  // of the file's bytes; none when they were not read
  std::string sha256;             // lower-case hex; empty when the bytes could not be read
  std::string description;        // DESCRIPT.ION of its folder, or an archive's FILE_ID.DIZ
  std::string problem;            // why the bytes could not be read; empty when they were
  friend bool operator==(const DeepRow&, const DeepRow&) = default;
};

struct DeepListing {
  // The volume label whole, in its own case, as DOS finds it (the first entry with the label
  // bit that is not a long-name fragment), trailing blanks off; empty when none.
  std::string label;
  std::vector<DeepRow> rows;  // in walk order: a folder's entries after the folder's own row
  // Rows past the disk's limit were left out (the last row kept says so in its problem).
  bool truncated = false;
};

// Reads the whole tree of the volume. A disk whose root cannot be read gives no rows.
DeepListing ReadDeep(Fat12Volume& volume, const DeepLimits& limits = {});

// The bytes of one file of the disk, at any depth or inside an archive on it, by its path
// as a DeepRow gives it. Nothing, with problem said, when it cannot be read whole.
std::optional<Bytes> ReadDeepFile(Fat12Volume& volume, const std::string& path, std::string& problem,
                                  const DeepLimits& limits = {});

// The identity of an image file as stored on the host: what collectors publish for images.
struct ImageIdentity {
  std::string path;     // absolute; an archive member: the archive's path, "/", the member's
  std::string format;   // raw, IMD, TD0, CQM, gzip, zip member ...
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // seconds since the epoch
  std::string sha256, sha1, md5;  // lower-case hex
  std::string crc32;              // 8 lower-case hex digits
};

// The identity of one image: the checksums of the file's bytes as stored (of the member's
// bytes for an archive member), read in bounded parts. Nothing, with problem said, when it
// cannot be read.
std::optional<ImageIdentity> IdentifyImage(HostFs& fs, const ImageSource& source, std::string& problem);

}  // namespace qz9
