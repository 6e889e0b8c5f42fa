// Reading the catalogues to search, under the shared lock, and again only when they changed.
#include "find/find_catalogs.h"

#include <algorithm>
#include <functional>

#include "app/catalog_lock.h"
#include "app/context.h"
#include "store/store.h"
#include "find/query.h"

namespace qz9 {

namespace {

// The name must be longer than the ending, so a file called just ".dt2" does not count.
bool EndsWithNoCase(const std::string& name, std::string_view ending) {
  return name.size() > ending.size() && UpperAscii(name.substr(name.size() - ending.size())) == UpperAscii(ending);
}

// Parameter entry 5 names another catalogue while one is read; put back at the end.
class CatalogName {
 public:
  CatalogName(Context& p, const std::string& name)
      : entry_(p.ParameterTable.entry[Entry::DataFiles]), saved_(entry_) {
    // The file names built from the parameter table now belong to this catalogue. saved_ is
    // declared after entry_ because it is initialised through it.
    entry_ = name;
  }
  ~CatalogName() { entry_ = saved_; }
  CatalogName(const CatalogName&) = delete;
  CatalogName& operator=(const CatalogName&) = delete;

 private:
  std::string& entry_;
  std::string saved_;
};

std::unique_ptr<FileLock> TakeLock(Context& p, LockMode mode, bool screen) {
  return screen ? LockCatalog(p, mode) : LockCatalogWaiting(p, mode);
}

}  // namespace

// The row holds a position in catalogs_, so a table must be used with the catalogues it was built
// from; after an Update that changes them, rows of an older table may point elsewhere.
const LoadedCatalog& FindCatalogs::CatalogOf(const SearchRow& row) const {
  return catalogs_[static_cast<std::size_t>(row.catalog)];
}

std::vector<std::string> FindCatalogs::Names(Context& p, bool all) {
  const std::string own = p.ParameterTable.entry[Entry::DataFiles];
  if (!all) return {own};
  const std::string& drive = p.ParameterTable.entry[Entry::DataDrive];
  // "D:" gives D; an entry without a colon in second place means the current drive.
  const char letter = drive.size() >= 2 && drive[1] == ':' ? UpperAscii(drive[0]) : p.machine.drives.Current();
  std::optional<std::vector<std::string>> files = p.machine.drives.FileNames(letter);
  // Where the drive cannot list its files, the catalogue of entry 5 alone.
  if (!files) return {own};
  std::vector<std::string> names;
  for (const std::string& index : *files) {
    if (!EndsWithNoCase(index, ".dt2")) continue;
    const std::string base = index.substr(0, index.size() - 4);
    // A catalogue counts only when both files are there, in any mix of case: for GAMES.DT2 the
    // partner must be 9 characters long, end in .dta and begin with GAMES.
    const bool hasRecords = std::any_of(files->begin(), files->end(), [&](const std::string& f) {
      return f.size() == base.size() + 4 && EndsWithNoCase(f, ".dta") && UpperAscii(f.substr(0, base.size())) == UpperAscii(base);
    });
    if (hasRecords) names.push_back(UpperAscii(base));
  }
  // Sorting lets unique drop names that differed only in case, and gives Update a steady order, so
  // that the same files do not look like a change.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

FindCatalogs::Outcome FindCatalogs::Load(Context& p, LoadedCatalog& c, bool screen, const Query* only) {
  CatalogName name(p, c.name);
  auto fail = [this](const std::string& why) {
    if (message_.empty()) message_ = why;
    return Outcome::Failed;
  };
  if (std::string fault = AmbiguousCatalogFault(p); !fault.empty()) return fail(fault);
  auto lock = TakeLock(p, LockMode::Shared, screen);
  if (!lock) {
    lockRefused_ = true;
    return fail(LockFailureText(p));
  }
  Drives& drives = p.machine.drives;
  if (drives.FileExists(CommitMarkerName(p))) {
    // Another program stopped in the middle of a change: finished under the exclusive lock.
    lock.reset();
    lock = TakeLock(p, LockMode::Exclusive, screen);
    if (!lock) {
      lockRefused_ = true;
      return fail(LockFailureText(p));
    }
    RecoverCatalog(p);
    if (drives.FileExists(CommitMarkerName(p)))
      return fail(IndexFileName(p) + ": an interrupted change to the catalog cannot be finished (" +
                  CommitMarkerName(p) + " remains)");
  }
  const std::string indexName = IndexFileName(p), recordName = RecordFileName(p);
  std::optional<std::string> indexStamp = drives.Stamp(indexName), recordStamp = drives.Stamp(recordName);
  if (!only && c.loaded && indexStamp && recordStamp && indexStamp == c.indexStamp && recordStamp == c.recordStamp)
    return Outcome::Unchanged;

  // The index through the store's loader. The start-up's read of the program's own catalogue
  // is taken over while the file holds the same bytes, not parsed again.
  IndexRead started;
  const bool fromStart = !c.loaded && p.catalog.indexBytes;
  if (fromStart) {
    started.bytes = std::move(p.catalog.indexBytes);
    started.index = std::move(p.catalog.DiskIndex);
    p.catalog.indexBytes.reset();
    p.catalog.DiskIndex = DiskIndex{};
  }
  IndexRead index = ReadIndexFile(p, false, fromStart ? &started : nullptr);
  if (started.bytes) {
    p.catalog.indexBytes = std::move(started.bytes);
    p.catalog.DiskIndex = std::move(started.index);
  }
  if (index.outcome == IndexRead::Outcome::NotThere) return fail(indexName + ": no catalog here");
  // One search looks at the record file where it lies, under this lock; the screen keeps a copy.
  std::unique_ptr<FileView> view;
  std::optional<Bytes> records;
  if (only) {
    view = drives.ViewFile(recordName);
  } else {
    records = drives.ReadFile(recordName);
    if (c.loaded && *index.bytes == c.indexBytes && records.value_or(Bytes{}) == *c.recordBytes) {
      c.indexStamp = indexStamp;
      c.recordStamp = recordStamp;
      return Outcome::Unchanged;
    }
  }
  if (index.outcome == IndexRead::Outcome::Damaged) return fail(index.problem);
  if (index.outcome == IndexRead::Outcome::CountsUnreadable)
    return fail(indexName + ": the index file's counts cannot be read");
  if (!records && !view && index.index.recordCount > 0) return fail(recordName + ": the record file is not there");
  // Files that do not fit together are said, as every program of the system says it.
  if (std::string fault = CatalogFilesFault(p, index.index); !fault.empty()) return fail(fault);
  c.index = std::move(index.index);
  c.indexStamp = indexStamp;
  c.recordStamp = recordStamp;
  c.loaded = true;
  // The rows below the roots, read under the same lock as the records they belong to.
  c.collectionRows.clear();
  c.collectionDisks.clear();
  if (CollectionFile* file = OpenCollection(p, false); file && !(only && rootOnly_)) {
    std::span<const std::uint8_t> bytes;
    if (view) bytes = view->bytes();
    else if (records) bytes = *records;
    // Each disk's fingerprint made when a row of it is first looked at.
    DiskFingerprinter fingerprintOf(c.index, bytes);
    std::vector<CollectionDisk> disks;
    if (only) {
      // One search keeps only the rows it needs, and the disks of those.
      CollectionSieve sieve(bytes, c.index.recordCount, *only);
      c.collectionRows = file->CurrentRows(
          std::ref(fingerprintOf), [&sieve](const CollectionRowView& row) { return sieve.Keep(row); },
          [&sieve](std::string_view path, std::string_view longName, std::string_view description, bool directory) {
            return sieve.MayMatch(path, longName, description, directory);
          });
      disks = file->Disks(sieve.Disks());
    } else {
      c.collectionRows = file->CurrentRows(std::ref(fingerprintOf), [](const CollectionRowView&) { return RowKeep::Whole; });
      disks = file->Disks();
    }
    for (CollectionDisk& d : disks)
      if (fingerprintOf(d.name) == d.listing) c.collectionDisks.emplace(d.name, std::move(d));
  }
  if (std::string notice = qz9::TakeCollectionNotice(p); !notice.empty() && collectionNotice_.empty())
    collectionNotice_ = notice;
  const std::vector<CollectionRow>* collection = rootOnly_ ? nullptr : &c.collectionRows;
  if (only) {
    table_.AddMatching(c.name, view ? view->bytes() : std::span<const std::uint8_t>(), c.index.recordCount, *only,
                       collection);
    return Outcome::Reloaded;
  }
  // Where the drive stamps its files, a change shows in the stamps: the index's bytes are kept
  // to be compared only where it cannot.
  c.indexBytes = indexStamp && recordStamp ? Bytes{} : std::move(*index.bytes);
  c.recordBytes = std::make_shared<const Bytes>(records ? std::move(*records) : Bytes{});
  return Outcome::Reloaded;
}

SearchTable FindCatalogs::Matching(const Query& query) const {
  SearchTable table;
  for (const LoadedCatalog& c : catalogs_)
    table.AddMatching(c.name, c.recordBytes ? std::span<const std::uint8_t>(*c.recordBytes) : std::span<const std::uint8_t>(),
                      c.loaded ? c.index.recordCount : 0, query,
                      rootOnly_ ? nullptr : &c.collectionRows);
  table.Finish(false);
  return table;
}

const CollectionDisk* FindCatalogs::CollectionDiskOf(const SearchRow& row) const {
  if (rootOnly_) return nullptr;
  const LoadedCatalog& c = CatalogOf(row);
  auto at = c.collectionDisks.find(CollectionDiskName(row.record.diskName()));
  return at == c.collectionDisks.end() ? nullptr : &at->second;
}

std::string FindCatalogs::TakeCollectionNotice() {
  std::string notice = std::move(collectionNotice_);
  collectionNotice_.clear();
  return notice;
}

void FindCatalogs::SetRootOnly(bool rootOnly) {
  if (rootOnly == rootOnly_) return;
  rootOnly_ = rootOnly;
  if (!catalogs_.empty()) Rebuild(true);
}

void FindCatalogs::Rebuild(bool presort) {
  table_ = SearchTable();
  for (const LoadedCatalog& c : catalogs_)
    table_.AddCatalog(c.name, c.recordBytes, c.loaded ? c.index.recordCount : 0,
                      rootOnly_ ? nullptr : &c.collectionRows);
  table_.Finish(presort);
}

FindCatalogs::Outcome FindCatalogs::Update(Context& p, bool all, bool screen) { return Refresh(p, all, screen, nullptr); }

FindCatalogs::Outcome FindCatalogs::SearchOnce(Context& p, bool all, const Query& query) {
  catalogs_.clear();
  table_ = SearchTable();
  const Outcome o = Refresh(p, all, false, &query);
  table_.Finish(false);
  return o;
}

FindCatalogs::Outcome FindCatalogs::Refresh(Context& p, bool all, bool screen, const Query* only) {
  message_.clear();
  lockRefused_ = false;
  const std::vector<std::string> names = Names(p, all);
  std::vector<std::string> heldNames;
  for (const LoadedCatalog& c : catalogs_) heldNames.push_back(c.name);
  bool changed = names != heldNames;
  // The table points at each catalogue's collection rows where they lie: the catalogues stay
  // in place unless the set of them changed, after which the table is built anew.
  if (changed) {
    std::vector<LoadedCatalog> next;
    for (const std::string& name : names) {
      auto held = std::find_if(catalogs_.begin(), catalogs_.end(), [&](const LoadedCatalog& c) { return c.name == name; });
      if (held != catalogs_.end()) {
        next.push_back(std::move(*held));
      } else {
        next.push_back(LoadedCatalog{});
        next.back().name = name;
      }
    }
    catalogs_ = std::move(next);
  }
  bool failed = false;
  for (std::size_t i = 0; i < catalogs_.size(); ++i) {
    LoadedCatalog& c = catalogs_[i];
    Outcome o = Load(p, c, screen, only);
    // The table's catalogue numbers are those of catalogs_: one that failed adds no records.
    if (only && table_.Catalogs().size() == i) table_.AddMatching(c.name, {}, 0, *only);
    if (o == Outcome::Reloaded) changed = true;
    if (o == Outcome::Failed) failed = true;
    // Esc at the lock's question: nothing more is asked now.
    if (o == Outcome::Failed && lockRefused_ && screen) break;
  }
  // The screen searches the table at every key: its rows are put in order once. The batch
  // form searches once, with SearchOnce.
  if (changed && screen) Rebuild(true);
  if (failed) return Outcome::Failed;
  return changed ? Outcome::Reloaded : Outcome::Unchanged;
}

}  // namespace qz9
