// The directory reader: drive choice and sector reading, directory parsing,
// naming the disk being read, sorting the entry list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qz9 {

struct Program;
struct FreeSpace;

constexpr int EntryListRows = 112;
// The most rows a disk's list holds: a full directory and its made-up volume-name row.
constexpr int EntryListCapacity = EntryListRows + 1;

struct DirectoryEntry {
  std::string name;         // 12 characters
  std::string date;         // 8 characters
  std::string size;         // size text
  std::string category;
  std::string description;
};

struct EntryList {
  // Row 0 is scratch; rows 1 to 112, and one spare row for a made-up volume-name row.
  std::array<DirectoryEntry, EntryListRows + 2> rows{};
  int count = 0;
  int volumeNameRow = 0;
  int nextRow = 1;
};

struct DiskTypeRow {
  const char* name;  // 20 characters
  int capacity;      // K
};
// Rows 1 to 4: single-sided 9, double-sided 9, single-sided 8, double-sided 8 sectors.
extern const std::array<DiskTypeRow, 5> DiskTypeTable;

struct Reader {
  qz9::EntryList EntryList;
  int DiskType = 0;
  std::array<std::uint8_t, 512> SectorBuffer{};
  int driveIndex = 0;
  std::string driveLetter;
  int clusterSize = 512;
  float spaceUsedSum = 0;
  std::string freeSpaceText;
  // The sectors whose read failed during the last read, with their statuses.
  std::vector<std::pair<unsigned, std::uint8_t>> failedSectors;
  // The disk being read.
  std::string currentDiskName;  // 8 characters once named
  std::string lastDiskRead;
  bool updateFlag = false;
  int diskPosition = 0;
};

// The logical directory sectors read for a disk-type code 1 to 8, in order (none for others).
const std::vector<unsigned>& DirectorySectors(int diskType);
// Free space in thousands of bytes, rounded, with one leading blank: " 362".
std::string FreeSpaceText(const FreeSpace& f);
// The size column: " 17792", or the last six digits above 99,999.
std::string SizeText(std::uint32_t size);
// MM/DD/YY from the two bytes of a directory date word.
std::string DateText(std::uint8_t lo, std::uint8_t hi);
// The listing's size: two blanks and a field of seven with thousands commas.
std::string GroupedSize(std::uint32_t size);
// The space a file takes in whole clusters, a last cluster counting when a tenth full.
float ClusterSpace(float size, int clusterSize);

// "Error reading drive X:  " and a line per status bit from row 12, column 15, then the pause.
void ReportReadError(Program& p, std::uint8_t status);

void ReadDiskDirectory(Program& p);
// The read after the drive prompt: the directory of drive reader.driveIndex (driveLetter
// names it in messages), as ReadDiskDirectory reads it once the drive is chosen.
void ReadDriveDirectory(Program& p);
void DecodeEntry(Program& p, const std::uint8_t* entry);
void SortEntries(Program& p);
void SortEntriesByCategory(Program& p);
void MoveLabelToFront(Program& p);
void NameDisk(Program& p);

}  // namespace qz9
