// The run of an import.
#include "import/importer.h"

#include "app/catalog_lock.h"
#include "platform/disk/diskette.h"
#include "read/program.h"

namespace qz9 {

namespace {

std::string LastPart(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Run {
 public:
  Run(Program& p, const ImportRequest& request, ImportOutput& output) : p_(p), request_(request), out_(output) {}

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
      if (listing.images.empty()) {
        ImageOutcome outcome;
        outcome.reason = listing.problem;
        Report(outcome, candidate.path);
        ++done;
        continue;
      }
      total += static_cast<int>(listing.images.size()) - 1;
      if (out_.progress) out_.progress->Start(total);
      for (const ImageSource& image : listing.images) {
        const std::string shown = image.member.empty() ? candidate.path : candidate.path + "/" + image.member;
        if (out_.progress) out_.progress->Show(done, shown);
        ImageOutcome outcome = One(image);
        if (stopped_) break;
        Report(outcome, shown);
        ++done;
      }
    }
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
  ImageOutcome One(const ImageSource& image) {
    ImageOutcome outcome;
    ImageRead read = ReadImage(p_.machine, image, p_.DosMajorVersion, request_.naming.descriptions);
    if (!read.problem.empty()) {
      outcome.reason = read.problem;
      return outcome;
    }
    // Every change starts from the files as they are under the exclusive lock; a dry run
    // reads them once and keeps its changes in memory.
    std::unique_ptr<FileLock> lock;
    if (!request_.dryRun || !loaded_) {
      lock = LockCatalogWaiting(p_, LockMode::Exclusive, out_.lockWaitMs);
      if (!lock) return Stop(LockFailureText(p_));
      if (std::string fault = LoadCatalog(p_); !fault.empty()) return Stop(fault);
      loaded_ = true;
    }
    outcome = PlaceDisk(p_, read, LastPart(image.member.empty() ? image.path : image.member), request_.naming);
    if (outcome.Changes()) {
      if (request_.dryRun) {
        KeepChange(p_);
      } else if (std::string failure = CommitChange(p_); !failure.empty()) {
        outcome.status = ImageOutcome::Status::Refused;
        outcome.reason = "the catalog was not changed: " + failure;
      }
    }
    return outcome;
  }

  ImageOutcome Stop(const std::string& message) {
    Message(message);
    stopped_ = true;
    return {};
  }

  void Message(const std::string& text) {
    if (out_.progress) out_.progress->Clear();
    std::fprintf(out_.err, "qz9-import: %s\n", text.c_str());
    std::fflush(out_.err);
  }

  void Report(const ImageOutcome& outcome, const std::string& path) {
    counts_.Count(outcome.status);
    if (out_.progress) out_.progress->Clear();
    const std::string line = request_.format == ImportFormat::Csv     ? OutcomeCsv(outcome, path)
                             : request_.format == ImportFormat::Jsonl ? OutcomeJson(outcome, path) + "\n"
                                                                      : OutcomeLine(outcome, path) + "\n";
    std::fputs(line.c_str(), out_.out);
    std::fflush(out_.out);
  }

  Program& p_;
  const ImportRequest& request_;
  ImportOutput& out_;
  ImportCounts counts_;
  bool loaded_ = false;
  bool stopped_ = false;
};

}  // namespace

int ImportImages(Program& p, const ImportRequest& request, ImportOutput& output) {
  return Run(p, request, output).Go();
}

}  // namespace qz9
