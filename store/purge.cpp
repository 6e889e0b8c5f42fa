// Purge: deleted records are dropped, the rest move down in order, ranges are rebuilt.
#include "store/store.h"

namespace qz9 {

void PurgeRecords(Store& p) {
  Catalog& c = p.catalog;
  DiskIndex& x = c.DiskIndex;
  for (int i = 1; i <= x.diskCount; ++i) {
    x.entries[static_cast<std::size_t>(i)].firstRecord = NoRecord;
    x.entries[static_cast<std::size_t>(i)].lastRecord = 0;
  }
  SortDiskIndex(p);

  CatalogRecord& r = c.RecordBuffer;
  int w = 0;
  const int end = x.recordCount + 1;
  for (int n = 1; n <= end; ++n) {
    ReadRecord(p, n);
    auto deleted = [&r] { return r.diskName() == DeletedDiskName || r.diskName() == OtherDeletedDiskName; };
    // The end marker's place keeps an end marker: a catalogue that never had a disk has none
    // yet, and a damaged one may hold a deleted record there, whose drop would leave the
    // last kept record past recordCount.
    if (n == end && (!c.OpenRecords->Holds(n) || deleted())) r.SetWholeRecord(EndMarkerText);
    const std::string_view diskName = r.diskName();
    if (deleted()) {
      --x.recordCount;
      continue;
    }
    ++w;
    WriteRecord(p, w);
    if (IsMarkerRecord(r)) continue;
    if (int k = FindDiskBisect(p, diskName)) {
      DiskIndexEntry& e = x.entries[static_cast<std::size_t>(k)];
      e.firstRecord = std::min(e.firstRecord, w);
      e.lastRecord = std::max(e.lastRecord, w);
    }
  }
  // A disk left without records keeps the stored empty range.
  for (int i = 1; i <= x.diskCount; ++i)
    if (x.entries[static_cast<std::size_t>(i)].firstRecord == NoRecord)
      x.entries[static_cast<std::size_t>(i)].firstRecord = EmptyRangeFirst;
  r.SetWholeRecord(EndOfTextText);
  WriteRecord(p, w + 1);
  CloseCatalog(p);
}

}  // namespace qz9
