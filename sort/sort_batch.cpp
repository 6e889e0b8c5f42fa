// The batch form: the command line's selection and format, the catalogue read under the
// shared lock, the output on standard output or in a host file written whole.
#include <cstdio>

#include "app/catalog_lock.h"
#include "app/startup.h"
#include "platform/cp437.h"
#include "sort/deep_export.h"
#include "sort/pc_text.h"
#include "sort/sort_batch.h"
#include "sort/sort_program.h"

namespace qz9 {

namespace {

// Runs the sort without the screen, in two steps. ReadBatchRequest turns the parsed options into a
// BatchRequest, and RunSortBatch carries it out and returns the status and the texts for the
// caller to write. Errors travel as values: a usage error waits in the request and is reported
// before the catalogue is touched. RunSortBatch checks the output file first, reads the catalogue
// under a shared hold, formats it after the hold has ended, and then fills the standard output
// buffer or replaces the file.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The place in the list plus one is the key, so "category" at index 2 gives 3. The list must
// follow SortKey's order, and words match in lower case only.
std::optional<SortKey> SortKeyOfWord(const std::string& word) {
  static const char* const Words[] = {"name", "disk", "category", "extension", "date", "size"};
  for (int i = 0; i < 6; ++i)
    if (word == Words[i]) return static_cast<SortKey>(i + 1);
  return std::nullopt;
}

// Works on the text alone: "list.txt" gives ".", "/list.txt" gives "/" and "out/list.txt" gives
// "out".
std::string ParentFolder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

BatchRequest ReadBatchRequest(const OptionsParse& parse) {
  BatchRequest request;
  // The first error ends the reading, and the request comes back with whatever options were taken
  // before it. Its other fields mean nothing once error is set.
  auto fail = [&](const std::string& text) {
    request.error = "qz9-sort: " + text;
    return request;
  };
  // Options apply in the order given: a later --by, --disks or --format replaces an earlier one,
  // while the flags add up.
  for (const ProgramOption& option : parse.programOptions) {
    if (option.name == "--by") {
      std::optional<SortKey> key = SortKeyOfWord(option.value);
      if (!key) return fail("--by wants name, disk, category, extension, date or size, not " + Quoted(option.value));
      request.selection.by = *key;
    } else if (option.name == "--disks" || option.name == "--category") {
      // The command line is UTF-8 but the records hold PC characters, so the pattern is converted
      // before it can match stored text.
      std::optional<std::string> pattern = Utf8ToCp437(option.value).text;
      if (!pattern)
        return fail(option.name + " " + Quoted(option.value) + " holds a character the PC character set lacks");
      (option.name == "--disks" ? request.selection.disks : request.selection.category) = *pattern;
    } else if (option.name == "--duplicates") {
      // Content sets deep as well, because RunSortBatch passes content on only in its deep branch.
      if (option.value == "content") request.content = request.deep = true;
      else request.selection.duplicates = true;
    } else if (option.name == "--deep") {
      request.deep = true;
    } else if (option.name == "--csv-raw") {
      request.csvCells = CsvCells::Raw;
    } else if (option.name == "--format") {
      std::optional<OutputFormat> format = FormatOfWord(option.value);
      if (!format) return fail("--format wants text, csv, jsonl, html or records, not " + Quoted(option.value));
      request.format = *format;
    } else if (option.name == "--output") {
      // An empty name must be refused here, since RunSortBatch takes an empty output to mean
      // standard output.
      if (option.value.empty()) return fail("--output wants a file name");
      request.output = option.value;
    }
  }
  // Tested after the loop because the options may come in either order. RunSortBatch takes its
  // deep branch before it looks at the format.
  if (request.deep && request.format == OutputFormat::Records)
    return fail("--format records copies the record file: not with --deep or --duplicates content");
  return request;
}

BatchResult RunSortBatch(Context& p, const BatchRequest& request) {
  BatchResult result;
  auto fail = [&](int status, const std::string& text) {
    result.status = status;
    result.errors = "qz9-sort: " + text + "\n";
    return result;
  };
  // This message already carries the program's name from ReadBatchRequest; fail would put it there
  // a second time.
  if (!request.error.empty()) {
    result.status = 2;
    result.errors = request.error + "\n";
    return result;
  }

  // No catalogue to use is 2, as bad usage; a catalogue busy past the wait is 1, to try again.
  BatchStart start = StartBatchProgram(p, false, LockMode::Shared);
  // The status is chosen by comparing the message with CatalogInUseText, so a changed wording must
  // stay the same constant on both sides.
  if (start.outcome != BatchStart::Outcome::Ready) return fail(start.message == CatalogInUseText ? 1 : 2, start.message);
  const std::string warning = start.warning.empty() ? "" : "qz9-sort: " + start.warning + "\n";

  HostFs& host = p.machine.drives.Host();
  // The file is checked before the catalogue is read, so a hopeless target costs no wait for the
  // hold. Each refusal here gives status 1.
  if (!request.output.empty()) {
    const std::string& path = request.output;
    const std::string folder = ParentFolder(path);
    if (IsCatalogHostFile(p, path)) return fail(1, path + " is a file of the catalog itself; nothing was written");
    if (host.Stat(path) == HostFs::Kind::Directory) return fail(1, path + " is a folder; nothing was written");
    if (host.Stat(folder) != HostFs::Kind::Directory)
      return fail(1, path + ": the folder " + folder + " does not exist; nothing was written");
    if (!host.Writable(path)) return fail(1, path + " cannot be written there (write-protected); nothing was written");
  }

  // Both snapshots are declared outside the block below because they outlive the hold. The hold
  // lasts only for the reads; the formatting and the writing work on these copies.
  std::optional<CatalogSnapshot> snapshot;
  DeepSnapshot deep;
  {
    // StartBatchProgram asked for the batch wait: up to 30 seconds.
    CatalogHold hold = HoldCatalog(p, LockMode::Shared);
    // The hold is taken separately from the start above, so it can still fail after a start that
    // was Ready, and it needs its own choice between 1 and 2.
    if (!hold) {
      const std::string failure = LockFailureText(p);
      return fail(failure == CatalogInUseText ? 1 : 2, failure);
    }
    SnapshotRead read = ReadCatalogSnapshot(p);
    if (!read.snapshot) return fail(2, read.error);
    snapshot = std::move(read.snapshot);
    // Read within the same hold as the records it is matched with, so that the two belong
    // together.
    if (request.deep) deep = ReadDeepSnapshot(p, *snapshot);
  }
  result.errors = warning;

  OutputBytes out;
  if (request.deep) {
    // The date is passed in as text and the selection applies here too. The result is copied byte
    // for byte, the same for a file as for standard output.
    const std::string text = DeepOutput(DeepEntries(*snapshot, deep), request.selection, request.content,
                                        request.format, p.machine.clock.DateText(), request.csvCells);
    out.bytes.assign(text.begin(), text.end());
  } else {
    // An empty output name makes the stream argument true: a text report is then UTF-8 with LF,
    // and in a file PC bytes with CR LF.
    out = MakeOutput(*snapshot, request.selection, request.format, p.machine.clock.DateText(), request.output.empty(),
                     request.csvCells);
  }
  if (request.output.empty()) {
    result.output = std::move(out.bytes);
    return result;
  }
  // Written whole beside the old file and renamed into place: never half a file.
  if (!host.ReplaceAtomically(request.output, out.bytes))
    return fail(1, request.output + " could not be written; nothing was written");
  return result;
}

// One option is enough, even --csv-raw alone: it writes the default text report and the form is
// not shown.
bool IsBatchRun(const OptionsParse& parse) { return !parse.programOptions.empty(); }

const ProgramInfo& SortProgramInfo() {
  // Built at the first call and kept until the process ends, so the returned reference stays
  // valid.
  static const ProgramInfo info{
      "qz9-sort",
      "[OPTION]...",
      "KORAVEL sort and print: the whole catalogue sorted, selected, shown or written.",
      "Any of these options writes the catalogue without the screen, to standard output\n"
      "unless --output names a file:\n"
      "  --by KEY            name (default), disk, category, extension, date or size\n"
      "  --disks PATTERN     only disks whose name matches (* any characters, ? one)\n"
      "  --category PATTERN  only records whose category matches\n"
      "  --duplicates        only files whose name and size are on another disk too\n"
      "  --duplicates content  files whose SHA-256 is on more than one disk (the\n"
      "                      collection file's rows), grouped, the most wasted space first\n"
      "  --deep              every file at every depth and in the archives on the disks (the\n"
      "                      collection file's rows) a line of its own, with its path\n"
      "  --format FORMAT     text (default), csv, jsonl, html or records\n"
      "  --output FILE       the file to write (whole, then renamed into place)\n"
      "  --csv-raw           CSV cells that begin with = + - @, a tab or a CR as stored\n"
      "                      (otherwise they get a leading ', so no spreadsheet runs them)\n"
      "Exit status: 0 written; 1 the file not written, or the catalogue in use past the\n"
      "wait; 2 bad usage, or no catalogue that can be read.\n",
      {"--duplicates", "--duplicates=content", "--deep", "--csv-raw"},
      {"--by", "--disks", "--category", "--format", "--output"},
      false,
      "Without options the form is shown: Up and Down move between its fields, Enter\n"
      "goes on, F10 runs it, Esc goes back to qz9-read.\n"};
  return info;
}

}  // namespace qz9
