// Helpers shared by the catalogue store's own files: texts, the commit of an operation,
// and the messages of a refused or failed change.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalog.h"

#include <functional>

namespace qz9 {

// Left-justified in width, blank-padded, longer texts keep their leftmost characters.
std::string Fit(std::string_view text, std::size_t width);
// The one number-to-text rule: a blank before a non-negative number, a minus otherwise.
std::string NumberText(int n);
// The decimal value of a text: leading blanks skipped, digits after an optional sign.
long Value(std::string_view text);
// A number right-justified in 5 characters, the sign position included (index ranges).
std::string RangeText(int n);

// The commit's file names on the data drive: the record file and the index written in
// full under temporary names, and the marker whose presence decides the commit.
std::string PendingRecordFileName(const Store& p);
std::string PendingIndexFileName(const Store& p);
std::string CommitMarkerName(const Store& p);
// The undo journal of the commit (NAME.dtj).
std::string JournalFileName(const Store& p);
// A 64-bit fingerprint of bytes (FNV-1a).
std::uint64_t Fingerprint(const Bytes& bytes);

// Writes the operation's changed records (when given) and the index so that both change
// together or neither does. Empty on success, else what failed.
std::string CommitCatalog(Store& p, const RecordFile* records, const Bytes& index);
// The same for the record file's whole new bytes: the records that differ from the file as it
// is now are written (the open record file's own bytes are taken as it).
std::string CommitCatalog(Store& p, const Bytes* records, const Bytes& index);
// Finishes or undoes a half-done commit (call under the exclusive lock). False when one is
// left that could not be finished.
bool FinishPendingCommit(Store& p);
// Whether a half-done commit's files lie on the data drive; the name of the one that stays
// when it cannot be finished (empty when none).
bool PendingCommitPresent(Store& p);
std::string UnfinishedCommitName(Store& p);
// What to say of a half-done commit that stays (after FinishPendingCommit failed, or where it
// cannot be tried): the file that stays and, for a damaged journal, what to do; empty when
// none stays.
std::string UnfinishedCommitText(Store& p);
// Why a change is not made while such a commit stays: UnfinishedCommitText, or a general line
// when it names no file.
std::string UnfinishedCommitRefusal(Store& p);
// True when what stays is a journal that no program can finish (damaged, or belonging to
// neither the index before nor after its change): programs that only read go on past it.
bool JournalCannotBeFinished(Store& p);

// The start of a change in qz9-read: the exclusive lock held until the change is saved or
// given up, the index loaded again when another program changed it (indexReloaded), the
// open record file read afresh. False when the lock was not had.
bool BeginChange(Store& p);
// The end of the running change's hold.
void EndChange(Store& p);
// The index checked against the record file's first record and the record after the last
// one it counts (nothing: past the end): empty when they fit; else the fault, after "index:"
// (the ranges), "records:" (the record file) or just "crlf" (lines not ended in CR LF).
std::string CatalogFilesProblem(const DiskIndex& index, const std::optional<Bytes>& firstRecord,
                                const std::optional<Bytes>& endRecord, bool recordFileEmpty);
// The same on the data drive's files: the line naming the file when they do not fit (empty
// when they do, or when there is no record file); CheckCatalogFiles stops with it.
std::string CatalogFilesFault(Store& p, const DiskIndex& index);
void CheckCatalogFiles(Store& p, const DiskIndex& index);
// A new catalogue is about to be started (no index, or one whose counts cannot be read): the
// line naming both files when the record file on the data drive holds records (a new
// catalogue would write over them); empty when it holds none.
std::string RecordsWithoutIndexFault(Store& p);
// The DOS names of every file of the catalogue: the record file, the index, the journal, the
// lock, the collection file and the commit's temporaries.
std::vector<std::string> CatalogFileNames(const Store& p);
// The line naming a catalogue file that its folder holds under two spellings (QZ9.dt2 and
// Qz9.Dt2, which neither read nor write takes); empty when there is none.
std::string AmbiguousCatalogFault(Store& p);
// A record file just read: Fatal naming it when its records do not end in CR LF.
void CheckRecordFile(Store& p, const Bytes& bytes);
// The index, read and checked: Fatal (naming the file) when damaged or inconsistent with the
// record file. Nothing when its counts cannot be read.
std::optional<DiskIndex> ReadCheckedIndex(Store& p, const Bytes& bytes);
// The drive letter of the catalogue's files when they share a diskette's clusters (a drive of a
// fixed room); 0 otherwise.
char DataDiskette(Store& p);

// A disk's rows as records from record first on, under the disk's name; the volume-name row
// gets its category. Descriptions blank, or description(i) for row i.
void WriteDiskRows(RecordFile& records, std::string_view diskName, const EntryList& list, int first,
                   const std::function<std::string(int)>& description = {});
// A change made without the screen, from its start to its commit. Begun: the collection file's
// change taken along (it goes with this change's commit only, never with a later one), the
// exclusive hold taken and the index loaded again when another program changed it. Every result
// says whether it was reloaded.
class StoreChange {
 public:
  explicit StoreChange(Store& p);
  // False when the lock was not had: nothing was read, and the change is refused.
  bool Held() const { return static_cast<bool>(hold_); }
  // The change given up: refused with why; failed with a fault ("Catalog not changed: fault.").
  ChangeResult Refused(const std::string& why) const;
  ChangeResult Failed(const std::string& fault) const;
  // Commits records and next, with the collection file's change: on success the index becomes
  // next and the result names disk diskNumber.
  ChangeResult Commit(const RecordFile& records, const DiskIndex& next, int diskNumber);

 private:
  Store& p_;
  std::optional<CollectionChange> collection_;
  CatalogHold hold_;
  bool reloaded_ = false;
};
// A name without its trailing blanks.
std::string Trimmed(std::string_view text);

// Whether one disk's records (named name8) hold the same file names, dates and sizes as a
// directory list, the volume-name row made up for a disk without a label aside on both sides.
bool SameListing(const std::vector<CatalogRecord>& records, std::string_view name8, const EntryList& list);
// The same comparison of one directory list with the records of many disks: the list's side
// is made once.
class ListingComparison {
 public:
  explicit ListingComparison(const EntryList& list);
  bool Same(const std::vector<CatalogRecord>& records, std::string_view name8) const;

 private:
  // File name, date and size as a record holds them, in order.
  using Listed = std::array<char, 26>;
  static Listed Of(const CatalogRecord& r);
  std::vector<Listed> read_;
};
// The one update merge: a new read of disk k (named name, 8 characters) merged into its records
// in records and its entry of x: found entries keep their category and description and take the
// new date and size, gone ones are marked deleted, new ones appended after recordCount (their
// description newDescription(list row), blank without it); show gets each result line. Past the
// record limit nothing is changed. The end marker and the index text are left to the caller.
enum class MergeOutcome { Merged, PastLimits };
MergeOutcome MergeListing(RecordFile& records, DiskIndex& x, int k, const std::string& name, const EntryList& list,
                          const std::function<void(const std::string&)>& show, int& added, int& deleted,
                          const std::function<std::string(int)>& newDescription = {});

// Puts the disk index back as the running operation found it and drops its record changes.
void AbandonOperation(Store& p);

// Whether an add of list's rows would pass the index's limits, and the text saying them.
bool PastLimits(const DiskIndex& x, const EntryList& list);
std::string LimitsText();
std::string RecordLimitText();

}  // namespace qz9
