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
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/deep_reader.h"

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

}  // namespace qz9
