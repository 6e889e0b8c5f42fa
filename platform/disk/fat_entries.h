// The FAT12 directory entry and the FAT itself, as the volume and the deep reader decode them:
// field offsets, attribute bits, FAT entries, chains followed with what stopped them, 8.3
// names and DOS stamps as text, and VFAT long-name fragments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace qz9::fat {

constexpr unsigned EntrySize = 32;
constexpr unsigned EndOfChain = 0xFFF;
constexpr std::uint8_t AttrReadOnly = 0x01;
constexpr std::uint8_t AttrVolume = 0x08;
constexpr std::uint8_t AttrDirectory = 0x10;
constexpr std::uint8_t AttrArchive = 0x20;
constexpr std::uint8_t AttrLongName = 0x0F;
constexpr std::uint8_t Unused = 0x00;
constexpr std::uint8_t Deleted = 0xE5;

// Directory entry offsets.
constexpr unsigned DirAttr = 11;
constexpr unsigned DirTime = 22;
constexpr unsigned DirDate = 24;
constexpr unsigned DirCluster = 26;
constexpr unsigned DirSize = 28;

// The fields of a 32-byte directory entry, decoded from their offsets.
struct DirEntryFields {
  std::string_view name8;  // the name and extension as stored, blank-padded PC bytes
  std::string_view ext3;
  std::uint8_t attributes = 0;
  unsigned time = 0;
  unsigned date = 0;
  unsigned cluster = 0;
  std::uint32_t size = 0;
};
DirEntryFields DecodeDirEntry(const std::uint8_t* e);

// FAT entry n of a FAT12 table; 0xFF7 (unusable) outside the table.
unsigned FatEntry(const Bytes& fat, unsigned n);
void SetFatEntry(Bytes& fat, unsigned n, unsigned value);

// A chain followed from its first cluster.
struct ChainWalk {
  enum class End {
    Ok,         // an end-of-chain mark
    Loops,      // a cluster of the chain met again
    LeavesDisk, // a cluster number outside the data area
    Free,       // an entry marked free
    Bad,        // an entry marked bad or reserved
    TooLong,    // more clusters than asked for
  };
  std::vector<unsigned> clusters;
  End end = End::Ok;
  unsigned stoppedAt = 0;  // the cluster number that stopped it, when not Ok
};
// Follows the chain from start, at most maxClusters of it.
ChainWalk FollowChain(const Bytes& fat, unsigned start, unsigned clusterCount, std::size_t maxClusters);
// What stopped a chain, in words: "its chain loops at cluster 57".
std::string ChainProblem(const ChainWalk& walk);

// What an entry of a directory is, for the chain checks.
enum class EntryUse { None, End, File, Directory };
EntryUse UseOf(const std::uint8_t* e);

// The 8.3 name of an entry as DOS shows it, as PC bytes: "README.TXT", "TOOLS" (a first byte
// 05 read as E5, the blanks of each part off).
std::string ShortName(const std::uint8_t* e);
// "YYYY-MM-DDTHH:MM:SS" from a DOS date and time word; empty for a date of 0 (none stored).
std::string StampText(unsigned date, unsigned time);

// VFAT long names: fragments in front of the 8.3 entry they belong to, last part first.
class LongNameCollector {
 public:
  // Takes one fragment (an entry of attribute 0x0F that is not deleted).
  void Fragment(const std::uint8_t* e);
  // The name the fragments before this 8.3 entry spell, as UTF-8, when they are whole and
  // their checksum is the entry's; empty otherwise. Starts over either way.
  std::string Finish(const std::uint8_t* shortEntry);
  void Reset();

 private:
  std::vector<char16_t> units_;  // 13 per fragment, in name order
  unsigned expected_ = 0;        // the next fragment's ordinal
  std::uint8_t checksum_ = 0;
  bool valid_ = false;
};
// The checksum a long name's fragments carry of their 8.3 entry's 11 name bytes.
std::uint8_t ShortNameChecksum(const std::uint8_t* e);

}  // namespace qz9::fat
