// Sort and Print on a catalogue of 99,999 records, in process: the records taken from the
// record file's bytes, selected and sorted by name, and written as CSV (what
// `qz9-sort --format csv` does once the files are read). bench/sort_run.sh puts it beside
// `LC_ALL=C sort` of the same 80-character lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_records.h"
#include "sort/catalog_snapshot.h"
#include "sort/export.h"
#include "sort/report.h"
#include "sort/sort_records.h"

namespace qz9 {
namespace {

using bench::Field;

constexpr int Records = 99999;

// The same catalogue bench/sort_run.sh writes: 500 records a disk, names in a scrambled
// order, seven categories, dates over twelve months, sizes up to 999,999 and every 97th in K.
Bytes CatalogueBytes() {
  std::string out;
  out.reserve(static_cast<std::size_t>(Records + 1) * RecordSize);
  for (int i = 0; i < Records; ++i) {
    const int scrambled = static_cast<int>((static_cast<long long>(i) * 7919) % Records);
    char name[16], date[16], size[16];
    std::snprintf(name, sizeof name, "F%07d.%s", scrambled, i % 3 == 0 ? "COM" : i % 3 == 1 ? "EXE" : "TXT");
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", i % 12 + 1, i % 28 + 1, i % 100);
    if (i % 97 == 0) std::snprintf(size, sizeof size, "%5dK", 1000 + i % 8000);
    else std::snprintf(size, sizeof size, "%6d", i * 7 % 999999);
    out += Field(name, 12) + Field("D" + std::to_string(1000000 + i / 500).substr(1), 8) +
           Field("CAT" + std::to_string(i % 7), 10) + Field("description number " + std::to_string(i), 36) + date +
           size + "\r\n";
  }
  out += Field("\\\x1a", 80) + "\r\n";
  return Bytes(out.begin(), out.end());
}

// The record file bench/sort_run.sh wrote (QZ9_SORT_BENCH_RECORDS), else the same made here.
Bytes Catalogue() {
  if (const char* path = std::getenv("QZ9_SORT_BENCH_RECORDS")) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() == static_cast<std::size_t>(Records + 1) * RecordSize) return bytes;
  }
  return CatalogueBytes();
}

void BM_SortCsv99999(benchmark::State& state) {
  const Bytes file = Catalogue();
  std::size_t written = 0;
  for (auto _ : state) {
    std::vector<CatalogRecord> records = *RecordsOf(file, Records);
    std::vector<int> order = SelectRecords(records, Selection{});
    std::string csv = CsvFile(records, order);
    written = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  state.counters["bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_SortCsv99999)->Unit(benchmark::kMillisecond);

// The two halves of BM_SortCsv99999 on their own.
void BM_SelectByName99999(benchmark::State& state) {
  const std::vector<CatalogRecord> records = *RecordsOf(Catalogue(), Records);
  for (auto _ : state) {
    std::vector<int> order = SelectRecords(records, Selection{});
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_SelectByName99999)->Unit(benchmark::kMillisecond);

void BM_Csv99999(benchmark::State& state) {
  const std::vector<CatalogRecord> records = *RecordsOf(Catalogue(), Records);
  const std::vector<int> order = SelectRecords(records, Selection{});
  for (auto _ : state) {
    std::string csv = CsvFile(records, order);
    benchmark::DoNotOptimize(csv.data());
  }
}
BENCHMARK(BM_Csv99999)->Unit(benchmark::kMillisecond);

void BM_SortReport99999ByDisk(benchmark::State& state) {
  const Bytes file = Catalogue();
  Selection by;
  by.by = SortKey::Disk;
  for (auto _ : state) {
    std::vector<CatalogRecord> records = *RecordsOf(file, Records);
    std::vector<int> order = SelectRecords(records, by);
    Bytes text = ReportFileBytes(ReportPages(ReportBody(records, order, by.by), by, "12-22-1986"));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_SortReport99999ByDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz9
