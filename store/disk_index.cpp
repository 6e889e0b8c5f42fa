// The disk index: the index file's bytes, loading at start-up, saving after every change,
// sorting, and the lookups by name.
#include <charconv>
#include <cmath>
#include <cstring>

#include "store/store.h"
#include "store/catalog.h"
#include "store/catalog_lock.h"

namespace qz9 {

namespace {

constexpr std::uint8_t EndOfText = 26;

// Reads items of a sequential text file the way the data files were written: numbers and
// strings separated by commas or line ends, strings optionally quoted; code 26 ends the file.
class ItemReader {
 public:
  // Nothing is read past the first code 26: the text ends there.
  explicit ItemReader(const Bytes& bytes) : b_(bytes) {
    const void* eot = bytes.empty() ? nullptr : std::memchr(bytes.data(), EndOfText, bytes.size());
    end_ = eot ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(eot) - bytes.data()) : bytes.size();
  }

  std::optional<long> Number() {
    SkipBlanksAndLineEnds();
    if (AtEnd()) return std::nullopt;
    std::string token;
    while (!AtEnd() && b_[pos_] != ',' && b_[pos_] != '\r' && b_[pos_] != '\n' && b_[pos_] != ' ')
      token += static_cast<char>(b_[pos_++]);
    SkipDelimiter();
    std::size_t digits = token[0] == '-' || token[0] == '+' ? 1 : 0;
    if (digits == token.size()) return std::nullopt;
    for (std::size_t i = digits; i < token.size(); ++i)
      if (token[i] < '0' || token[i] > '9') return std::nullopt;
    // Anything this long is out of every limit; keep it from overflowing.
    if (token.size() - digits > 9) return token[0] == '-' ? -1000000000L : 1000000000L;
    return std::stol(token);
  }

  // The next item, where it lies in the bytes (the quotes of a quoted one left out).
  std::optional<std::string_view> Item() {
    SkipBlanksAndLineEnds();
    if (AtEnd()) return std::nullopt;
    std::size_t start = pos_, end = pos_;
    if (b_[pos_] == '"') {
      start = ++pos_;
      // The closing quote (a disk line is 48 characters: found at once, not byte by byte).
      const void* quote = std::memchr(b_.data() + pos_, '"', end_ - pos_);
      pos_ = quote ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(quote) - b_.data()) : end_;
      end = pos_;
      if (!AtEnd()) ++pos_;
      while (!AtEnd() && !IsDelimiter(b_[pos_])) ++pos_;
    } else {
      while (!AtEnd() && !IsDelimiter(b_[pos_])) ++pos_;
      end = pos_;
    }
    SkipDelimiter();
    return std::string_view(reinterpret_cast<const char*>(b_.data()) + start, end - start);
  }

 private:
  static bool IsDelimiter(std::uint8_t c) { return c == ',' || c == '\r' || c == '\n'; }
  bool AtEnd() const { return pos_ >= end_; }
  void SkipBlanksAndLineEnds() {
    while (!AtEnd() && (b_[pos_] == ' ' || b_[pos_] == '\t' || b_[pos_] == '\r' || b_[pos_] == '\n')) ++pos_;
  }
  void SkipDelimiter() {
    while (!AtEnd() && b_[pos_] == ' ') ++pos_;
    if (AtEnd()) return;
    if (b_[pos_] == ',') {
      ++pos_;
      return;
    }
    if (b_[pos_] == '\r') ++pos_;
    if (!AtEnd() && b_[pos_] == '\n') ++pos_;
  }

  const Bytes& b_;
  std::size_t end_ = 0;  // the first code 26, or the end of the bytes
  std::size_t pos_ = 0;
};

// Byte-wise on unsigned codes; a prefix sorts first.
int Compare(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The name of an entry: the first 8 characters of its text (a shorter text blank-padded).
std::string EntryName(const DiskIndexEntry& e) { return Fit(e.text, 8); }

// Whether EntryName(e) == name8, without making the name.
bool NameIs(const DiskIndexEntry& e, std::string_view name8) {
  const std::string_view held = std::string_view(e.text).substr(0, 8);
  return name8.size() == 8 && name8.substr(0, held.size()) == held &&
         name8.find_first_not_of(' ', held.size()) == std::string_view::npos;
}

}  // namespace

