// Selection and order of the catalogue's records, and the meaning of their fields.
#include "sort/sort_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "platform/text/wildcard.h"

namespace qz9 {

namespace {

// Three blanks keep the width of a real extension, so the keys that follow start at the same
// offset; a blank sorts before letters and digits, which puts these records first.
constexpr std::string_view NoExtension = "   ";

// The longest order's keys: category 10, file name 12, disk 8.
constexpr std::size_t KeyBytes = 30;

// The key starts as zeros, so bytes an order leaves unfilled compare equal: Size fills 20 of the
// 30, Date 16.
struct SortEntry {
  std::array<unsigned char, KeyBytes> key{};
  int position = 0;
};

// Copies the field whole with no bounds check: at plus the field's width must stay within
// KeyBytes.
void Put(SortEntry& e, std::size_t at, std::string_view field) { std::memcpy(e.key.data() + at, field.data(), field.size()); }

// The highest byte goes first, so comparing bytes gives numeric order: 258 in 4 bytes becomes 0,
// 0, 1, 2.
void PutNumber(SortEntry& e, std::size_t at, std::size_t bytes, std::uint64_t value) {
  for (std::size_t i = 0; i < bytes; ++i) e.key[at + i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
}

}  // namespace

// The result is a view into the caller's text; a text of blanks only gives an empty view.
std::string_view TrimTrailing(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool MatchesPattern(std::string_view pattern, std::string_view text) {
  pattern = TrimTrailing(pattern);
  text = TrimTrailing(text);
  return pattern.empty() || WildcardMatch(pattern, text);
}

std::uint64_t SizeForOrder(const CatalogRecord& record) {
  std::optional<std::int64_t> bytes = RecordSizeBytes(record);
  return bytes && *bytes > 0 ? static_cast<std::uint64_t>(*bytes) : 0;
}

std::string_view ExtensionOf(const CatalogRecord& record) {
  // The 12-byte name field holds 8 characters, the dot at offset 8 and 3 more.
  if (record.bytes[8] != '.') return NoExtension;
  return record.fileName().substr(9, 3);
}

// Takes two passes, because a record cannot know of a copy that comes later. The map's disk views
// point into records, which must stay unchanged meanwhile.
std::vector<bool> FilesOnSeveralDisks(const std::vector<CatalogRecord>& records) {
  // Per file name and size: the first disk seen, and whether another disk holds it too.
  struct Seen {
    std::string_view disk;
    bool several = false;
  };
  std::unordered_map<std::string, Seen> seen;
  seen.reserve(records.size());
  // Both fields have fixed widths (12 and 6), so joined they cannot be mistaken for another pair.
  auto keyOf = [](const CatalogRecord& r) { return std::string(r.fileName()) + std::string(r.size()); };
  auto counts = [](const CatalogRecord& r) { return IsEntryRecord(r) && KindOf(r) == RecordKind::File; };
  for (const CatalogRecord& r : records) {
    if (!counts(r)) continue;
    auto [it, added] = seen.try_emplace(keyOf(r), Seen{r.diskName(), false});
    // Comparing with the first disk is enough: any second disk differs from it, while a repeat on
    // the same disk does not count.
    if (!added && it->second.disk != r.diskName()) it->second.several = true;
  }
  std::vector<bool> result(records.size(), false);
  for (std::size_t i = 0; i < records.size(); ++i)
    if (counts(records[i])) result[i] = seen[keyOf(records[i])].several;
  return result;
}

std::vector<int> SelectRecords(const std::vector<CatalogRecord>& records, const Selection& selection) {
  std::vector<bool> several;
  // Worked out over the whole catalogue, before the patterns: a file on disks A and B still counts
  // as a duplicate when only A is selected.
  if (selection.duplicates) several = FilesOnSeveralDisks(records);
  std::vector<int> chosen;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CatalogRecord& r = records[i];
    if (!IsEntryRecord(r)) continue;
    if (!MatchesPattern(selection.disks, r.diskName())) continue;
    if (!MatchesPattern(selection.category, r.category())) continue;
    if (selection.duplicates && !several[i]) continue;
    chosen.push_back(static_cast<int>(i));
  }

  // Each record's keys side by side in one fixed string of bytes, compared as a whole: the
  // order's keys in turn, numbers big-endian (sizes inverted for largest first).
  std::vector<SortEntry> entries;
  entries.reserve(chosen.size());
  for (int i : chosen) {
    const CatalogRecord& r = records[static_cast<std::size_t>(i)];
    SortEntry e;
    e.position = i;
    switch (selection.by) {
      case SortKey::Name:
        Put(e, 0, r.fileName());
        Put(e, 12, r.diskName());
        break;
      case SortKey::Disk:
        Put(e, 0, r.diskName());
        // This byte precedes the file name, so a disk's label comes before its other records
        // whatever its name.
        e.key[8] = KindOf(r) == RecordKind::Label ? 0 : 1;
        Put(e, 9, r.fileName());
        break;
      case SortKey::Category:
        Put(e, 0, r.category());
        Put(e, 10, r.fileName());
        Put(e, 22, r.diskName());
        break;
      case SortKey::Extension:
        Put(e, 0, ExtensionOf(r));
        Put(e, 3, r.fileName());
        Put(e, 15, r.diskName());
        break;
      case SortKey::Date: {
        std::optional<CalendarDate> d = RecordDate(r);
        // Year 1987, month 3, day 5 gives 19870305; a record without a readable date gets the
        // largest value and sorts last.
        PutNumber(e, 0, 4, d ? static_cast<std::uint64_t>(d->year * 10000 + d->month * 100 + d->day) : 0xFFFFFFFFu);
        Put(e, 4, r.fileName());
        break;
      }
      case SortKey::Size:
        // Inverting makes larger sizes smaller keys; size 0 becomes all ones and comes last.
        PutNumber(e, 0, 8, ~SizeForOrder(r));
        Put(e, 8, r.fileName());
        break;
    }
    entries.push_back(e);
  }
  // Positions follow record numbers, so the last tie goes to the lower position.
  std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
    const int r = std::memcmp(a.key.data(), b.key.data(), KeyBytes);
    return r != 0 ? r < 0 : a.position < b.position;
  });
  // There is one entry per chosen position, so the sorted positions overwrite the list in place.
  for (std::size_t k = 0; k < entries.size(); ++k) chosen[k] = entries[k].position;
  return chosen;
}

RecordTotals TotalsOf(const std::vector<CatalogRecord>& records, const std::vector<int>& positions) {
  RecordTotals totals;
  std::unordered_map<std::string, bool> disks;
  for (int i : positions) {
    const CatalogRecord& r = records[static_cast<std::size_t>(i)];
    ++totals.files;
    totals.bytes += SizeForOrder(r);
    // The map serves as a set: a disk name already there is not added again.
    disks.try_emplace(std::string(r.diskName()), true);
  }
  totals.disks = static_cast<long>(disks.size());
  return totals;
}

}  // namespace qz9
