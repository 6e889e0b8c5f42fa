// Selection and order of the catalogue's records, and the meaning of their fields.
#include "sort/sort_records.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace qz9 {

namespace {

constexpr std::string_view NoExtension = "   ";

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Byte-wise on unsigned codes, fields of equal width.
int Compare(std::string_view a, std::string_view b) {
  int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (r != 0) return r;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The keys an order looks at, worked out once per record.
struct OrderKeys {
  int date = INT_MAX;  // no valid date: last
  std::uint64_t size = 0;
  bool label = false;
};

}  // namespace

std::string_view TrimTrailing(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool MatchesPattern(std::string_view pattern, std::string_view text) {
  pattern = TrimTrailing(pattern);
  text = TrimTrailing(text);
  if (pattern.empty()) return true;
  // Greedy with one remembered star: linear in practice, never exponential.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::uint64_t SizeForOrder(const CatalogRecord& record) {
  std::optional<std::int64_t> bytes = RecordSizeBytes(record);
  return bytes && *bytes > 0 ? static_cast<std::uint64_t>(*bytes) : 0;
}

std::string_view ExtensionOf(const CatalogRecord& record) {
  if (record.bytes[8] != '.') return NoExtension;
  return record.fileName().substr(9, 3);
}

std::vector<bool> FilesOnSeveralDisks(const std::vector<CatalogRecord>& records) {
  // Per file name and size: the first disk seen, and whether another disk holds it too.
  struct Seen {
    std::string_view disk;
    bool several = false;
  };
  std::unordered_map<std::string, Seen> seen;
  seen.reserve(records.size());
  auto keyOf = [](const CatalogRecord& r) { return std::string(r.fileName()) + std::string(r.size()); };
  auto counts = [](const CatalogRecord& r) { return IsEntryRecord(r) && KindOf(r) == RecordKind::File; };
  for (const CatalogRecord& r : records) {
    if (!counts(r)) continue;
    auto [it, added] = seen.try_emplace(keyOf(r), Seen{r.diskName(), false});
    if (!added && it->second.disk != r.diskName()) it->second.several = true;
  }
  std::vector<bool> result(records.size(), false);
  for (std::size_t i = 0; i < records.size(); ++i)
    if (counts(records[i])) result[i] = seen[keyOf(records[i])].several;
  return result;
}

std::vector<int> SelectRecords(const std::vector<CatalogRecord>& records, const Selection& selection) {
  std::vector<bool> several;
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

  std::vector<OrderKeys> keys(records.size());
  for (int i : chosen) {
    const CatalogRecord& r = records[static_cast<std::size_t>(i)];
    OrderKeys& k = keys[static_cast<std::size_t>(i)];
    if (std::optional<CalendarDate> d = RecordDate(r)) k.date = d->year * 10000 + d->month * 100 + d->day;
    k.size = SizeForOrder(r);
    k.label = KindOf(r) == RecordKind::Label;
  }

  auto compare = [&](int a, int b) -> int {
    const CatalogRecord& x = records[static_cast<std::size_t>(a)];
    const CatalogRecord& y = records[static_cast<std::size_t>(b)];
    const OrderKeys& kx = keys[static_cast<std::size_t>(a)];
    const OrderKeys& ky = keys[static_cast<std::size_t>(b)];
    int r = 0;
    switch (selection.by) {
      case SortKey::Name:
        if ((r = Compare(x.fileName(), y.fileName())) != 0) return r;
        return Compare(x.diskName(), y.diskName());
      case SortKey::Disk:
        if ((r = Compare(x.diskName(), y.diskName())) != 0) return r;
        if (kx.label != ky.label) return kx.label ? -1 : 1;
        return Compare(x.fileName(), y.fileName());
      case SortKey::Category:
        if ((r = Compare(x.category(), y.category())) != 0) return r;
        if ((r = Compare(x.fileName(), y.fileName())) != 0) return r;
        return Compare(x.diskName(), y.diskName());
      case SortKey::Extension:
        if ((r = Compare(ExtensionOf(x), ExtensionOf(y))) != 0) return r;
        if ((r = Compare(x.fileName(), y.fileName())) != 0) return r;
        return Compare(x.diskName(), y.diskName());
      case SortKey::Date:
        if (kx.date != ky.date) return kx.date < ky.date ? -1 : 1;
        return Compare(x.fileName(), y.fileName());
      case SortKey::Size:
        if (kx.size != ky.size) return kx.size > ky.size ? -1 : 1;
        return Compare(x.fileName(), y.fileName());
    }
    return 0;
  };
  // Positions follow record numbers, so the last tie goes to the lower position.
  std::sort(chosen.begin(), chosen.end(), [&](int a, int b) {
    int r = compare(a, b);
    return r != 0 ? r < 0 : a < b;
  });
  return chosen;
}

RecordTotals TotalsOf(const std::vector<CatalogRecord>& records, const std::vector<int>& positions) {
  RecordTotals totals;
  std::unordered_map<std::string, bool> disks;
  for (int i : positions) {
    const CatalogRecord& r = records[static_cast<std::size_t>(i)];
    ++totals.files;
    totals.bytes += SizeForOrder(r);
    disks.try_emplace(std::string(r.diskName()), true);
  }
  totals.disks = static_cast<long>(disks.size());
  return totals;
}

}  // namespace qz9
