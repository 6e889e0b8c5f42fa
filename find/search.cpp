// The catalogue in memory, in file-name order, and one pass of a query over it.
#include "find/search.h"

#include <algorithm>
#include <cstring>
#include <string.h>  // memmem
#include <unordered_map>
#include <utility>

#include "store/collection_rows.h"
#include "store/record_text.h"

namespace qz9 {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The field's length without its trailing blanks.
std::size_t Trimmed(const char* field, std::size_t width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  return width;
}

// Copies length bytes in upper case; the length copied.
template <std::size_t N>
std::uint8_t CopyUpper(std::array<char, N>& to, const char* from, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) to[i] = Upper(from[i]);
  return static_cast<std::uint8_t>(length);
}

std::uint64_t BigEndian(const char* bytes, std::size_t count) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | (i < count ? static_cast<unsigned char>(bytes[i]) : 0u);
  return v;
}

// The size column as bytes, digits or digits and K, without a single allocation.
std::int64_t SizeBytes(const char* size) {
  std::size_t start = 0, end = 6;
  while (start < end && size[start] == ' ') ++start;
  while (end > start && size[end - 1] == ' ') --end;
  if (start == end) return -1;
  std::int64_t unit = 1;
  if (size[end - 1] == 'K' || size[end - 1] == 'k') {
    unit = 1024;
    if (--end == start) return -1;
  }
  std::int64_t value = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (size[i] < '0' || size[i] > '9') return -1;
    value = value * 10 + (size[i] - '0');
  }
  return value * unit;
}

bool NameMatches(const std::string& pattern, const SearchRow& row) {
  const std::string_view name = row.name();
  if (WildcardMatch(pattern, name)) return true;
  if (pattern.find('.') == std::string::npos)
    return row.hasExtension && WildcardMatch(pattern, name.substr(0, row.baseLength));
  // "README." is the name without an extension, as DOS writes it.
  if (pattern.back() == '.')
    return !row.hasExtension && WildcardMatch(std::string_view(pattern).substr(0, pattern.size() - 1), name);
  // "README.*" finds README too.
  if (!row.hasExtension && pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return WildcardMatch(std::string_view(pattern).substr(0, pattern.size() - 2), name);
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
    case QueryTerm::Kind::Disk: return WildcardMatch(term.text, row.diskName());
    case QueryTerm::Kind::Category: return WildcardMatch(term.text, row.category());
    case QueryTerm::Kind::Size: return row.size >= 0 && Compare(row.size, term.comparison, term.size, term.size);
    case QueryTerm::Kind::Date:
      return row.date != 0 && Compare(row.date, term.comparison, term.firstDay, term.lastDay);
    case QueryTerm::Kind::Text: break;
  }
  return false;
}

// A row's plain-word text: the name, the category and the description, each ended by a zero
// (a deeper row's "in ..." is no description of its own: its path is searched instead).
void RowText(const SearchRow& row, char* at, bool withDescription = true) {
  const char* r = row.record.bytes.data();
  std::memcpy(at, row.nameText.data(), row.nameLength);
  at += row.nameLength + 1;
  std::memcpy(at, row.categoryText.data(), row.categoryLength);
  at += row.categoryLength + 1;
  const RecordField d = RecordLayout::Description;
  const std::size_t description = withDescription ? Trimmed(r + d.offset, d.width) : 0;
  for (std::size_t k = 0; k < description; ++k) at[k] = Upper(r[d.offset + k]);
}

bool TextMatches(const std::string& word, const char* text) {
  if (word.empty()) return true;
  return word.find('\0') == std::string::npos && memmem(text, SearchTextStride, word.data(), word.size()) != nullptr;
}

