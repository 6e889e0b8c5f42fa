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
void RowText(const SearchRow& row, const char* r, char* at, bool withDescription = true) {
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

// The parts of a row's fields a query compares, decoded from its record's bytes.
enum FieldParts : unsigned { NamePart = 1, DiskPart = 2, CategoryPart = 4, SizePart = 8, DatePart = 16, AllParts = 31 };

void FillName(SearchRow& row, const char* r) {
  row.hasExtension = false;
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
}

// The date field as year * 10000 + month * 100 + day; 0 when it is not a real date.
int DateNumber(const char* r) {
  CatalogRecord record;
  std::memcpy(record.bytes.data() + RecordLayout::Date.offset, r + RecordLayout::Date.offset, RecordLayout::Date.width);
  const std::optional<CalendarDate> d = RecordDate(record);
  return d ? d->year * 10000 + d->month * 100 + d->day : 0;
}

// The parts of the row's fields named by parts, from the record's bytes r.
void FillParts(SearchRow& row, const char* r, unsigned parts) {
  using namespace RecordLayout;
  if (parts & NamePart) FillName(row, r);
  if (parts & DiskPart)
    row.diskLength = CopyUpper(row.diskText, r + DiskName.offset, Trimmed(r + DiskName.offset, DiskName.width));
  if (parts & CategoryPart)
    row.categoryLength = CopyUpper(row.categoryText, r + Category.offset, Trimmed(r + Category.offset, Category.width));
  if (parts & SizePart) row.size = SizeBytes(r + Size.offset);
  if (parts & DatePart) row.date = DateNumber(r);
}

// The row's fields from its record (everything but its numbers).
void FillRow(SearchRow& row) { FillParts(row, row.record.bytes.data(), AllParts); }

// The parts a term compares.
unsigned PartsOf(const QueryTerm& term) {
  switch (term.kind) {
    case QueryTerm::Kind::Name: return NamePart;
    case QueryTerm::Kind::Disk: return DiskPart;
    case QueryTerm::Kind::Category: return CategoryPart;
    case QueryTerm::Kind::Size: return SizePart;
    case QueryTerm::Kind::Date: return DatePart;
    case QueryTerm::Kind::Text: return NamePart | CategoryPart;
  }
  return 0;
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
      if (!textBuilt) RowText(row, r, text);
      textBuilt = true;
      match = TextMatches(term.text, text);
    } else {
      match = Matches(term, row);
    }
    if (match == term.exclude) return false;
  }
  return true;
}

// The first place of word (not empty) in [at, end); nothing when it is not there. Its first
// byte is looked for with memchr and the rest compared: no set-up for each of the many short
// runs a search of record fields makes.
const char* FindWord(const char* at, const char* end, std::string_view word) {
  const std::size_t rest = word.size() - 1;
  while (end - at > static_cast<std::ptrdiff_t>(rest)) {
    at = static_cast<const char*>(std::memchr(at, word[0], static_cast<std::size_t>(end - at) - rest));
    if (!at) return nullptr;
    if (std::memcmp(at + 1, word.data() + 1, rest) == 0) return at;
    ++at;
  }
  return nullptr;
}

// Finds one word again and again in a long text: memchr for the byte of the word that is
// rarest in a sample of the text, the word compared where it is found. No set-up at each call
// (memmem makes its own, which costs more than the search where the hits are many), and few
// stops where the word's first byte is common (the "T" of every path "T...").
class WordFinder {
 public:
  WordFinder(std::string_view word, const char* text, std::size_t size) : word_(word) {
    std::array<std::uint32_t, 256> seen{};
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 65536); ++i) ++seen[static_cast<unsigned char>(text[i])];
    for (std::size_t i = 1; i < word.size(); ++i)
      if (seen[static_cast<unsigned char>(word[i])] < seen[static_cast<unsigned char>(word[anchor_])]) anchor_ = i;
  }
  // The first place of the word (not empty) in [at, end); nothing when it is not there.
  const char* Find(const char* at, const char* end) const {
    const std::size_t n = word_.size();
    if (end - at < static_cast<std::ptrdiff_t>(n)) return nullptr;
    // The anchor byte of a word that starts at s lies at s + anchor_, s + n not past end.
    const char* from = at + anchor_;
    const char* last = end - n + anchor_ + 1;
    while (from < last) {
      const char* hit = static_cast<const char*>(std::memchr(from, word_[anchor_], static_cast<std::size_t>(last - from)));
      if (!hit) return nullptr;
      const char* start = hit - anchor_;
      if (std::memcmp(start, word_.data(), n) == 0) return start;
      from = hit + 1;
    }
    return nullptr;
  }

 private:
  std::string_view word_;
  std::size_t anchor_ = 0;
};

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
      const char* hit = FindWord(base + position, base + length, word);
      if (!hit) break;
      const std::size_t at = static_cast<std::size_t>(hit - base);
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

