// Arbitrary bytes as the record file, under an index that matches it (made from its own
// records) or one read from the input: every disk gathered, the catalogue purged, one disk
// updated, one deleted, a new one added, the catalogue purged again, every disk gathered
// again, and the saved index read back. Each step is checked against what it may change: no record of another disk,
// the file never shorter, recordCount within 0 to 99999, the end marker after the last
// record, and, where the index matches the file, every record of a disk found.
//
// Input: byte 0 control (bit 0: the index from the input; bit 1: the update's list has a
// volume-label row; bits 2-4: the disk updated; bits 5-7: the disk deleted, 0 for none),
// byte 1 the update's list (low 4 bits choose the files kept, high 4 bits the new files),
// bytes 2-3 the length of the index bytes (little-endian), the index bytes, the records.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/store.h"
#include "fuzz/fuzz_program.h"
#include "app/listings.h"
#include "reader/reader.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

using namespace qz9;
using qz9::fuzz::FuzzProgram;
using qz9::fuzz::NameOf;

namespace {

const char* const RecordsPath = "/c/QZ9.dta";
const char* const IndexPath = "/c/QZ9.dt2";
const std::string DiskText = " Double-Sided 9-sect 354K free";

// The record file as the format describes it: record n at (n - 1) * 82, and what lies
// past the end reads as 80 blanks and CR LF.
struct Records {
  explicit Records(const Bytes& b) : bytes(b) {}
  int Count() const { return static_cast<int>((bytes.size() + RecordSize - 1) / RecordSize); }
  CatalogRecord At(int n) const {
    CatalogRecord r;
    const std::size_t offset = static_cast<std::size_t>(n - 1) * RecordSize;
    for (std::size_t i = 0; i < RecordSize && offset + i < bytes.size(); ++i)
      r.bytes[i] = static_cast<char>(bytes[offset + i]);
    return r;
  }
  std::string Text(int n) const {
    const CatalogRecord r = At(n);
    return std::string(r.bytes.begin(), r.bytes.end());
  }
  Bytes bytes;
};

bool IsDeletedName(std::string_view name) { return name == DeletedDiskName || name == OtherDeletedDiskName; }
// An entry of the disk as the listings see it: its name, neither a marker nor deleted.
bool IsListed(const CatalogRecord& r, const std::string& name) { return IsDiskRecord(r, name) && !IsDeletedName(name); }

// An index made from the record file itself: recordCount from the first end marker, one disk
// per name (up to 200), each with the range of its records.
DiskIndex MatchingIndex(const Records& records) {
  DiskIndex x;
  int end = records.Count() + 1;
  for (int n = 1; n <= records.Count(); ++n) {
    const CatalogRecord r = records.At(n);
    if (r.bytes[0] == '\\' && r.bytes[1] == '\x1A') {
      end = n;
      break;
    }
  }
  x.recordCount = std::min(end - 1, MaxRecords);
  std::map<std::string, int> position;
  for (int n = 1; n <= x.recordCount; ++n) {
    const CatalogRecord r = records.At(n);
    const std::string name(r.diskName());
    // A name no index line can hold (the naming refuses them) belongs to no disk.
    if (IsMarkerRecord(r) || IsDeletedName(name) || name.find_first_of("\"\x1A") != std::string::npos) continue;
    auto [it, fresh] = position.emplace(name, x.diskCount + 1);
    if (fresh) {
      if (x.diskCount == MaxDisks) {
        position.erase(it);
        continue;
      }
      ++x.diskCount;
      x.entries[static_cast<std::size_t>(x.diskCount)] = {name + DiskText, n, n};
    }
    x.entries[static_cast<std::size_t>(it->second)].lastRecord = n;
  }
  return x;
}

bool NamesDistinct(const DiskIndex& x) {
  std::set<std::string> names;
  for (int i = 1; i <= x.diskCount; ++i)
    if (!names.insert(NameOf(x.entries[static_cast<std::size_t>(i)])).second) return false;
  return true;
}

struct Run {
  FuzzProgram f;
  bool matching = false;

  Program& p() { return f.p; }
  DiskIndex& index() { return f.p.catalog.DiskIndex; }
  Records File() const { return Records(*f.File(RecordsPath)); }

  void Open() {
    OpenCatalog(f.p);
    FUZZ_CHECK(f.p.console.LastKey != 27 && f.p.catalog.OpenRecords);
  }

