// The diskette kinds, from the 160K single-sided disk to the 2.88M one, and what a disk is
// taken to be from its boot sector and the first sector of its FAT.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace qz9 {

constexpr unsigned ImageSectorSize = 512;
// A FAT with this many clusters or more is a FAT16 one.
constexpr unsigned Fat16Clusters = 4085;

// Where the parts of a volume lie, in 512-byte sectors from the start of the image.
struct Fat12Layout {
  unsigned sectorsPerCluster = 0;
  unsigned reservedSectors = 0;
  unsigned fatCount = 0;
  unsigned sectorsPerFat = 0;
  unsigned rootEntries = 0;
  unsigned totalSectors = 0;
  unsigned sectorsPerTrack = 0;
  unsigned heads = 0;
  std::uint8_t mediaByte = 0;
  bool fromParameterBlock = false;

  unsigned RootStart() const { return reservedSectors + fatCount * sectorsPerFat; }
  unsigned RootSectors() const { return (rootEntries * 32 + ImageSectorSize - 1) / ImageSectorSize; }
  unsigned DataStart() const { return RootStart() + RootSectors(); }
  unsigned ClusterCount() const { return (totalSectors - DataStart()) / sectorsPerCluster; }
  unsigned ClusterBytes() const { return sectorsPerCluster * ImageSectorSize; }
  // Same places for the FATs, root and data, and the same clusters.
  bool SamePlaces(const Fat12Layout& o) const {
    return sectorsPerCluster == o.sectorsPerCluster && reservedSectors == o.reservedSectors && fatCount == o.fatCount &&
           sectorsPerFat == o.sectorsPerFat && rootEntries == o.rootEntries && totalSectors == o.totalSectors;
  }
};

// The standard layout of a media descriptor byte (FE, FC, FF, FD); nothing for others.
std::optional<Fat12Layout> StandardLayout(std::uint8_t mediaByte);
// The layout told by a boot sector and the first FAT sector (either may be absent):
// the parameter block when it is usable and consistent, else the media byte's standard.
std::optional<Fat12Layout> LayoutOf(const Bytes& bootSector, const Bytes& fatSector);
// A layout whose parts fit together: a FAT12 with room in its FATs for all its clusters.
bool ConsistentLayout(const Fat12Layout& layout);

enum class DiskKind {
  None,
  SingleSided9,   // 180K, media FC
  DoubleSided9,   // 360K, media FD
  SingleSided8,   // 160K, media FE
  DoubleSided8,   // 320K, media FF
  DoubleDensity720,
  HighDensity1200,
  HighDensity1440,
  ExtraDensity2880,
  OtherFat12,
};

// One row of the kinds table: the name the index gives the kind, its capacity, its
// geometry and the layout it is formatted with.
struct DiskFormat {
  DiskKind kind;
  const char* name;  // 20 characters, the first a blank; empty for no kind
  int capacity;      // K; 0 where the parameter block tells it
  unsigned cylinders, heads, sectorsPerTrack;
  std::uint8_t mediaByte;  // the usual one
  unsigned sectorsPerCluster, rootEntries, sectorsPerFat;
  // Known to the first DOS, which numbered its sectors in its own way.
  bool firstDos;
};

// Every kind, in the order of DiskKind.
const std::array<DiskFormat, 10>& DiskFormats();
const DiskFormat& FormatOf(DiskKind kind);

// What a disk is: its kind, the layout it is read with, and its capacity in K.
struct DiskIdentity {
  DiskKind kind = DiskKind::None;
  Fat12Layout layout;
  int capacity = 0;
  // Why the parameter block's layout is damaged by the rule a write goes by (a FAT count other
  // than 1 or 2), when it is; the kind is then None.
  std::string damage;
};
// A media byte of FC to FF in the FAT always names one of the four 5.25-inch kinds; else a
// usable, consistent parameter block names a kind by its geometry, or "Other FAT12".
DiskIdentity IdentifyDisk(const Bytes& bootSector, const Bytes& fatSector);

struct Geometry {
  unsigned cylinders = 0, heads = 0, sectorsPerTrack = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};
// The geometry by which the sectors of a container image are numbered: the usable parameter
// block's, else the media byte's standard one, else the container's own track records.
Geometry DecideGeometry(const Bytes& bootSector, const Bytes& fatSector, const Geometry& container);

}  // namespace qz9
