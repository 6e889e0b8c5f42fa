// The record file: 82-byte records, their fields, and the one routine that opens it.
#include <algorithm>
#include <cstring>

#include "store/store.h"
#include "store/catalog.h"

namespace qz9 {

namespace {

// 80 blanks and CR LF: an empty record, and what lies past the end of the file.
const std::array<char, RecordSize>& BlankRecord() {
  static const std::array<char, RecordSize> blank = [] {
    std::array<char, RecordSize> b{};
    b.fill(' ');
    b[80] = '\r';
    b[81] = '\n';
    return b;
  }();
  return blank;
}

// The full width of the field is written, so nothing of a longer former value stays behind a
// shorter one.
void SetField(CatalogRecord& r, RecordField f, std::string_view v) {
  std::string text = Fit(v, f.width);
  std::memcpy(r.bytes.data() + f.offset, text.data(), f.width);
}

// Record numbers start at 1: record 3 starts at byte 164. The number must be at least 1, since 0
// would wrap round to a huge offset.
std::size_t Offset(int n) { return static_cast<std::size_t>(n - 1) * RecordSize; }

}  // namespace

std::string Fit(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(width, text.size())));
  s.resize(width, ' ');
  return s;
}

std::string Trimmed(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string NumberText(int n) { return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<long>(n) : n); }

// The last 5 characters of the padded number: 12 gives three blanks and 12, and 12345 fills the
// width, its sign place cut off.
std::string RangeText(int n) {
  std::string s = "    " + NumberText(n);
  return s.substr(s.size() - 5);
}

CatalogRecord::CatalogRecord() : bytes(BlankRecord()) {}

void CatalogRecord::SetFileName(std::string_view v) { SetField(*this, RecordLayout::FileName, v); }
void CatalogRecord::SetDiskName(std::string_view v) { SetField(*this, RecordLayout::DiskName, v); }
void CatalogRecord::SetCategory(std::string_view v) { SetField(*this, RecordLayout::Category, v); }
void CatalogRecord::SetDescription(std::string_view v) { SetField(*this, RecordLayout::Description, v); }
void CatalogRecord::SetDate(std::string_view v) { SetField(*this, RecordLayout::Date, v); }
void CatalogRecord::SetWholeRecord(std::string_view v) { SetField(*this, RecordLayout::Text, v); }

// Right-justified; a longer text keeps its leftmost characters.
void CatalogRecord::SetSize(std::string_view v) {
  const RecordField f = RecordLayout::Size;
  std::string text(v.substr(0, std::min(f.width, v.size())));
  text.insert(0, f.width - text.size(), ' ');
  std::memcpy(bytes.data() + f.offset, text.data(), f.width);
}

void CatalogRecord::SetLineEnd() {
  bytes[RecordLayout::LineEnd.offset] = '\r';
  bytes[RecordLayout::LineEnd.offset + 1] = '\n';
}

// Three forms count: a backslash with code 26, a leading code 26, and 80 blanks whatever the line
// end. What Read gives past the end of the file is therefore a marker too.
bool IsMarkerRecord(const CatalogRecord& record) {
  const auto& b = record.bytes;
  if (b[0] == '\\' && b[1] == '\x1A') return true;
  if (b[0] == '\x1A') return true;
  return std::all_of(b.begin(), b.begin() + 80, [](char c) { return c == ' '; });
}

// Without the marker test an all-blank record would pass for one of a disk whose name is blank.
bool IsDiskRecord(const CatalogRecord& record, std::string_view name8) {
  return record.diskName() == name8 && !IsMarkerRecord(record);
}

// Only the upper bound is cut to the count: a stored 5 to 9 with 7 records gives 5 to 7. With 3
// records it gives 5 to 3, a range that a loop from first to last never enters.
RecordRange DiskRecordRange(const DiskIndexEntry& e, int recordCount) {
  if (e.firstRecord < 1 || e.lastRecord < e.firstRecord) return {};
  return {e.firstRecord, std::min(e.lastRecord, recordCount)};
}

// The stored range grows at both ends for as long as the neighbouring record belongs, so records
// beyond the first stranger are not reached. A disk with no usable range gets the whole file to
// search.
RecordRange DiskSearchRange(const DiskIndexEntry& e, int recordCount, const std::function<bool(int)>& belongs) {
  RecordRange r = DiskRecordRange(e, recordCount);
  if (r.Empty()) return {1, recordCount};
  while (r.first > 1 && belongs(r.first - 1)) --r.first;
  while (r.last < recordCount && belongs(r.last + 1)) ++r.last;
  return r;
}

