// The run of an import.
#include "import/importer.h"

#include <map>

#include "platform/text/shown_text.h"
#include "app/catalog_lock.h"
#include "import/collection_rows.h"
#include "platform/disk/diskette.h"
#include "app/context.h"
#include "store/store.h"

namespace qz9 {

namespace {

// Walks the gathered candidates, lists the images inside each, and takes every image through
// reading, placing in the catalogue and committing, then prints one result per image and a closing
// summary. Go drives the loop and One handles a single image. A failure to lock or load the
// catalogue goes through Stop, which sets the flag both loops check, so the summary still appears.
std::string LastPart(const std::string& path) {
  auto slash = path.find_last_of('/');
  // "disks/A.IMG" gives "A.IMG", and a path ending in a slash gives an empty string.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Run {
 public:
  Run(Context& p, const ImportRequest& request, ImportOutput& output) : p_(p), request_(request), out_(output) {}

  int Go() {
    if (request_.format == ImportFormat::Csv) std::fputs(OutcomeCsvHeader().c_str(), out_.out);
    Collection collection = GatherImages(p_.machine.drives.Host(), request_.paths, out_.identity);
    for (const std::string& loop : collection.loops)
      Message(PathText(loop) + ": a folder met again (through a link), not read twice");
    counts_.passedOver = collection.passedOver;
    int total = static_cast<int>(collection.images.size());
    int done = 0;
    if (out_.progress) out_.progress->Start(total);
    for (std::size_t i = 0; i < collection.images.size() && !stopped_; ++i) {
      const ImageCandidate& candidate = collection.images[i];
      if (!candidate.problem.empty()) {
        ImageOutcome outcome;
        outcome.reason = candidate.problem;
        Report(outcome, candidate.path);
        ++done;
        continue;
      }
      // A file is one diskette; an archive is every diskette image inside it.
      ImageListing listing = ListImages(p_.machine.drives.Host(), candidate.path);
      counts_.passedOver += listing.passedOver;
      if (listing.images.empty()) {
        ImageOutcome outcome;
        outcome.reason = listing.problem;
        Report(outcome, candidate.path);
        ++done;
        continue;
      }
      total += static_cast<int>(listing.images.size()) - 1;
      if (out_.progress) out_.progress->SetTotal(total);
      std::map<std::string, int> members;
      for (const ImageSource& image : listing.images) {
        const std::string shown = image.Path();
        if (out_.progress) out_.progress->Show(done, shown);
        // A second member of one name in one archive is told apart by "#2" after its path.
        const int seen = ++members[image.member];
        ImageOutcome outcome = One(image, seen > 1 ? shown + "#" + std::to_string(seen) : shown);
        if (stopped_) break;
        Report(outcome, shown);
        ++done;
      }
    }
    if (request_.refresh && !stopped_) Refresh();
    if (out_.progress) out_.progress->Clear();
    // A CSV table holds image rows only: its summary goes to standard error.
    switch (request_.format) {
      case ImportFormat::Text: std::fputs((SummaryLine(counts_) + "\n").c_str(), out_.out); break;
      case ImportFormat::Jsonl: std::fputs((SummaryJson(counts_) + "\n").c_str(), out_.out); break;
      case ImportFormat::Csv: std::fputs((SummaryLine(counts_) + "\n").c_str(), out_.err); break;
    }
    std::fflush(out_.out);
    return stopped_ || counts_.skipped > 0 || counts_.refused > 0 ? 1 : 0;
  }

 private:
  // imagePath: where the collection file says the disk was read from.
  ImageOutcome One(const ImageSource& image, const std::string& imagePath) {
    ImageOutcome outcome;
    ImageRead read = ReadImage(p_.machine, image, p_.DosMajorVersion, request_.naming.descriptions);
    if (!read.problem.empty()) {
      outcome.reason = read.problem;
      return outcome;
    }
    // A raw image cut short whose directory is whole is taken as it is, and said.
    if (!read.reader.cutShort.empty()) Message(PathText(imagePath) + " is " + read.reader.cutShort);
    std::string identityProblem;
    const std::optional<ImageIdentity> identity = IdentifyImage(p_.machine.drives.Host(), image, identityProblem);
    // Every change starts from the files as they are under the exclusive lock; a dry run
    // reads them once and keeps its changes in memory.
    std::unique_ptr<FileLock> lock;
    if (!request_.dryRun || !loaded_) {
      lock = LockCatalogWaiting(p_, LockMode::Exclusive, out_.lockWaitMs);
      if (!lock) return Stop(LockFailureText(p_));
      if (std::string fault = LoadCatalog(p_, request_.dryRun); !fault.empty()) return Stop(fault);
      loaded_ = true;
    }
    // An image a catalogued disk with current rows was read from is that disk, unless copies
    // are kept: what an add would change is put back.
    const std::optional<std::string> same =
        identity && !request_.keepCopies ? DiskOfSameImage(p_, identity->sha256) : std::nullopt;
    // The index before the change is the one LoadCatalog kept (and KeepChange, in a dry run).
    std::optional<RecordFile> recordsBefore;
    if (same && p_.catalog.OpenRecords && p_.catalog.indexBefore) recordsBefore = *p_.catalog.OpenRecords;
    outcome = PlaceDisk(p_, read, LastPart(image.member.empty() ? image.path : image.member), request_.naming, imagePath);
    if (same && recordsBefore && outcome.status == ImageOutcome::Status::Added) {
      p_.catalog.OpenRecords = std::make_unique<RecordFile>(std::move(*recordsBefore));
      p_.catalog.DiskIndex = *p_.catalog.indexBefore;
      outcome = ImageOutcome{};
      outcome.status = ImageOutcome::Status::Unchanged;
      outcome.name = *same;
      outcome.sameImage = true;
    }
    if (identity) outcome.sha256 = identity->sha256;
    // The rows of a disk added or merged go with its commit; a disk found unchanged gets its
    // rows alone when they are missing or stale.
    const bool rows = !request_.dryRun && identity && !outcome.sameImage &&
                      (outcome.Changes() || (outcome.status == ImageOutcome::Status::Unchanged &&
                                              (!RowsCurrent(p_, outcome.name) ||
                                               ImageChangedSince(p_, outcome.name, imagePath, identity->sha256))));
    std::optional<CollectionChange> change;
    if (rows && OpenCollection(p_, true)) {
      change = ImageCollectionChange(p_, image, *identity, imagePath, outcome.name);
      if (outcome.Changes() && request_.naming.descriptions) FillArchiveDescriptions(p_, outcome.name, change->rows);
    }
    if (RecordsUnread(outcome)) return outcome;
    if (outcome.Changes()) {
      if (request_.dryRun) {
        KeepChange(p_);
      } else {
        p_.catalog.collectionChange = std::move(change);
        if (std::string failure = CommitChange(p_); !failure.empty()) {
          outcome.status = ImageOutcome::Status::Refused;
          outcome.reason = "the catalog was not changed: " + failure;
        }
      }
    } else if (change) {
      if (std::string failure = WriteCollectionRows(p_, std::move(*change)); !failure.empty())
        p_.catalog.collectionProblem = failure;
    }
    if (!identityProblem.empty() && !request_.dryRun) Message(PathText(imagePath) + ": " + identityProblem);
    if (!p_.catalog.collectionProblem.empty()) {
      Message(p_.catalog.collectionProblem);
      p_.catalog.collectionProblem.clear();
    }
    if (std::string notice = TakeCollectionNotice(p_); !notice.empty()) Message(notice);
    return outcome;
  }

  // Every disk whose rows are missing or stale, read again from its stored image and merged
  // as --update merges, its rows written anew.
  void Refresh() {
    std::unique_ptr<FileLock> lock = LockCatalogWaiting(p_, LockMode::Exclusive, out_.lockWaitMs);
    if (!lock) {
      Stop(CatalogInUseText);
      return;
    }
    if (std::string fault = LoadCatalog(p_, request_.dryRun); !fault.empty()) {
      Stop(fault);
      return;
    }
    // A catalogue on a diskette data drive keeps no collection file.
    if (!p_.machine.drives.NativePath(CollectionFileName(p_.ParameterTable))) {
      Message("--refresh: the catalogue is not on a file drive, so it has no collection file");
      return;
    }
    std::vector<std::string> names;
    for (int d = 1; d <= p_.catalog.DiskIndex.diskCount; ++d)
      names.push_back(Fit(p_.catalog.DiskIndex.entries[static_cast<std::size_t>(d)].text, 8));
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name8 = names[i];
      // Each disk's change starts from the files as the last commit left them.
      if (i > 0 && !request_.dryRun)
        if (std::string fault = LoadCatalog(p_); !fault.empty()) {
          Stop(fault);
          return;
        }
      if (RowsCurrent(p_, name8)) continue;
      std::string shown;
      ImageOutcome outcome = RefreshDisk(name8, shown);
      // A disk not read again is named by its name; a disk read, by its image.
      Report(outcome, outcome.status == ImageOutcome::Status::Skipped ? NameText(name8) : PathText(shown));
    }
  }

