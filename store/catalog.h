// The catalogue store: the record file and the index file, the disk index in memory,
// and adding, deleting, updating and purging disks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <functional>

#include "params/params.h"
#include "platform/drives.h"
#include "platform/machine.h"
#include "reader/reader.h"
#include "platform/disk/diskette.h"
#include "store/collection_file.h"

namespace qz9 {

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

// A field of the 82-byte record: its offset and width.
struct RecordField {
  std::size_t offset;
  std::size_t width;
};

// The record's layout: every place that reads or writes the 82 bytes takes its fields from here.
namespace RecordLayout {
inline constexpr RecordField FileName{0, 12};
inline constexpr RecordField DiskName{12, 8};
inline constexpr RecordField Category{20, 10};
inline constexpr RecordField Description{30, 36};
inline constexpr RecordField Date{66, 8};
inline constexpr RecordField Size{74, 6};
inline constexpr RecordField Text{0, 80};
inline constexpr RecordField LineEnd{80, 2};
static_assert(LineEnd.offset + LineEnd.width == RecordSize);
}  // namespace RecordLayout

// One 82-byte record of the record file, read and written whole.
struct CatalogRecord {
  CatalogRecord();
  std::array<char, RecordSize> bytes{};

  // Field views at their places in RecordLayout; wholeRecord is the 80 bytes before the line end.
  std::string_view Field(RecordField f) const { return {bytes.data() + f.offset, f.width}; }
  std::string_view fileName() const { return Field(RecordLayout::FileName); }
  std::string_view diskName() const { return Field(RecordLayout::DiskName); }
  std::string_view category() const { return Field(RecordLayout::Category); }
  std::string_view description() const { return Field(RecordLayout::Description); }
  std::string_view date() const { return Field(RecordLayout::Date); }
  std::string_view size() const { return Field(RecordLayout::Size); }
  std::string_view wholeRecord() const { return Field(RecordLayout::Text); }
  std::string_view lineEnd() const { return Field(RecordLayout::LineEnd); }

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

// Record numbers first..last of the record file; none when last < first.
struct RecordRange {
  int first = 1;
  int last = 0;
  bool Empty() const { return last < first; }
};

// A disk's records: the range its index entry holds (from record 1 on, last not before first),
// cut at the file's recordCount records; none when the entry holds no range (an empty or stored
// empty range, or one that starts before record 1).
RecordRange DiskRecordRange(const DiskIndexEntry& e, int recordCount);

// Where to look for a disk's records: its range, taking in the neighbours that belong to it
// (updates spread a range), or the whole file when the entry holds no range.
RecordRange DiskSearchRange(const DiskIndexEntry& e, int recordCount, const std::function<bool(int)>& belongs);

// The record file of one operation, held in memory: reads and writes are record by record,
// and nothing reaches the disk until the operation commits it.
// Past the end a read gives a record of 80 blanks and CR LF; a write past the end
// first fills the gap with such blank records, so the file stays 80-character lines.
class RecordFile {
 public:
  // Reads count bytes of the file from offset (fewer at its end); nothing when it cannot.
  using Loader = std::function<std::optional<Bytes>(std::uint64_t offset, std::size_t count)>;
  RecordFile(std::string dosName, Bytes contents)
      : name_(std::move(dosName)), bytes_(std::move(contents)), originalSize_(bytes_.size()) {}
  // Only the file from record firstRecord on (a change that reads and writes nothing before it).
  RecordFile(std::string dosName, Bytes tail, int firstRecord)
      : name_(std::move(dosName)), bytes_(std::move(tail)),
        base_(static_cast<std::size_t>(std::max(firstRecord, 1) - 1) * 82),
        originalSize_(base_ + bytes_.size()) {}
  // The file from record firstRecord on held, the records before it read through load as they
  // are first read or written, a block at a time (for a change that holds the catalogue's lock
  // from the opening to the commit, so the file cannot change in between).
  RecordFile(std::string dosName, Bytes tail, int firstRecord, Loader load)
      : RecordFile(std::move(dosName), std::move(tail), firstRecord) {
    load_ = std::move(load);
  }
  // Whether a read through the loader failed (what it gave then reads as blank records).
  bool LoadFailed() const { return loadFailed_; }
  // Reads records first to last through the loader now, the blocks not yet read at once (a
  // read ahead of the reads to come); nothing without a loader.
  void Load(int first, int last) const;
  // The file's bytes now (count from offset, inside Size()).
  Bytes Now(std::uint64_t offset, std::uint64_t count) const;
  const std::string& Name() const { return name_; }
  // Record n from 1.
  void Read(int n, CatalogRecord& record) const;
  void Write(int n, const CatalogRecord& record);
  // Whether record n lies (at least partly) inside the file.
  bool Holds(int n) const;
  // The bytes held from Base() on: the whole file, or its tail (the records before it are
  // blank, or read through the loader).
  const Bytes& Contents() const { return bytes_; }
  std::size_t Base() const { return base_; }
  // The file's length now.
  std::size_t Size() const { return base_ + bytes_.size(); }
  bool Changed() const { return changed_; }
  // The operation is done with the file; its changes wait for the commit.
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }
  // Record reads and writes since opened.
  long Reads() const { return reads_; }
  long Writes() const { return writes_; }
  // What the commit needs: the size when opened, the records written (ascending), whether a
  // written record now differs from the file as opened, and the bytes as opened.
  std::size_t OriginalSize() const { return originalSize_; }
  std::vector<int> Touched() const;
  bool RecordChanged(int n) const;
  Bytes OriginalBytes(std::uint64_t offset, std::uint64_t count) const;

