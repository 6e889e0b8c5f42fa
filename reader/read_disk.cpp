// Drive choice and sector reading: the drive prompt, the free space, the disk kind from the
// media descriptor byte (or, for the later kinds, the parameter block), and that kind's
// directory sectors one by one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/disk/disk_format.h"
#include "read/program.h"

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

// One message per status bit, from the highest; bit 0x01 has none.
void ReportReadError(Program& p, std::uint8_t status) {
  static const struct {
    std::uint8_t bit;
    const char* message;
  } messages[] = {
      {0x80, "Drive did not respond"}, {0x40, "Seek operation failed"}, {0x20, "Controller failure"},
      {0x10, "Bad CRC"},               {0x08, "DMA overrun"},           {0x04, "Sector not found"},
      {0x02, "Address mark not found"},
  };
  Screen& s = p.console.Screen;
  PrintAt(p, 12, 15, "Error reading drive " + p.reader.driveLetter + ":  ");
  for (const auto& m : messages) {
    if (status & m.bit) {
      s.Print(m.message);
      s.NewLine();
    }
  }
  // A diskette image that cannot be read at all (a flux image, a damaged container) says why.
  if (status & 0x80) {
    std::string why = p.machine.drives.DisketteProblem(p.reader.driveIndex);
    for (std::size_t from = 0; from < why.size();) {
      std::size_t end = std::min(why.find('\n', from), why.size());
      s.NewLine();
      s.Print(why.substr(from, std::min<std::size_t>(end - from, ScreenColumns - 1)));
      from = end + 1;
    }
    if (!why.empty()) s.NewLine();
  }
  PauseAtBottom(p);
}

namespace {

// A read counts as failed when its status is above 1.
bool ReadOneSector(Program& p, unsigned sector) {
  std::uint8_t status = p.machine.drives.SectorReader(p.reader.driveIndex, sector, p.reader.SectorBuffer.data());
  if (status > 1) {
    p.reader.failedSectors.push_back({sector, status});
    ReportReadError(p, status);
    return false;
  }
  return true;
}

// The drive prompt until a drive A to D (or Enter, for A) is given; false on Esc.
bool ChooseDrive(Program& p) {
  Console& c = p.console;
  for (;;) {
    SetNormalColours(p);
    c.Screen.Clear();
    c.LockIndicatorShown = 0;
    p.reader.freeSpaceText.clear();
    c.Screen.MoveCursor(14, 29);
    HighlightText(p, "Press  |Esc|  to quit.");
    PrintAt(p, 12, 15, "Which drive (A,B,etc.) has the disk to be read?  ");
    c.FieldMode = -1;
    c.FieldPreset.clear();
    EditField(p);
    if (c.LastKey == KeyCode::Esc) return false;
    const std::string answer = c.FieldResult;
    auto at = answer.empty() ? 0 : std::string("ABCD").find(answer);
    if (at == std::string::npos) continue;
    p.reader.driveIndex = static_cast<int>(at);
    p.reader.driveLetter = answer;
    c.Screen.Clear();
    return true;
  }
}

}  // namespace

std::string FreeSpaceText(const FreeSpace& f) {
  double thousands = static_cast<double>(f.bytesPerSector) * f.sectorsPerCluster * f.availableClusters / 1000.0 + 0.5;
  return " " + std::to_string(static_cast<long long>(std::floor(thousands)));
}

namespace {

void DecodeSector(Program& p) {
  for (int i = 0; i < 16; ++i) DecodeEntry(p, p.reader.SectorBuffer.data() + 32 * i);
}

// The later kinds: the boot sector's parameter block tells the kind and where the root
// directory lies; its sectors are read in order. False for a disk of no kind.
bool ReadLaterKind(Program& p, const Bytes& fatSector) {
  Reader& r = p.reader;
  if (!ReadOneSector(p, 0)) return false;
  Bytes boot(r.SectorBuffer.begin(), r.SectorBuffer.end());
  DiskIdentity id = IdentifyDisk(boot, fatSector);
  r.DiskType = LaterDiskType(id.kind);
  if (r.DiskType == 0) return false;
  r.kindCapacity = id.capacity;
  r.clusterSize = static_cast<int>(id.layout.ClusterBytes());
  for (unsigned s = 0; s < id.layout.RootSectors(); ++s)
    if (ReadOneSector(p, id.layout.RootStart() + s)) DecodeSector(p);
  return true;
}

void ReadChosenDrive(Program& p) {
  Reader& r = p.reader;
  if (p.DosMajorVersion == 2) {
    r.freeSpaceText = FreeSpaceText(p.machine.drives.FreeSpaceQuery(r.driveIndex + 1));
    r.lastDiskRead = r.currentDiskName;
  }
  r.EntryList.count = 0;
  r.EntryList.volumeNameRow = 0;
  r.EntryList.nextRow = 1;
  r.spaceUsedSum = 0;
  r.entriesLeftOut = 0;
  r.kindCapacity = 0;
  r.failedSectors.clear();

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
    r.DiskType = media - 0xFB + (p.DosMajorVersion == 2 ? 4 : 0);
    r.clusterSize = r.DiskType % 2 == 0 ? 1024 : 512;
    for (unsigned sector : DirectorySectors(r.DiskType))
      if (ReadOneSector(p, sector)) DecodeSector(p);
  }

  Screen& s = p.console.Screen;
  if (r.entriesLeftOut > 0) {
    s.NewLine();
    s.PrintLine("Only " + std::to_string(EntryListRows) + " entries fit in the list: " + std::to_string(r.entriesLeftOut) +
                " more on this disk are left out.");
    s.MoveToColumn(20);
    PauseHere(p);
  }
  if (r.DiskType == 1 || r.DiskType == 2) {
    s.NewLine();
    s.PrintLine("Warning: You are reading a 9-sector disk under DOS 1.");
    s.PrintLine("File directory entries 49-64 cannot be read.  See documentation.");
    s.MoveToColumn(20);
    PauseHere(p);
  }
}

}  // namespace

bool DirectoryUnread(const Reader& r) { return !r.failedSectors.empty() && EntriesRead(r.EntryList) == 0; }

int EntriesRead(const EntryList& list) {
  const bool madeUp = list.volumeNameRow >= 1 && list.volumeNameRow <= list.count &&
                      list.rows[static_cast<std::size_t>(list.volumeNameRow)].date.empty();
  return list.count - (madeUp ? 1 : 0);
}

void ReadDiskDirectory(Program& p) {
  if (!ChooseDrive(p)) return;
  ReadChosenDrive(p);
}

void ReadDirectory(Program& p, int driveIndex) {
  p.reader.driveIndex = driveIndex;
  p.reader.driveLetter = std::string(1, static_cast<char>('A' + driveIndex));
  ReadChosenDrive(p);
}

}  // namespace qz9