// A record with its root row: its fields and the root row's long name.
bool RootMatches(const Query& query, SearchRow& row, const DeepRow& root, std::string& extra) {
  FillRow(row);
  char text[SearchTextStride] = {};
  RowText(row, row.record.bytes.data(), text);
  ExtraText(root, false, extra);
  return FullMatch(query, row, text, extra);
}

// A deeper row as a record would show it, on the disk of 8 PC characters disk8.
void FillDeeperRow(SearchRow& deeper, const DeepRow& c, std::string_view disk8) {
  deeper.record = DeeperRecord(c, disk8);
  FillRow(deeper);
  deeper.size = static_cast<std::int64_t>(std::min<std::uint64_t>(c.size, INT64_MAX));
  deeper.date = TimeDay(c.time);
  deeper.deeper = true;
}

bool DeeperMatches(const Query& query, const SearchRow& deeper, const DeepRow& c, std::string& extra) {
  char text[SearchTextStride] = {};
  RowText(deeper, deeper.record.bytes.data(), text, !c.description.empty());
  ExtraText(c, true, extra);
  return FullMatch(query, deeper, text, extra);
}

// Whether text, its letters a to z taken in upper case, holds word (upper case, not empty).
bool HoldsUpper(std::string_view text, std::string_view word) {
  const char first = word[0], lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (text[i] != first && text[i] != lower) continue;
    std::size_t k = 1;
    while (k < word.size() && Upper(text[i + k]) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

}  // namespace

CollectionSieve::CollectionSieve(std::span<const std::uint8_t> recordFile, int recordCount, const Query& query)
    : recordFile_(recordFile), recordCount_(recordCount), query_(query) {
  for (const QueryTerm& term : query.terms)
    if (PlainWord(term) && !term.exclude) words_.push_back(&term);
}

bool CollectionSieve::MayMatch(std::string_view path, std::string_view longName, std::string_view description,
                               bool directory) {
  // A root row is decided with its record.
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos || words_.empty()) return true;
  // Every plain word a deeper row matches lies in its text (its 8.3 name and description) or
  // its extra text (path and long name), each in PC characters and upper case.
  std::array<std::string_view, 4> parts;
  std::size_t count = 0;
  for (std::string_view part : {path, longName, description}) {
    parts[count] = PcView(part, scratch_[count]);
    ++count;
  }
  // The name's base and extension are parts of the path's last part, unless blanks or inner
  // dots are left out of it, or a folder's full base runs on into its extension.
  const std::string_view last = path.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  std::array<char, 11> name;
  if (last.find(' ') != std::string_view::npos || std::count(last.begin(), last.end(), '.') > 1 ||
      (directory && dot != std::string_view::npos && dot >= 8)) {
    name = EntryName(PcView(last, scratch_[count]));
    parts[count++] = std::string_view(name.data(), name.size());
  }
  for (const QueryTerm* word : words_) {
    bool held = false;
    for (std::size_t i = 0; i < count && !held; ++i) held = HoldsUpper(parts[i], word->text);
    if (!held) return false;
  }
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
    const std::size_t offset = static_cast<std::size_t>(n - 1) * RecordSize;
    if (n == 0 || n > recordCount_ || offset + RecordSize > recordFile_.size()) return RowKeep::None;
    std::memcpy(row.record.bytes.data(), recordFile_.data() + offset, RecordSize);
    whole = RootMatches(query_, row, c, extra_);
    if (!whole) return RowKeep::Names;
  }
  if (!whole) return RowKeep::None;
  disks_.insert(disk_);
  return RowKeep::Whole;
}

