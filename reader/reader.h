// The directory reader: drive choice and sector reading, directory parsing,
// naming the disk being read, sorting the entry list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qz9 {

class Drives;
struct FreeSpace;

// The largest root directory of the kinds read: 240 entries on a 2.88M disk.
constexpr int EntryListRows = 240;
// The most rows a disk's list holds: a full directory and its made-up volume-name row.
constexpr int EntryListCapacity = EntryListRows + 1;

// The category of a disk's volume-name row.
inline const std::string VolumeNameCategory = "Vol. Name ";

struct DirectoryEntry {
  std::string name;         // 12 characters
  std::string date;         // 8 characters
  std::string size;         // size text
  std::string category;
  std::string description;
};

struct EntryList {
  // Row 0 is scratch; rows 1 to EntryListRows, and one spare row for a made-up volume-name row.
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

// Disk-type codes past the eight of the four 5.25-inch kinds: kinds read with the parameter
// block's layout and linear sector numbers under every DOS version.
constexpr int DiskType720K = 9;
constexpr int DiskType1200K = 10;
constexpr int DiskType1440K = 11;
constexpr int DiskType2880K = 12;
constexpr int DiskTypeOtherFat12 = 13;

struct Reader {
  qz9::EntryList EntryList;
  int DiskType = 0;
  std::array<std::uint8_t, 512> SectorBuffer{};
  int driveIndex = 0;
  // The drive as the user named it (an error report names it).
  std::string driveLetter;
  int clusterSize = 512;
  // The capacity in K of a disk of the later kinds, from its parameter block.
  int kindCapacity = 0;
  float spaceUsedSum = 0;
  // Entries in use that the list had no room for.
  int entriesLeftOut = 0;
  std::string freeSpaceText;
  // Why the disk's layout is damaged (DiskType 0), when the parameter block says so.
  std::string layoutDamage;
  // The sectors whose read failed during the last read, with their statuses.
  std::vector<std::pair<unsigned, std::uint8_t>> failedSectors;
  // The disk being read.
  std::string currentDiskName;  // 8 characters once named
  std::string lastDiskRead;
  // For a raw image shorter than a diskette of its kind, what the read says of it (empty
  // otherwise): "cut short (100000 of the 368640 bytes of its kind)".
  std::string cutShort;
  bool updateFlag = false;
  int diskPosition = 0;
};

// The kind name (20 characters) and capacity in K of the disk just read, by its disk-type
// code; "" and 0 for a disk of no kind.
std::string DiskKindName(const Reader& r);
int DiskKindCapacity(const Reader& r);

// The logical directory sectors read for a disk-type code 1 to 8, in order (none for others).
const std::vector<unsigned>& DirectorySectors(int diskType);
// The messages of a failed read's status bits, one a bit from the highest ("Drive did not
// respond" ... "Address mark not found"); bit 0x01 has none.
std::vector<std::string> ReadStatusMessages(std::uint8_t status);
// Free space in thousands of bytes, rounded, with one leading blank: " 362".
std::string FreeSpaceText(const FreeSpace& f);
// The size column: " 17792"; six digits from 100,000 on; from 1,000,000 on the size in K,
// rounded up, with a K, right-justified in six characters (" 1424K").
std::string SizeText(std::uint32_t size);
// MM/DD/YY from the two bytes of a directory date word.
std::string DateText(std::uint8_t lo, std::uint8_t hi);
// The listing's size: two blanks and a field of seven with thousands commas.
std::string GroupedSize(std::uint32_t size);
// A number with thousands commas: "23,456".
std::string GroupedDigits(std::uint64_t n);
// The space a file takes in whole clusters, a last cluster counting when a tenth full.
float ClusterSpace(float size, int clusterSize);

// The last read failed with nothing read: a sector failed and the list is empty (the disk is
// not there, or its directory could not be read at all). Such a read is never named or added.
bool DirectoryUnread(const Reader& r);
// The entries of the list that were read from the disk (the made-up volume-name row aside).
int EntriesRead(const EntryList& list);
// What a read tells as it goes; by default nothing is shown.
class ReadEvents {
 public:
  virtual ~ReadEvents() = default;
  // An entry taken into the list: its line (name, date and size) and whether it names a
  // subdirectory (which is not read).
  virtual void EntryRead(const std::string& /*line*/, bool /*subdirectory*/) {}
  // A sector read failed with status (above 1); the read goes on. Told once for a stretch of
  // directory sectors that fail one after another.
  virtual void ReadFailed(std::uint8_t /*status*/) {}
  // Directory sectors failed one after another: the remaining count are not read.
  virtual void ReadGivenUp(unsigned /*remaining*/) {}
  // The list was full: count entries in use on the disk are left out.
  virtual void EntriesLeftOut(int /*count*/) {}
  // A 9-sector disk read under DOS 1, whose directory entries 49 to 64 cannot be read.
  virtual void NineSectorDiskUnderDos1() {}
};

// Reads the directory of the diskette in drive driveIndex (0 for A) of drives exactly as
// option 1 does once its drive prompt is answered: the free space (DOS 2), the kind, every
// directory entry into the EntryList, the cluster size and the space used; events hears of
// each entry, failed read and note. Companion programs that read diskettes without a prompt
// (qz9-import) map the image to a drive of their Drives (see platform/disk/diskette.h) and
// call this, then SortEntries.
void ReadDirectory(Drives& drives, int dosMajorVersion, Reader& r, int driveIndex, ReadEvents& events);
// One 32-byte directory entry into the next row of the list.
void DecodeEntry(Reader& r, const std::uint8_t* entry, ReadEvents& events);
void SortEntries(EntryList& list);
void SortEntriesByCategory(EntryList& list);
void MoveLabelToFront(EntryList& list);
// A disk without a label gets a row that stands for its volume name (the current disk name),
// in front; nothing when it has one or the list is full.
void MakeVolumeNameRow(Reader& r);

}  // namespace qz9