// The row's fields from its record (everything but its numbers).
void FillRow(SearchRow& row) {
  const char* r = row.record.bytes.data();
  row.size = SizeBytes(r + RecordLayout::Size.offset);
  if (std::optional<CalendarDate> d = RecordDate(row.record)) row.date = d->year * 10000 + d->month * 100 + d->day;
  // The name as DOS writes it: "NAME.EXT" from "NAME    .EXT"; any other record as stored.
  if (r[8] == '.') {
    const std::size_t base = Trimmed(r, 8), extension = Trimmed(r + 9, 3);
    row.baseLength = CopyUpper(row.nameText, r, base);
    row.nameLength = row.baseLength;
    if (extension > 0) {
      row.nameText[base] = '.';
      for (std::size_t i = 0; i < extension; ++i) row.nameText[base + 1 + i] = Upper(r[9 + i]);
      row.nameLength = static_cast<std::uint8_t>(base + 1 + extension);
      row.hasExtension = true;
    }
  } else {
    row.nameLength = row.baseLength = CopyUpper(row.nameText, r, Trimmed(r, RecordLayout::FileName.width));
  }
  using namespace RecordLayout;
  row.diskLength = CopyUpper(row.diskText, r + DiskName.offset, Trimmed(r + DiskName.offset, DiskName.width));
  row.categoryLength = CopyUpper(row.categoryText, r + Category.offset, Trimmed(r + Category.offset, Category.width));
}

// A plain word without blank or dot is found in the stored name field exactly where it is
// found in the name as DOS writes it: it is looked for in the fields as stored, in upper case.
bool PlainWord(const QueryTerm& term) {
  return term.kind == QueryTerm::Kind::Text && !term.text.empty() &&
         term.text.find_first_of(std::string_view(" .\0", 3)) == std::string::npos;
}

// Whether a row matches every term; plain words are looked at first, in the stored fields.
bool RowMatches(const Query& query, const std::vector<const QueryTerm*>& plain, SearchRow& row) {
  const char* r = row.record.bytes.data();
  if (!plain.empty()) {
    char stored[SearchTextStride] = {};
    // The name, the category and the description, each ended by a zero.
    using namespace RecordLayout;
    for (std::size_t i = 0; i < FileName.width; ++i) stored[i] = Upper(r[FileName.offset + i]);
    for (std::size_t i = 0; i < Category.width; ++i) stored[FileName.width + 1 + i] = Upper(r[Category.offset + i]);
    for (std::size_t i = 0; i < Description.width; ++i)
      stored[FileName.width + Category.width + 2 + i] = Upper(r[Description.offset + i]);
    for (const QueryTerm* term : plain)
      if ((memmem(stored, SearchTextStride, term->text.data(), term->text.size()) != nullptr) == term->exclude)
        return false;
  }
  FillRow(row);
  char text[SearchTextStride] = {};
  bool textBuilt = false;
  for (const QueryTerm& term : query.terms) {
    if (PlainWord(term)) continue;
    bool match = false;
    if (term.kind == QueryTerm::Kind::Text) {
      if (!textBuilt) RowText(row, text);
      textBuilt = true;
      match = TextMatches(term.text, text);
    } else {
      match = Matches(term, row);
    }
    if (match == term.exclude) return false;
  }
  return true;
}

// The records (from 1, up to count) whose name, category or description holds word (upper
// case, no blank or dot), found in the stored fields: the file in upper case a block at a time,
// whole records a block, so that no hit spans two blocks.
std::vector<int> RecordsHolding(std::span<const std::uint8_t> recordFile, int count, const std::string& word) {
  const std::size_t size = std::min(recordFile.size(), static_cast<std::size_t>(std::max(count, 0)) * RecordSize);
  constexpr std::size_t BlockRecords = 512;
  std::vector<char> upper(BlockRecords * RecordSize);
  std::vector<int> records;
  for (std::size_t block = 0; block < size; block += upper.size()) {
    const std::size_t length = std::min(upper.size(), size - block);
    for (std::size_t i = 0; i < length; ++i) upper[i] = Upper(static_cast<char>(recordFile[block + i]));
    const char* base = upper.data();
    std::size_t position = 0;
    while (position < length) {
      const void* hit = memmem(base + position, length - position, word.data(), word.size());
      if (!hit) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      const std::size_t record = at / RecordSize, start = at % RecordSize, end = start + word.size();
      // Within one field: the name (0-11), the category (20-29) or the description (30-65).
      if (end <= 12 || (start >= 20 && end <= 30) || (start >= 30 && end <= 66)) {
        records.push_back(static_cast<int>((block / RecordSize) + record) + 1);
        position = (record + 1) * RecordSize;
      } else {
        position = at + 1;
      }
    }
  }
  return records;
}