  ImageOutcome RefreshDisk(const std::string& name8, std::string& shown) {
    ImageOutcome outcome;
    outcome.name = name8;
    CollectionFile* file = OpenCollection(p_, false);
    const std::optional<CollectionDisk> stored = file ? file->Disk(CollectionDiskName(name8)) : std::nullopt;
    if (!stored || stored->image.path.empty()) {
      outcome.reason = stored ? "read from a folder, no image stored" : "no image stored";
      return outcome;
    }
    const std::string path = stored->image.path;
    shown = path;
    const std::optional<ImageSource> image = StoredImage(p_.machine.drives.Host(), path);
    if (!image) {
      outcome.reason = "the image is no longer at " + PathText(path);
      return outcome;
    }
    ImageRead read = ReadImage(p_.machine, *image, p_.DosMajorVersion, request_.naming.descriptions);
    std::string identityProblem;
    const std::optional<ImageIdentity> identity =
        read.problem.empty() ? IdentifyImage(p_.machine.drives.Host(), *image, identityProblem) : std::nullopt;
    if (!identity) {
      outcome.reason = PathText(path) + " " + (read.problem.empty() ? identityProblem : read.problem);
      return outcome;
    }
    outcome = MergeIntoDisk(p_, read, name8, request_.naming);
    if (RecordsUnread(outcome)) return outcome;
    outcome.sha256 = identity->sha256;
    if (outcome.status != ImageOutcome::Status::Updated) return outcome;
    outcome.refreshed = true;
    if (!request_.dryRun) {
      if (OpenCollection(p_, true)) {
        CollectionChange change = ImageCollectionChange(p_, *image, *identity, path, name8);
        if (request_.naming.descriptions) FillArchiveDescriptions(p_, name8, change.rows);
        p_.catalog.collectionChange = std::move(change);
      }
      if (std::string failure = CommitChange(p_); !failure.empty()) {
        outcome.status = ImageOutcome::Status::Refused;
        outcome.refreshed = false;
        outcome.reason = "the catalog was not changed: " + failure;
        return outcome;
      }
    } else {
      KeepChange(p_);
    }
    return outcome;
  }

