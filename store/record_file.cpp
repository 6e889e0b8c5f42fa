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

void SetField(CatalogRecord& r, RecordField f, std::string_view v) {
  std::string text = Fit(v, f.width);
  std::memcpy(r.bytes.data() + f.offset, text.data(), f.width);
}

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

bool IsMarkerRecord(const CatalogRecord& record) {
  const auto& b = record.bytes;
  if (b[0] == '\\' && b[1] == '\x1A') return true;
  if (b[0] == '\x1A') return true;
  return std::all_of(b.begin(), b.begin() + 80, [](char c) { return c == ' '; });
}

bool IsDiskRecord(const CatalogRecord& record, std::string_view name8) {
  return record.diskName() == name8 && !IsMarkerRecord(record);
}

RecordRange DiskRecordRange(const DiskIndexEntry& e, int recordCount) {
  if (e.firstRecord < 1 || e.lastRecord < e.firstRecord) return {};
  return {e.firstRecord, std::min(e.lastRecord, recordCount)};
}

RecordRange DiskSearchRange(const DiskIndexEntry& e, int recordCount, const std::function<bool(int)>& belongs) {
  RecordRange r = DiskRecordRange(e, recordCount);
  if (r.Empty()) return {1, recordCount};
  while (r.first > 1 && belongs(r.first - 1)) --r.first;
  while (r.last < recordCount && belongs(r.last + 1)) ++r.last;
  return r;
}

bool RecordFile::Holds(int n) const { return n >= 1 && Offset(n) < Size(); }

void RecordFile::Read(int n, CatalogRecord& record) const {
  ++reads_;
  record.bytes = BlankRecord();
  if (!Holds(n) || Offset(n) < base_) return;
  std::size_t offset = Offset(n) - base_;
  std::size_t count = std::min<std::size_t>(RecordSize, bytes_.size() - offset);
  std::memcpy(record.bytes.data(), bytes_.data() + offset, count);
}

void RecordFile::Write(int n, const CatalogRecord& record) {
  if (n < 1 || Offset(n) < base_) return;
  ++writes_;
  changed_ = true;
  if (!original_.count(n)) {
    // The record as opened, kept for the commit's journal (empty past the old end).
    Bytes before;
    if (Offset(n) < originalSize_) {
      const std::size_t from = Offset(n) - base_;
      const std::size_t count = std::min<std::size_t>(RecordSize, originalSize_ - Offset(n));
      before.assign(bytes_.begin() + static_cast<long>(from), bytes_.begin() + static_cast<long>(from + count));
    }
    original_.emplace(n, std::move(before));
  }
  std::size_t offset = Offset(n) - base_;
  std::size_t end = offset + RecordSize;
  if (bytes_.size() < end) {
    // The gap (and the rest of a short last record) becomes blank records.
    std::size_t old = bytes_.size();
    bytes_.resize(end);
    for (std::size_t i = old; i < end; ++i) bytes_[i] = static_cast<std::uint8_t>(BlankRecord()[i % RecordSize]);
  }
  std::memcpy(bytes_.data() + offset, record.bytes.data(), RecordSize);
}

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
  return !std::equal(before.begin(), before.end(), bytes_.begin() + static_cast<long>(Offset(n) - base_));
}

Bytes RecordFile::OriginalBytes(std::uint64_t offset, std::uint64_t count) const {
  Bytes out;
  out.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t at = offset; at < offset + count;) {
    const int n = static_cast<int>(at / RecordSize) + 1;
    const std::uint64_t inRecord = at % RecordSize;
    const std::uint64_t take = std::min<std::uint64_t>(RecordSize - inRecord, offset + count - at);
    auto it = original_.find(n);
    if (it != original_.end() && it->second.size() >= inRecord + take) {
      out.insert(out.end(), it->second.begin() + static_cast<long>(inRecord),
                 it->second.begin() + static_cast<long>(inRecord + take));
    } else {
      // A record never written is as it was opened.
      out.insert(out.end(), bytes_.begin() + static_cast<long>(at - base_),
                 bytes_.begin() + static_cast<long>(at - base_ + take));
    }
    at += take;
  }
  return out;
}

std::string RecordFileName(const Store& p) {
  return DataFileName(p.names, ".dta");
}

std::string IndexFileName(const Store& p) {
  return DataFileName(p.names, ".dt2");
}

RecordFileOpen OpenRecordFile(Store& p, bool create) {
  Catalog& c = p.catalog;
  c.OpenRecords.reset();
  c.indexReloaded = false;
  const std::string name = RecordFileName(p);
  std::optional<Bytes> bytes;
  {
    CatalogHold hold = HoldCatalog(p, create ? LockMode::Exclusive : LockMode::Shared);
    if (!hold) return RecordFileOpen::NoHold;
    // A commit left half done that could not be finished: the file is not read.
    if (!PendingCommitPresent(p)) {
      c.indexReloaded = ReloadIndexIfChanged(p) == IndexChange::Reloaded;
      bytes = p.drives.ReadFile(name);
      if (!bytes && create && Written(p.drives.WriteFile(name, Bytes{}))) bytes = Bytes{};
      if (bytes) CheckRecordFile(p, *bytes);
    }
  }
  if (!bytes) return RecordFileOpen::NotThere;
  c.OpenRecords = std::make_unique<RecordFile>(name, std::move(*bytes));
  c.RecordBuffer.SetLineEnd();
  c.indexBefore = c.DiskIndex;
  c.currentEntry = 0;
  return RecordFileOpen::Opened;
}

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
  c.lastReads = c.OpenRecords->Reads();
  c.lastWrites = c.OpenRecords->Writes();
  if (c.OpenRecords->Changed())
    c.OpenRecords->Close();
  else
    c.OpenRecords.reset();
}

}  // namespace qz9