void SearchTable::AddCatalog(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount,
                             const std::vector<CollectionRow>* collection) {
  // Only the records the catalogue counts are looked at again.
  const std::size_t counted = static_cast<std::size_t>(std::max(recordCount, 0)) * RecordSize;
  auto copy = std::make_shared<const Bytes>(recordFile.begin(), recordFile.begin() + std::min(counted, recordFile.size()));
  AddCatalog(name, std::move(copy), recordCount, collection);
}

void SearchTable::AddCatalog(const std::string& name, std::shared_ptr<const Bytes> recordFile, int recordCount,
                             const std::vector<CollectionRow>* collection) {
  const std::span<const std::uint8_t> bytes = recordFile ? std::span<const std::uint8_t>(*recordFile) : std::span<const std::uint8_t>();
  Add(name, std::move(recordFile), bytes, recordCount, nullptr, collection);
}

void SearchTable::AddMatching(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount, const Query& query,
                              const std::vector<CollectionRow>* collection) {
  Add(name, nullptr, recordFile, recordCount, &query, collection);
}

void SearchTable::Add(const std::string& name, std::shared_ptr<const Bytes> owner, std::span<const std::uint8_t> recordFile,
                      int recordCount, const Query* only, const std::vector<CollectionRow>* collection) {
  const int catalog = static_cast<int>(catalogs_.size());
  catalogs_.push_back(name);
  if (collection && collection->empty()) collection = nullptr;
  collections_.push_back(collection);
  // Each row is first given the number of its run of records of one disk (their disk names
  // as numbers); the runs of one disk name share a disk's number at the end.
  std::vector<std::uint64_t> runs;
  const std::size_t available = recordFile.size() / RecordSize + 1;
  if (!only)
    rows_.reserve(rows_.size() + std::min<std::size_t>(available, static_cast<std::size_t>(std::max(recordCount, 0))));
  // The rows that match a query are copied: the bytes are not kept.
  Held held;
  if (!only) {
    held.owner = std::move(owner);
    held.bytes = recordFile;
    held.recordCount = recordCount;
  }
  held.firstRow = held.copiedRow = rows_.size();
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
  // A record found by that pass holds that word: only the other plain words are looked for.
  std::vector<const QueryTerm*> others;
  for (const QueryTerm* term : plain)
    if (term != first) others.push_back(term);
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
    // Records of one disk mostly follow each other: few runs.
    const std::uint64_t diskKey = BigEndian(disk8, 8);
    if (runs.empty() || runs.back() != diskKey) runs.push_back(diskKey);
    return static_cast<int>(runs.size() - 1);
  };
  std::size_t next = 0;
  if (first) {
    rows_.reserve(rows_.size() + candidates.size());
    copies_.reserve(copies_.size() + candidates.size());
  }
  // A row copied whole, with its numbers.
  auto keep = [&](SearchRow&& row, int n) {
    row.recordNumber = n;
    row.catalog = catalog;
    row.disk = diskNumber(row.record.bytes.data() + RecordLayout::DiskName.offset);
    rows_.push_back(Entry{-1 - static_cast<std::int32_t>(copies_.size()), row.disk});
    copies_.push_back(std::move(row));
  };
  SearchRow row;
  CatalogRecord scratch;
  for (int n = 1; n <= recordCount; ++n) {
    if (first) {
      if (next >= candidates.size()) break;
      n = candidates[next++];
    }
    const std::size_t offset = static_cast<std::size_t>(n - 1) * RecordSize;
    if (offset >= recordFile.size()) break;  // past the end every record is blank
    const char* r = reinterpret_cast<const char*>(recordFile.data()) + offset;
    // A short last record keeps the blanks of an empty one.
    const std::size_t length = std::min<std::size_t>(RecordSize, recordFile.size() - offset);
    int collectionRow = -1;
    if (!rootRowOf.empty()) {
      auto at = rootRowOf.find(n);
      if (at != rootRowOf.end()) collectionRow = at->second;
    }
    if (!only && length == RecordSize) {
      // A whole record stays where it lies: only its numbers are kept.
      std::memcpy(scratch.bytes.data(), r, RecordSize);
      if (!IsEntryRecord(scratch)) continue;
      rows_.push_back(Entry{n, diskNumber(r + RecordLayout::DiskName.offset)});
      if (collectionRow >= 0) held.rootRows.emplace_back(n, collectionRow);
      ++held.copiedRow;
      continue;
    }
    row = SearchRow();
    std::memcpy(row.record.bytes.data(), r, length);
    row.collectionRow = collectionRow;
    if (!IsEntryRecord(row.record)) continue;
    if (only && row.collectionRow >= 0) {
      // Its long name is searched too.
      if (!RootMatches(*only, row, (*collection)[static_cast<std::size_t>(row.collectionRow)].row, extra)) continue;
    } else if (only) {
      if (!RowMatches(*only, others, row)) continue;
    } else {
      FillRow(row);
    }
    keep(std::move(row), n);
  }
  // Every row below a root, as a record would show it; room for them all made at once.
  if (collection && !only)
    copies_.reserve(copies_.size() + static_cast<std::size_t>(std::count_if(collection->begin(), collection->end(), [](const CollectionRow& c) {
                      return c.row.path.find('\\') != std::string::npos;
                    })));
  for (std::size_t i = 0; collection && i < collection->size(); ++i) {
    const DeepRow& c = (*collection)[i].row;
    if (c.path.find('\\') == std::string::npos) continue;
    SearchRow deeper;
    FillDeeperRow(deeper, c, diskOf[i]);
    deeper.collectionRow = static_cast<int>(i);
    if (only && !DeeperMatches(*only, deeper, c, extra)) continue;
    keep(std::move(deeper), holderOf[i]);
  }
  held.endRow = rows_.size();
  // The runs in disk-name order: each name one disk's number.
  std::vector<int> byName(runs.size()), diskOfRun(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) byName[r] = static_cast<int>(r);
  auto key = [&](std::size_t k) { return runs[static_cast<std::size_t>(byName[k])]; };
  std::sort(byName.begin(), byName.end(), [&](int a, int b) { return runs[static_cast<std::size_t>(a)] < runs[static_cast<std::size_t>(b)]; });
  for (std::size_t k = 0; k < byName.size(); ++k) {
    if (k == 0 || key(k - 1) != key(k)) ++diskCount_;
    diskOfRun[static_cast<std::size_t>(byName[k])] = diskCount_ - 1;
  }
  for (std::size_t i = held.firstRow; i < held.endRow; ++i) {
    Entry& e = rows_[i];
    e.disk = diskOfRun[static_cast<std::size_t>(e.disk)];
    if (Copied(e)) copies_[static_cast<std::size_t>(-1 - e.at)].disk = e.disk;
  }
  held_.push_back(std::move(held));
}

