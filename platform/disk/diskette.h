// Diskette images as a drive holds them: where one comes from (a host file, or a member of
// an archive), the diskettes a path holds, and the sector device that reads one.
//
// For programs that read images without a drive prompt (qz9-import), reading one image
// "as option 1 reads it" is:
//
//   for (const ImageSource& image : ListImages(fs, path).images) {   // a file, or an archive's images
//     Drives drives(fs, dosVersion);
//     drives.AddImage('A', image);
//     ... a Program (or Context with a Reader) over a Machine whose drives are these ...
//     ReadDirectory(p, 0);        // reader/reader.h: free space, kind, entries, as option 1
//     SortEntries(p);
//     if (p.reader.DiskType == 0) skip: drives.DisketteProblem(0) says why when it is not a diskette at all
//   }
//
// OpenDiskette gives the sector device alone (for a Fat12Volume, or for reading sectors).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/sector_device.h"
#include "platform/machine.h"

namespace qz9 {

class ArchiveReader;

// One diskette image: a host file, or one member of an archive file.
struct ImageSource {
  std::string path;    // the host file
  std::string member;  // the member's path inside the archive; empty for the file itself
  // An archive may hold several members of one path, each an image of its own: which of them
  // this is (1 for the first, 2 for the second ...). Display shows a second one as "#2".
  int occurrence = 1;
  // The open reader of the archive this member was listed from, shared by every image of
  // that listing, so that reading them all costs one pass over the archive (empty for a file,
  // or for a member named without a listing: then the archive is read for it alone).
  std::shared_ptr<ArchiveReader> archive = nullptr;
  std::size_t index = 0;  // the member's place in that reader's listing
  friend bool operator==(const ImageSource& a, const ImageSource& b) {
    return a.path == b.path && a.member == b.member && a.occurrence == b.occurrence;
  }

  // The name shown for it: the last part of the member's or the file's path, with any
  // control character shown as "?".
  std::string Name() const;
  // The path whole: the file's, or the archive's, "/" and the member's, with "#2" ("#3" ...)
  // after a second (third ...) member of one path.
  std::string Path() const;
  // Path as messages give it, with any control character shown as "?".
  std::string Display() const;
};

// The diskettes a host path holds: the file itself, or every diskette image inside an
// archive (a name ending in an image extension, or the size of a raw diskette of a known
// kind), in natural name order. problem says why there are none (an unreadable archive, or
// one without images).
struct ImageListing {
  std::vector<ImageSource> images;
  std::string problem;
  // An archive's files that are no diskette image (a readme, an archive inside it), passed
  // over as a folder's other files are.
  int passedOver = 0;
};
ImageListing ListImages(HostFs& fs, const std::string& path);

// Whether a file's name ends as an archive's does (.zip, .7z, .tar, .tgz, .rar, .arj ...).
bool IsArchiveName(const std::string& path);
// Whether an archive member's name and size make it one of the diskette images of the archive.
bool LooksLikeImage(const std::string& memberPath, std::uint64_t size);

// The device of one diskette. A raw image file is read and written in place; every other
// format (gzip, the containers of libdsk, archive members) is read into memory, bounded by
// MaxImageBytes, and is write-protected. A diskette that cannot be read at all (a flux image,
// a damaged container, an archive member that cannot be unpacked) gives a device whose reads
// answer "drive not ready" and whose Problem() says why.
// locker: how a raw image file is locked for a write (its own flock when empty).
std::unique_ptr<SectorDevice> OpenDiskette(HostFs& fs, const ImageSource& source, ImageLocker locker = {});
// The bytes of an archive member's image, up to limit: through the reader of its listing (one
// pass for all the images of an archive), or by listing the archive for it; nothing, with the
// reason, when they cannot be had.
std::optional<Bytes> ReadImageMember(HostFs& fs, const ImageSource& source, std::size_t limit, std::string& problem);
// The same for image bytes already in memory; name is the one Problem() texts use.
std::unique_ptr<SectorDevice> DecodeDiskette(const Bytes& bytes, const std::string& name);

// A raw image file shorter than a diskette of its kind (kindBytes long): "cut short (100000 of
// the 368640 bytes of its kind)"; empty for a whole one, a container, a compressed file or an
// archive member.
std::string CutShortNote(HostFs& fs, const ImageSource& image, std::uint64_t kindBytes);

}  // namespace qz9