  // After every operation: what was saved is what is held, within its limits, and the
  // commit left no file of its own behind.
  void CheckCommitted() {
    const DiskIndex& x = index();
    FUZZ_CHECK(x.diskCount >= 0 && x.diskCount <= MaxDisks);
    FUZZ_CHECK(x.recordCount >= 0 && x.recordCount <= MaxRecords);
    FUZZ_CHECK(!f.p.catalog.OpenRecords);
    FUZZ_CHECK(f.mm.fs.files.size() == 2 + f.mm.fs.files.count("/c/QZ9.lck"));
    FUZZ_CHECK(*f.File(IndexPath) == FormatIndexFile(x));
  }

  // Every disk's list: only its own records, all of them where the index matches the file;
  // the record file is only read.
  void GatherAll(bool exactRanges) {
    const Records before = File();
    for (int k = 1; k <= index().diskCount; ++k) {
      const DiskIndexEntry disk = index().entries[static_cast<std::size_t>(k)];
      const std::string name = NameOf(disk);
      p().listings.ChosenDiskNumber = k;
      p().listings.ChosenDiskName = name;
      f.Keys(std::string(8, '\r'));
      Open();
      GatherDiskEntries(p(), p().reader.EntryList, p().listings.ChosenDiskNumber, p().listings.ChosenDiskName);
      FUZZ_CHECK(!p().catalog.OpenRecords);
      const EntryList& list = p().reader.EntryList;
      FUZZ_CHECK(list.count >= 0 && list.count <= EntryListCapacity);
      // The disk's records in file order: up to recordCount, or anywhere in the file.
      std::vector<std::string> own;
      const int scanned = exactRanges ? index().recordCount : before.Count();
      for (int n = 1; n <= scanned; ++n) {
        const CatalogRecord r = before.At(n);
        if (IsListed(r, name)) own.emplace_back(r.fileName());
      }
      if (exactRanges) {
        FUZZ_CHECK(list.count == std::min<int>(EntryListCapacity, static_cast<int>(own.size())));
        for (int i = 1; i <= list.count; ++i)
          FUZZ_CHECK(list.rows[static_cast<std::size_t>(i)].name == own[static_cast<std::size_t>(i - 1)]);
      } else {
        FUZZ_CHECK(list.count <= static_cast<int>(own.size()));
        for (int i = 1; i <= list.count; ++i)
          FUZZ_CHECK(std::count(own.begin(), own.end(), list.rows[static_cast<std::size_t>(i)].name) > 0);
      }
      FUZZ_CHECK(File().bytes == before.bytes);
    }
  }

  void Update(int k, std::uint8_t changes, bool withLabel) {
    const DiskIndex x = index();
    const Records before = File();
    const std::string name = NameOf(x.entries[static_cast<std::size_t>(k)]);
    // The directory read again: some of the disk's files kept, some new ones.
    std::vector<std::string> names;
    std::set<std::string> seen;
    int file = 0;
    for (int n = 1; n <= x.recordCount; ++n) {
      const CatalogRecord r = before.At(n);
      if (!IsDiskRecord(r, name)) continue;
      const std::string fileName(r.fileName());
      if (((changes >> (file++ % 4)) & 1) && seen.insert(fileName).second) names.push_back(fileName);
    }
    for (int i = 0; i < changes >> 4; ++i) {
      const std::string fileName = "NEW" + std::to_string(i) + std::string(i < 10 ? 4 : 3, ' ') + ".COM";
      if (seen.insert(fileName).second) names.push_back(fileName);
    }
    if (names.size() > static_cast<std::size_t>(EntryListRows)) names.resize(EntryListRows);
    Reader& rd = p().reader;
    rd.EntryList.count = static_cast<int>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
      rd.EntryList.rows[i + 1] = DirectoryEntry{names[i], "01/01/87", " 100", "", ""};
    rd.EntryList.volumeNameRow = withLabel && !names.empty() ? 1 : 0;
    rd.currentDiskName = name;
    rd.DiskType = 6;
    rd.freeSpaceText = " 354";
    rd.updateFlag = true;
    rd.diskPosition = k;
    p().MenuOption = 1;

    f.Keys(std::string(400, '\r'));
    Open();
    AddDiskToCatalog(p());
    rd.updateFlag = false;
    CheckCommitted();
    const Records after = File();
    if (index() == x && after.bytes == before.bytes) return;  // refused: the catalogue is full

    const int count = index().recordCount;
    FUZZ_CHECK(count >= x.recordCount);
    FUZZ_CHECK(after.bytes.size() >= before.bytes.size());
    FUZZ_CHECK(after.Text(count + 1) == EndMarkerText + std::string(78, ' ') + "\r\n");
    // Other disks' records and the deleted ones stay as they were.
    for (int n = 1; n <= x.recordCount; ++n)
      if (!IsDiskRecord(before.At(n), name)) FUZZ_CHECK(after.Text(n) == before.Text(n));
    // Only the updated disk's entry changed, and only its range and text.
    for (int i = 1; i <= x.diskCount; ++i)
      if (i != k) FUZZ_CHECK(index().entries[static_cast<std::size_t>(i)] == x.entries[static_cast<std::size_t>(i)]);
    const DiskIndexEntry& e = index().entries[static_cast<std::size_t>(k)];
    FUZZ_CHECK(e.text == name + DiskText);
    if (!matching) return;
    // The disk's records are now the list, each file once, all inside the disk's range.
    std::multiset<std::string> own;
    for (int n = 1; n <= count; ++n) {
      const CatalogRecord r = after.At(n);
      if (!IsDiskRecord(r, name)) continue;
      own.emplace(r.fileName());
      FUZZ_CHECK(n >= e.firstRecord && n <= e.lastRecord);
    }
    FUZZ_CHECK(own == std::multiset<std::string>(names.begin(), names.end()));
  }