 private:
  std::string name_;
  Bytes bytes_;
  std::size_t base_ = 0;
  std::size_t originalSize_ = 0;
  // The bytes as opened of every record written that lay inside the file.
  std::map<int, Bytes> original_;
  // The loader's blocks of records before base_, by block number from 0: the bytes now.
  static constexpr int BlockRecords = 64;
  Loader load_;
  mutable std::map<std::size_t, Bytes> blocks_;
  // The block of the last record read through At; a copy of the file starts without it.
  struct LastBlock {
    std::size_t block = 0;
    std::uint8_t* data = nullptr;
    LastBlock() = default;
    LastBlock(const LastBlock&) {}
    LastBlock& operator=(const LastBlock&) {
      data = nullptr;
      return *this;
    }
  };
  mutable LastBlock last_;
  mutable bool loadFailed_ = false;
  // Where record n's bytes now lie (nothing: before base_ without a loader).
  std::uint8_t* At(int n) const;
  // Reads the blocks first to last not yet read, each run of them at once.
  void LoadBlocks(std::size_t first, std::size_t last) const;
  bool changed_ = false;
  bool closed_ = false;
  mutable long reads_ = 0;
  long writes_ = 0;
};

struct Catalog;
struct EntryList;

// One hold of the catalogue's lock (see HoldCatalog); false when the lock was not had.
class CatalogHold {
 public:
  CatalogHold() = default;
  explicit CatalogHold(std::unique_ptr<FileLock> lock) : lock_(std::move(lock)) {}
  explicit operator bool() const { return lock_ != nullptr; }
  void Release() { lock_.reset(); }

 private:
  std::unique_ptr<FileLock> lock_;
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
  // Bytes the last commit wrote into the record file in place, its journal's size, and the
  // bytes it wrote into the index (whole or in place).
  long lastCommitRecordBytes = 0;
  long lastCommitJournalBytes = 0;
  long lastCommitIndexBytes = 0;

  // The index file's bytes as this program last loaded or saved them: another program's
  // change shows as a difference.
  std::optional<Bytes> indexBytes;
  // Batch programs set this: the lock is waited for (up to 30 s) instead of asked about.
  bool batchLocking = false;
  // The lock this program holds, shared by all its holds (LockCatalog, HoldCatalog): its mode,
  // the holds, and whether the last hold took it afresh (or traded it for the exclusive one).
  std::unique_ptr<FileLock> lock;
  LockMode lockMode = LockMode::Shared;
  int lockHolds = 0;
  bool lockTaken = false;
  // Why the last lock asked for was not had, when another holder was not the reason (the
  // lock file named, e.g. "QZ9.lck is a folder, not a lock file: remove it"); else empty.
  std::string lockRefusal;
  // The running change's own hold, from its start to its save.
  CatalogHold changeHold;
  // The running change found the index changed by another program and loaded it again.
  bool indexReloaded = false;

