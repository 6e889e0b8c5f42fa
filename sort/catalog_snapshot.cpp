// Reading the catalogue whole, once, for a report.
#include "sort/catalog_snapshot.h"

#include <cstring>

#include "app/context.h"
#include "store/store.h"

namespace qz9 {

std::optional<std::vector<CatalogRecord>> RecordsOf(const Bytes& recordFile, int recordCount) {
  if (recordCount < 0 || recordFile.size() / RecordSize < static_cast<std::size_t>(recordCount)) return std::nullopt;
  std::vector<CatalogRecord> records(static_cast<std::size_t>(recordCount));
  for (std::size_t i = 0; i < records.size(); ++i)
    std::memcpy(records[i].bytes.data(), recordFile.data() + i * RecordSize, RecordSize);
  return records;
}

SnapshotRead ReadCatalogSnapshot(Context& p) {
  Drives& drives = p.machine.drives;
  SnapshotRead read;
  const std::string indexName = IndexFileName(p), recordName = RecordFileName(p);
  // Past a journal no one can finish the reader goes on (said by the caller's start).
  if (std::string left = UnfinishedCommitText(p); !left.empty() && !JournalCannotBeFinished(p)) {
    read.error = left;
    return read;
  }
  std::optional<Bytes> index = drives.ReadFile(indexName);
  if (!index) {
    read.error = indexName + ": the index file cannot be read";
    return read;
  }
  IndexParse parse = ParseIndexFile(*index);
  if (parse.outcome != IndexParse::Outcome::Ok) {
    read.error = indexName + (parse.outcome == IndexParse::Outcome::Damaged ? ": the index file is damaged: " + parse.error
                                                                             : ": the index file holds no counts");
    return read;
  }
  // The store's own check of the two files against each other (the end marker in its place).
  if (std::string fault = CatalogFilesFault(p, parse.index); !fault.empty()) {
    read.error = fault;
    return read;
  }
  p.catalog.DiskIndex = parse.index;
  p.catalog.indexBytes = index;
  if (parse.index.diskCount == 0) {
    read.error = indexName + ": the catalog holds no disks";
    return read;
  }
  std::optional<Bytes> bytes = drives.ReadFile(recordName);
  if (!bytes) {
    read.error = recordName + ": the record file cannot be read";
    return read;
  }
  std::optional<std::vector<CatalogRecord>> records = RecordsOf(*bytes, parse.index.recordCount);
  if (!records) {
    read.error = recordName + ": the record file holds " + std::to_string(bytes->size() / RecordSize) +
                 " records, the index counts " + std::to_string(parse.index.recordCount);
    return read;
  }
  read.snapshot = CatalogSnapshot{parse.index.diskCount, std::move(*records)};
  return read;
}

}  // namespace qz9