// A plain word's other text for a collection row: its path and its long name, each ended by a
// zero, in upper case; empty where that adds nothing to the record (a root row without a long
// name). Made in text, whose room serves the next row.
void ExtraText(const DeepRow& row, bool deeper, std::string& text) {
  text.clear();
  if (!deeper && row.longName.empty()) return;
  AppendPc(text, row.path);
  text += '\0';
  AppendPc(text, row.longName);
  text += '\0';
  for (char& c : text) c = Upper(c);
}

// Every term against a row whose fields are filled, a plain word in its text and extra text.
bool FullMatch(const Query& query, const SearchRow& row, const char* text, const std::string& extra) {
  for (const QueryTerm& term : query.terms) {
    bool match = false;
    if (term.kind == QueryTerm::Kind::Text) {
      match = TextMatches(term.text, text) ||
              (term.text.find('\0') == std::string::npos && !extra.empty() &&
               memmem(extra.data(), extra.size(), term.text.data(), term.text.size()) != nullptr);
    } else {
      match = Matches(term, row);
    }
    if (match == term.exclude) return false;
  }
  return true;
}

// Record n (from 1) of the record file into row, its fields filled; false past the end or for
// no entry record.
bool ReadRecord(SearchRow& row, std::span<const std::uint8_t> recordFile, int n) {
  const std::size_t offset = static_cast<std::size_t>(n - 1) * RecordSize;
  if (offset >= recordFile.size()) return false;
  // A short last record keeps the blanks of an empty one.
  const std::size_t length = std::min<std::size_t>(RecordSize, recordFile.size() - offset);
  if (length < RecordSize) row.record = CatalogRecord();
  std::memcpy(row.record.bytes.data(), recordFile.data() + offset, length);
  row.date = 0;
  row.hasExtension = false;
  row.collectionRow = -1;
  return IsEntryRecord(row.record);
}

// A record with its root row: its fields and the root row's long name.
bool RootMatches(const Query& query, SearchRow& row, const DeepRow& root, std::string& extra) {
  FillRow(row);
  char text[SearchTextStride] = {};
  RowText(row, text);
  ExtraText(root, false, extra);
  return FullMatch(query, row, text, extra);
}

// A deeper row as a record would show it, on the disk of 8 PC characters disk8.
void FillDeeperRow(SearchRow& deeper, const DeepRow& c, std::string_view disk8) {
  deeper.record = DeeperRecord(c, disk8);
  deeper.hasExtension = false;
  deeper.date = 0;
  FillRow(deeper);
  deeper.size = static_cast<std::int64_t>(std::min<std::uint64_t>(c.size, INT64_MAX));
  deeper.date = TimeDay(c.time);
  deeper.deeper = true;
}

bool DeeperMatches(const Query& query, const SearchRow& deeper, const DeepRow& c, std::string& extra) {
  char text[SearchTextStride] = {};
  RowText(deeper, text, !c.description.empty());
  ExtraText(c, true, extra);
  return FullMatch(query, deeper, text, extra);
}

}  // namespace

CollectionSieve::CollectionSieve(std::span<const std::uint8_t> recordFile, int recordCount, const Query& query)
    : recordFile_(recordFile), recordCount_(recordCount), query_(query) {
  for (const QueryTerm& term : query.terms)
    if (PlainWord(term) && !term.exclude) words_.push_back(&term);
}