  // The collection file as this program opened it (see OpenCollection), the change the next
  // commit makes in it, what went wrong with it (for the caller to report), whether this
  // program has pruned it, and whether it has said that the file is of a newer version.
  std::unique_ptr<CollectionFile> collection;
  std::optional<CollectionChange> collectionChange;
  std::string collectionProblem;
  bool collectionPruned = false;
  bool collectionNoticeGiven = false;
};

// One catalogue over the drives: its files named by the parameter entries of the data drive
// (13) and the data files (5), the state of this program's use of them, and what the program
// does when the lock is kept by another or the files are damaged. It draws nothing.
struct Store {
  Store(Drives& d, Clock& c, const ParameterTable& table) : drives(d), clock(c), names(table) {}
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Drives& drives;
  // The time a disk's read is stamped with in the collection file.
  Clock& clock;
  const ParameterTable& names;
  qz9::Catalog catalog;
  // Called each time the lock was not had within a screen program's wait: true to wait again,
  // false to give up. Without it the store gives up at once.
  std::function<bool()> lockBusy;
  // Called with one line naming the file when the catalogue's files are damaged or do not fit
  // together; the program cannot go on (the store aborts should it return).
  std::function<void(const std::string&)> fault;
};

// Reports a damaged catalogue through the store's fault and ends the program.
[[noreturn]] void StoreFault(Store& p, const std::string& text);

// "B:" + "QZ9" + ".dta" / ".dt2".
std::string RecordFileName(const Store& p);
std::string IndexFileName(const Store& p);

// The record file read for the running operation, under the shared lock (exclusive with
// create, when a missing file is made empty) and with the index as the files hold it then.
// The record file's bytes from record first on, as the data drive holds them now.
std::optional<Bytes> RecordFileFrom(Store& p, int first);
// The record file of a change that holds the exclusive lock until its commit: the last record
// the index counts (recordCount) and what follows held, every record before it read as it is
// first needed. Nothing when the file cannot be read or holds fewer records than that.
std::optional<RecordFile> RecordFileOnDemand(Store& p, int recordCount);
enum class RecordFileOpen { Opened, NoHold, NotThere };
RecordFileOpen OpenRecordFile(Store& p, bool create);
void ReadRecord(Store& p, int n);
void WriteRecord(Store& p, int n);
// Ends the operation's use of the record file. Unchanged, it is simply closed; changed,
// it is kept closed until SaveDiskIndex commits its bytes together with the index.
void CloseCatalog(Store& p);

// The index from the data drive under the exclusive lock (damage -> the store's fault).
enum class IndexLoad { Loaded, NoHold, NotThere };
IndexLoad LoadIndexFile(Store& p);
// Commits the running operation (its changed records and the index, together) under hold,
// which is taken when empty: empty on success, else what failed. On success the operation ends.
std::string CommitOperation(Store& p, CatalogHold& hold);
void SortDiskIndex(Store& p);
// The first entry whose name (first 8 characters of text) equals name8; 0 when none.
int FindDiskByName(const Store& p, std::string_view name8);
// Bisection over the sorted index; 0 when the name is not in it.
int FindDiskBisect(const Store& p, std::string_view name8);
void RemoveDiskEntry(Store& p, int i);

// The index file's bytes, and their reading. Counts that cannot be read give no index;
// damage after the counts gives an error naming the fault.
Bytes FormatIndexFile(const DiskIndex& index);
// Puts index in the form ParseIndexFile gives of FormatIndexFile(index): each text its 38
// characters, a first bound past every record the stored empty range. False, and index as it
// was, when those bytes would not read back as an index (a quote or code 26 in a text, counts
// or bounds outside their limits).
bool AsReadBack(DiskIndex& index);
struct IndexParse {
  enum class Outcome { Ok, CountsUnreadable, Damaged } outcome = Outcome::Ok;
  qz9::DiskIndex index;
  std::string error;
};
IndexParse ParseIndexFile(const Bytes& bytes);

// The one load of the index file as the data drive holds it now (under the caller's hold):
// read, parsed and, with checkRecords, checked against the record file. Damaged and
// FilesDisagree come with the line naming the file; NotThere and CountsUnreadable give no index.
struct IndexRead {
  enum class Outcome { Ok, NotThere, CountsUnreadable, Damaged, FilesDisagree } outcome = Outcome::Ok;
  qz9::DiskIndex index;
  std::optional<Bytes> bytes;
  std::string problem;
};
// known: an earlier read of the same file (its bytes and their index). While the file holds
// those bytes, its index is moved into the result instead of parsing them again, and known is
// left empty; otherwise known is left as it is.
IndexRead ReadIndexFile(Store& p, bool checkRecords = true, IndexRead* known = nullptr);
// The free-space part of an index text: the last 10 characters of 4 blanks, F, "K free".
std::string FreeSpacePart(int kilobytes);

// The purge of the open record file: deleted records dropped, the rest moved down in order,
// the index sorted and its ranges rebuilt (the commit is the caller's).
void PurgeRecords(Store& p);
// Marks every record of the disk named name8 deleted in the open record file, after its
// entry diskNumber (found again by name when the index moved) leaves the index; marked is
// called once a record.
void MarkDiskDeleted(Store& p, int diskNumber, const std::string& name8, const std::function<void()>& marked);

// The collection file of the data drive, opened (made when create) when the data drive is a
// file drive; nothing on a diskette data drive, without a file (and not create), or when it
// cannot be used (collectionProblem then says why, once for a newer version).
CollectionFile* OpenCollection(Store& p, bool create);
// The line to show once about a collection file this program cannot use (empty otherwise).
std::string TakeCollectionNotice(Store& p);
// What the commit calls between the records and the index (newIndex: the index file about to
// be written): applies collectionChange and clears it. Failures go to collectionProblem; the
// catalogue's commit goes on either way.
void ApplyCollectionChange(Store& p, const Bytes& newIndex);
// Writes (or, with remove, deletes) one disk's rows alone, under the exclusive lock, with the
// listing of its records as the files hold them now: for a disk whose records need no change.
// Empty on success (or where there is no collection file to delete from), else what failed.
std::string WriteCollectionRows(Store& p, CollectionChange change);
// An image's path as the collection file stores it: absolute, without "." and ".." parts.
std::string AbsoluteImagePath(const std::string& path);
// The rows and disk row of the disk named name8 (its kind as the index holds it now) from
// the deep read of a diskette image with the identity given; imagePath (made absolute) is
// where the disk was read from.
CollectionChange ImageCollectionChange(Store& p, const ImageSource& image, const ImageIdentity& identity,
                                       const std::string& imagePath, std::string_view name8);
// Deletes the rows of disks the index file no longer holds (under the exclusive lock, once
// per program).
void PruneCollection(Store& p);

// Finishes or rolls back a record-file and index commit that a kill interrupted, under the
// exclusive lock (taken for it), so that no live program's commit is touched.
void RecoverCatalog(Store& p);

// ---- One catalogue, several programs: the store's public interface ----
//
// Every change is made under the exclusive lock and from the files as they are then; programs
// that only read hold the shared lock while they read. The functions below take the lock
// themselves when this program does not hold it yet, so they can be called alone or inside a
// hold of the caller's (which keeps several steps together, e.g. a read and a write back).

// Takes the catalogue's lock in mode, or counts one more hold of the lock this program holds
// (LockCatalog's holds are the same: a shared hold under an exclusive one is had at once; an
// exclusive one asked for under a shared one trades it). An exclusive hold that takes the lock
// first finishes or rolls back a commit a killed program left; a shared one asked for while
// such leftovers lie there is taken exclusive to do so. Screen programs wait 5 s, then ask
// lockBusy whether to wait again (an empty hold when not); with catalog.batchLocking, a wait
// of up to 30 s (an empty hold when not had: print CatalogInUseText). A data drive holding nothing to lock
// (no diskette) gives a hold without a lock: nothing can change there either.
CatalogHold HoldCatalog(Store& p, LockMode mode);

enum class IndexChange { Unchanged, Reloaded };
// Under a hold: when the index file's bytes differ from those this program last loaded or
// saved, loads it again (checked as at start-up: a damaged or inconsistent catalogue stops
// the program naming the file). A missing index file leaves the index as it is.
IndexChange ReloadIndexIfChanged(Store& p);
// The same under a shared hold taken for it, for a screen about to show the index.
IndexChange RefreshDiskIndex(Store& p);

// The bytes of records range.first to range.last as the record file holds them now, read with
// one read under the shared lock (or the caller's hold): fewer where the file ends first (a
// short last record), none past its end; nothing when the file cannot be read or the lock was
// not had.
std::optional<Bytes> ReadRecordRange(Store& p, RecordRange range);
// Record n (1 to recordCount) as the record file holds it now, read under the shared lock;
// nothing when it cannot be read whole (or the lock was not had).
std::optional<CatalogRecord> ReadRecordFromFile(Store& p, int n);

// What became of a record written in place.
struct RecordWrite {
  enum class Outcome {
    Written,
    NoHold,          // the exclusive lock was not had
    PendingCommit,   // a change a killed program left could not be finished: nothing written
    NotInCatalog,    // n is not 1 to the index's recordCount
    Failed,          // the drive's write failed (result)
  } outcome = Outcome::Written;
  WriteResult result = WriteResult::Ok;
};
// Writes bytes (1 to 82: record n as read, some fields changed; a short last record grows only
// as far as bytes reach) at record n in place under the exclusive lock, flushed; nothing else
// in the files changes (qz9-cat's save: read the record with ReadRecordRange inside the same
// exclusive hold, check it, change it, write it).
RecordWrite WriteRecordBytes(Store& p, int n, const Bytes& bytes);
// The same for a whole record (its line end set): empty on success, else what failed.
std::string WriteRecordInPlace(Store& p, int n, const CatalogRecord& record);

// A change made without the screen, and what became of it.
struct ChangeResult {
  enum class Outcome {
    Done,     // committed
    Refused,  // not made: the limits, the name taken or gone, the lock not had
    Failed,   // not made: a write failed (nothing changed)
  } outcome = Outcome::Done;
  std::string message;   // one line when not Done
  int diskNumber = 0;    // the disk's entry in the index after the change
  bool reloaded = false;  // the index was loaded again first (another program changed it)
  int added = 0;          // an update: entries added and marked deleted
  int deleted = 0;
};

// The 38-character index text of a disk: its name (8), the 20-character name of its kind
// (DiskTypeTable's) and its free space; a disk of no known kind (empty kindName) gets its
// name alone, padded.
std::string DiskIndexText(std::string_view name, std::string_view kindName, int freeKilobytes);
// The same for the disk just read, its free space by the rule of the DOS version in use.
std::string DiskIndexText(std::string_view name, const Reader& read, int dosMajorVersion);
// Adds a disk as option 1 adds it: its rows as records from recordCount + 1 on (the volume-name
// row's category "Vol. Name "; descriptions blank unless withDescriptions, when each row's
// description is written), the end marker after them, its index entry with indexText (first
// 8 characters the name), committed together under the exclusive lock from the files as they
// are now. Refused past the limits, for a name already in the index, and for a disk of no
// rows; a new catalogue (StartNewCatalog) gets its files.
ChangeResult AddDisk(Store& p, const std::string& indexText, const EntryList& list, bool withDescriptions = false);
// Merges a new read of a catalogued disk (named by the first 8 characters of indexText) as
// option 1's update merges it: entries found again keep their category and description and
// take the new date and size, entries gone are marked deleted, new ones are appended; the
// index text becomes indexText. Refused when the disk is not in the index or past the limits.
ChangeResult UpdateDisk(Store& p, const std::string& indexText, const EntryList& list);

}  // namespace qz9