std::uint32_t SearchTable::HeldCatalog(std::size_t row) const {
  if (held_.size() == 1) return 0;
  const auto after = std::upper_bound(held_.begin(), held_.end(), row, [](std::size_t r, const Held& h) { return r < h.firstRow; });
  return static_cast<std::uint32_t>(after - held_.begin() - 1);
}

int SearchTable::CollectionRowOf(std::uint32_t catalog, int recordNumber) const {
  const std::vector<std::pair<int, int>>& roots = held_[catalog].rootRows;
  const auto at = std::lower_bound(roots.begin(), roots.end(), std::pair<int, int>(recordNumber, INT32_MIN));
  return at != roots.end() && at->first == recordNumber ? at->second : -1;
}

const char* SearchTable::RecordBytes(std::size_t row) const {
  const Entry& e = rows_[row];
  if (Copied(e)) return CopyOf(e).record.bytes.data();
  return reinterpret_cast<const char*>(held_[HeldCatalog(row)].bytes.data()) + static_cast<std::size_t>(e.at - 1) * RecordSize;
}

SearchRow SearchTable::RowAt(std::size_t i) const {
  const Entry& e = rows_[i];
  if (Copied(e)) return CopyOf(e);
  SearchRow row;
  std::memcpy(row.record.bytes.data(), RecordBytes(i), RecordSize);
  FillRow(row);
  row.recordNumber = e.at;
  row.catalog = static_cast<int>(HeldCatalog(i));
  row.disk = e.disk;
  row.collectionRow = CollectionRowOf(static_cast<std::uint32_t>(row.catalog), e.at);
  return row;
}

std::size_t SearchRows::size() const { return table_->rows_.size(); }

SearchRow SearchRows::operator[](std::size_t i) const { return table_->RowAt(i); }