bool CollectionSieve::MayMatch(std::string_view path, std::string_view longName, std::string_view description) {
  // A root row is decided with its record.
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos || words_.empty()) return true;
  // Every plain word a deeper row matches lies in its text (its 8.3 name and description) or
  // its extra text (path and long name), each in PC characters and upper case.
  std::string& all = words_text_;
  all.clear();
  const std::array<char, 11> name = EntryName(PcView(path.substr(slash + 1), scratch_));
  all.append(name.data(), name.size()).append(1, '\0');
  for (std::string_view part : {path, longName, description}) {
    AppendPc(all, part);
    all += '\0';
  }
  for (char& c : all) c = Upper(c);
  for (const QueryTerm* word : words_)
    if (std::string_view(all).find(word->text) == std::string_view::npos) return false;
  return true;
}

RowKeep CollectionSieve::Keep(const CollectionRowView& view) {
  if (view.disk != disk_ || disk8_.empty()) {
    disk_.assign(view.disk);
    disk8_ = DiskField(disk_);
  }
  const bool deeper = view.path.find('\\') != std::string_view::npos;
  DeepRow& c = row_;
  c.path.assign(view.path);
  c.longName.assign(view.longName);
  c.inArchive.assign(view.inArchive);
  c.description.assign(view.description);
  c.time.assign(view.time);
  c.directory = view.directory;
  c.size = view.size;
  SearchRow row;
  bool whole = false;
  if (deeper) {
    FillDeeperRow(row, c, disk8_);
    whole = DeeperMatches(query_, row, c, extra_);
  } else {
    // A root row counts only for the record it is; which of them the search uses is decided
    // with all of them in order, so each is kept.
    if (!records_) records_.emplace(recordFile_, recordCount_);
    const int n = records_->Holder(disk8_, c.path);
    if (n == 0 || n > recordCount_ || !ReadRecord(row, recordFile_, n)) return RowKeep::None;
    whole = RootMatches(query_, row, c, extra_);
    if (!whole) return RowKeep::Names;
  }
  if (!whole) return RowKeep::None;
  disks_.insert(disk_);
  return RowKeep::Whole;
}

void SearchTable::AddCatalog(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount,
                             const std::vector<CollectionRow>* collection) {
  Add(name, recordFile, recordCount, nullptr, collection);
}

void SearchTable::AddMatching(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount, const Query& query,
                              const std::vector<CollectionRow>* collection) {
  Add(name, recordFile, recordCount, &query, collection);
}

const CollectionRow* SearchTable::CollectionRowOf(const SearchRow& row) const {
  if (row.collectionRow < 0) return nullptr;
  const std::vector<CollectionRow>* rows = collections_[static_cast<std::size_t>(row.catalog)];
  return rows ? &(*rows)[static_cast<std::size_t>(row.collectionRow)] : nullptr;
}