  void Delete(int k) {
    const DiskIndex x = index();
    const Records before = File();
    const std::string name = NameOf(x.entries[static_cast<std::size_t>(k)]);
    p().MenuOption = 4;
    f.Keys("Y");
    DeleteDisk(p(), k, name);
    CheckCommitted();
    const Records after = File();
    FUZZ_CHECK(index().diskCount == x.diskCount - 1 && index().recordCount == x.recordCount);
    for (int i = 1; i <= index().diskCount; ++i)
      FUZZ_CHECK(index().entries[static_cast<std::size_t>(i)] == x.entries[static_cast<std::size_t>(i < k ? i : i + 1)]);
    // A short last record that is marked becomes a whole one.
    FUZZ_CHECK(after.bytes.size() >= before.bytes.size() && after.Count() == before.Count());
    for (int n = 1; n <= before.Count(); ++n) {
      const bool marked = n <= x.recordCount + 1 && IsDiskRecord(before.At(n), name);
      FUZZ_CHECK(after.Text(n) == (marked ? DeletedPattern + "\r\n" : before.Text(n)));
    }
  }

  void Add() {
    const DiskIndex x = index();
    const Records before = File();
    std::string name = "ADDED   ";
    for (int i = 0; FindDiskByName(p(), name); ++i) name = Fit("ADDED" + std::to_string(i), 8);
    Reader& rd = p().reader;
    const std::vector<std::string> rows = {"ADDED      ", "ONE     .COM", "TWO     .EXE"};
    rd.EntryList.count = 3;
    for (std::size_t i = 0; i < rows.size(); ++i) rd.EntryList.rows[i + 1] = DirectoryEntry{rows[i], "01/01/87", " 100", "", ""};
    rd.EntryList.volumeNameRow = 1;
    rd.currentDiskName = name;
    rd.DiskType = 6;
    rd.freeSpaceText = " 354";
    rd.updateFlag = false;
    rd.diskPosition = x.diskCount + 1;
    p().MenuOption = 1;
    f.Keys("Y\r");
    Open();
    AddDiskToCatalog(p());
    CheckCommitted();
    const Records after = File();
    if (x.diskCount == MaxDisks || x.recordCount + 3 > MaxRecords) {
      FUZZ_CHECK(index() == x && after.bytes == before.bytes);  // refused with a message
      return;
    }
    const int first = x.recordCount + 1;
    FUZZ_CHECK(index().diskCount == x.diskCount + 1 && index().recordCount == x.recordCount + 3);
    const DiskIndexEntry& e = index().entries[static_cast<std::size_t>(index().diskCount)];
    FUZZ_CHECK(e.text == name + DiskText && e.firstRecord == first && e.lastRecord == first + 2);
    for (int n = 1; n < first; ++n) FUZZ_CHECK(after.Text(n) == before.Text(n));
    for (int i = 0; i < 3; ++i) {
      const CatalogRecord r = after.At(first + i);
      FUZZ_CHECK(r.fileName() == Fit(rows[static_cast<std::size_t>(i)], 12) && r.diskName() == name);
    }
    FUZZ_CHECK(after.Text(first + 3) == EndMarkerText + std::string(78, ' ') + "\r\n");
    for (int n = first + 4; n <= before.Count(); ++n) FUZZ_CHECK(after.Text(n) == before.Text(n));
  }

