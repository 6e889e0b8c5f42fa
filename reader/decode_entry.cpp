// Directory parsing: one 32-byte entry becomes one row of the entry list and one
// listing line.
#include <algorithm>
#include <cmath>
#include <string>

#include "reader/reader.h"
#include "platform/disk/fat_entries.h"

namespace qz9 {

namespace {

void PutTwoDigits(char* at, int n) {
  n %= 100;
  at[0] = static_cast<char>('0' + n / 10);
  at[1] = static_cast<char>('0' + n % 10);
}

}  // namespace

std::string SizeText(std::uint32_t size) {
  if (size >= 1000000) {
    // Past 99,999K (no diskette holds that much: a damaged entry) the field holds no more.
    std::uint64_t k = std::min<std::uint64_t>((static_cast<std::uint64_t>(size) + 1023) / 1024, 99999);
    std::string text = std::to_string(k) + "K";
    return std::string(6 - text.size(), ' ') + text;
  }
  std::string text = " " + std::to_string(size);
  return size > 99999 ? text.substr(text.size() - 6) : text;
}

std::string DateText(std::uint8_t lo, std::uint8_t hi) {
  int year = (hi & 0xFE) / 2 + 80;
  int month = (hi & 1) * 8 + (lo & 0xE0) / 32;
  int day = lo & 0x1F;
  std::string text = "00/00/00";
  PutTwoDigits(text.data(), month);
  PutTwoDigits(text.data() + 3, day);
  PutTwoDigits(text.data() + 6, year);
  return text;
}

std::string GroupedDigits(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string GroupedSize(std::uint32_t size) {
  std::string grouped = GroupedDigits(size);
  // Two blanks, then a field of seven; a longer number takes the room it needs.
  if (grouped.size() < 7) grouped.insert(0, 7 - grouped.size(), ' ');
  return "  " + grouped;
}

float ClusterSpace(float size, int clusterSize) {
  if (clusterSize <= 0) return 0;
  float cluster = static_cast<float>(clusterSize);
  return std::floor(size / cluster + 0.9f) * cluster;
}

void DecodeEntry(Reader& r, const std::uint8_t* entry, ReadEvents& events) {
  EntryList& list = r.EntryList;
  // Unused, deleted and long-name fragments are no entries; nor is one the list has no room for.
  const fat::DirEntryFields f = fat::DecodeDirEntry(entry);
  if (entry[0] == fat::Unused || entry[0] == fat::Deleted || f.attributes == fat::AttrLongName) return;
  if (list.nextRow < 1 || list.nextRow > EntryListRows) {
    ++r.entriesLeftOut;
    return;
  }

  DirectoryEntry& row = list.rows[static_cast<std::size_t>(list.nextRow)];
  const std::string_view name8 = f.name8, ext3 = f.ext3;
  row.name.assign(name8).append(".").append(ext3);

  const std::uint32_t size = f.size;
  r.spaceUsedSum += ClusterSpace(static_cast<float>(size), r.clusterSize);
  row.size = SizeText(size);
  row.date = DateText(static_cast<std::uint8_t>(f.date & 0xFF), static_cast<std::uint8_t>(f.date >> 8));
  row.category.clear();
  row.description.clear();

  std::string line;
  line.reserve(row.name.size() + 6 + row.date.size() + 12);
  line.append(row.name).append(6, ' ').append(row.date).append(GroupedSize(size));
  events.EntryRead(line, f.attributes == fat::AttrDirectory);

  if (f.attributes == fat::AttrVolume) {
    list.volumeNameRow = list.nextRow;
    row.name.assign(name8).append(ext3).append(" ");
  } else if (f.attributes == fat::AttrDirectory) {
    row.name.assign(name8).append(ext3).append(" ");
    row.category = "Subdir. ";
  }
  ++list.nextRow;
  list.count = list.nextRow - 1;
}

}  // namespace qz9
