// Find over a whole collection: one search of 99,999 records and 400,000 rows of the
// collection file (files in folders and in archives, their paths and long names searched too)
// in memory; the goal is under 10 ms a search. And F5's copy of a 1 MB file out of a 1.44M
// image (the image proved the one read, the file read through the FAT, its SHA-256 checked,
// written whole) beside mcopy of the same file; the goal is within 3x.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/first_screen.h"
#include "find/copy_out.h"
#include "find/query.h"
#include "platform/hash.h"
#include "platform/host/posix_fs.h"
#include "find/search.h"
#include "store/catalog.h"
#include "store/collection_file.h"
#include "bench/bench_records.h"

namespace qz9 {
namespace {

using bench::Digits;
using bench::Field;
using bench::RunToFile;

constexpr int Records = 99999;
constexpr int PerDisk = 11;
constexpr int Rows = 400000;

std::string DiskName(int disk) { return "D" + Digits(disk, 7); }

// Each disk's first record is a folder TOOLS<disk>; the others files.
Bytes RecordFile() {
  static const char* const Words[] = {"WordStar", "dBase", "Turbo Pascal", "letters", "minutes", "game", "sorting"};
  Bytes bytes;
  for (int n = 1; n <= Records; ++n) {
    const int disk = (n - 1) / PerDisk + 1;
    const bool folder = (n - 1) % PerDisk == 0;
    const std::string name = folder ? Field("T" + Digits(disk % 10000000, 7), 12) : "F" + Digits(n % 10000000, 7) + ".COM";
    const std::string r = Field(name, 12) + Field(DiskName(disk), 8) + Field(folder ? "Subdir.   " : "Utility", 10) +
                          Field(std::string(Words[n % 7]) + " " + std::to_string(n % 977), 36) + "06/14/87" +
                          (folder ? "     0" : " 12345") + "\r\n";
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

// 400,000 rows below the roots: in each disk's folder, files and an archive's members.
std::vector<CollectionRow> Collection() {
  std::vector<CollectionRow> rows;
  rows.reserve(Rows);
  const int disks = (Records + PerDisk - 1) / PerDisk;
  for (int i = 0; rows.size() < static_cast<std::size_t>(Rows); ++i) {
    const int disk = i % disks + 1;
    CollectionRow c;
    c.disk = DiskName(disk);
    const std::string top = "T" + Digits(disk % 10000000, 7);
    c.row.path = i % 3 == 0 ? top + "\\UTILS.ZIP\\SUB\\MEMBER" + Digits(i % 1000, 3) + ".TXT"
                            : top + "\\BIN\\TOOL" + Digits(i % 10000, 4) + ".EXE";
    if (i % 3 == 0) c.row.inArchive = top + "\\UTILS.ZIP";
    if (i % 5 == 0) c.row.longName = "Long name of tool " + std::to_string(i);
    c.row.size = static_cast<std::uint64_t>(i % 65536);
    c.row.time = "1994-05-06T07:08:10";
    c.row.sha256 = std::string(64, 'a');
    rows.push_back(std::move(c));
  }
  return rows;
}

struct Big {
  Bytes records = RecordFile();
  std::vector<CollectionRow> rows = Collection();
  SearchTable table;
  Big() {
    table.AddCatalog("QZ9", records, Records, &rows);
    table.Finish();
  }
};

const Big& BigCollection() {
  static const Big big;
  return big;
}

void BM_FindSearchRecordsAndCollection(benchmark::State& state, const char* query) {
  const Big& big = BigCollection();
  QueryParse parse = ParseQuery(query);
  std::size_t found = 0;
  for (auto _ : state) {
    SearchResult result = big.table.Search(*parse.query);
    found = result.rows.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["rows"] = static_cast<double>(big.table.Rows().size());
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_FindSearchRecordsAndCollection, word, "wordstar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearchRecordsAndCollection, path_word, "member123")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearchRecordsAndCollection, long_name, "\"tool 4711\"")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearchRecordsAndCollection, pattern, "tool1*.exe")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSearchRecordsAndCollection, combined, "utils -*.com size<1000")->Unit(benchmark::kMillisecond);

// The same catalogue and rows as files in a folder: the parameter file, the record file, its
// index (a disk of 11 records each) and the collection file written through its own API, disk
// by disk; beside them a text dump of the same records and rows, a line each, for grep.
struct CollectionFolder {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz9-collection-find-bench-" + std::to_string(::getpid()));
  std::string problem;
  CollectionFolder() {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    fs::copy_file(fs::path(QZ9_SOURCE_DIR) / "demo" / "QZ9-PGM.DTA", folder / "QZ9-PGM.DTA",
                  fs::copy_options::overwrite_existing);
    const Big& big = BigCollection();
    const std::string endMarker = Field("\\\x1A", 80) + "\r\n";
    std::ofstream(folder / "QZ9.dta", std::ios::binary)
            .write(reinterpret_cast<const char*>(big.records.data()), static_cast<std::streamsize>(big.records.size()))
        << endMarker;
    const int disks = (Records + PerDisk - 1) / PerDisk;
    std::string dt2 = std::to_string(disks) + "\r\n" + std::to_string(Records) + "\r\n";
    auto range = [](int n) { return std::string(5 - std::min<std::size_t>(5, std::to_string(n).size()), ' ') + std::to_string(n); };
    for (int d = 1, first = 1; first <= Records; ++d, first += PerDisk)
      dt2 += "\"" + Field(DiskName(d) + " Double-Sided 9-sect  10K free", 38) + range(first) +
             range(std::min(Records, first + PerDisk - 1)) + "\"\r\n";
    dt2 += "\x1A";
    std::ofstream(folder / "QZ9.dt2", std::ios::binary) << dt2;
    const IndexParse index = ParseIndexFile(Bytes(dt2.begin(), dt2.end()));
    if (index.outcome != IndexParse::Outcome::Ok) {
      problem = "the index made does not read back";
      return;
    }
    const std::map<std::string, std::string> listings = DiskFingerprints(index.index, big.records);
    std::map<std::string, std::vector<DeepRow>> byDisk;
    for (const CollectionRow& c : big.rows) byDisk[c.disk].push_back(c.row);
    auto file = CollectionFile::Open((folder / "QZ9.db").string(), true);
    if (!file->usable()) {
      problem = file->problem();
      return;
    }
    for (const auto& [name, rows] : byDisk) {
      CollectionDisk disk;
      disk.name = name;
      disk.listing = listings.count(name) ? listings.at(name) : "";
      disk.kind = "Double-Sided 9-sect";
      disk.image.path = "/images/" + name + ".img";
      if (std::string failed = file->WriteDisk(disk, rows); !failed.empty()) {
        problem = failed;
        return;
      }
    }
    std::ofstream dump(folder / "dump.txt", std::ios::binary);
    for (std::size_t at = 0; at + RecordSize <= big.records.size(); at += RecordSize)
      dump.write(reinterpret_cast<const char*>(big.records.data() + at), 80) << "\n";
    for (const CollectionRow& c : big.rows)
      dump << c.disk << ' ' << c.row.path << ' ' << c.row.longName << ' ' << c.row.size << ' ' << c.row.time << ' '
           << c.row.sha256 << "\n";
  }
  ~CollectionFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

const CollectionFolder& Folder() {
  static const CollectionFolder f;
  return f;
}

// qz9-find's batch form over the records and the collection file's rows, beside grep -c -i
// over the text dump of the same records and rows; both write to a file. The goal: within 3x.
void BM_FindBatchRecordsAndCollection(benchmark::State& state) {
  const CollectionFolder& f = Folder();
  if (!f.problem.empty()) return state.SkipWithError(f.problem.c_str());
  const std::vector<std::string> args = {std::string(QZ9_PROGRAM_DIR) + "/qz9-find", "--current", "C",
                                         "--drive", "C=" + f.folder.string(), "member123"};
  for (auto _ : state)
    if (RunToFile(args, f.folder / "found.txt", true) != 0) return state.SkipWithError("qz9-find did not find the word");
  state.counters["rows"] = static_cast<double>(Records + Rows);
}
BENCHMARK(BM_FindBatchRecordsAndCollection)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search screen's first page over the same records and rows: every record and every row
// below a root, in file-name order; its peak memory beside the record file's size.
void BM_FindFirstPageWithCollection(benchmark::State& state) {
  const CollectionFolder& f = Folder();
  if (!f.problem.empty()) return state.SkipWithError(f.problem.c_str());
  ReportFirstScreen(state, {std::string(QZ9_PROGRAM_DIR) + "/qz9-find", "--current", "C", "--drive", "C=" + f.folder.string()},
                    "files found", "\x1b");
  state.counters["record_file_kb"] = static_cast<double>(std::filesystem::file_size(f.folder / "QZ9.dta")) / 1024;
  state.counters["collection_file_kb"] = static_cast<double>(std::filesystem::file_size(f.folder / "QZ9.db")) / 1024;
  state.counters["rows"] = static_cast<double>(Records + Rows);
}
BENCHMARK(BM_FindFirstPageWithCollection)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GrepCountCollectionDump(benchmark::State& state) {
  const CollectionFolder& f = Folder();
  if (!f.problem.empty()) return state.SkipWithError(f.problem.c_str());
  const std::vector<std::string> args = {"grep", "-c", "-i", "member123", (f.folder / "dump.txt").string()};
  for (auto _ : state)
    if (RunToFile(args, f.folder / "count.txt", true) != 0) return state.SkipWithError("grep did not find the word");
  state.counters["rows"] = static_cast<double>(Records + Rows);
}
BENCHMARK(BM_GrepCountCollectionDump)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1.44M image holding BIG.DAT, 1 MiB of random bytes, made by mkfs.fat and mcopy.
struct BigFileImage {
  std::string folder = std::filesystem::temp_directory_path() / ("qz9-copy-bench-" + std::to_string(::getpid()));
  std::string image = folder + "/big.img";
  ImageIdentity identity;
  DeepRow row;
  bool made = false;
  BigFileImage() {
    std::filesystem::create_directories(folder + "/out");
    std::string bytes(1u << 20, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(folder + "/BIG.DAT", std::ios::binary) << bytes;
    const std::string make = "mkfs.fat -C -n BIG " + image + " 1440 > /dev/null && MTOOLS_SKIP_CHECK=1 mcopy -i " +
                             image + " " + folder + "/BIG.DAT ::BIG.DAT";
    made = std::system(make.c_str()) == 0;
    struct stat st {};
    ::stat(image.c_str(), &st);
    identity.path = image;
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.mtime = st.st_mtime;
    row.path = "BIG.DAT";
    row.size = bytes.size();
    row.time = "1994-05-06T07:08:10";
    row.sha256 = Sha256Of(bytes.data(), bytes.size());
  }
  ~BigFileImage() { std::filesystem::remove_all(folder); }
};

const BigFileImage& BigImage() {
  static const BigFileImage big;
  return big;
}

void BM_CopyOut1MB(benchmark::State& state) {
  const BigFileImage& big = BigImage();
  if (!big.made) return state.SkipWithError("mkfs.fat or mcopy failed");
  PosixFs fs;
  for (auto _ : state) {
    CopyOutcome copy = CopyOut(fs, big.identity, big.row, big.folder + "/out", false);
    if (!copy.copied) return state.SkipWithError(copy.message.c_str());
    state.PauseTiming();
    std::filesystem::remove(big.folder + "/out/BIG.DAT");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyOut1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mcopy1MB(benchmark::State& state) {
  const BigFileImage& big = BigImage();
  if (!big.made) return state.SkipWithError("mkfs.fat or mcopy failed");
  const std::string command =
      "MTOOLS_SKIP_CHECK=1 mcopy -n -m -i " + big.image + " ::BIG.DAT " + big.folder + "/out/MCOPY.DAT";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("mcopy failed");
    state.PauseTiming();
    std::filesystem::remove(big.folder + "/out/MCOPY.DAT");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Mcopy1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qz9
