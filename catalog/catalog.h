// The catalogue store: the record file and the index file, the disk index in memory,
// and adding, deleting, updating and purging disks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace qz9 {

struct Context;
struct Program;

constexpr int RecordSize = 82;
constexpr int MaxDisks = 9999;
constexpr int MaxRecords = 99999;
// A range bound meaning "no record yet" while ranges are recomputed: past every record number.
constexpr int NoRecord = MaxRecords + 1;
// The stored range of a disk left without records: "9999    0".
constexpr int EmptyRangeFirst = 9999;

// Marks of the record file.
inline const std::string DeletedPattern(80, '/');
inline const std::string DeletedDiskName(8, '/');
inline const std::string OtherDeletedDiskName = "zzzzzzzz";
inline const std::string EndMarkerText = "\\\x1A";
inline const std::string EndOfTextText = "\x1A";
inline const std::string VolumeNameCategory = "Vol. Name ";

// One 82-byte record of the record file, read and written whole.
struct CatalogRecord {
  CatalogRecord();
  std::array<char, RecordSize> bytes{};

  // Field views at their offsets: fileName 0/12, diskName 12/8, category 20/10,
  // description 30/36, date 66/8, size 74/6, line end 80/2; wholeRecord 0/80.
  std::string_view fileName() const { return {bytes.data() + 0, 12}; }
  std::string_view diskName() const { return {bytes.data() + 12, 8}; }
  std::string_view category() const { return {bytes.data() + 20, 10}; }
  std::string_view description() const { return {bytes.data() + 30, 36}; }
  std::string_view date() const { return {bytes.data() + 66, 8}; }
  std::string_view size() const { return {bytes.data() + 74, 6}; }
  std::string_view wholeRecord() const { return {bytes.data(), 80}; }
  std::string_view lineEnd() const { return {bytes.data() + 80, 2}; }

  // Left-justified, blank-padded, cut to the field (size: right-justified).
  void SetFileName(std::string_view v);
  void SetDiskName(std::string_view v);
  void SetCategory(std::string_view v);
  void SetDescription(std::string_view v);
  void SetDate(std::string_view v);
  void SetSize(std::string_view v);
  void SetWholeRecord(std::string_view v);
  void SetLineEnd();
};

// The end marker ("\" and code 26), the code-26 record a purge leaves, or a record of blanks
// (what lies past the end of the file): records that belong to no disk, whatever their name reads.
bool IsMarkerRecord(const CatalogRecord& record);
// True when the record is an entry of the disk named name8 (8 characters, blank-padded).
bool IsDiskRecord(const CatalogRecord& record, std::string_view name8);

struct DiskIndexEntry {
  std::string text;
  int firstRecord = 0;
  int lastRecord = 0;
  friend bool operator==(const DiskIndexEntry&, const DiskIndexEntry&) = default;
};

// The entries of the index by number from 1 (slot 0 unused), as many as are used: a slot
// written to is made; reading one never made gives an empty entry.
class DiskEntries {
 public:
  DiskIndexEntry& operator[](std::size_t i) {
    if (i >= slots_.size()) slots_.resize(i + 1);
    return slots_[i];
  }
  const DiskIndexEntry& operator[](std::size_t i) const {
    static const DiskIndexEntry none;
    return i < slots_.size() ? slots_[i] : none;
  }
  // Drops every slot past count.
  void Keep(int count) {
    if (count >= 0 && static_cast<std::size_t>(count) + 1 < slots_.size()) slots_.resize(static_cast<std::size_t>(count) + 1);
  }
  void Reserve(int count) { slots_.reserve(static_cast<std::size_t>(count) + 1); }

 private:
  std::vector<DiskIndexEntry> slots_;
};

struct DiskIndex {
  int diskCount = 0;
  int recordCount = 0;
  // Entries 1 to diskCount.
  DiskEntries entries;
  // The counts and entries 1 to diskCount; slots past them do not count.
  friend bool operator==(const DiskIndex& a, const DiskIndex& b) {
    if (a.diskCount != b.diskCount || a.recordCount != b.recordCount) return false;
    for (int i = 1; i <= a.diskCount; ++i)
      if (!(a.entries[static_cast<std::size_t>(i)] == b.entries[static_cast<std::size_t>(i)])) return false;
    return true;
  }
};

