// The Find program's speed: one search over 99,999 records in memory beside one pass over
// 8 MB (the floor of any search that looks at every record); the batch form's whole process
// on the largest catalogue the index holds beside grep -c of one word on its record file; and
// the bytes the screen sends the terminal for each typed key; and every program's first
// screen over that catalogue (qz9-find's first page, qz9-read's title, qz9-sort's form,
// qz9-cat's disk chooser, qz9-import's first progress line) beside less opening its record file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "store/catalog.h"
#include "find/query.h"
#include "find/search.h"
#include "bench/first_screen.h"
#include "bench/bench_records.h"

namespace qz9 {
namespace {

using bench::Digits;
using bench::Field;
using bench::RunToFile;

namespace fs = std::filesystem;

constexpr int SearchRecords = 99999;
const char* const Categories[] = {"Games", "Editor", "Utility", "Language", "Letters", "", "Vol. Name ", "Database"};
const char* const Words[] = {"WordStar", "dBase", "Turbo Pascal", "letters to mother", "the club minutes",
                             "a game of skill", "sorting tool", "recipes", "notes", "backup"};
const char* const Extensions[] = {"COM", "EXE", "TXT", "DOC", "BAS", "DAT", "BAT", "   "};

// Record n of a catalogue of disks of `perDisk` records: varied names, categories,
// descriptions, dates and sizes.
std::string Record(int n, int perDisk) {
  // Records count from 1. With 11 a disk, records 1 to 11 fall on disk 1 and record 12 starts disk
  // 2.
  const int disk = (n - 1) / perDisk + 1;
  // Extension and category both follow n % 8, so they vary together: each COM file is in Games.
  // Record 1 is "F00001  .EXE" on D0000001, an Editor file described as "WordStar 1", dated
  // 02/02/81, with size 37.
  const std::string name = Field("F" + Digits(n % 100000, 5), 8) + "." + Extensions[n % 8];
  const std::string description = std::string(Words[(n / 3) % 10]) + " " + std::to_string(n % 977);
  const std::string date = Digits(n % 12 + 1, 2) + "/" + Digits(n % 28 + 1, 2) + "/" + Digits(80 + n % 20, 2);
  const std::string size = n % 50 == 0 ? std::to_string(n % 3000 + 1000) + "K" : std::to_string((n * 37) % 99999);
  // The columns are 12, 8, 10, 36, 8 and 6 wide, 80 characters before the line end. The size is
  // right-aligned, and at most five characters long here.
  return Field(name, 12) + Field("D" + Digits(disk, 7), 8) + Field(Categories[n % 8], 10) + Field(description, 36) +
         date + std::string(6 - std::min<std::size_t>(6, size.size()), ' ') + size + "\r\n";
}

Bytes RecordFile(int records, int perDisk) {
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(records + 1) * RecordSize);
  for (int n = 1; n <= records; ++n) {
    const std::string r = Record(n, perDisk);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  // The closing row starts with a backslash and 0x1A and is padded to the length of a record; the
  // reserve above counts it as the extra one.
  const std::string end = Field("\\\x1A", 80) + "\r\n";
  bytes.insert(bytes.end(), end.begin(), end.end());
  return bytes;
}

const SearchTable& BigTable() {
  // Built once, on the first call, and shared by all the captured queries. At 11 records a disk it
  // spans 9,091 disks, the last one not full.
  static const SearchTable table = [] {
    SearchTable t;
    t.AddCatalog("QZ9", RecordFile(SearchRecords, 11), SearchRecords);
    t.Finish();
    return t;
  }();
  return table;
}

void BM_FindSearch99999(benchmark::State& state, const char* query) {
  const SearchTable& table = BigTable();
  // The query is parsed once outside the loop, so the time is that of the search and of freeing
  // its result.
  QueryParse parse = ParseQuery(query);
  if (!parse.query) {
    state.SkipWithError(parse.error.c_str());
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    SearchResult r = table.Search(*parse.query);
    found = r.rows.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["found"] = static_cast<double>(found);
  state.counters["records"] = static_cast<double>(table.Rows().size());
}
BENCHMARK_CAPTURE(BM_FindSearch99999, word, "wordstar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearch99999, letter, "e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearch99999, pattern, "f1*.com")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearch99999, sizes_and_dates, "size>10K date=1987-06")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearch99999, everything, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearch99999, combined, "cat:ed* \"word\" -*.txt disk:d00001* size<50000")
    ->Unit(benchmark::kMillisecond);

// Reading a record file of 99,999 records into the table a search runs over, then putting
// every row in file-name order (what the first search of the screen's table does), or finding
// the screen's first page alone (its 18 first rows, without the whole order).
void BM_FindLoad99999(benchmark::State& state, bool firstPage) {
  const auto bytes = std::make_shared<const Bytes>(RecordFile(SearchRecords, 11));
  for (auto _ : state) {
    SearchTable t;
    t.AddCatalog("QZ9", bytes, SearchRecords);
    t.Finish();
    SearchResult shown = firstPage ? t.FirstOfAll(18) : t.All();
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK_CAPTURE(BM_FindLoad99999, ordered, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindLoad99999, first_page, true)->Unit(benchmark::kMillisecond);

// The floor: one look at every byte of 8 MB (a count of one byte value).
void BM_Pass8MB(benchmark::State& state) {
  std::vector<char> bytes(8 * 1024 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>("WordStar dBase notes "[i % 21]);
  for (auto _ : state) {
    std::ptrdiff_t n = std::count(bytes.begin(), bytes.end(), 'W');
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Pass8MB)->Unit(benchmark::kMillisecond);

// A folder with the parameter file and the largest catalogue the index takes.
struct CatalogueFolder {
  CatalogueFolder() {
    // The process id keeps simultaneous runs apart, and overwriting the parameter file lets a
    // leftover folder of the same name be reused.
    folder = fs::temp_directory_path() / ("qz9-find-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(fs::path(QZ9_SOURCE_DIR) / "demo" / "QZ9-PGM.DTA", folder / "QZ9-PGM.DTA",
                  fs::copy_options::overwrite_existing);
    records = std::min(SearchRecords, MaxRecords);
    const int disks = std::min(9999, MaxDisks);
    // Rounded up, so the records never need more than the permitted disks: 99,999 records over
    // 9,999 disks gives 11 a disk.
    const int perDisk = (records + disks - 1) / disks;
    const Bytes dta = RecordFile(records, perDisk);
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // another process opens it.
    std::ofstream(folder / "QZ9.dta", std::ios::binary).write(reinterpret_cast<const char*>(dta.data()),
                                                              static_cast<std::streamsize>(dta.size()));
    // The disk count is worked out again from perDisk, because rounding up can leave fewer disks
    // than the limit. It has to equal the number of lines the loop below adds.
    std::string dt2 = std::to_string((records + perDisk - 1) / perDisk) + "\r\n" + std::to_string(records) + "\r\n";
    for (int d = 1, first = 1; first <= records; ++d, first += perDisk) {
      const int last = std::min(records, first + perDisk - 1);
      auto range = [](int n) { return std::string(5 - std::min<std::size_t>(5, std::to_string(n).size()), ' ') + std::to_string(n); };
      // The disk name is built as in Record, so the index and the rows agree. First and last
      // record numbers follow in five columns each: disk 2 at 11 a disk holds 12 to 22.
      dt2 += "\"" + Field("D" + Digits(d, 7) + " Double-Sided 9-sect  10K free", 38) + range(first) + range(last) + "\"\r\n";
    }
    dt2 += "\x1A";
    std::ofstream(folder / "QZ9.dt2", std::ios::binary) << dt2;
  }
  ~CatalogueFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
  int records = 0;
};

CatalogueFolder& Folder() {
  // Destroyed at normal exit, which removes the folder. A forked child must therefore leave by
  // exec or _exit, or it would delete the folder under its parent.
  static CatalogueFolder f;
  return f;
}

const std::string FindProgram = std::string(QZ9_PROGRAM_DIR) + "/qz9-find";

void BM_FindBatchProcess(benchmark::State& state) {
  CatalogueFolder& f = Folder();
  const std::vector<std::string> args = {FindProgram, "--current", "C", "--drive", "C=" + f.folder.string(), "wordstar"};
  for (auto _ : state)
    if (RunToFile(args, f.folder / "found.txt") != 0) state.SkipWithError("qz9-find did not find the word");
  state.counters["records"] = f.records;
}
BENCHMARK(BM_FindBatchProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// What every run of the program costs before and after its work: loading it and its shared
// libraries, starting and ending (--version reads no catalogue). The share of the batch form
// that no search can take off.
void BM_FindStartAndEnd(benchmark::State& state) {
  CatalogueFolder& f = Folder();
  const std::vector<std::string> args = {FindProgram, "--version"};
  for (auto _ : state)
    if (RunToFile(args, f.folder / "version.txt") != 0) state.SkipWithError("qz9-find --version failed");
}
BENCHMARK(BM_FindStartAndEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepCountRecordFile(benchmark::State& state) {
  CatalogueFolder& f = Folder();
  const std::vector<std::string> args = {"grep", "-c", "-i", "wordstar", (f.folder / "QZ9.dta").string()};
  for (auto _ : state)
    if (RunToFile(args, f.folder / "count.txt") != 0) state.SkipWithError("grep did not find the word");
  state.counters["records"] = f.records;
}
BENCHMARK(BM_GrepCountRecordFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search screen's first page over the largest catalogue: every record, in file-name order.
void BM_FindFirstPage(benchmark::State& state) {
  CatalogueFolder& f = Folder();
  ReportFirstScreen(state, {FindProgram, "--current", "C", "--drive", "C=" + f.folder.string()}, "files found", "\x1b");
  state.counters["record_file_kb"] = static_cast<double>(fs::file_size(f.folder / "QZ9.dta")) / 1024;
}
BENCHMARK(BM_FindFirstPage)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer: less opening the record file (its first screen shows the first record).
void BM_LessFirstScreen(benchmark::State& state) {
  CatalogueFolder& f = Folder();
  ReportFirstScreen(state, {"less", (f.folder / "QZ9.dta").string()}, "F00001", "q");
}
BENCHMARK(BM_LessFirstScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The other programs' first screens over the same catalogue, beside less in the same run.
std::vector<std::string> OnTheCatalogue(const char* program) {
  return {std::string(QZ9_PROGRAM_DIR) + "/" + program, "--current", "C", "--drive", "C=" + Folder().folder.string()};
}

// qz9-read's title screen, its prompt at the bottom.
void BM_ReadFirstScreen(benchmark::State& state) { ReportFirstScreen(state, OnTheCatalogue("qz9-read"), "to continue", "\x1b"); }
BENCHMARK(BM_ReadFirstScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// qz9-sort's form, to the end of its key line at the bottom (its key names in their own colour).
void BM_SortFirstScreen(benchmark::State& state) {
  ReportFirstScreen(state, OnTheCatalogue("qz9-sort"), " end\x1b[K", "\x1b");
}
BENCHMARK(BM_SortFirstScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// qz9-cat's disk chooser ready for a name (its loading line replaced by the chooser's help).
void BM_CatChooserFirstScreen(benchmark::State& state) {
  ReportFirstScreen(state, OnTheCatalogue("qz9-cat"), "Enter name or press", "\x1b");
}
BENCHMARK(BM_CatChooserFirstScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// qz9-import of a folder of 200 diskette images (links of one made by mkfs.fat) into a new
// catalogue: its first progress line on the terminal, shown before the first image is read.
void BM_ImportFirstScreen(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("qz9-import-screen-" + std::to_string(::getpid()));
  const std::string d = dir.string();
  fs::create_directories(dir / "images");
  std::ofstream(dir / "make.sh") << "set -e; cd '" << d << "'; mkfs.fat -C --invariant -n SCREEN one.img 360; "
                                 << "for i in $(seq 1 200); do ln one.img images/DISK$i.IMG; done\n";
  if (std::system(("sh '" + d + "/make.sh' >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("mkfs.fat failed");
    return;
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path work = dir / ("work" + std::to_string(++run));
    fs::create_directories(work);
    fs::copy_file(fs::path(QZ9_SOURCE_DIR) / "demo" / "QZ9-PGM.DTA", work / "QZ9-PGM.DTA");
    state.ResumeTiming();
    const FirstScreen f = TimeFirstScreen({std::string(QZ9_PROGRAM_DIR) + "/qz9-import", "--current", "C", "--drive",
                                           "C=" + work.string(), (dir / "images").string()},
                                          "0/200 ", "");
    if (f.ms < 0) {
      state.SkipWithError("no progress line");
      break;
    }
    state.SetIterationTime(f.ms / 1000);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}
BENCHMARK(BM_ImportFirstScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The screen in an 80x25 pseudo-terminal: the bytes sent for each letter of a query typed
// one at a time (only the cells that changed are sent).
void BM_FindTerminalBytesPerKey(benchmark::State& state) {
  // Fetched before the fork, so the parent builds and owns the folder and the child only reads its
  // path.
  CatalogueFolder& f = Folder();
  const std::string typed = "wordstar -notes";
  std::vector<double> perKey;
  double redraw = 0;
  for (auto _ : state) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      const std::string drive = "C=" + f.folder.string();
      ::execl(FindProgram.c_str(), FindProgram.c_str(), "--current", "C", "--drive", drive.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Drains the opening page, which would otherwise be counted against the first key.
    ReadUntilQuiet(master, 500);
    perKey.clear();
    for (char c : typed) {
      if (::write(master, &c, 1) != 1) break;
      perKey.push_back(static_cast<double>(ReadUntilQuiet(master, 150)));
    }
    // A resize redraws the whole page: the yardstick for the bytes of one key.
    ::ioctl(master, TIOCSWINSZ, &size);
    ::kill(pid, SIGWINCH);
    // The size set above is unchanged, and the kernel signals only a real change, hence the
    // explicit SIGWINCH.
    redraw = static_cast<double>(ReadUntilQuiet(master, 300));
    const char escapes[] = "\x1b";
    for (int i = 0; i < 2; ++i) {
      ::usleep(100000);
      if (::write(master, escapes, 1) != 1) break;
      ReadUntilQuiet(master, 150);
    }
    ::close(master);
    ::waitpid(pid, nullptr, 0);
  }
  double sum = 0;
  for (double b : perKey) sum += b;
  // With no key measured the counters are 0; this avoids a division by zero here and reading the
  // maximum of an empty list below.
  state.counters["bytes_per_key"] = perKey.empty() ? 0 : sum / static_cast<double>(perKey.size());
  state.counters["most_bytes_one_key"] = perKey.empty() ? 0 : *std::max_element(perKey.begin(), perKey.end());
  state.counters["redraw_bytes"] = redraw;
}
// One pass is enough, as the counters are the result and the time is mostly quiet periods: 15 keys
// wait at least 150 ms each.
BENCHMARK(BM_FindTerminalBytesPerKey)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qz9
