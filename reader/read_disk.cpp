// Sector reading: the free space, the disk kind from the
// media descriptor byte (or, for the later kinds, the parameter block), and that kind's
// directory sectors: one by one, or for the later kinds the whole root in one read where it
// reads whole.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/disk/diskette.h"
#include "platform/disk/disk_format.h"
#include "platform/drives.h"
#include "reader/reader.h"

namespace qz9 {

namespace {

DiskTypeRow RowOf(DiskKind kind) { return {FormatOf(kind).name, FormatOf(kind).capacity}; }

// The disk-type codes of the later kinds, from DiskType720K on.
constexpr DiskKind LaterKinds[] = {DiskKind::DoubleDensity720, DiskKind::HighDensity1200, DiskKind::HighDensity1440,
                                   DiskKind::ExtraDensity2880, DiskKind::OtherFat12};

int LaterDiskType(DiskKind kind) {
  for (int i = 0; i < 5; ++i)
    if (LaterKinds[i] == kind) return DiskType720K + i;
  return 0;
}

}  // namespace

const std::array<DiskTypeRow, 5> DiskTypeTable = {{
    {"", 0},
    RowOf(DiskKind::SingleSided9),
    RowOf(DiskKind::DoubleSided9),
    RowOf(DiskKind::SingleSided8),
    RowOf(DiskKind::DoubleSided8),
}};

std::string DiskKindName(const Reader& r) {
  if (r.DiskType >= 1 && r.DiskType <= 8) return DiskTypeTable[static_cast<std::size_t>((r.DiskType - 1) % 4 + 1)].name;
  if (r.DiskType >= DiskType720K && r.DiskType <= DiskTypeOtherFat12) return FormatOf(LaterKinds[r.DiskType - DiskType720K]).name;
  return "";
}

int DiskKindCapacity(const Reader& r) {
  if (r.DiskType >= 1 && r.DiskType <= 8) return DiskTypeTable[static_cast<std::size_t>((r.DiskType - 1) % 4 + 1)].capacity;
  if (r.DiskType >= DiskType720K && r.DiskType <= DiskTypeOtherFat12) return r.kindCapacity;
  return 0;
}

const std::vector<unsigned>& DirectorySectors(int diskType) {
  static const std::vector<unsigned> lists[9] = {
      {},
      {5, 6, 7},
      {5, 6, 7, 320, 321, 322},
      {3, 4, 5, 6},
      {3, 4, 5, 6, 7, 320, 321},
      {5, 6, 7, 8},
      {5, 6, 7, 8, 9, 10, 11},
      {3, 4, 5, 6},
      {3, 4, 5, 6, 7, 8, 9},
  };
  return lists[(diskType >= 1 && diskType <= 8) ? diskType : 0];
}

namespace {

// One read of drives into r, telling events.
struct Read {
  Drives& drives;
  int dosMajorVersion;
  Reader& r;
  ReadEvents& events;
};

// A read counts as failed when its status is above 1; it is told unless quiet.
bool ReadOneSector(Read& p, unsigned sector, bool quiet = false) {
  std::uint8_t status = p.drives.SectorReader(p.r.driveIndex, sector, p.r.SectorBuffer.data());
  if (status > 1) {
    p.r.failedSectors.push_back({sector, status});
    if (!quiet) p.events.ReadFailed(status);
    return false;
  }
  return true;
}

// The most root sectors read: 512 entries, twice the largest root of any diskette kind (240),
// room for the larger roots of other FAT12 layouts, whose entries past the list's 240 are
// counted as left out.
constexpr unsigned MaxRootSectors = 512 * 32 / 512;
// Root sectors that fail one after another before the rest of the root is given up.
constexpr int FailedSectorsInARow = 3;

}  // namespace

std::vector<std::string> ReadStatusMessages(std::uint8_t status) {
  static const struct {
    std::uint8_t bit;
    const char* message;
  } messages[] = {
      {0x80, "Drive did not respond"}, {0x40, "Seek operation failed"}, {0x20, "Controller failure"},
      {0x10, "Bad CRC"},               {0x08, "DMA overrun"},           {0x04, "Sector not found"},
      {0x02, "Address mark not found"},
  };
  std::vector<std::string> out;
  for (const auto& m : messages)
    if (status & m.bit) out.emplace_back(m.message);
  return out;
}

std::string FreeSpaceText(const FreeSpace& f) {
  double thousands = static_cast<double>(f.bytesPerSector) * f.sectorsPerCluster * f.availableClusters / 1000.0 + 0.5;
  return " " + std::to_string(static_cast<long long>(std::floor(thousands)));
}

namespace {

void DecodeSector(Read& p) {
  for (int i = 0; i < 16; ++i) DecodeEntry(p.r, p.r.SectorBuffer.data() + 32 * i, p.events);
}

// count directory sectors from first, read in one read and decoded in order; false, with
// nothing decoded, when they do not read whole (each is then read alone, its failure told).
// A root of up to 32 sectors (a later kind's) costs one host read instead of one a sector.
bool DecodeRun(Read& p, unsigned first, unsigned count) {
  Bytes run(static_cast<std::size_t>(count) * ImageSectorSize);
  if (!p.drives.SectorRunReader(p.r.driveIndex, first, count, run.data())) return false;
  for (unsigned s = 0; s < count; ++s) {
    std::copy_n(run.begin() + static_cast<long>(s * ImageSectorSize), ImageSectorSize, p.r.SectorBuffer.begin());
    DecodeSector(p);
  }
  return true;
}

// The later kinds: the boot sector's parameter block tells the kind and where the root
// directory lies; its sectors are read in order. False for a disk of no kind.
bool ReadLaterKind(Read& p, const Bytes& fatSector) {
  Reader& r = p.r;
  if (!ReadOneSector(p, 0)) return false;
  Bytes boot(r.SectorBuffer.begin(), r.SectorBuffer.end());
  DiskIdentity id = IdentifyDisk(boot, fatSector);
  r.layoutDamage = id.damage;
  r.DiskType = LaterDiskType(id.kind);
  if (r.DiskType == 0) return false;
  r.kindCapacity = id.capacity;
  r.clusterSize = static_cast<int>(id.layout.ClusterBytes());
  // A parameter block may claim a root of thousands of sectors: no more than a diskette holds
  // is read. A failure is told once for a stretch of failed sectors; a stretch of a few gives
  // up the rest of the root, told once more.
  const unsigned sectors = std::min(id.layout.RootSectors(), MaxRootSectors);
  if (DecodeRun(p, id.layout.RootStart(), sectors)) return true;
  int inARow = 0;
  for (unsigned s = 0; s < sectors; ++s) {
    if (ReadOneSector(p, id.layout.RootStart() + s, inARow > 0)) {
      DecodeSector(p);
      inARow = 0;
    } else if (++inARow == FailedSectorsInARow && s + 1 < sectors) {
      p.events.ReadGivenUp(sectors - s - 1);
      break;
    }
  }
  return true;
}

void ReadChosenDrive(Read& p) {
  Reader& r = p.r;
  if (p.dosMajorVersion == 2) {
    r.freeSpaceText = FreeSpaceText(p.drives.FreeSpaceQuery(r.driveIndex + 1));
    r.lastDiskRead = r.currentDiskName;
  }
  r.EntryList.count = 0;
  r.EntryList.volumeNameRow = 0;
  r.EntryList.nextRow = 1;
  r.spaceUsedSum = 0;
  r.entriesLeftOut = 0;
  r.kindCapacity = 0;
  r.layoutDamage.clear();
  r.failedSectors.clear();
  r.cutShort.clear();

  if (!ReadOneSector(p, 1)) {
    r.DiskType = 0;
    return;
  }
  std::uint8_t media = r.SectorBuffer[0];
  if (media < 0xFC) {
    Bytes fatSector(r.SectorBuffer.begin(), r.SectorBuffer.end());
    if (!ReadLaterKind(p, fatSector)) {
      r.DiskType = 0;
      return;
    }
  } else {
    r.DiskType = media - 0xFB + (p.dosMajorVersion == 2 ? 4 : 0);
    r.clusterSize = r.DiskType % 2 == 0 ? 1024 : 512;
    for (unsigned sector : DirectorySectors(r.DiskType))
      if (ReadOneSector(p, sector)) DecodeSector(p);
  }

  const char letter = static_cast<char>('A' + r.driveIndex);
  if (const ImageSource* image = p.drives.LoadedImage(letter))
    r.cutShort = CutShortNote(p.drives.Host(), *image, static_cast<std::uint64_t>(DiskKindCapacity(r)) * 1024);
  if (r.entriesLeftOut > 0) p.events.EntriesLeftOut(r.entriesLeftOut);
  if (r.DiskType == 1 || r.DiskType == 2) p.events.NineSectorDiskUnderDos1();
}

}  // namespace

bool DirectoryUnread(const Reader& r) { return !r.failedSectors.empty() && EntriesRead(r.EntryList) == 0; }

int EntriesRead(const EntryList& list) {
  const bool madeUp = list.volumeNameRow >= 1 && list.volumeNameRow <= list.count &&
                      list.rows[static_cast<std::size_t>(list.volumeNameRow)].date.empty();
  return list.count - (madeUp ? 1 : 0);
}

void ReadDirectory(Drives& drives, int dosMajorVersion, Reader& r, int driveIndex, ReadEvents& events) {
  r.driveIndex = driveIndex;
  Read read{drives, dosMajorVersion, r, events};
  ReadChosenDrive(read);
}

}  // namespace qz9