// The record file of one operation, held whole in memory: reads and writes are
// record by record, and nothing reaches the disk until the operation commits it.
// Past the end a read gives a record of 80 blanks and CR LF; a write past the end
// first fills the gap with such blank records, so the file stays 80-character lines.
class RecordFile {
 public:
  RecordFile(std::string dosName, Bytes contents) : name_(std::move(dosName)), bytes_(std::move(contents)) {}
  const std::string& Name() const { return name_; }
  // Record n from 1.
  void Read(int n, CatalogRecord& record) const;
  void Write(int n, const CatalogRecord& record);
  // Whether record n lies (at least partly) inside the file.
  bool Holds(int n) const;
  const Bytes& Contents() const { return bytes_; }
  bool Changed() const { return changed_; }
  // The operation is done with the file; its changes wait for the commit.
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }
  // Record reads and writes since opened.
  long Reads() const { return reads_; }
  long Writes() const { return writes_; }

 private:
  std::string name_;
  Bytes bytes_;
  bool changed_ = false;
  bool closed_ = false;
  mutable long reads_ = 0;
  long writes_ = 0;
};

struct Catalog {
  qz9::DiskIndex DiskIndex;
  bool StartNewCatalog = false;
  CatalogRecord RecordBuffer;
  // The record file open for the running operation, if any (kept, closed, until the commit).
  std::unique_ptr<RecordFile> OpenRecords;
  // The disk index as it was when the running operation opened the record file.
  std::optional<qz9::DiskIndex> indexBefore;
  // The entry added or updated by the running operation (0 for none): the save completes its text.
  int currentEntry = 0;
  // Record reads and writes of the last operation that committed or closed the file.
  long lastReads = 0;
  long lastWrites = 0;
};

// "B:" + "QZ9" + ".dta" / ".dt2".
std::string RecordFileName(const Context& p);
std::string IndexFileName(const Context& p);

// Opens the record file with the insert-the-data-disk prompt. LastKey 27 when cancelled.
void OpenCatalog(Context& p);
void ReadRecord(Context& p, int n);
void WriteRecord(Context& p, int n);
// Ends the operation's use of the record file. Unchanged, it is simply closed; changed,
// it is kept closed until SaveDiskIndex commits its bytes together with the index.
void CloseCatalog(Context& p);

// Start-up step 10: the index from the data drive, with the drive prompt; damage -> Fatal.
void LoadDiskIndex(Context& p);
// Rewrites the index (and commits the operation's record file with it).
void SaveDiskIndex(Context& p);
void SortDiskIndex(Context& p);
// The first entry whose name (first 8 characters of text) equals name8; 0 when none.
int FindDiskByName(const Context& p, std::string_view name8);
// Bisection over the sorted index; 0 when the name is not in it.
int FindDiskBisect(const Context& p, std::string_view name8);
void RemoveDiskEntry(Context& p, int i);

// The index file's bytes, and their reading. Counts that cannot be read give no index;
// damage after the counts gives an error naming the fault.
Bytes FormatIndexFile(const DiskIndex& index);
struct IndexParse {
  enum class Outcome { Ok, CountsUnreadable, Damaged } outcome = Outcome::Ok;
  qz9::DiskIndex index;
  std::string error;
};
IndexParse ParseIndexFile(const Bytes& bytes);
// The free-space part of an index text: the last 10 characters of 4 blanks, F, "K free".
std::string FreeSpacePart(int kilobytes);

// Option 1 after the disk is named: confirmation and add, or the merge of an update.
void AddDiskToCatalog(Program& p);
// The verification and marking of a delete of disk number, under its 8-character name.
void DeleteDisk(Program& p, int diskNumber, const std::string& name8);
void UpdateDiskListing(Program& p);
void PurgeCatalog(Context& p);

// Finishes or rolls back a record-file and index commit that a kill interrupted.
// Called at the start of LoadDiskIndex and of every OpenCatalog.
void RecoverCatalog(Context& p);

}  // namespace qz9
