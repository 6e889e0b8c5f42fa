// The collection file: NAME.db beside the record file, an SQLite 3 database in WAL mode, on
// file drives only. It holds what the records cannot: every file of every disk at any depth
// and inside the archives on it, exact sizes and times, checksums, and where each image lies
// on the host. The record file and the index stay byte for byte as they are; a catalogue
// without a collection file works exactly as before.
//
// A disk's rows count only while its fingerprint (ListingFingerprint of its records now)
// equals the one stored with them; rows of disks the index no longer holds are pruned by the
// first program to hold the exclusive lock. So it never shows what the catalogue does not hold.
//
// Schema (PRAGMA user_version = CollectionSchemaVersion):
//   disks(name TEXT PRIMARY KEY, listing TEXT, label TEXT, kind TEXT, image TEXT, format TEXT,
//         image_size INTEGER, image_mtime INTEGER, sha256 TEXT, sha1 TEXT, md5 TEXT,
//         crc32 TEXT, read_at TEXT)
//   files(disk TEXT REFERENCES disks(name), path TEXT, long_name TEXT, in_archive TEXT,
//         directory INTEGER, size INTEGER, time TEXT, attributes INTEGER, crc32 TEXT,
//         sha256 TEXT, description TEXT, problem TEXT)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/disk/deep_reader.h"
#include "platform/machine.h"

struct sqlite3;

namespace qz9 {

struct CatalogRecord;

constexpr int CollectionSchemaVersion = 1;

// The SHA-256 (lower-case hex) of a disk's records in record order: bytes 0 to 11 (the file
// name) and 66 to 79 (date and size) of each. Categories and descriptions are left out.
std::string ListingFingerprint(const std::vector<CatalogRecord>& records);

// One row of the disks table.
struct CollectionDisk {
  std::string name;     // the index's name, trailing blanks off
  std::string listing;  // the fingerprint of its records when the rows were written
  std::string label;    // the volume label whole, as DOS finds it
  std::string kind;     // the index's kind name, trailing blanks off
  // Where the disk was read from; an empty identity.path for a folder read as a drive
  // (no image, no checksums).
  ImageIdentity image;
  std::string readAt;   // ISO 8601 of the read
};

// One row of the files table: a DeepRow of one disk.
struct CollectionRow {
  std::string disk;
  DeepRow row;
};

// One files row as a scan meets it: the columns a search looks at, where SQLite holds them
// (valid only while the row is looked at).
struct CollectionRowView {
  std::string_view disk, path, longName, inArchive, time, description;
  bool directory = false;
  std::uint64_t size = 0;
};
// What a scan keeps of a row: nothing, its disk, path and long name alone, or all of it.
enum class RowKeep { None, Names, Whole };
// A first look at a row's path, long name and description (UTF-8) and whether it is a folder,
// inside the scan: false for a row that keep would not keep.
using RowCheck =
    std::function<bool(std::string_view path, std::string_view longName, std::string_view description, bool directory)>;

struct DiskIndex;
struct ParameterTable;

// The collection file's DOS name: entry 13 + entry 5 + ".db", beside the record file.
std::string CollectionFileName(const ParameterTable& table);

// The name a disk has in the collection file: its index name (8 characters) with the trailing
// blanks off, in UTF-8.
std::string CollectionDiskName(std::string_view name8);

// The records of the disk named name8 in a record file's bytes (bytes starting at record
// bytesFrom): those of its index range that carry its name, in record order.
std::vector<CatalogRecord> DiskRecords(std::span<const std::uint8_t> bytes, int firstRecord, int lastRecord, std::string_view name8,
                                       int bytesFrom = 1);
// ListingFingerprint of every disk of the index, by collection name, from the record file's
// bytes as they are now.
std::map<std::string, std::string> DiskFingerprints(const DiskIndex& index, std::span<const std::uint8_t> recordFile);
// The same for one disk at a time, each made when first asked for: what a search needs of
// the disks of the rows it keeps. Nothing for a name the index does not hold.
class DiskFingerprinter {
 public:
  DiskFingerprinter(const DiskIndex& index, std::span<const std::uint8_t> recordFile);
  std::optional<std::string> operator()(const std::string& name);

