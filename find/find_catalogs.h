// The catalogues the Find program searches: each read whole under the shared lock, kept in
// memory, and read again when its files have changed since.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/catalog.h"
#include "store/collection_file.h"
#include "find/search.h"

namespace qz9 {

struct Context;

struct LoadedCatalog {
  std::string name;  // the base name as DOS writes it ("QZ9")
  bool loaded = false;
  qz9::DiskIndex index;
  Bytes indexBytes;  // empty where the drive stamps the files
  // The record file's bytes as they were read (shared with the table that searches them).
  std::shared_ptr<const Bytes> recordBytes;
  // What the drive said of the two files when they were read (nothing where it cannot say).
  std::optional<std::string> indexStamp;
  std::optional<std::string> recordStamp;
  // The current rows of its collection file (of every disk whose rows match its records now)
  // and those disks' own rows (where each image lies), by the collection's disk name.
  std::vector<CollectionRow> collectionRows;
  std::map<std::string, CollectionDisk> collectionDisks;
};

class FindCatalogs {
 public:
  enum class Outcome {
    Unchanged,  // what is held is what the files hold
    Reloaded,   // a catalogue was read (again), or the set of catalogues changed
    Failed,     // a catalogue could not be read: Message() says why; what was held is kept
  };
  // Brings what is held up to the files: the catalogue of parameter entry 5, or with all every
  // catalogue on the data drive (every .dt2 with its .dta). On the screen the lock is asked for
  // as screen programs ask, and the table is built; otherwise the lock is waited for. Each
  // catalogue is read under its own shared lock, and only when its files changed.
  Outcome Update(Context& p, bool all, bool screen);
  // The batch form's one search: each catalogue read under its shared lock (the lock waited
  // for), its record file looked at where it lies while the lock is held, and only the
  // records that match the query kept: Table() holds them, for one Search.
  Outcome SearchOnce(Context& p, bool all, const Query& query);
  // Why the last update failed (one line, PC characters), empty when it did not.
  const std::string& Message() const { return message_; }
  // Whether the lock was not had (another program keeps the catalogue).
  bool LockRefused() const { return lockRefused_; }
  // A collection file made by a newer version, said once (PC characters); empty otherwise.
  std::string TakeCollectionNotice();

  // The records alone (the collection files left out), for the table and Matching.
  void SetRootOnly(bool rootOnly);
  bool RootOnly() const { return rootOnly_; }

  // What the screen searches (every record, in file-name order); after SearchOnce, what matched.
  const SearchTable& Table() const { return table_; }
  // Only the rows that match: what the batch form searches once.
  SearchTable Matching(const Query& query) const;
  // The collection file's row of the disk a found row is on; nothing without current rows.
  const CollectionDisk* CollectionDiskOf(const SearchRow& row) const;
  const std::vector<LoadedCatalog>& Catalogs() const { return catalogs_; }
  // The loaded catalogue named in the table's row.
  const LoadedCatalog& CatalogOf(const SearchRow& row) const;

 private:
  std::vector<std::string> Names(Context& p, bool all);
  // With only, the records that match it join table_ and no copy of the files is kept.
  Outcome Load(Context& p, LoadedCatalog& catalog, bool screen, const Query* only);
  Outcome Refresh(Context& p, bool all, bool screen, const Query* only);
  void Rebuild(bool presort);

  std::vector<LoadedCatalog> catalogs_;
  SearchTable table_;
  std::string message_;
  std::string collectionNotice_;
  bool lockRefused_ = false;
  bool rootOnly_ = false;
};

}  // namespace qz9