// A last record only partly in the file counts as held; Read fills the rest of it with blanks.
bool RecordFile::Holds(int n) const { return n >= 1 && Offset(n) < Size(); }

// Takes block numbers counted from 0 and fills the gaps in blocks_ between them, each run of
// missing blocks with one call of load_.
void RecordFile::LoadBlocks(std::size_t first, std::size_t last) const {
  constexpr std::size_t BlockBytes = static_cast<std::size_t>(BlockRecords) * RecordSize;
  for (std::size_t block = first; block <= last && block * BlockBytes < base_;) {
    // A block already held is not read again: it may carry writes that the file on disk does not
    // have yet, and these would be lost.
    if (blocks_.count(block)) {
      ++block;
      continue;
    }
    // The blocks missing from here on, read at once; blocks end at base_, a record boundary,
    // so a record lies whole in one block.
    std::size_t end = block + 1;
    while (end <= last && end * BlockBytes < base_ && !blocks_.count(end)) ++end;
    const std::size_t from = block * BlockBytes;
    const std::size_t count = std::min(end * BlockBytes, base_) - from;
    std::optional<Bytes> bytes = load_(from, count);
    // A failed or short read is remembered in loadFailed_ and blank records stand in, so that At
    // still finds a block to point into.
    if (!bytes || bytes->size() != count) {
      loadFailed_ = true;
      bytes = Bytes(count);
      for (std::size_t i = 0; i < count; ++i) (*bytes)[i] = static_cast<std::uint8_t>(BlankRecord()[i % RecordSize]);
    }
    // The run is cut into its blocks. The last one is shorter where base_ comes before its full
    // size.
    for (std::size_t b = block; b < end; ++b) {
      const std::size_t at = (b - block) * BlockBytes;
      blocks_.emplace(b, Bytes(bytes->begin() + static_cast<long>(at),
                               bytes->begin() + static_cast<long>(std::min(at + BlockBytes, count))));
    }
    block = end;
  }
}

// Fetches a stretch of records ahead of their use. Record 1 lies in block 0, hence the 1 taken off
// before dividing; without a loader there is nothing to fetch.
void RecordFile::Load(int first, int last) const {
  if (!load_ || first < 1 || last < first) return;
  LoadBlocks(static_cast<std::size_t>(first - 1) / BlockRecords, static_cast<std::size_t>(last - 1) / BlockRecords);
}

// Records from base_ on lie in bytes_, earlier ones in blocks fetched when first needed. The end
// of bytes_ is not checked here, so the caller makes sure the record is there. A pointer into
// bytes_ lasts only until a Write makes it grow.
std::uint8_t* RecordFile::At(int n) const {
  const std::size_t at = Offset(n);
  if (at >= base_) return const_cast<std::uint8_t*>(bytes_.data()) + (at - base_);
  if (!load_) return nullptr;
  constexpr std::size_t BlockBytes = static_cast<std::size_t>(BlockRecords) * RecordSize;
  const std::size_t block = at / BlockBytes;
  // Reads go record after record: the block of the last one is looked up once.
  if (block != last_.block || !last_.data) {
    // The offset is below base_, so this call leaves the block in blocks_ even when the read
    // fails, and the lookup below finds it.
    LoadBlocks(block, block);
    last_.block = block;
    last_.data = blocks_.at(block).data();
  }
  return last_.data + (at - block * BlockBytes);
}

void RecordFile::Read(int n, CatalogRecord& record) const {
  ++reads_;
  // Blank first, so that a record past the end, or the missing rest of a short one, reads as
  // blanks and not as what the buffer held before.
  record.bytes = BlankRecord();
  if (!Holds(n)) return;
  const std::uint8_t* at = At(n);
  if (!at) return;
  // Only the last record of bytes_ can be short: with 30 bytes left, 30 are copied and the other
  // 52 stay as the blank record has them.
  const std::size_t count =
      Offset(n) < base_ ? RecordSize : std::min<std::size_t>(RecordSize, bytes_.size() - (Offset(n) - base_));
  std::memcpy(record.bytes.data(), at, count);
}

