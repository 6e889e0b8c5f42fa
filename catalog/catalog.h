// The catalogue store: the record file and the index file, the disk index in memory,
// and adding, deleting, updating and purging disks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace qz9 {

struct Program;

constexpr int RecordSize = 82;
constexpr int MaxDisks = 200;
constexpr int MaxRecords = 9999;

// One 82-byte record of the record file, read and written whole.
struct CatalogRecord {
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

struct DiskIndexEntry {
  std::string text;
  int firstRecord = 0;
  int lastRecord = 0;
};

struct DiskIndex {
  int diskCount = 0;
  int recordCount = 0;
  // Entries 1 to diskCount; slot 0 unused.
  std::array<DiskIndexEntry, MaxDisks + 2> entries{};
};

// The record file of one operation, held whole in memory: reads and writes are
// record by record, and nothing reaches the disk until the operation commits it.
class RecordFile {
 public:
  RecordFile(std::string dosName, Bytes contents) : name_(std::move(dosName)), bytes_(std::move(contents)) {}
  const std::string& Name() const { return name_; }
  // Record n from 1; past the end of the file a record of 80 blanks and CR LF.
  void Read(int n, CatalogRecord& record) const;
  void Write(int n, const CatalogRecord& record);
  const Bytes& Contents() const { return bytes_; }
  bool Changed() const { return changed_; }

 private:
  std::string name_;
  Bytes bytes_;
  bool changed_ = false;
};

struct Catalog {
  qz9::DiskIndex DiskIndex;
  bool StartNewCatalog = false;
  CatalogRecord RecordBuffer;
  // The record file open for the running operation, if any.
  std::unique_ptr<RecordFile> OpenRecords;
};

// "B:" + "QZ9" + ".dta" / ".dt2".
std::string RecordFileName(const Program& p);
std::string IndexFileName(const Program& p);

// Opens the record file with the insert-the-data-disk prompt. LastKey 27 when cancelled.
void OpenCatalog(Program& p);
void ReadRecord(Program& p, int n);
void WriteRecord(Program& p, int n);
// Ends the operation on the record file: its changes become visible together.
void CloseCatalog(Program& p);

void LoadDiskIndex(Program& p);
void SaveDiskIndex(Program& p);
void SortDiskIndex(Program& p);
// The first entry whose name (first 8 characters of text) equals name8; 0 when none.
int FindDiskByName(const Program& p, std::string_view name8);
// Bisection over the sorted index; 0 when the name is not in it.
int FindDiskBisect(const Program& p, std::string_view name8);
void RemoveDiskEntry(Program& p, int i);

// Option 1 after the disk is named: confirmation and add, or the merge of an update.
void AddDiskToCatalog(Program& p);
// The verification and marking of a delete of disk number, under its 8-character name.
void DeleteDisk(Program& p, int diskNumber, const std::string& name8);
void UpdateDiskListing(Program& p);
void PurgeCatalog(Program& p);

// At start-up: finishes or rolls back a record-file and index commit that a kill interrupted.
void RecoverCatalog(Program& p);

}  // namespace qz9
