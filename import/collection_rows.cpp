// An imported disk's rows in the collection file.
#include "import/collection_rows.h"

#include "platform/cp437.h"
#include "store/record_text.h"
#include "store/store.h"

namespace qz9 {

// Ties the disks of the open catalogue to what the collection file holds about them. A disk's
// records are reduced to a fingerprint, which is handed over whenever its rows are asked about, so
// the answer depends on the records as they stand now. Stored image paths are compared in absolute
// form, and a stored path can be turned back into an image, inside an archive too. Index names are
// 8 characters with trailing blanks, so each lookup pads with Fit first and goes through
// CollectionDiskName for the collection file. Only the filling of descriptions writes to the
// record file.
std::string ListingNow(const Store& p, int d) {
  const Catalog& c = p.catalog;
  if (!c.OpenRecords || d < 1 || d > c.DiskIndex.diskCount) return "";
  const DiskIndexEntry& e = c.DiskIndex.entries[static_cast<std::size_t>(d)];
  const RecordFile& records = *c.OpenRecords;
  // The records of its range that the file holds and that carry its name.
  const int held = static_cast<int>((records.Size() + RecordSize - 1) / RecordSize);
  // The limit is what the file holds, a partial last record included: 165 bytes at 82 a record
  // count as 3.
  const RecordRange range = DiskRecordRange(e, held);
  const std::string name8 = Fit(e.text, 8);
  std::vector<CatalogRecord> listed;
  CatalogRecord r;
  for (int n = range.first; n <= range.last; ++n) {
    records.Read(n, r);
    // Records of other disks can lie between a disk's first and last, so the range alone does not
    // decide.
    if (IsDiskRecord(r, name8)) listed.push_back(r);
  }
  return ListingFingerprint(listed);
}

bool RowsCurrent(Store& p, std::string_view name8) {
  CollectionFile* file = OpenCollection(p, false);
  const int d = FindDiskByName(p, Fit(name8, 8));
  // The order matters: the file pointer and the disk number are tested before either is used.
  return file && d > 0 && file->HasCurrentRows(CollectionDiskName(Fit(name8, 8)), ListingNow(p, d));
}

bool ImageChangedSince(Store& p, std::string_view name8, const std::string& imagePath, const std::string& sha256) {
  CollectionFile* file = OpenCollection(p, false);
  if (!file) return false;
  const std::optional<CollectionDisk> stored = file->Disk(CollectionDiskName(Fit(name8, 8)));
  // False also covers a disk with no stored entry or one read from another path, so it does not
  // prove the image unchanged.
  return stored && stored->image.path == AbsoluteImagePath(imagePath) && stored->image.sha256 != sha256;
}

bool ReadFromImage(Store& p, std::string_view name8, const std::string& imagePath) {
  CollectionFile* file = OpenCollection(p, false);
  if (!file || imagePath.empty()) return false;
  const std::optional<CollectionDisk> stored = file->Disk(CollectionDiskName(Fit(name8, 8)));
  return stored && stored->image.path == AbsoluteImagePath(imagePath);
}

std::optional<std::string> DiskOfSameImage(Store& p, const std::string& sha256) {
  CollectionFile* file = OpenCollection(p, false);
  if (!file) return std::nullopt;
  for (const std::string& name : file->DisksOfImage(sha256)) {
    // The collection file's names are the index's, trailing blanks off.
    for (int d = 1; d <= p.catalog.DiskIndex.diskCount; ++d) {
      const std::string name8 = Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(d)].text, 8);
      // The names are compared first, so records are read and fingerprinted only for a disk that
      // matches.
      if (CollectionDiskName(name8) == name && file->HasCurrentRows(name, ListingNow(p, d))) return name8;
    }
  }
  return std::nullopt;
}

std::optional<ImageSource> StoredImage(HostFs& fs, const std::string& path) {
  // The whole path is tried first, so a file whose own name ends in "#2" is not split.
  if (fs.Stat(path) == HostFs::Kind::File) return ImageSource{path, ""};
  std::string whole = path;
  int nth = 1;
  if (std::size_t hash = whole.rfind('#'); hash != std::string::npos && hash + 1 < whole.size() &&
                                            whole.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
    // Six digits at most keep stoi within int. "a.zip/d.img#2" leaves "a.zip/d.img" and 2.
    nth = std::stoi(whole.substr(hash + 1).substr(0, 6));
    whole.resize(hash);
  }
  // The archive: the longest leading part of the path that is a file.
  for (std::size_t slash = whole.rfind('/'); slash != std::string::npos && slash > 0; slash = whole.rfind('/', slash - 1)) {
    // For "/a/b.zip/d/x.img" this tries "/a/b.zip/d", then "/a/b.zip", which leaves "d/x.img" as
    // the member.
    const std::string archive = whole.substr(0, slash);
    if (fs.Stat(archive) != HostFs::Kind::File) continue;
    const std::string member = whole.substr(slash + 1);
    int seen = 0;
    for (const ImageSource& image : ListImages(fs, archive).images)
      if (image.member == member && ++seen == nth) return image;
    return std::nullopt;
  }
  return std::nullopt;
}

void FillArchiveDescriptions(Store& p, std::string_view name8, const std::vector<DeepRow>& rows) {
  Catalog& c = p.catalog;
  const int d = FindDiskByName(p, Fit(name8, 8));
  if (!c.OpenRecords || d < 1) return;
  // The archives on the disk's root that hold a FILE_ID.DIZ: their rows carry its text.
  std::map<std::string, std::string> described;
  for (const DeepRow& r : rows)
    if (!r.inArchive.empty() && r.inArchive.find('\\') == std::string::npos) described[r.inArchive];
  // A second pass, since an archive's own row may come before the rows of its members.
  for (const DeepRow& r : rows) {
    auto it = described.find(r.path);
    if (it != described.end() && !r.description.empty()) it->second = r.description.substr(0, r.description.find_first_of("\r\n"));
  }
  const DiskIndexEntry& e = c.DiskIndex.entries[static_cast<std::size_t>(d)];
  CatalogRecord record;
  const RecordRange range = DiskRecordRange(e, c.DiskIndex.recordCount);
  for (int n = range.first; n <= range.last; ++n) {
    c.OpenRecords->Read(n, record);
    // A description already in the record is kept.
    if (!IsDiskRecord(record, Fit(name8, 8)) || Trimmed(record.description()) != "") continue;
    auto it = described.find(Cp437ToUtf8(DosFileName(record)));
    if (it == described.end() || it->second.empty()) continue;
    // Characters the PC set lacks cannot be kept in a record: such a text is left out.
    const PcText pc = Utf8ToCp437(it->second);
    if (!pc.text) continue;
    record.SetDescription(*pc.text);
    // Written back under its own number, so the index ranges stay valid.
    c.OpenRecords->Write(n, record);
  }
}

}  // namespace qz9