void RecordFile::Write(int n, const CatalogRecord& record) {
  if (n < 1 || (Offset(n) < base_ && !load_)) return;
  ++writes_;
  changed_ = true;
  // Only the first write of a record keeps its former bytes; a later one would save bytes already
  // changed.
  if (!original_.count(n)) {
    // The record as opened, kept for the commit's journal (empty past the old end).
    Bytes before;
    if (Offset(n) < originalSize_) {
      const std::uint8_t* at = At(n);
      const std::size_t count = std::min<std::size_t>(RecordSize, originalSize_ - Offset(n));
      before.assign(at, at + count);
    }
    original_.emplace(n, std::move(before));
  }
  if (Offset(n) < base_) {
    // The change goes into the cached block and stays in memory; nothing is written to disk here.
    std::memcpy(At(n), record.bytes.data(), RecordSize);
    return;
  }
  std::size_t offset = Offset(n) - base_;
  std::size_t end = offset + RecordSize;
  // With base_ at 0 and two records held, writing record 5 grows the bytes from 164 to 410, and
  // records 3 and 4 become blank.
  if (bytes_.size() < end) {
    // The gap (and the rest of a short last record) becomes blank records.
    std::size_t old = bytes_.size();
    bytes_.resize(end);
    for (std::size_t i = old; i < end; ++i) bytes_[i] = static_cast<std::uint8_t>(BlankRecord()[i % RecordSize]);
  }
  std::memcpy(bytes_.data() + offset, record.bytes.data(), RecordSize);
}

// Records written back with the same bytes are listed too; RecordChanged tells them apart.
std::vector<int> RecordFile::Touched() const {
  std::vector<int> numbers;
  numbers.reserve(original_.size());
  for (const auto& [n, bytes] : original_) numbers.push_back(n);
  return numbers;
}

bool RecordFile::RecordChanged(int n) const {
  auto it = original_.find(n);
  if (it == original_.end()) return false;
  const Bytes& before = it->second;
  // A record new or only partly in the file as opened is written whole.
  if (before.size() != static_cast<std::size_t>(RecordSize)) return true;
  return !std::equal(before.begin(), before.end(), At(n));
}

namespace {

// The part of each record in count bytes from offset: piece(record number, offset in it, length).
template <class Piece>
void EachRecordPart(std::uint64_t offset, std::uint64_t count, Piece piece) {
  // From offset 100 with count 100: record 2 gives 64 bytes from its byte 18, then record 3 gives
  // its first 36.
  for (std::uint64_t at = offset; at < offset + count;) {
    const std::uint64_t inRecord = at % RecordSize;
    const std::uint64_t take = std::min<std::uint64_t>(RecordSize - inRecord, offset + count - at);
    piece(static_cast<int>(at / RecordSize) + 1, static_cast<long>(inRecord), static_cast<long>(take));
    at += take;
  }
}

}  // namespace

// The bytes as they stand with the writes made so far. The range must end within the bytes held,
// since At does not check that.
Bytes RecordFile::Now(std::uint64_t offset, std::uint64_t count) const {
  Bytes out;
  out.reserve(static_cast<std::size_t>(count));
  EachRecordPart(offset, count, [&](int n, long from, long take) {
    const std::uint8_t* bytes = At(n);
    if (bytes)
      out.insert(out.end(), bytes + from, bytes + from + take);
    else
      out.insert(out.end(), BlankRecord().begin() + from, BlankRecord().begin() + from + take);
  });
  return out;
}

// The bytes as they were before any write, for a range inside the file as opened. A record added
// since has empty former bytes, so its new ones would come back instead.
Bytes RecordFile::OriginalBytes(std::uint64_t offset, std::uint64_t count) const {
  Bytes out;
  out.reserve(static_cast<std::size_t>(count));
  EachRecordPart(offset, count, [&](int n, long from, long take) {
    auto it = original_.find(n);
    if (it != original_.end() && static_cast<long>(it->second.size()) >= from + take) {
      out.insert(out.end(), it->second.begin() + from, it->second.begin() + from + take);
    } else {
      // A record never written is as it was opened.
      const Bytes now = Now(static_cast<std::uint64_t>(n - 1) * RecordSize + static_cast<std::uint64_t>(from),
                            static_cast<std::uint64_t>(take));
      out.insert(out.end(), now.begin(), now.end());
    }
  });
  return out;
}

std::string RecordFileName(const Store& p) {
  return DataFileName(p.names, ".dta");
}

std::string IndexFileName(const Store& p) {
  return DataFileName(p.names, ".dt2");
}