const CollectionRow* SearchTable::CollectionRowOf(const SearchRow& row) const {
  if (row.collectionRow < 0) return nullptr;
  const std::vector<CollectionRow>* rows = collections_[static_cast<std::size_t>(row.catalog)];
  return rows ? &(*rows)[static_cast<std::size_t>(row.collectionRow)] : nullptr;
}

bool SearchTable::Before(int a, int b) const {
  const std::size_t ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
  // File name (12) and disk name (8), compared as the bytes are.
  if (int c = std::memcmp(RecordBytes(ia), RecordBytes(ib), RecordLayout::FileName.width + RecordLayout::DiskName.width))
    return c < 0;
  const Entry &ea = rows_[ia], &eb = rows_[ib];
  const std::uint32_t ca = Copied(ea) ? static_cast<std::uint32_t>(CopyOf(ea).catalog) : HeldCatalog(ia);
  const std::uint32_t cb = Copied(eb) ? static_cast<std::uint32_t>(CopyOf(eb).catalog) : HeldCatalog(ib);
  if (ca != cb) {
    if (int c = catalogs_[ca].compare(catalogs_[cb])) return c < 0;
    return ca < cb;
  }
  const int na = Copied(ea) ? CopyOf(ea).recordNumber : ea.at, nb = Copied(eb) ? CopyOf(eb).recordNumber : eb.at;
  if (na != nb) return na < nb;
  const int ra = Copied(ea) ? CopyOf(ea).collectionRow : CollectionRowOf(ca, ea.at);
  const int rb = Copied(eb) ? CopyOf(eb).collectionRow : CollectionRowOf(cb, eb.at);
  return ra < rb;
}

void SearchTable::Finish(bool presort) {
  // The screen searches at every key: its texts are made now. One search may need none.
  textsMade_ = false;
  if (presort) MakeTexts();
  order_.clear();
  ordered_ = false;
  sorted_ = presort;
}

void SearchTable::MakeTexts() const {
  if (textsMade_) return;
  textsMade_ = true;
  // Only the copied rows' text is kept: a record where it lies is searched in its bytes.
  text_.assign(copies_.size() * SearchTextStride, '\0');
  extra_.clear();
  extraStart_.clear();
  extraRow_.clear();
  // Room for every collection row's path and long name at once (their UTF-8 is at least as
  // long as their PC characters): the text of 400,000 rows is never copied as it grows.
  std::size_t room = 0, rooms = 0;
  for (const std::vector<CollectionRow>* collection : collections_)
    for (std::size_t k = 0; collection && k < collection->size(); ++k) {
      room += (*collection)[k].row.path.size() + (*collection)[k].row.longName.size() + 2;
      ++rooms;
    }
  extra_.reserve(room);
  extraStart_.reserve(rooms);
  extraRow_.reserve(rooms);
  std::string extra;
  auto addExtra = [this, &extra](std::size_t row) {
    if (extra.empty()) return;
    extraStart_.push_back(extra_.size());
    extraRow_.push_back(static_cast<int>(row));
    extra_.insert(extra_.end(), extra.begin(), extra.end());
  };
  for (std::size_t c = 0; c < held_.size(); ++c) {
    const Held& h = held_[c];
    const std::vector<CollectionRow>* collection = collections_[c];
    // The root rows of the records where they lie (both in record order).
    if (collection) {
      std::size_t i = h.firstRow;
      for (const auto& [n, k] : h.rootRows) {
        while (i < h.copiedRow && rows_[i].at < n) ++i;
        if (i < h.copiedRow && rows_[i].at == n) {
          ExtraText((*collection)[static_cast<std::size_t>(k)].row, false, extra);
          addExtra(i);
        }
      }
    }
    for (std::size_t i = h.copiedRow; i < h.endRow; ++i) {
      const Entry& e = rows_[i];
      const SearchRow& copy = CopyOf(e);
      const CollectionRow* row = CollectionRowOf(copy);
      RowText(copy, copy.record.bytes.data(), text_.data() + static_cast<std::size_t>(-1 - e.at) * SearchTextStride,
              !copy.deeper || (row && !row->row.description.empty()));
      if (row) {
        ExtraText(row->row, copy.deeper, extra);
        addExtra(i);
      }
    }
  }
}

