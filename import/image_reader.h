// Reading one image as option 1 reads a diskette: the image goes into drive A of a machine of
// its own, whose directory read is qz9-read's, under the DOS version in force.
#pragma once

#include <optional>
#include <string>

#include "import/descriptions.h"
#include "platform/disk/diskette.h"
#include "platform/machine_set.h"
#include "reader/reader.h"

namespace qz9 {

struct ImageRead {
  // Empty when the image was read; else why it is skipped.
  std::string problem;
  // The read: the entry list sorted (label first), the disk type, the free space.
  Reader reader;
  DiskDescriptions descriptions;
};

// The name of a flux or bitstream image format recognised by its first bytes; empty for others.
std::string FluxFormat(const Bytes& head);

// machine: the run's machine, whose host storage, options and DOS version the read uses.
// dosMajorVersion: 1 or 2. descriptions: DESCRIPT.ION and FILE_ID.DIZ read as well.
// image: a host file (raw or any container format) or one member of an archive.
ImageRead ReadImage(Machine& machine, const ImageSource& image, int dosMajorVersion, bool descriptions);

}  // namespace qz9