// The decimal value of a text: leading blanks skipped, digits after an optional sign.
long Value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000000L; ++i) v = v * 10 + (text[i] - '0');
  return negative ? -v : v;
}


std::string FreeSpacePart(int kilobytes) {
  std::string s = "    " + NumberText(kilobytes) + "K free";
  return s.substr(s.size() - 10);
}

std::string DiskIndexText(std::string_view name, const Reader& read, int dosMajorVersion) {
  // DOS 2 asks the drive for its free space; DOS 1 takes the kind's capacity less the space
  // the files take.
  const int freeKilobytes =
      dosMajorVersion == 2 ? static_cast<int>(Value(read.freeSpaceText))
                           : DiskKindCapacity(read) - static_cast<int>(std::round(static_cast<double>(read.spaceUsedSum) / 1000.0));
  return DiskIndexText(name, DiskKindName(read), freeKilobytes);
}

namespace {

// A bound past every record number is no record: the stored empty range.
int StoredFirst(const DiskIndexEntry& e) { return e.firstRecord > MaxRecords ? EmptyRangeFirst : e.firstRecord; }

void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// RangeText(n) appended, without making the text.
void AppendRange(Bytes& out, int n) {
  char text[16] = {' ', ' ', ' ', ' '};
  char* end = text + 4;
  *end++ = n < 0 ? '-' : ' ';
  end = std::to_chars(end, text + sizeof text, n < 0 ? -static_cast<long>(n) : static_cast<long>(n)).ptr;
  out.insert(out.end(), end - 5, end);
}

}  // namespace

Bytes FormatIndexFile(const DiskIndex& index) {
  Bytes out;
  out.reserve(24 + static_cast<std::size_t>(std::max(index.diskCount, 0)) * 51);
  Append(out, std::to_string(index.diskCount) + "\r\n" + std::to_string(index.recordCount) + "\r\n");
  for (int i = 1; i <= index.diskCount; ++i) {
    const DiskIndexEntry& e = index.entries[static_cast<std::size_t>(i)];
    // Every line keeps its 48 characters, so that it reloads with its range.
    out.push_back('"');
    const std::string_view text = std::string_view(e.text).substr(0, 38);
    Append(out, text);
    out.insert(out.end(), 38 - text.size(), ' ');
    AppendRange(out, StoredFirst(e));
    AppendRange(out, e.lastRecord);
    Append(out, "\"\r\n");
  }
  out.push_back(EndOfText);
  return out;
}

bool AsReadBack(DiskIndex& index) {
  if (index.diskCount < 0 || index.diskCount > MaxDisks || index.recordCount < 0 || index.recordCount > MaxRecords)
    return false;
  for (int i = 1; i <= index.diskCount; ++i) {
    const DiskIndexEntry& e = index.entries[static_cast<std::size_t>(i)];
    const std::string_view text = std::string_view(e.text).substr(0, 38);
    // A quote or code 26 ends the line or the file early; a bound outside 0 to the limit is
    // damage (or, as 5 characters, another number).
    if (text.find('"') != std::string_view::npos || text.find(static_cast<char>(EndOfText)) != std::string_view::npos)
      return false;
    if (StoredFirst(e) < 0 || e.lastRecord < 0 || e.lastRecord > MaxRecords) return false;
  }
  for (int i = 1; i <= index.diskCount; ++i) {
    DiskIndexEntry& e = index.entries[static_cast<std::size_t>(i)];
    e.text = Fit(e.text, 38);
    e.firstRecord = StoredFirst(e);
  }
  return true;
}