void SearchTable::Order() const {
  if (ordered_) return;
  order_.resize(rows_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  std::sort(order_.begin(), order_.end(), [this](int a, int b) { return Before(a, b); });
  ordered_ = true;
}

void SearchTable::FindText(const QueryTerm& term, std::vector<std::uint8_t>& found) const {
  MakeTexts();
  const std::string& word = term.text;
  found.assign(rows_.size(), word.empty() ? 1 : 0);
  if (word.empty() || word.find('\0') != std::string::npos) return;
  // The records where they lie. A plain word is found in the stored fields of the whole
  // file in one pass; any other text in each row's text as the row shows it.
  const bool plain = PlainWord(term);
  // Any other text holds its longest run without blank or dot in the same field as stored:
  // only the records holding that run are looked at in their text.
  std::string_view run;
  for (std::size_t at = 0; !plain && at < word.size();) {
    const std::size_t end = std::min(word.find_first_of(" .", at), word.size());
    if (end - at > run.size()) run = std::string_view(word).substr(at, end - at);
    at = end + 1;
  }
  SearchRow fields;
  for (const Held& h : held_) {
    if (h.bytes.empty()) continue;
    const std::vector<int> holding = plain || !run.empty() ? RecordsHolding(h.bytes, h.recordCount, std::string(plain ? word : run))
                                                           : std::vector<int>();
    // Both in record order.
    std::size_t k = 0;
    for (std::size_t i = h.firstRow; i < h.copiedRow; ++i) {
      const int n = rows_[i].at;
      if (plain || !run.empty()) {
        while (k < holding.size() && holding[k] < n) ++k;
        if (k == holding.size()) break;
        if (holding[k] != n) continue;
        if (plain) {
          found[i] = 1;
          continue;
        }
      }
      const char* r = reinterpret_cast<const char*>(h.bytes.data()) + static_cast<std::size_t>(n - 1) * RecordSize;
      FillParts(fields, r, NamePart | CategoryPart);
      char text[SearchTextStride] = {};
      RowText(fields, r, text);
      found[i] = TextMatches(word, text);
    }
  }
  // The copied rows' text.
  const char* base = text_.data();
  const std::size_t total = text_.size();
  std::vector<std::size_t> rowOfCopy;
  const WordFinder inText(word, base, total);
  std::size_t position = 0;
  while (position < total) {
    const char* hit = inText.Find(base + position, base + total);
    if (!hit) break;
    const std::size_t copy = static_cast<std::size_t>(hit - base) / SearchTextStride;
    if (rowOfCopy.empty()) {
      rowOfCopy.assign(copies_.size(), 0);
      for (std::size_t i = 0; i < rows_.size(); ++i)
        if (Copied(rows_[i])) rowOfCopy[static_cast<std::size_t>(-1 - rows_[i].at)] = i;
    }
    found[rowOfCopy[copy]] = 1;
    position = (copy + 1) * SearchTextStride;
  }
  // The paths and long names of the collection's rows. Hits come in order: each row's text is
  // looked for from the last one found.
  position = 0;
  std::size_t after = 0;
  const WordFinder inExtra(word, extra_.data(), extra_.size());
  while (position < extra_.size()) {
    const char* hit = inExtra.Find(extra_.data() + position, extra_.data() + extra_.size());
    if (!hit) break;
    const std::size_t at = static_cast<std::size_t>(hit - extra_.data());
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(extraStart_.begin() + static_cast<std::ptrdiff_t>(after),
                                                                    extraStart_.end(), at) -
                                                   extraStart_.begin()) - 1;
    found[static_cast<std::size_t>(extraRow_[k])] = 1;
    after = k + 1;
    position = k + 1 < extraStart_.size() ? extraStart_[k + 1] : extra_.size();
  }
}

