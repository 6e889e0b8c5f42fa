// The catalogue in memory, in file-name order, and one pass of a query over it.
#include "find/search.h"

#include <algorithm>
#include <cstring>
#include <string.h>  // memmem
#include <unordered_map>
#include <utility>

#include "catalog/record_text.h"

namespace qz9 {

namespace {

std::string TrimmedUpper(std::string_view field) {
  std::size_t end = field.find_last_not_of(' ');
  return UpperAscii(end == std::string_view::npos ? std::string_view{} : field.substr(0, end + 1));
}

bool NameMatches(const std::string& pattern, const SearchRow& row) {
  if (WildcardMatch(pattern, row.name)) return true;
  if (pattern.find('.') == std::string::npos)
    return row.hasExtension && WildcardMatch(pattern, std::string_view(row.name).substr(0, row.baseLength));
  // "README." is the name without an extension, as DOS writes it.
  if (pattern.back() == '.')
    return !row.hasExtension && WildcardMatch(std::string_view(pattern).substr(0, pattern.size() - 1), row.name);
  // "README.*" finds README too.
  if (!row.hasExtension && pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return WildcardMatch(std::string_view(pattern).substr(0, pattern.size() - 2), row.name);
  return false;
}

template <typename T>
bool Compare(T value, Comparison comparison, T low, T high) {
  switch (comparison) {
    case Comparison::Less: return value < low;
    case Comparison::LessOrEqual: return value <= high;
    case Comparison::Equal: return value >= low && value <= high;
    case Comparison::GreaterOrEqual: return value >= low;
    case Comparison::Greater: return value > high;
  }
  return false;
}

bool Matches(const QueryTerm& term, const SearchRow& row) {
  switch (term.kind) {
    case QueryTerm::Kind::Name: return NameMatches(term.text, row);
    case QueryTerm::Kind::Disk: return WildcardMatch(term.text, row.diskName);
    case QueryTerm::Kind::Category: return WildcardMatch(term.text, row.category);
    case QueryTerm::Kind::Size: return row.size >= 0 && Compare(row.size, term.comparison, term.size, term.size);
    case QueryTerm::Kind::Date:
      return row.date != 0 && Compare(row.date, term.comparison, term.firstDay, term.lastDay);
    case QueryTerm::Kind::Text: break;
  }
  return false;
}

}  // namespace

void SearchTable::AddCatalog(const std::string& name, const Bytes& recordFile, int recordCount) {
  const int catalog = static_cast<int>(catalogs_.size());
  catalogs_.push_back(name);
  std::unordered_map<std::string, int> disks;
  for (int n = 1; n <= recordCount; ++n) {
    const std::size_t offset = static_cast<std::size_t>(n - 1) * RecordSize;
    if (offset >= recordFile.size()) break;  // past the end every record is blank
    SearchRow row;
    // A short last record keeps the blanks of an empty one.
    std::memcpy(row.record.bytes.data(), recordFile.data() + offset,
                std::min<std::size_t>(RecordSize, recordFile.size() - offset));
    if (!IsEntryRecord(row.record)) continue;
    row.recordNumber = n;
    row.catalog = catalog;
    const std::string diskKey(row.record.diskName());
    auto [at, added] = disks.try_emplace(diskKey, diskCount_);
    if (added) ++diskCount_;
    row.disk = at->second;
    row.size = RecordSizeBytes(row.record).value_or(-1);
    if (std::optional<CalendarDate> d = RecordDate(row.record)) row.date = d->year * 10000 + d->month * 100 + d->day;
    row.name = UpperAscii(DosFileName(row.record));
    row.hasExtension = KindOf(row.record) == RecordKind::File && row.record.fileName()[8] == '.' &&
                       row.name.find('.') != std::string::npos;
    row.baseLength = row.hasExtension ? row.name.rfind('.') : row.name.size();
    row.diskName = TrimmedUpper(row.record.diskName());
    row.category = TrimmedUpper(row.record.category());
    rows_.push_back(std::move(row));
  }
}

void SearchTable::Finish() {
  std::sort(rows_.begin(), rows_.end(), [this](const SearchRow& a, const SearchRow& b) {
    if (int c = a.record.fileName().compare(b.record.fileName())) return c < 0;
    if (int c = a.record.diskName().compare(b.record.diskName())) return c < 0;
    if (a.catalog != b.catalog) {
      if (int c = catalogs_[static_cast<std::size_t>(a.catalog)].compare(catalogs_[static_cast<std::size_t>(b.catalog)]))
        return c < 0;
      return a.catalog < b.catalog;
    }
    return a.recordNumber < b.recordNumber;
  });
  text_.assign(rows_.size() * SearchTextStride, '\0');
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    char* at = text_.data() + i * SearchTextStride;
    const std::string description = TrimmedUpper(rows_[i].record.description());
    for (const std::string* part : {&std::as_const(rows_[i].name), &std::as_const(rows_[i].category), &description}) {
      std::memcpy(at, part->data(), part->size());
      at += part->size() + 1;
    }
  }
}

SearchResult SearchTable::Search(const Query& query) const {
  const std::size_t count = rows_.size();
  std::vector<std::uint8_t> keep(count, 1);
  std::vector<std::uint8_t> found;
  for (const QueryTerm& term : query.terms) {
    if (term.kind != QueryTerm::Kind::Text) {
      for (std::size_t i = 0; i < count; ++i)
        if (keep[i]) keep[i] = Matches(term, rows_[i]) != term.exclude;
      continue;
    }
    // A plain word: every place it occurs in the whole text, one row at a time.
    found.assign(count, term.text.empty() ? 1 : 0);
    if (!term.text.empty() && term.text.find('\0') == std::string::npos) {
      const char* base = text_.data();
      const std::size_t total = text_.size();
      std::size_t position = 0;
      while (position < total) {
        const void* hit = memmem(base + position, total - position, term.text.data(), term.text.size());
        if (!hit) break;
        const std::size_t row = static_cast<std::size_t>(static_cast<const char*>(hit) - base) / SearchTextStride;
        found[row] = 1;
        position = (row + 1) * SearchTextStride;
      }
    }
    for (std::size_t i = 0; i < count; ++i) keep[i] = keep[i] && (found[i] != 0) != term.exclude;
  }
  SearchResult result;
  std::vector<std::uint8_t> diskSeen(static_cast<std::size_t>(diskCount_), 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (!keep[i]) continue;
    result.rows.push_back(static_cast<int>(i));
    std::uint8_t& seen = diskSeen[static_cast<std::size_t>(rows_[i].disk)];
    if (!seen) ++result.disks;
    seen = 1;
  }
  return result;
}

}  // namespace qz9