IndexParse ParseIndexFile(const Bytes& bytes) {
  IndexParse r;
  ItemReader in(bytes);
  std::optional<long> disks = in.Number();
  std::optional<long> records = in.Number();
  if (!disks || !records) {
    r.outcome = IndexParse::Outcome::CountsUnreadable;
    return r;
  }
  auto damaged = [&r](const std::string& why) {
    r.outcome = IndexParse::Outcome::Damaged;
    r.error = why;
    r.index = DiskIndex{};
    return r;
  };
  if (*disks < 0 || *disks > MaxDisks)
    return damaged("disk count " + std::to_string(*disks) + " is outside 0 to " + std::to_string(MaxDisks));
  if (*records < 0 || *records > MaxRecords)
    return damaged("record count " + std::to_string(*records) + " is outside 0 to " + std::to_string(MaxRecords));
  r.index.diskCount = static_cast<int>(*disks);
  r.index.recordCount = static_cast<int>(*records);
  r.index.entries.Reserve(r.index.diskCount);
  for (int i = 1; i <= r.index.diskCount; ++i) {
    std::optional<std::string_view> item = in.Item();
    if (!item)
      return damaged("only " + std::to_string(i - 1) + " of " + std::to_string(*disks) + " disk lines");
    // Only an unquoted line can hold a quote, and no save could write it back.
    if (item->find('"') != std::string::npos)
      return damaged("disk line " + std::to_string(i) + " holds a double quote");
    DiskIndexEntry& e = r.index.entries[static_cast<std::size_t>(i)];
    if (item->size() >= 48) {
      e.text.assign(item->substr(0, 38));
      long first = Value(item->substr(38, 5));
      long last = Value(item->substr(43, 5));
      if (first < 0 || first > MaxRecords || last < 0 || last > MaxRecords)
        return damaged("disk line " + std::to_string(i) + " has a record range outside 0 to " +
                       std::to_string(MaxRecords));
      e.firstRecord = static_cast<int>(first);
      e.lastRecord = static_cast<int>(last);
    } else {
      e.text.assign(*item);
    }
  }
  return r;
}

IndexRead ReadIndexFile(Store& p, bool checkRecords, IndexRead* known) {
  using Outcome = IndexRead::Outcome;
  IndexRead read;
  read.bytes = p.drives.ReadFile(IndexFileName(p));
  if (!read.bytes) {
    read.outcome = Outcome::NotThere;
    return read;
  }
  IndexParse parse;
  if (known && known->outcome == Outcome::Ok && known->bytes && *known->bytes == *read.bytes) {
    parse.index = std::move(known->index);
    *known = IndexRead{};
  } else {
    parse = ParseIndexFile(*read.bytes);
  }
  if (parse.outcome == IndexParse::Outcome::CountsUnreadable) {
    read.outcome = Outcome::CountsUnreadable;
  } else if (parse.outcome == IndexParse::Outcome::Damaged) {
    read.outcome = Outcome::Damaged;
    read.problem = IndexFileName(p) + ": the index file is damaged: " + parse.error;
  } else if (std::string fault = checkRecords ? CatalogFilesFault(p, parse.index) : ""; !fault.empty()) {
    read.outcome = Outcome::FilesDisagree;
    read.problem = std::move(fault);
  } else {
    read.index = std::move(parse.index);
  }
  return read;
}

std::optional<DiskIndex> ReadCheckedIndex(Store& p, const Bytes& bytes) {
  IndexParse r = ParseIndexFile(bytes);
  if (r.outcome == IndexParse::Outcome::Damaged)
    StoreFault(p, IndexFileName(p) + ": the index file is damaged: " + r.error);
  if (r.outcome != IndexParse::Outcome::Ok) return std::nullopt;
  CheckCatalogFiles(p, r.index);
  return std::move(r.index);
}