SearchResult SearchTable::Search(const Query& query) const {
  const std::size_t count = rows_.size();
  std::vector<std::uint8_t> keep(count, 1);
  std::vector<std::uint8_t> found;
  // Text first: each is one pass over the whole text; the other words then look only at the
  // rows still kept.
  unsigned parts = 0;
  for (const QueryTerm& term : query.terms) {
    if (term.kind != QueryTerm::Kind::Text) {
      parts |= PartsOf(term);
      continue;
    }
    FindText(term, found);
    for (std::size_t i = 0; i < count; ++i) keep[i] = keep[i] && (found[i] != 0) != term.exclude;
  }
  if (parts) {
    SearchRow fields;
    auto match = [&](std::size_t i, const SearchRow& row, const char* r) {
      // A record's fields are decoded as the terms ask for them: most rows fail the first.
      unsigned decoded = r ? 0u : static_cast<unsigned>(AllParts);
      for (const QueryTerm& term : query.terms) {
        if (term.kind == QueryTerm::Kind::Text) continue;
        if (const unsigned wanted = PartsOf(term) & ~decoded) {
          FillParts(fields, r, wanted);
          decoded |= wanted;
        }
        if (Matches(term, row) == term.exclude) {
          keep[i] = 0;
          return;
        }
      }
    };
    for (const Held& h : held_) {
      for (std::size_t i = h.firstRow; i < h.copiedRow; ++i)
        if (keep[i])
          match(i, fields, reinterpret_cast<const char*>(h.bytes.data()) + static_cast<std::size_t>(rows_[i].at - 1) * RecordSize);
      for (std::size_t i = h.copiedRow; i < h.endRow; ++i)
        if (keep[i]) match(i, CopyOf(rows_[i]), nullptr);
    }
  }
  return Kept(keep);
}

SearchResult SearchTable::All() const { return Kept(std::vector<std::uint8_t>(rows_.size(), 1)); }

SearchResult SearchTable::FirstOfAll(std::size_t count) const {
  SearchResult result;
  result.disks = diskCount_;
  if (!sorted_ || ordered_) {
    result = All();
    if (result.rows.size() > count) result.rows.resize(count);
    result.disks = diskCount_;
    return result;
  }
  // The count first rows in one pass: a heap of the least rows seen, its greatest on top. A
  // row whose first 8 bytes come after the greatest's is passed over at once.
  auto before = [this](int a, int b) { return Before(a, b); };
  std::vector<int>& least = result.rows;
  least.reserve(count + 1);
  std::uint64_t greatest = 0;
  for (std::size_t i = 0; i < rows_.size() && count > 0; ++i) {
    const int row = static_cast<int>(i);
    if (least.size() < count) {
      least.push_back(row);
      std::push_heap(least.begin(), least.end(), before);
    } else if (BigEndian(RecordBytes(i), 8) <= greatest && Before(row, least.front())) {
      std::pop_heap(least.begin(), least.end(), before);
      least.back() = row;
      std::push_heap(least.begin(), least.end(), before);
    } else {
      continue;
    }
    if (least.size() == count) greatest = BigEndian(RecordBytes(static_cast<std::size_t>(least.front())), 8);
  }
  std::sort_heap(least.begin(), least.end(), before);
  return result;
}

SearchResult SearchTable::Kept(const std::vector<std::uint8_t>& keep) const {
  const std::size_t count = rows_.size();
  SearchResult result;
  result.rows.reserve(static_cast<std::size_t>(std::count(keep.begin(), keep.end(), 1)));
  std::vector<std::uint8_t> diskSeen(static_cast<std::size_t>(diskCount_), 0);
  auto take = [&](std::size_t i) {
    result.rows.push_back(static_cast<int>(i));
    std::uint8_t& seen = diskSeen[static_cast<std::size_t>(rows_[i].disk)];
    if (!seen) ++result.disks;
    seen = 1;
  };
  if (sorted_) {
    Order();
    for (int i : order_)
      if (keep[static_cast<std::size_t>(i)]) take(static_cast<std::size_t>(i));
  } else {
    for (std::size_t i = 0; i < count; ++i)
      if (keep[i]) take(i);
    // Sorted by the file and disk names' bytes as numbers held beside each row, then as
    // Before orders rows with the same: Before's order, the bytes not looked up at each step.
    struct Keyed {
      std::uint64_t a, b, c;
      int row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(result.rows.size());
    for (int i : result.rows) {
      const char* r = RecordBytes(static_cast<std::size_t>(i));
      keyed.push_back({BigEndian(r, 8), BigEndian(r + 8, 8), BigEndian(r + 16, 4), i});
    }
    std::sort(keyed.begin(), keyed.end(), [this](const Keyed& x, const Keyed& y) {
      if (x.a != y.a) return x.a < y.a;
      if (x.b != y.b) return x.b < y.b;
      if (x.c != y.c) return x.c < y.c;
      return Before(x.row, y.row);
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) result.rows[k] = keyed[k].row;
  }
  return result;
}

}  // namespace qz9
