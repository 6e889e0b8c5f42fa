// Reading the catalogue whole, once, for a report.
#include "sort/catalog_snapshot.h"

#include <cstring>

#include "app/context.h"
#include "store/store.h"

namespace qz9 {

std::optional<std::vector<CatalogRecord>> RecordsOf(const Bytes& recordFile, int recordCount) {
  // The division rounds down, so a partial record at the end of the file does not count, and bytes
  // past the last counted record are left unread. A count of 0 gives an empty vector, which is not
  // the same as nothing.
  if (recordCount < 0 || recordFile.size() / RecordSize < static_cast<std::size_t>(recordCount)) return std::nullopt;
  std::vector<CatalogRecord> records(static_cast<std::size_t>(recordCount));
  for (std::size_t i = 0; i < records.size(); ++i)
    std::memcpy(records[i].bytes.data(), recordFile.data() + i * RecordSize, RecordSize);
  return records;
}

// Each way out but the last leaves snapshot empty and takes its error from the step that stopped
// the read.
SnapshotRead ReadCatalogSnapshot(Context& p) {
  Drives& drives = p.machine.drives;
  SnapshotRead read;
  const std::string indexName = IndexFileName(p), recordName = RecordFileName(p);
  // Past a journal no one can finish the reader goes on (said by the caller's start).
  if (std::string left = UnfinishedCommitText(p); !left.empty() && !JournalCannotBeFinished(p)) {
    read.error = left;
    return read;
  }
  // The store's one load, with its check of the two files against each other.
  IndexRead index = ReadIndexFile(p);
  switch (index.outcome) {
    case IndexRead::Outcome::Ok: break;
    case IndexRead::Outcome::NotThere: read.error = indexName + ": the index file cannot be read"; return read;
    case IndexRead::Outcome::CountsUnreadable: read.error = indexName + ": the index file holds no counts"; return read;
    case IndexRead::Outcome::Damaged:
    case IndexRead::Outcome::FilesDisagree: read.error = index.problem; return read;
  }
  // The Context takes over the new index before the checks below, so a read that fails from here
  // on has still replaced DiskIndex and its bytes.
  p.catalog.DiskIndex = std::move(index.index);
  p.catalog.indexBytes = std::move(index.bytes);
  if (p.catalog.DiskIndex.diskCount == 0) {
    read.error = indexName + ": the catalog holds no disks";
    return read;
  }
  std::optional<Bytes> bytes = drives.ReadFile(recordName);
  if (!bytes) {
    read.error = recordName + ": the record file cannot be read";
    return read;
  }
  // The bytes just read are measured against the count here, so the copy never runs past their end
  // when the index counts more records than the file holds.
  std::optional<std::vector<CatalogRecord>> records = RecordsOf(*bytes, p.catalog.DiskIndex.recordCount);
  if (!records) {
    read.error = recordName + ": the record file holds " + std::to_string(bytes->size() / RecordSize) +
                 " records, the index counts " + std::to_string(p.catalog.DiskIndex.recordCount);
    return read;
  }
  read.snapshot = CatalogSnapshot{p.catalog.DiskIndex.diskCount, std::move(*records)};
  return read;
}

}  // namespace qz9