// The index is read under the exclusive lock, which first finishes or undoes a commit a killed
// program left.
IndexLoad LoadIndexFile(Store& p) {
  Catalog& c = p.catalog;
  if (std::string fault = AmbiguousCatalogFault(p); !fault.empty()) StoreFault(p, fault);
  CatalogHold hold = HoldCatalog(p, LockMode::Exclusive);
  if (!hold) {
    c.DiskIndex = DiskIndex{};
    c.indexBytes.reset();
    c.StartNewCatalog = false;
    return IndexLoad::NoHold;
  }
  if (std::string left = UnfinishedCommitText(p); !left.empty()) StoreFault(p, left);
  if (std::optional<Bytes> bytes = p.drives.ReadFile(IndexFileName(p))) {
    if (std::optional<DiskIndex> index = ReadCheckedIndex(p, *bytes)) {
      c.DiskIndex = std::move(*index);
      c.indexBytes = std::move(bytes);
      return IndexLoad::Loaded;
    }
  }
  return IndexLoad::NotThere;
}

std::string CommitOperation(Store& p, CatalogHold& hold) {
  Catalog& c = p.catalog;
  c.currentEntry = 0;
  if (!hold) hold = HoldCatalog(p, LockMode::Exclusive);
  if (!hold) return LockFailureText(p);
  const Bytes index = FormatIndexFile(c.DiskIndex);
  const RecordFile* records = c.OpenRecords && c.OpenRecords->Changed() ? c.OpenRecords.get() : nullptr;
  if (std::string failure = CommitCatalog(p, records, index); !failure.empty()) return failure;
  c.indexBytes = index;
  c.OpenRecords.reset();
  c.indexBefore.reset();
  EndChange(p);
  return "";
}

void AbandonOperation(Store& p) {
  Catalog& c = p.catalog;
  if (c.indexBefore) c.DiskIndex = *c.indexBefore;
  c.indexBefore.reset();
  c.OpenRecords.reset();
  c.currentEntry = 0;
  EndChange(p);
}

void SortDiskIndex(Store& p) {
  DiskIndex& x = p.catalog.DiskIndex;
  const int n = x.diskCount;
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int j = 1; j <= n - gap; ++j) {
      for (int i = j; i >= 1 && Compare(x.entries[static_cast<std::size_t>(i)].text,
                                        x.entries[static_cast<std::size_t>(i + gap)].text) >= 0;
           i -= gap)
        std::swap(x.entries[static_cast<std::size_t>(i)], x.entries[static_cast<std::size_t>(i + gap)]);
    }
  }
}

int FindDiskByName(const Store& p, std::string_view name8) {
  const DiskIndex& x = p.catalog.DiskIndex;
  for (int i = 1; i <= x.diskCount; ++i)
    if (NameIs(x.entries[static_cast<std::size_t>(i)], name8)) return i;
  return 0;
}

// The bisection as the purge has always run it: k + 1 halvings with rounded midpoints,
// then a look at the two neighbours of the last midpoint.
int FindDiskBisect(const Store& p, std::string_view name8) {
  const DiskIndex& x = p.catalog.DiskIndex;
  const int n = x.diskCount;
  if (n < 1) return 0;
  auto nameAt = [&x](int i) { return EntryName(x.entries[static_cast<std::size_t>(i)]); };
  int k = 1;
  while ((1 << k) < n) ++k;
  int lo = 1, hi = n;
  int mid = (n + 1) / 2;  // n / 2, halves rounded up
  for (int step = 0; step < k + 1; ++step) {
    int order = Compare(nameAt(mid), name8);
    if (order == 0) return mid;
    if (order < 0)
      lo = mid;
    else
      hi = mid;
    mid = lo + (hi - lo + 1) / 2;
  }
  for (int candidate : {mid - 1, mid + 1})
    if (candidate >= 1 && candidate <= n && nameAt(candidate) == name8) return candidate;
  return 0;
}

void RemoveDiskEntry(Store& p, int i) {
  DiskIndex& x = p.catalog.DiskIndex;
  if (i < 1 || i > x.diskCount) return;
  for (int j = i; j < x.diskCount; ++j)
    x.entries[static_cast<std::size_t>(j)] = x.entries[static_cast<std::size_t>(j + 1)];
  --x.diskCount;
  x.entries.Keep(x.diskCount);
}

}  // namespace qz9
