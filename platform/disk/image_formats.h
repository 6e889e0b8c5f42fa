// What a diskette image file is, told by its first bytes rather than its name, and the
// unpacking of gzip with a bound on what it may unpack to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace qz9 {

// No diskette image is larger: 2.88M and a container's headers fit well within it. Anything
// that unpacks to more (a zip or gzip bomb) is refused.
constexpr std::size_t MaxImageBytes = 4u << 20;
// The bytes RecogniseImage looks at (a tar header's magic lies at 257).
constexpr std::size_t RecogniseBytes = 512;

enum class ImageFormat {
  Raw,
  Gzip,
  // Archives, read through libarchive.
  Zip,
  SevenZip,
  Tar,
  Bzip2,
  Xz,
  // Sector containers, read through libdsk.
  ImageDisk,
  TeleDisk,
  TeleDiskAdvanced,
  CopyQm,
  CpcDsk,
  CpcExtendedDsk,
  ApriDisk,
  LibDskBlockStore,
  Qrst,
  // Flux and bitstream images: no sectors to read until converted.
  SuperCardPro,
  KryoFlux,
  Hfe,
  Bitstream86f,
  Ipf,
};

enum class FormatFamily { Raw, Compressed, Archive, Container, Flux };

struct ImageFormatInfo {
  ImageFormat format;
  FormatFamily family;
  const char* description;  // "an ImageDisk image (IMD)"
  const char* libdskType;   // the libdsk driver of a container; nullptr otherwise
};

const ImageFormatInfo& InfoOf(ImageFormat format);
// The format of an image from its first bytes (RecogniseBytes of them, or all there are);
// Raw when nothing else matches.
ImageFormat RecogniseImage(const Bytes& head);

// Unpacks gzip data (every member of a multi-member file); nothing, with the reason in
// problem, when it is damaged, cut short, or unpacks to more than limit bytes.
std::optional<Bytes> Gunzip(const Bytes& packed, std::size_t limit, std::string& problem);

// The first bytes (up to count) that gzip data unpacks to, as far as it goes: enough to tell
// a compressed tar from a compressed image.
Bytes GunzipPrefix(const Bytes& packed, std::size_t count);

}  // namespace qz9