std::optional<Bytes> RecordFileFrom(Store& p, int first) {
  constexpr std::size_t Chunk = 64 * 1024;
  Bytes tail;
  // The loop has no end test of its own: a part shorter than the chunk ends it. A tail of 100000
  // bytes comes as 65536 and 34464; an exact multiple of the chunk takes one more read.
  for (std::uint64_t at = static_cast<std::uint64_t>(std::max(first, 1) - 1) * RecordSize;;) {
    std::optional<Bytes> part = p.drives.ReadFileAt(RecordFileName(p), at, Chunk);
    if (!part) return std::nullopt;
    tail.insert(tail.end(), part->begin(), part->end());
    if (part->size() < Chunk) break;
    at += part->size();
  }
  return tail;
}

std::optional<RecordFile> RecordFileOnDemand(Store& p, int recordCount) {
  // The tail starts at the last counted record, so that record and whatever follows it are in
  // memory from the start, while earlier ones are fetched on demand.
  const int first = std::max(recordCount, 1);
  std::optional<Bytes> tail = RecordFileFrom(p, first);
  // When the index counts records, the last of them must be there whole; otherwise the file is not
  // opened.
  if (!tail || (recordCount > 0 && tail->size() < static_cast<std::size_t>(RecordSize))) return std::nullopt;
  Drives& d = p.drives;
  const std::string name = RecordFileName(p);
  // The loader holds the drives by reference and the name by copy, so the result must not outlive
  // the store.
  return RecordFile(name, std::move(*tail), first,
                    [&d, name](std::uint64_t offset, std::size_t count) { return d.ReadFileAt(name, offset, count); });
}

// Opens the file for an operation that CommitOperation or AbandonOperation ends. NotThere also
// stands for a pending commit, not just for a file that cannot be read.
RecordFileOpen OpenRecordFile(Store& p, bool create) {
  Catalog& c = p.catalog;
  // Changes of an earlier operation that were not committed are dropped here.
  c.OpenRecords.reset();
  c.indexReloaded = false;
  const std::string name = RecordFileName(p);
  std::optional<Bytes> bytes;
  {
    CatalogHold hold = HoldCatalog(p, create ? LockMode::Exclusive : LockMode::Shared);
    if (!hold) return RecordFileOpen::NoHold;
    // A commit left half done that could not be finished: the file is not read.
    if (!PendingCommitPresent(p)) {
      // The index is brought up to date under the same hold as the read, and before
      // CheckRecordFile, which takes the record count from it.
      c.indexReloaded = ReloadIndexIfChanged(p) == IndexChange::Reloaded;
      bytes = p.drives.ReadFile(name);
      if (!bytes && create && Written(p.drives.WriteFile(name, Bytes{}))) bytes = Bytes{};
      if (bytes) CheckRecordFile(p, *bytes);
    }
  }
  if (!bytes) return RecordFileOpen::NotThere;
  c.OpenRecords = std::make_unique<RecordFile>(name, std::move(*bytes));
  c.RecordBuffer.SetLineEnd();
  // AbandonOperation puts this copy back, so it is taken after the reload and before the operation
  // changes the index.
  c.indexBefore = c.DiskIndex;
  c.currentEntry = 0;
  return RecordFileOpen::Opened;
}

// With no file open the buffer becomes a blank record, so a caller does not go on with the last
// one read.
void ReadRecord(Store& p, int n) {
  Catalog& c = p.catalog;
  if (c.OpenRecords)
    c.OpenRecords->Read(n, c.RecordBuffer);
  else
    c.RecordBuffer = CatalogRecord();
}

// Every record written ends in CR LF, whatever line end the last record read carried.
void WriteRecord(Store& p, int n) {
  Catalog& c = p.catalog;
  c.RecordBuffer.SetLineEnd();
  if (c.OpenRecords) c.OpenRecords->Write(n, c.RecordBuffer);
}

void CloseCatalog(Store& p) {
  Catalog& c = p.catalog;
  if (!c.OpenRecords) return;
  // The counts are taken first, since the reset below destroys the object that holds them.
  c.lastReads = c.OpenRecords->Reads();
  c.lastWrites = c.OpenRecords->Writes();
  // A changed file is closed but kept, since CommitOperation still needs its writes; an unchanged
  // one is let go at once.
  if (c.OpenRecords->Changed())
    c.OpenRecords->Close();
  else
    c.OpenRecords.reset();
}

}  // namespace qz9
