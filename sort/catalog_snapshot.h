// The catalogue's files read at one moment, under the shared lock: the index's counts and
// records 1 to recordCount of the record file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/catalog.h"

namespace qz9 {

struct Context;

struct CatalogSnapshot {
  int diskCount = 0;
  std::vector<CatalogRecord> records;  // records 1 to recordCount, as stored
};

struct SnapshotRead {
  std::optional<CatalogSnapshot> snapshot;
  std::string error;  // one line naming the file, when there is no snapshot
};

// The index and the record file as they are now; call it holding the catalogue's lock
// (HoldCatalog). A damaged index, files that do not fit each other (a record file shorter than
// recordCount records), an unfinished change and a catalogue of no disk are errors. The
// Context's DiskIndex becomes the one read.
SnapshotRead ReadCatalogSnapshot(Context& p);

// The snapshot from a record file's bytes and the record count: nothing when the file holds
// fewer than recordCount whole records.
std::optional<std::vector<CatalogRecord>> RecordsOf(const Bytes& recordFile, int recordCount);

}  // namespace qz9