  // Whether a record the naming or the merge looked at could not be read; the change is then
  // given up and outcome says so.
  bool RecordsUnread(ImageOutcome& outcome) {
    if (!p_.catalog.OpenRecords || !p_.catalog.OpenRecords->LoadFailed()) return false;
    AbandonOperation(p_);
    outcome.status = ImageOutcome::Status::Refused;
    outcome.reason = "the catalog was not changed: " + RecordFileName(p_) + " cannot be read";
    return true;
  }

  ImageOutcome Stop(const std::string& message) {
    Message(message);
    stopped_ = true;
    return {};
  }

  void Message(const std::string& text) {
    if (out_.progress) out_.progress->Clear();
    std::fprintf(out_.err, "qz9-import: %s\n", ShownText(text).c_str());
    std::fflush(out_.err);
  }

  void Report(const ImageOutcome& outcome, const std::string& path) {
    counts_.Count(outcome.status);
    if (out_.progress) out_.progress->Clear();
    const std::string line = request_.format == ImportFormat::Csv     ? OutcomeCsv(outcome, path)
                             : request_.format == ImportFormat::Jsonl ? OutcomeJson(outcome, path) + "\n"
                                                                      : ShownText(OutcomeLine(outcome, path)) + "\n";
    std::fputs(line.c_str(), out_.out);
    std::fflush(out_.out);
  }

  Context& p_;
  const ImportRequest& request_;
  ImportOutput& out_;
  ImportCounts counts_;
  bool loaded_ = false;
  bool stopped_ = false;
};

}  // namespace

int ImportImages(Context& p, const ImportRequest& request, ImportOutput& output) {
  return Run(p, request, output).Go();
}

}  // namespace qz9
