// The images a run is given: each PATH an image or archive (always tried) or a folder, whose
// files with an image or archive extension or the size of a raw diskette are tried, in
// natural name order, its files and subfolders taken together.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace qz9 {

struct ImageCandidate {
  std::string path;      // the host path, as given or joined below a given folder
  // Why a PATH given cannot be tried at all (it does not exist, or is no file); empty otherwise.
  std::string problem;
};

struct Collection {
  std::vector<ImageCandidate> images;
  int passedOver = 0;  // files in the folders that are neither images nor archives
  // Folders that were met again through a link, and not walked twice.
  std::vector<std::string> loops;
};

// The identity of a folder (its path with every link resolved): a folder whose identity was
// walked already is not walked again, so that a link back to a parent cannot loop.
using FolderIdentity = std::function<std::string(const std::string& path)>;

// Whether a file name ends in one of the extensions of images and archives, in any case.
bool HasImageExtension(const std::string& name);
// The sizes of the raw images of the diskette kinds that can be read.
const std::vector<std::uint64_t>& RawDisketteSizes();

Collection GatherImages(HostFs& fs, const std::vector<std::string>& paths, const FolderIdentity& identity);

}  // namespace qz9
