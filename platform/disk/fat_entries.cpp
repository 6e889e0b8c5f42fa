// Decoding of FAT12 tables and directory entries, every value checked before use.
#include "platform/disk/fat_entries.h"

#include <cstdio>

#include "platform/text/utf8.h"
#include "platform/disk/little_endian.h"

namespace qz9::fat {

// Entries are 12 bits wide, so two of them share three bytes and entry n starts at byte n + n/2.
// An odd n takes the upper 12 bits of the pair read: entry 3 reads bytes 4 and 5, and 5A 12 gives
// 0x125A >> 4 = 0x125.
unsigned FatEntry(const Bytes& fat, unsigned n) {
  std::size_t at = n + n / 2;
  if (at + 1 >= fat.size()) return 0xFF7;  // outside the table: unusable
  unsigned v = fat[at] | (fat[at + 1] << 8);
  return (n & 1) ? v >> 4 : v & 0xFFF;
}

// The middle byte of each three belongs to two entries, so the masks keep the neighbour's four
// bits. Bits of value above the twelfth are dropped, and an entry outside the table is not
// written, without notice.
void SetFatEntry(Bytes& fat, unsigned n, unsigned value) {
  std::size_t at = n + n / 2;
  if (at + 1 >= fat.size()) return;
  if (n & 1) {
    fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | ((value << 4) & 0xF0));
    fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
  } else {
    fat[at] = static_cast<std::uint8_t>(value);
    fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
  }
}

// Data clusters are numbered from 2 to clusterCount + 1, and the range test must precede seen[c],
// which has no slot beyond that. A loop is tested before the limit, so 5, 6, 5 with maxClusters 2
// reports Loops, not TooLong.
ChainWalk FollowChain(const Bytes& fat, unsigned start, unsigned clusterCount, std::size_t maxClusters) {
  ChainWalk w;
  std::vector<bool> seen(clusterCount + 2, false);
  unsigned c = start;
  for (;;) {
    if (c < 2 || c > clusterCount + 1) {
      w.end = c == 0 ? ChainWalk::End::Free : (c >= 0xFF0 && c <= 0xFF7) ? ChainWalk::End::Bad : ChainWalk::End::LeavesDisk;
      w.stoppedAt = c;
      return w;
    }
    if (seen[c]) {
      w.end = ChainWalk::End::Loops;
      w.stoppedAt = c;
      return w;
    }
    if (w.clusters.size() >= maxClusters) {
      w.end = ChainWalk::End::TooLong;
      w.stoppedAt = c;
      return w;
    }
    seen[c] = true;
    w.clusters.push_back(c);
    unsigned next = FatEntry(fat, c);
    // The end mark is tested before the limit applies again, so a chain of exactly maxClusters
    // clusters is still Ok.
    if (next >= 0xFF8) return w;
    c = next;
  }
}

std::string ChainProblem(const ChainWalk& walk) {
  const std::string at = std::to_string(walk.stoppedAt);
  switch (walk.end) {
    case ChainWalk::End::Ok: return {};
    case ChainWalk::End::Loops: return "its chain loops back to cluster " + at;
    case ChainWalk::End::LeavesDisk: return "its chain leaves the disk (cluster " + at + ")";
    case ChainWalk::End::Free: return "its chain runs into a free cluster";
    case ChainWalk::End::Bad: return "its chain runs into a cluster marked bad";
    case ChainWalk::End::TooLong: return "its chain is longer than its size";
  }
  return {};
}

// End tells the caller that no entry after this one is in use, while None skips just this one.
EntryUse UseOf(const std::uint8_t* e) {
  if (e[0] == Unused) return EntryUse::End;
  if (e[0] == Deleted || e[DirAttr] == AttrLongName || (e[DirAttr] & AttrVolume)) return EntryUse::None;
  // "." and ".." of a subdirectory point back at directories already walked.
  if (e[0] == '.') return EntryUse::None;
  return (e[DirAttr] & AttrDirectory) ? EntryUse::Directory : EntryUse::File;
}

std::string ShortName(const std::uint8_t* e) {
  std::string base(reinterpret_cast<const char*>(e), 8), ext(reinterpret_cast<const char*>(e) + 8, 3);
  if (static_cast<std::uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(Deleted);
  // For an all-blank part find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole part
  // is erased.
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

std::string StampText(unsigned date, unsigned time) {
  if (date == 0) return {};
  char text[64];
  // Seconds are stored halved: date 0x5A21 with time 0x6C10 gives 2025-01-01T13:32:32.
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", 1980 + ((date >> 9) & 127), (date >> 5) & 15,
                date & 31, (time >> 11) & 31, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

std::uint8_t ShortNameChecksum(const std::uint8_t* e) {
  std::uint8_t sum = 0;
  // Rotates the sum right by one bit, then adds the byte modulo 256: 0x01 followed by 0x41 gives
  // 0x80 + 0x41 = 0xC1.
  for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + e[i]);
  return sum;
}

void LongNameCollector::Reset() {
  units_.clear();
  expected_ = 0;
  valid_ = false;
}

void LongNameCollector::Fragment(const std::uint8_t* e) {
  const unsigned ordinal = e[0] & 0x1F;
  const bool last = (e[0] & 0x40) != 0;
  if (last) {
    // The first fragment met holds the end of the name and says how many there are.
    Reset();
    if (ordinal == 0) return;
    units_.assign(ordinal * 13, 0xFFFF);
    checksum_ = e[13];
    valid_ = true;
  } else if (!valid_ || ordinal != expected_ || e[13] != checksum_) {
    Reset();
    return;
  }
  static const unsigned offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  // Fragments arrive last part first, so each is placed by its ordinal: number 2 fills units 13 to
  // 25.
  for (unsigned i = 0; i < 13; ++i) units_[(ordinal - 1) * 13 + i] = static_cast<char16_t>(Le16(e + offsets[i]));
  expected_ = ordinal - 1;
}

std::string LongNameCollector::Finish(const std::uint8_t* shortEntry) {
  std::string out;
  // The checksum ties the fragments to this entry; software unaware of long names can leave stale
  // ones in front of another file.
  if (valid_ && expected_ == 0 && checksum_ == ShortNameChecksum(shortEntry)) {
    // A name that exactly fills its fragments has no terminating 0, so the size also ends it.
    std::size_t end = 0;
    while (end < units_.size() && units_[end] != 0) ++end;
    for (std::size_t i = 0; i < end; ++i) {
      char32_t ch = units_[i];
      if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < end && units_[i + 1] >= 0xDC00 && units_[i + 1] < 0xE000) {
        // Joins a surrogate pair: D83D DE00 becomes 0x1F600. An unpaired half has no UTF-8 form
        // and becomes U+FFFD.
        ch = 0x10000 + ((ch - 0xD800) << 10) + (units_[i + 1] - 0xDC00);
        ++i;
      } else if (ch >= 0xD800 && ch < 0xE000) {
        ch = 0xFFFD;
      }
      AppendUtf8(out, ch);
    }
  }
  Reset();
  return out;
}

// name8 and ext3 are views into e, so the result must not outlive the entry's buffer.
DirEntryFields DecodeDirEntry(const std::uint8_t* e) {
  DirEntryFields f;
  f.name8 = std::string_view(reinterpret_cast<const char*>(e), 8);
  f.ext3 = std::string_view(reinterpret_cast<const char*>(e) + 8, 3);
  f.attributes = e[DirAttr];
  f.time = Le16(e + DirTime);
  f.date = Le16(e + DirDate);
  f.cluster = Le16(e + DirCluster);
  f.size = Le32(e + DirSize);
  return f;
}

}  // namespace qz9::fat
