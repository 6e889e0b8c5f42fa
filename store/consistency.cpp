// The index checked against the record file before either is used: a catalogue whose files
// do not fit together stops the program naming the file, before anything is changed.
#include <cstdlib>

#include "store/catalog_lock.h"
#include "store/collection_file.h"
#include "store/store.h"

namespace qz9 {

namespace {

// A record whose line ends one byte early, in a line feed alone: the file was written with
// LF-only lines, whose 81-byte lines no 82-byte record fits. A record's line end damaged
// otherwise keeps the file's shape and is mended by the next write of the record.
bool HasLoneLineFeed(const Bytes& bytes, std::size_t from, std::size_t to) {
  to = std::min(to, bytes.size());
  for (std::size_t at = from; at + RecordSize <= to; at += RecordSize)
    if (bytes[at + 80] == '\n' && bytes[at + 79] != '\r') return true;
  return false;
}

bool IsEndMarker(const Bytes& record) { return record.size() >= 2 && record[0] == '\\' && record[1] == 0x1A; }

[[noreturn]] void NotCrLf(Store& p) {
  StoreFault(p, RecordFileName(p) + ": the record file is damaged: its lines end in LF alone, not CR LF");
}

}  // namespace

void StoreFault(Store& p, const std::string& text) {
  if (p.fault) p.fault(text);
  std::abort();
}

std::string CatalogFilesProblem(const DiskIndex& index, const std::optional<Bytes>& firstRecord,
                                const std::optional<Bytes>& endRecord, bool recordFileEmpty) {
  for (int i = 1; i <= index.diskCount; ++i) {
    const DiskIndexEntry& e = index.entries[static_cast<std::size_t>(i)];
    if (!DiskRecordRange(e, e.lastRecord).Empty() && e.lastRecord > index.recordCount)
      return "index:disk line " + std::to_string(i) + " has records up to " + std::to_string(e.lastRecord) +
             ", past the record count " + std::to_string(index.recordCount);
  }
  if (firstRecord && HasLoneLineFeed(*firstRecord, 0, RecordSize)) return "crlf";
  if (index.recordCount == 0 && recordFileEmpty) return "";
  if (!endRecord || endRecord->size() < RecordSize)
    return "records:it ends before record " + std::to_string(index.recordCount + 1) + ", the end marker after the " +
           std::to_string(index.recordCount) + " records the index counts";
  if (!IsEndMarker(*endRecord))
    return "records:record " + std::to_string(index.recordCount + 1) + " is not the end marker after the " +
           std::to_string(index.recordCount) + " records the index counts";
  if (HasLoneLineFeed(*endRecord, 0, RecordSize)) return "crlf";
  return "";
}

std::string CatalogFilesFault(Store& p, const DiskIndex& index) {
  Drives& d = p.drives;
  const std::string dta = RecordFileName(p);
  std::optional<Bytes> first = d.ReadFileAt(dta, 0, RecordSize);
  std::optional<Bytes> end;
  // No record file on the data drive: every use of it asks for the data disk.
  if (first) end = d.ReadFileAt(dta, static_cast<std::uint64_t>(index.recordCount) * RecordSize, RecordSize);
  std::string problem = CatalogFilesProblem(index, first, end, !first || first->empty());
  if (problem.empty() || (!first && problem.rfind("index:", 0) != 0)) return "";
  if (problem == "crlf") return dta + ": the record file is damaged: its lines end in LF alone, not CR LF";
  if (problem.rfind("index:", 0) == 0) return IndexFileName(p) + ": the index file is damaged: " + problem.substr(6);
  return dta + ": the record file does not fit the index " + IndexFileName(p) + ": " + problem.substr(8);
}

std::vector<std::string> CatalogFileNames(const Store& p) {
  return {RecordFileName(p),          IndexFileName(p),          JournalFileName(p),     LockFileName(p.names),
          CollectionFileName(p.names), PendingRecordFileName(p), PendingIndexFileName(p), CommitMarkerName(p)};
}

std::string AmbiguousCatalogFault(Store& p) {
  for (const std::string& name : CatalogFileNames(p))
    if (std::string spellings = p.drives.AmbiguousName(name); !spellings.empty())
      return name + " is spelt two ways in its folder (" + spellings +
             "): which is the catalog's cannot be told; rename or remove the stray one";
  return "";
}

std::string RecordsWithoutIndexFault(Store& p) {
  const std::string dta = RecordFileName(p);
  std::optional<Bytes> first = p.drives.ReadFileAt(dta, 0, RecordSize);
  if (!first || first->empty() || IsEndMarker(*first)) return "";
  return dta + " holds records but its index " + IndexFileName(p) +
         " is missing or unreadable: no new catalog is started over it (restore the index, or move the record file away)";
}

void CheckCatalogFiles(Store& p, const DiskIndex& index) {
  if (std::string fault = CatalogFilesFault(p, index); !fault.empty()) StoreFault(p, fault);
}

void CheckRecordFile(Store& p, const Bytes& bytes) {
  const std::size_t checked = (static_cast<std::size_t>(p.catalog.DiskIndex.recordCount) + 1) * RecordSize;
  if (HasLoneLineFeed(bytes, 0, checked)) NotCrLf(p);
}

}  // namespace qz9