void SearchTable::Add(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount, const Query* only,
                      const std::vector<CollectionRow>* collection) {
  const int catalog = static_cast<int>(catalogs_.size());
  catalogs_.push_back(name);
  if (collection && collection->empty()) collection = nullptr;
  collections_.push_back(collection);
  std::unordered_map<std::uint64_t, int> disks;
  std::uint64_t lastDisk = 0;
  int lastId = -1;
  const std::size_t available = recordFile.size() / RecordSize + 1;
  if (!only)
    rows_.reserve(rows_.size() + std::min<std::size_t>(available, static_cast<std::size_t>(std::max(recordCount, 0))));
  std::vector<const QueryTerm*> plain;
  if (only)
    for (const QueryTerm& term : only->terms)
      if (PlainWord(term)) plain.push_back(&term);
  // With a plain word to find, only the records it occurs in are looked at: found by one pass
  // over the record file in upper case.
  const QueryTerm* first = nullptr;
  for (const QueryTerm* term : plain)
    if (!term->exclude && (!first || term->text.size() > first->text.size())) first = term;
  std::vector<int> candidates;
  if (first) candidates = RecordsHolding(recordFile, recordCount, first->text);
  // The collection's rows: each root row belongs to its record (by disk and entry name), each
  // deeper row to the root record of its top folder or archive.
  RowHolders holders;
  if (collection) holders = MatchRowsToRecords(*collection, recordFile, recordCount);
  const std::unordered_map<int, int>& rootRowOf = holders.rootRowOf;
  const std::vector<int>& holderOf = holders.holderOf;
  const std::vector<std::string>& diskOf = holders.diskOf;
  std::string extra;
  if (collection) {
    // A record found by its long name alone is looked at too.
    if (first) {
      for (const auto& [n, i] : rootRowOf) {
        ExtraText((*collection)[static_cast<std::size_t>(i)].row, false, extra);
        if (!extra.empty() && memmem(extra.data(), extra.size(), first->text.data(), first->text.size()))
          candidates.push_back(n);
      }
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
  }
  auto diskNumber = [&](const char* disk8) {
    // Records of one disk mostly follow each other: the last disk's number is tried first.
    const std::uint64_t diskKey = BigEndian(disk8, 8);
    if (lastId < 0 || diskKey != lastDisk) {
      auto [at, added] = disks.try_emplace(diskKey, diskCount_);
      if (added) ++diskCount_;
      lastDisk = diskKey;
      lastId = at->second;
    }
    return lastId;
  };
  std::size_t next = 0;
  if (first) rows_.reserve(rows_.size() + candidates.size());
  SearchRow row;
  for (int n = 1; n <= recordCount; ++n) {
    if (first) {
      if (next >= candidates.size()) break;
      n = candidates[next++];
    }
    // Past the end every record is blank.
    if (static_cast<std::size_t>(n - 1) * RecordSize >= recordFile.size()) break;
    if (!ReadRecord(row, recordFile, n)) continue;
    if (!rootRowOf.empty()) {
      auto at = rootRowOf.find(n);
      if (at != rootRowOf.end()) row.collectionRow = at->second;
    }
    if (only && row.collectionRow >= 0) {
      // Its long name is searched too.
      if (!RootMatches(*only, row, (*collection)[static_cast<std::size_t>(row.collectionRow)].row, extra)) continue;
    } else if (only) {
      if (!RowMatches(*only, plain, row)) continue;
    } else {
      FillRow(row);
    }
    row.recordNumber = n;
    row.catalog = catalog;
    row.disk = diskNumber(row.record.bytes.data() + RecordLayout::DiskName.offset);
    rows_.push_back(row);
  }
  if (!collection) return;
  // Every row below a root, as a record would show it.
  for (std::size_t i = 0; i < collection->size(); ++i) {
    const DeepRow& c = (*collection)[i].row;
    if (c.path.find('\\') == std::string::npos) continue;
    SearchRow deeper;
    FillDeeperRow(deeper, c, diskOf[i]);
    deeper.collectionRow = static_cast<int>(i);
    if (only && !DeeperMatches(*only, deeper, c, extra)) continue;
    deeper.recordNumber = holderOf[i];
    deeper.catalog = catalog;
    deeper.disk = diskNumber(deeper.record.bytes.data() + RecordLayout::DiskName.offset);
    rows_.push_back(std::move(deeper));
  }
}

bool SearchTable::Before(int a, int b) const {
  const auto& ka = keys_[static_cast<std::size_t>(a)];
  const auto& kb = keys_[static_cast<std::size_t>(b)];
  if (ka != kb) return ka < kb;
  const SearchRow &ra = rows_[static_cast<std::size_t>(a)], &rb = rows_[static_cast<std::size_t>(b)];
  if (ra.catalog != rb.catalog) {
    if (int c = catalogs_[static_cast<std::size_t>(ra.catalog)].compare(catalogs_[static_cast<std::size_t>(rb.catalog)]))
      return c < 0;
    return ra.catalog < rb.catalog;
  }
  if (ra.recordNumber != rb.recordNumber) return ra.recordNumber < rb.recordNumber;
  return ra.collectionRow < rb.collectionRow;
}

void SearchTable::Finish(bool presort) {
  keys_.resize(rows_.size());
  text_.assign(rows_.size() * SearchTextStride, '\0');
  extra_.clear();
  extraStart_.clear();
  extraRow_.clear();
  std::string extra;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const SearchRow& row = rows_[i];
    const char* r = row.record.bytes.data();
    // File name (12) and disk name (8) as three big-endian numbers: compared as the bytes are.
    keys_[i] = {BigEndian(r, 8), BigEndian(r + 8, 8), BigEndian(r + 16, 4)};
    const CollectionRow* c = CollectionRowOf(row);
    RowText(row, text_.data() + i * SearchTextStride, !row.deeper || (c && !c->row.description.empty()));
    if (!c) continue;
    ExtraText(c->row, row.deeper, extra);
    if (extra.empty()) continue;
    extraStart_.push_back(extra_.size());
    extraRow_.push_back(static_cast<int>(i));
    extra_.insert(extra_.end(), extra.begin(), extra.end());
  }
  order_.clear();
  sorted_ = presort;
  if (!presort) return;
  order_.resize(rows_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  std::sort(order_.begin(), order_.end(), [this](int a, int b) { return Before(a, b); });
}

SearchResult SearchTable::Search(const Query& query) const {
  const std::size_t count = rows_.size();
  std::vector<std::uint8_t> keep(count, 1);
  std::vector<std::uint8_t> found;
  // Plain words first: each is one pass of memmem over the whole text; the other words then
  // look only at the rows still kept.
  std::vector<const QueryTerm*> terms;
  for (const QueryTerm& term : query.terms)
    if (term.kind == QueryTerm::Kind::Text) terms.push_back(&term);
  for (const QueryTerm& term : query.terms)
    if (term.kind != QueryTerm::Kind::Text) terms.push_back(&term);
  for (const QueryTerm* term : terms) {
    if (term->kind != QueryTerm::Kind::Text) {
      for (std::size_t i = 0; i < count; ++i)
        if (keep[i]) keep[i] = Matches(*term, rows_[i]) != term->exclude;
      continue;
    }
    found.assign(count, term->text.empty() ? 1 : 0);
    if (!term->text.empty() && term->text.find('\0') == std::string::npos) {
      const char* base = text_.data();
      const std::size_t total = text_.size();
      std::size_t position = 0;
      while (position < total) {
        const void* hit = memmem(base + position, total - position, term->text.data(), term->text.size());
        if (!hit) break;
        const std::size_t row = static_cast<std::size_t>(static_cast<const char*>(hit) - base) / SearchTextStride;
        found[row] = 1;
        position = (row + 1) * SearchTextStride;
      }
      // The paths and long names of the collection's rows.
      position = 0;
      while (position < extra_.size()) {
        const void* hit = memmem(extra_.data() + position, extra_.size() - position, term->text.data(), term->text.size());
        if (!hit) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - extra_.data());
        const std::size_t k = static_cast<std::size_t>(std::upper_bound(extraStart_.begin(), extraStart_.end(), at) -
                                                       extraStart_.begin()) - 1;
        found[static_cast<std::size_t>(extraRow_[k])] = 1;
        position = k + 1 < extraStart_.size() ? extraStart_[k + 1] : extra_.size();
      }
    }
    for (std::size_t i = 0; i < count; ++i) keep[i] = keep[i] && (found[i] != 0) != term->exclude;
  }
  return Kept(keep);
}

SearchResult SearchTable::All() const { return Kept(std::vector<std::uint8_t>(rows_.size(), 1)); }

SearchResult SearchTable::Kept(const std::vector<std::uint8_t>& keep) const {
  const std::size_t count = rows_.size();
  SearchResult result;
  std::vector<std::uint8_t> diskSeen(static_cast<std::size_t>(diskCount_), 0);
  auto take = [&](std::size_t i) {
    result.rows.push_back(static_cast<int>(i));
    std::uint8_t& seen = diskSeen[static_cast<std::size_t>(rows_[i].disk)];
    if (!seen) ++result.disks;
    seen = 1;
  };
  if (sorted_) {
    for (int i : order_)
      if (keep[static_cast<std::size_t>(i)]) take(static_cast<std::size_t>(i));
  } else {
    for (std::size_t i = 0; i < count; ++i)
      if (keep[i]) take(i);
    std::sort(result.rows.begin(), result.rows.end(), [this](int a, int b) { return Before(a, b); });
  }
  return result;
}

}  // namespace qz9