 private:
  const DiskIndex& index_;
  std::span<const std::uint8_t> recordFile_;
  std::map<std::string, int, std::less<>> entryOf_;  // collection name -> index entry
  std::map<std::string, std::string, std::less<>> made_;
};

// What the next commit of the catalogue does to the collection file, between writing the
// records and replacing the index: a disk's rows written anew (its listing computed by the
// commit from its records as written) or deleted.
struct CollectionChange {
  std::string name8;      // the disk as the index names it
  bool remove = false;    // its rows deleted
  CollectionDisk disk;    // else its row (name and listing filled in by the commit)
  std::vector<DeepRow> rows;
  // The disk's record range in the index the commit writes, when the committer knows that
  // index to read back exactly as it holds it; else the commit reads the range from its bytes.
  std::optional<std::pair<int, int>> range;
};

// One open collection file. Every change is one transaction: it is there whole or not at all.
class CollectionFile {
 public:
  enum class State {
    Open,    // read and written
    Newer,   // made by a newer version: nothing is read from it or written to it
    Failed,  // could not be opened or made
  };
  // Opens the file at the host path; with create, makes it (with its tables) when missing.
  // Without create, a missing file gives State::Failed and makes nothing.
  static std::unique_ptr<CollectionFile> Open(const std::string& hostPath, bool create);
  ~CollectionFile();
  CollectionFile(const CollectionFile&) = delete;
  CollectionFile& operator=(const CollectionFile&) = delete;

  State state() const { return state_; }
  bool usable() const { return state_ == State::Open; }
  // One line saying why the file is not usable (empty when it is).
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }

  // Replaces the disk's row and all its files rows. Empty on success, else what failed.
  std::string WriteDisk(const CollectionDisk& disk, const std::vector<DeepRow>& rows);
  // Deletes the disk's row and its files rows.
  std::string DeleteDisk(const std::string& name);
  // Deletes the disks (and their rows) whose names are not in names.
  std::string KeepOnly(const std::vector<std::string>& names);

  // Every disk row, by name.
  std::vector<CollectionDisk> Disks();
  std::optional<CollectionDisk> Disk(const std::string& name);
  // The disk rows of these names that there are, by name.
  std::vector<CollectionDisk> Disks(const std::set<std::string>& names);
  // The rows of the disks of fingerprints (name -> ListingFingerprint of its records now)
  // whose stored listing equals it, disk by disk in name order, each disk's in walk order.
  std::vector<CollectionRow> CurrentRows(const std::map<std::string, std::string>& fingerprints);
  // The same, keeping of each row what keep says when the row is met: one pass over the
  // files table, a row's other columns read only when it is kept whole.
  std::vector<CollectionRow> CurrentRows(const std::map<std::string, std::string>& fingerprints,
                                         const std::function<RowKeep(const CollectionRowView&)>& keep,
                                         const RowCheck& check = {});
  // The same with each disk's fingerprint asked for when a row of it is first looked at.
  std::vector<CollectionRow> CurrentRows(const std::function<std::optional<std::string>(const std::string&)>& fingerprintOf,
                                         const std::function<RowKeep(const CollectionRowView&)>& keep,
                                         const RowCheck& check = {});
  // One disk's current rows; nothing when it has none that count (missing or stale).
  std::optional<std::vector<DeepRow>> CurrentRows(const std::string& name, const std::string& fingerprint);
  // Whether the disk has rows that count: its stored listing equals fingerprint.
  bool HasCurrentRows(const std::string& name, const std::string& fingerprint);
  // The names of the disks whose image has this SHA-256, by name.
  std::vector<std::string> DisksOfImage(const std::string& sha256);

 private:
  CollectionFile() = default;
  std::string Execute(const char* sql);
  std::vector<DeepRow> RowsOf(const std::string& name);
  // Deletes the disks' rows and files rows, in one transaction.
  std::string Drop(const std::set<std::string>& names);

  State state_ = State::Failed;
  std::string problem_;
  std::string path_;
  ::sqlite3* db_ = nullptr;
  // Whether a write of this program has made sure of the index of the disks by image.
  bool imageIndexMade_ = false;
};

}  // namespace qz9