  // The purge drops deleted records and moves the others down in order (each with its
  // CR LF), and never shortens the file; the ranges it rebuilds hold every record of their disk.
  void Purge() {
    const DiskIndex x = index();
    const Records before = File();
    f.Keys("");
    p().MenuOption = 8;
    PurgeCatalog(p());
    CheckCommitted();
    const Records after = File();
    FUZZ_CHECK(after.bytes.size() >= before.bytes.size());
    // Every record up to recordCount that is not deleted, then what stands at the end
    // marker's place: an end marker where there is none yet or a deleted record.
    std::vector<std::string> kept;
    for (int n = 1; n <= x.recordCount; ++n)
      if (!IsDeletedName(before.At(n).diskName())) kept.push_back(before.Text(n).substr(0, 80) + "\r\n");
    const int end = x.recordCount + 1;
    const bool marked = end <= before.Count() && !IsDeletedName(before.At(end).diskName());
    kept.push_back(marked ? before.Text(end).substr(0, 80) + "\r\n" : EndMarkerText + std::string(78, ' ') + "\r\n");
    const int count = index().recordCount;
    FUZZ_CHECK(count == static_cast<int>(kept.size()) - 1);
    for (int n = 1; n <= count; ++n) FUZZ_CHECK(!IsDeletedName(after.At(n).diskName()));
    for (std::size_t i = 0; i < kept.size(); ++i) FUZZ_CHECK(after.Text(static_cast<int>(i) + 1) == kept[i]);
    FUZZ_CHECK(after.Text(count + 2) == EndOfTextText + std::string(79, ' ') + "\r\n");
    for (int n = count + 3; n <= before.Count(); ++n) FUZZ_CHECK(after.Text(n) == before.Text(n));
    FUZZ_CHECK(index().diskCount == x.diskCount);
    for (int i = 2; i <= index().diskCount; ++i)
      FUZZ_CHECK(index().entries[static_cast<std::size_t>(i - 1)].text <= index().entries[static_cast<std::size_t>(i)].text);
    if (!NamesDistinct(index())) return;
    for (int i = 1; i <= index().diskCount; ++i) {
      const DiskIndexEntry& e = index().entries[static_cast<std::size_t>(i)];
      const std::string name = NameOf(e);
      if (FindDiskBisect(p(), name) != i) continue;  // names out of order (texts under 8 characters)
      int lo = NoRecord, hi = 0;
      for (int n = 1; n <= count + 1; ++n)
        if (IsDiskRecord(after.At(n), name)) lo = std::min(lo, n), hi = std::max(hi, n);
      if (hi == 0) lo = EmptyRangeFirst;  // a disk left without records: "9999    0"
      FUZZ_CHECK(e.firstRecord == lo && e.lastRecord == hi);
    }
  }

  // The saved index reads back as the one held, each text in its 38 characters.
  void CheckSavedIndex() {
    IndexParse r = ParseIndexFile(*f.File(IndexPath));
    FUZZ_CHECK(r.outcome == IndexParse::Outcome::Ok);
    DiskIndex held = index();
    for (int i = 1; i <= held.diskCount; ++i) {
      std::string& t = held.entries[static_cast<std::size_t>(i)].text;
      t = Fit(t, 38);
    }
    FUZZ_CHECK(r.index == held);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 200000) return 0;
  const std::uint8_t control = data[0];
  const std::uint8_t changes = data[1];
  const std::size_t indexLength = std::min<std::size_t>(data[2] | (data[3] << 8), size - 4);
  const Bytes indexBytes(data + 4, data + 4 + indexLength);
  const Bytes recordBytes(data + 4 + indexLength, data + size);

  Run run;
  const Records records(recordBytes);
  DiskIndex x = MatchingIndex(records);
  run.matching = true;
  if (control & 1) {
    IndexParse parse = ParseIndexFile(indexBytes);
    if (parse.outcome == IndexParse::Outcome::Ok) {
      x = parse.index;
      run.matching = false;
    }
  }
  run.f.mm.fs.Put(RecordsPath, recordBytes);
  run.f.mm.fs.Put(IndexPath, FormatIndexFile(x));
  // Files that do not fit together stop the start-up (fuzz_catalog_check looks at that); so
  // does a record file whose lines end in LF alone, at the first open.
  run.f.Keys("");
  try {
    LoadDiskIndex(run.p());
    run.Open();
    run.p().catalog.OpenRecords.reset();
  } catch (const FatalCalled&) {
    FUZZ_CHECK(*run.f.File(RecordsPath) == recordBytes);
    return 0;
  }
  run.index() = x;  // as given, texts unpadded

  run.GatherAll(run.matching);
  // A purge of the file as it came, then one after the changes.
  run.Purge();
  if (run.index().diskCount > 0) run.Update(1 + ((control >> 2) & 7) % run.index().diskCount, changes, control & 2);
  if (const int k = control >> 5; k >= 1 && k <= run.index().diskCount) run.Delete(k);
  run.Add();
  run.Purge();
  run.GatherAll(NamesDistinct(run.index()) && run.matching);
  run.CheckSavedIndex();
  return 0;
}
