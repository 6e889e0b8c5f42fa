// The kinds table and the decisions taken from a disk's first two sectors. Every value read
// from the disk is checked before use.
#include "platform/disk/disk_format.h"

#include <algorithm>

#include "platform/disk/little_endian.h"

namespace qz9 {

namespace {

// Boot sector parameter block offsets.
constexpr unsigned BpbBytesPerSector = 0x0B;
constexpr unsigned BpbSectorsPerCluster = 0x0D;
constexpr unsigned BpbReserved = 0x0E;
// IdentifyDisk refuses more than 2 when it has to rely on the parameter block.
constexpr unsigned BpbFatCount = 0x10;
constexpr unsigned BpbRootEntries = 0x11;
// Zero here means the count is in the 32-bit field at 0x20.
constexpr unsigned BpbTotalSectors16 = 0x13;
// Stands in when there is no FAT sector, and helps LayoutOf fill in an unusable track size or side
// count.
constexpr unsigned BpbMedia = 0x15;
constexpr unsigned BpbSectorsPerFat = 0x16;
constexpr unsigned BpbSectorsPerTrack = 0x18;
constexpr unsigned BpbHeads = 0x1A;
constexpr unsigned BpbTotalSectors32 = 0x20;

// One cluster more and the disk would be FAT16, with entries of another width.
constexpr unsigned MaxFat12Clusters = Fat16Clusters - 1;

// FormatOf uses the kind's value as the index, so the rows must stay in the order of DiskKind. The
// first and last rows have no track size and are passed over when layouts are compared.
const std::array<DiskFormat, 10> Formats = {{
    {DiskKind::None, "", 0, 0, 0, 0, 0x00, 0, 0, 0, false},
    {DiskKind::SingleSided9, " Single-Sided 9-sect", 180, 40, 1, 9, 0xFC, 1, 64, 2, true},
    {DiskKind::DoubleSided9, " Double-Sided 9-sect", 360, 40, 2, 9, 0xFD, 2, 112, 2, true},
    {DiskKind::SingleSided8, " Single-Sided 8-sect", 160, 40, 1, 8, 0xFE, 1, 64, 1, true},
    {DiskKind::DoubleSided8, " Double-Sided 8-sect", 320, 40, 2, 8, 0xFF, 2, 112, 1, true},
    {DiskKind::DoubleDensity720, " 3.5-inch DD 720K   ", 720, 80, 2, 9, 0xF9, 2, 112, 3, false},
    {DiskKind::HighDensity1200, " 5.25-inch HD 1.2M  ", 1200, 80, 2, 15, 0xF9, 1, 224, 7, false},
    {DiskKind::HighDensity1440, " 3.5-inch HD 1.44M  ", 1440, 80, 2, 18, 0xF0, 1, 224, 9, false},
    {DiskKind::ExtraDensity2880, " 3.5-inch ED 2.88M  ", 2880, 80, 2, 36, 0xF0, 2, 240, 9, false},
    {DiskKind::OtherFat12, " Other FAT12        ", 0, 0, 0, 0, 0x00, 0, 0, 0, false},
}};

// The kind of a media byte FC to FF.
DiskKind MediaKind(std::uint8_t media) {
  // F9 and F0 are left out because each stands for two formats in the table; those disks are told
  // apart by their parameter block.
  switch (media) {
    case 0xFC: return DiskKind::SingleSided9;
    case 0xFD: return DiskKind::DoubleSided9;
    case 0xFE: return DiskKind::SingleSided8;
    case 0xFF: return DiskKind::DoubleSided8;
    default: return DiskKind::None;
  }
}

// The parameter block when it is usable and describes a consistent FAT12 layout; its track
// size and side count as stored.
std::optional<Fat12Layout> ParameterBlock(const Bytes& bootSector, const Bytes& fatSector) {
  // A missing or short boot sector gives no layout, and no field is read from it.
  if (bootSector.size() < ImageSectorSize) return std::nullopt;
  const std::uint8_t* b = bootSector.data();
  Fat12Layout l;
  l.sectorsPerCluster = b[BpbSectorsPerCluster];
  l.reservedSectors = Le16(b + BpbReserved);
  l.fatCount = b[BpbFatCount];
  l.rootEntries = Le16(b + BpbRootEntries);
  l.sectorsPerFat = Le16(b + BpbSectorsPerFat);
  l.totalSectors = Le16(b + BpbTotalSectors16);
  // The cap keeps the total below 2^24, which the arithmetic in ConsistentLayout relies on.
  if (l.totalSectors == 0) l.totalSectors = std::min<std::uint32_t>(Le32(b + BpbTotalSectors32), 0xFFFFFF);
  l.sectorsPerTrack = Le16(b + BpbSectorsPerTrack);
  l.heads = Le16(b + BpbHeads);
  // The FAT's first byte goes before the copy in the boot sector.
  l.mediaByte = fatSector.empty() ? b[BpbMedia] : fatSector[0];
  l.fromParameterBlock = true;
  bool usable = Le16(b + BpbBytesPerSector) == ImageSectorSize && l.sectorsPerCluster != 0 && l.reservedSectors != 0 &&
                l.fatCount != 0 && l.rootEntries != 0;
  if (!usable || !ConsistentLayout(l)) return std::nullopt;
  return l;
}

}  // namespace

bool ConsistentLayout(const Fat12Layout& l) {
  if (l.sectorsPerCluster == 0 || l.sectorsPerCluster > 128 || l.fatCount == 0 || l.sectorsPerFat == 0 ||
      l.rootEntries == 0 || l.reservedSectors == 0)
    return false;
  // 16-bit fields and a total below 2^24: these products cannot overflow 32 bits.
  if (l.totalSectors <= l.DataStart()) return false;
  // No cluster at all, or more than FAT12 can number, means the fields do not belong to such a
  // disk.
  unsigned clusters = l.ClusterCount();
  if (clusters == 0 || clusters > MaxFat12Clusters) return false;
  // An entry takes 12 bits, one and a half bytes, and the first two entries belong to no cluster.
  // On a 360K disk two sectors of 512 bytes hold 682 entries; its 354 clusters need 356.
  return l.sectorsPerFat * ImageSectorSize * 2 / 3 >= clusters + 2;
}

const std::array<DiskFormat, 10>& DiskFormats() { return Formats; }

// The kind must be one of the table's, as the index is not checked.
const DiskFormat& FormatOf(DiskKind kind) { return Formats[static_cast<std::size_t>(kind)]; }

std::optional<Fat12Layout> StandardLayout(std::uint8_t mediaByte) {
  DiskKind kind = MediaKind(mediaByte);
  if (kind == DiskKind::None) return std::nullopt;
  const DiskFormat& f = FormatOf(kind);
  Fat12Layout l;
  // One boot sector and two FATs hold for all four media bytes; the rest comes from the table.
  l.reservedSectors = 1;
  l.fatCount = 2;
  l.mediaByte = mediaByte;
  l.sectorsPerCluster = f.sectorsPerCluster;
  l.sectorsPerFat = f.sectorsPerFat;
  l.rootEntries = f.rootEntries;
  // For FD: 40 cylinders by 2 sides by 9 sectors is 720 sectors.
  l.totalSectors = f.cylinders * f.heads * f.sectorsPerTrack;
  l.sectorsPerTrack = f.sectorsPerTrack;
  l.heads = f.heads;
  return l;
}

std::optional<Fat12Layout> LayoutOf(const Bytes& bootSector, const Bytes& fatSector) {
  std::optional<Fat12Layout> standard;
  if (!fatSector.empty()) standard = StandardLayout(fatSector[0]);
  if (auto l = ParameterBlock(bootSector, fatSector)) {
    // The boot sector's own media byte is asked first, then the FAT's.
    auto media = StandardLayout(bootSector[BpbMedia]);
    if (!media) media = standard;
    // Tracks of 8 or 9 sectors on one or two sides; else what the media byte says.
    if (l->sectorsPerTrack != 8 && l->sectorsPerTrack != 9) l->sectorsPerTrack = media ? media->sectorsPerTrack : 8;
    // A side count of 0 with media byte FD becomes 2; with no known media byte, 2 is assumed.
    if (l->heads != 1 && l->heads != 2) l->heads = media ? media->heads : 2;
    return l;
  }
  // Empty when neither the parameter block nor the media byte gives a layout.
  return standard;
}

DiskIdentity IdentifyDisk(const Bytes& bootSector, const Bytes& fatSector) {
  DiskIdentity id;
  if (!fatSector.empty()) {
    DiskKind kind = MediaKind(fatSector[0]);
    if (kind != DiskKind::None) {
      id.kind = kind;
      // Cannot be empty: a known media byte has a standard layout, which LayoutOf falls back on.
      id.layout = *LayoutOf(bootSector, fatSector);
      id.capacity = FormatOf(kind).capacity;
      return id;
    }
  }
  // Taken directly, not through LayoutOf, which would replace track sizes other than 8 and 9 and
  // so hide the formats looked for below.
  auto l = ParameterBlock(bootSector, fatSector);
  if (!l) return id;
  if (l->fatCount > 2) {
    // Read as told, the root would lie behind hundreds of FAT copies: damaged, as a write finds it.
    id.damage = "a FAT count of " + std::to_string(l->fatCount);
    return id;
  }
  id.layout = *l;
  id.kind = DiskKind::OtherFat12;
  // Widened to 64 bits because 2^24 sectors of 512 bytes exceed 32; the result is in KiB.
  id.capacity = static_cast<int>(static_cast<std::uint64_t>(l->totalSectors) * ImageSectorSize / 1024);
  for (const DiskFormat& f : Formats) {
    // Formats marked firstDos are known by their media byte above, so they are not matched by size
    // here.
    if (f.firstDos || f.sectorsPerTrack == 0) continue;
    // All three must agree: 18 sectors, 2 sides and 2880 sectors in total make the 1.44M format.
    // Otherwise the kind stays OtherFat12 with the computed capacity.
    if (l->sectorsPerTrack == f.sectorsPerTrack && l->heads == f.heads &&
        l->totalSectors == f.cylinders * f.heads * f.sectorsPerTrack) {
      id.kind = f.kind;
      id.capacity = f.capacity;
    }
  }
  return id;
}

Geometry DecideGeometry(const Bytes& bootSector, const Bytes& fatSector, const Geometry& container) {
  DiskIdentity id = IdentifyDisk(bootSector, fatSector);
  const Fat12Layout& l = id.layout;
  // Without a believable layout the container's geometry stands. This also keeps the division
  // below from dividing by zero.
  if (id.kind == DiskKind::None || l.sectorsPerTrack < 1 || l.sectorsPerTrack > 63 || l.heads < 1 || l.heads > 2)
    return container;
  unsigned track = l.sectorsPerTrack * l.heads;
  // Rounded up so that a last, partly used cylinder counts: 720 sectors at 18 a cylinder give 40,
  // and 730 give 41.
  return Geometry{(l.totalSectors + track - 1) / track, l.heads, l.sectorsPerTrack};
}

}  // namespace qz9
