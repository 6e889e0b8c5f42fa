// qz9-import: reads a whole collection of diskette images into the KORAVEL catalogue.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/text/shown_text.h"
#include "app/catalog_lock.h"
#include "app/run_main.h"
#include "app/startup.h"
#include "import/importer.h"
#include "app/context.h"

namespace {

// Built at the first call and kept for the life of the program, so the reference stays good. An
// option's name stands in three places that must agree: this help text, one of the two lists after
// it (words that stand alone, then words that take a value) and the chain of tests in main, which
// passes over a name it does not test for.
const qz9::ProgramInfo& ImportProgramInfo() {
  static const qz9::ProgramInfo info{
      "qz9-import",
      "[OPTION]... PATH...  or  [OPTION]... --refresh [PATH]...",
      "KORAVEL import: reads every diskette image in the PATHs (images, archives, folders) into the catalogue.",
      "  --name label|file  name each disk by its volume label (default; the image's file\n"
      "                     name when it has none) or always by the image's file name\n"
      "  --update           merge a changed disk into the catalogued disk of its name\n"
      "                     (otherwise it is added as NAME-2, NAME-3, ...)\n"
      "  --no-descriptions  leave descriptions blank instead of taking DESCRIPT.ION\n"
      "                     and FILE_ID.DIZ\n"
      "  --refresh          read again, from its stored image, every disk whose rows in the\n"
      "                     collection file are missing or stale, and merge it as --update\n"
      "                     does (after the PATHs, if any are given)\n"
      "  --keep-copies      add an image even when a catalogued disk was read from the\n"
      "                     same image (same SHA-256)\n"
      "  --dry-run          read and report, write nothing\n"
      "  --format FORMAT    text (default): a line per image and the summary; csv: a\n"
      "                     header and a row per image (the summary on standard error);\n"
      "                     jsonl: one JSON object per image and one for the summary\n"
      "  --json             the same as --format jsonl\n",
      {"--update", "--no-descriptions", "--refresh", "--keep-copies", "--dry-run", "--json"},
      {"--name", "--format"},
      true,
      "Exit status: 0 when every image was added, updated or unchanged; 1 when any was\n"
      "skipped or refused, or the catalogue was in use past the wait; 2 on bad usage, or\n"
      "when the catalogue cannot be used (a damaged file, an unfinished change).\n"};
  return info;
}

// The width of the terminal on standard error, 80 when it cannot be told.
int TerminalWidth() {
  winsize size{};
  // A width of 0 counts as unknown: Progress::Text cuts its line to one column less than the
  // width, so 0 would leave nothing to show.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Two spellings of one folder, or a link to it, give the same text. The error_code form of
// canonical does not throw: a path that cannot be resolved, such as a missing one, comes back as
// given.
std::string FolderIdentity(const std::string& path) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical.string();
}

// A signal that ends the run takes the progress line away first, so the shell's prompt
// starts on a clean line; then the signal does what it would have done.
void EndOnSignal(int sig) {
  // The handler keeps to write, signal and raise, since stdio must not be used in a signal
  // handler. The length passed is sizeof less one, to leave out the closing zero byte. The default
  // action is set back before raise, or this handler would be entered again.
  static const char clear[] = "\r\x1b[K";
  (void)!::write(STDERR_FILENO, clear, sizeof clear - 1);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Returns the status rather than exiting, so a caller can return it directly. The text may quote
// words of the command line, hence ShownText.
int Usage(const std::string& text) {
  std::fprintf(stderr, "qz9-import: %s (see --help)\n", qz9::ShownText(text).c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto always = [](const qz9::OptionsParse&) { return true; };
  return qz9::RunMain(
      argc, argv, ImportProgramInfo(),
      [](qz9::Machine& machine, const qz9::ProgramRun& run) {
        qz9::ImportRequest request;
        // Applied in list order, so the last setting wins: --json followed by --format csv leaves
        // Csv. A bad value returns 2 at once, before the catalogue is opened.
        for (const qz9::ProgramOption& o : run.parse.programOptions) {
          if (o.name == "--update") request.naming.update = true;
          else if (o.name == "--no-descriptions") request.naming.descriptions = false;
          else if (o.name == "--refresh") request.refresh = true;
          else if (o.name == "--keep-copies") request.keepCopies = true;
          else if (o.name == "--dry-run") request.dryRun = true;
          else if (o.name == "--json") request.format = qz9::ImportFormat::Jsonl;
          else if (o.name == "--format") {
            if (o.value == "text") request.format = qz9::ImportFormat::Text;
            else if (o.value == "csv") request.format = qz9::ImportFormat::Csv;
            else if (o.value == "jsonl") request.format = qz9::ImportFormat::Jsonl;
            else return Usage("--format wants text, csv or jsonl, not '" + o.value + "'");
          }
          else if (o.name == "--name") {
            if (o.value == "label") request.naming.nameFromFile = false;
            else if (o.value == "file") request.naming.nameFromFile = true;
            else return Usage("--name wants label or file, not '" + o.value + "'");
          }
        }
        request.paths = run.parse.arguments;
        if (request.paths.empty() && !request.refresh) return Usage("no PATH given");
        // Options come before the PATHs; an option word among them that names nothing is a slip.
        for (const std::string& path : request.paths) {
          // The rfind from position 0 tests for a prefix only. A file really named -a.img passes
          // because it exists, while --dry-run after a PATH is refused unless there is such a
          // file.
          std::error_code ec;
          if (path.rfind("-", 0) == 0 && !std::filesystem::exists(path, ec))
            return Usage("'" + path + "': options go before the PATHs");
        }

        // The usage checks stand above this point, so a mistyped command ends without asking for
        // the lock. A dry run asks for the exclusive lock too.
        qz9::Context p(machine);
        qz9::BatchStart start = qz9::StartBatchProgram(p, true, qz9::LockMode::Exclusive);
        if (start.outcome != qz9::BatchStart::Outcome::Ready) {
          std::fprintf(stderr, "qz9-import: %s\n", qz9::ShownText(start.message).c_str());
          // A catalogue busy past the wait is 1, to try again; one that cannot be used is 2.
          return start.message == qz9::CatalogInUseText ? 1 : 2;
        }
        std::unique_ptr<qz9::Progress> progress;
        qz9::ImportOutput output;
        output.identity = FolderIdentity;
        if (::isatty(STDERR_FILENO)) {
          // The pointer is declared outside this block because output.progress only borrows the
          // object, which must live until ImportImages returns. The total is 0 until the images
          // are counted, and the width is read once, so a later resize is not followed.
          progress = std::make_unique<qz9::Progress>(stderr, TerminalWidth(), 0);
          output.progress = progress.get();
          for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, EndOnSignal);
        }
        return qz9::ImportImages(p, request, output);
      },
      always);
}
