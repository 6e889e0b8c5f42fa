// Deleting a disk: its index entry goes, its records are marked with slashes until a purge.
#include "store/store.h"

namespace qz9 {

void MarkDiskDeleted(Store& p, int diskNumber, const std::string& name8, const std::function<void()>& marked) {
  const std::string name = Fit(name8, 8);
  // Another program's change may have moved the disk in the index, or taken it out.
  if (Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(std::max(diskNumber, 0))].text, 8) != name)
    diskNumber = FindDiskByName(p, name);
  RemoveDiskEntry(p, diskNumber);
  CatalogRecord& r = p.catalog.RecordBuffer;
  // The whole file, not just the range: updates may have spread the disk's records.
  const int end = p.catalog.DiskIndex.recordCount + 1;
  for (int n = 1; n <= end; ++n) {
    ReadRecord(p, n);
    if (!IsDiskRecord(r, name)) continue;
    r.SetWholeRecord(DeletedPattern);
    WriteRecord(p, n);
    marked();
  }
  CloseCatalog(p);
}

}  // namespace qz9
