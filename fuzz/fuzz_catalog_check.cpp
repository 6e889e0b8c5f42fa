// Arbitrary bytes as the index and the record file at start-up: the check of the one against
// the other. A catalogue whose files do not fit stops the start-up naming a file and changes
// nothing; one that starts takes an add that leaves every record before its end marker as it
// was and ends with the end marker after the new records.
//
// Input: bytes 0-1 the length of the index bytes (little-endian), the index bytes, the records.
#include <cstdint>
#include <string>

#include "store/catalog.h"
#include "fuzz/fuzz_program.h"
#include "reader/reader.h"
#include "app/catalog_screens.h"

using namespace qz9;
using qz9::fuzz::FuzzProgram;

namespace {

const char* const RecordsPath = "/c/QZ9.dta";
const char* const IndexPath = "/c/QZ9.dt2";

// The check written from the format: ranges within the record count, the record after the
// last one the end marker ("\" and code 26), neither the first record nor the end marker's
// ending one byte early in a line feed alone (an LF-only line).
bool Fits(const DiskIndex& x, const Bytes& records) {
  for (int i = 1; i <= x.diskCount; ++i) {
    const DiskIndexEntry& e = x.entries[static_cast<std::size_t>(i)];
    if (e.firstRecord >= 1 && e.lastRecord >= e.firstRecord && e.lastRecord > x.recordCount) return false;
  }
  auto loneLineFeed = [&records](std::size_t from) {
    return from + RecordSize <= records.size() && records[from + 80] == '\n' && records[from + 79] != '\r';
  };
  if (loneLineFeed(0)) return false;
  if (x.recordCount == 0 && records.empty()) return true;
  const std::size_t end = static_cast<std::size_t>(x.recordCount) * RecordSize;
  if (records.size() < end + RecordSize) return false;
  if (records[end] != '\\' || records[end + 1] != 0x1A) return false;
  return !loneLineFeed(end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 300000) return 0;
  const std::size_t indexLength = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const Bytes index(data + 2, data + 2 + indexLength);
  const Bytes records(data + 2 + indexLength, data + size);
  const IndexParse parse = ParseIndexFile(index);

  FuzzProgram f;
  f.mm.fs.Put(IndexPath, index);
  f.mm.fs.Put(RecordsPath, records);
  f.Keys("");
  bool started = true;
  try {
    LoadDiskIndex(f.p);
  } catch (const FatalCalled& e) {
    started = false;
    const std::string text = e.what();
    FUZZ_CHECK(text.rfind("C:QZ9.dt2: ", 0) == 0 || text.rfind("C:QZ9.dta: ", 0) == 0 ||
               text.rfind("C:QZ9.dta holds records but its index C:QZ9.dt2 ", 0) == 0);
  }
  FUZZ_CHECK(*f.File(IndexPath) == index && *f.File(RecordsPath) == records);
  FUZZ_CHECK(f.mm.fs.Mutations() == 0);
  if (parse.outcome == IndexParse::Outcome::Damaged) {
    FUZZ_CHECK(!started);
    return 0;
  }
  if (parse.outcome != IndexParse::Outcome::Ok) {
    // Unreadable counts: a new catalogue, unless the record file holds records (its first
    // record is no end marker), which a new catalogue would write over: then it stops.
    const bool holdsRecords = !records.empty() && !(records.size() >= 2 && records[0] == '\\' && records[1] == 0x1A);
    FUZZ_CHECK(started == !holdsRecords);
    FUZZ_CHECK(!started || f.p.catalog.StartNewCatalog);
    return 0;
  }
  FUZZ_CHECK(started == Fits(parse.index, records));
  if (!started) return 0;

  // A disk of two rows added without the screen.
  const DiskIndex before = f.p.catalog.DiskIndex;
  EntryList list;
  list.count = 2;
  list.rows[1] = {"ZZFUZZED    ", "01/01/87", " 0", "", ""};
  list.rows[2] = {"F       .COM", "01/01/87", " 1", "", ""};
  list.volumeNameRow = 1;
  ChangeResult r = AddDisk(f.p, "ZZFUZZED Double-Sided 9-sect 354K free", list);
  const Bytes& after = *f.File(RecordsPath);
  const std::size_t kept = static_cast<std::size_t>(before.recordCount) * RecordSize;
  FUZZ_CHECK(after.size() >= kept && std::equal(records.begin(), records.begin() + static_cast<long>(kept), after.begin()));
  if (r.outcome != ChangeResult::Outcome::Done) {
    FUZZ_CHECK(after == records && *f.File(IndexPath) == index);
    return 0;
  }
  const std::size_t end = kept + 2 * RecordSize;
  FUZZ_CHECK(after.size() >= end + RecordSize && after[end] == '\\' && after[end + 1] == 0x1A);
  FUZZ_CHECK(f.p.catalog.DiskIndex.recordCount == before.recordCount + 2);
  FUZZ_CHECK(!f.File("/c/QZ9.dtj"));
  return 0;
}
