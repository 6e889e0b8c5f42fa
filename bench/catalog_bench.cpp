// The catalogue store's two heavy operations on a full catalogue: a purge of 9999 records
// (200 disks, a third of the records deleted) and an update of a 112-entry disk by full scan of
// the same size of catalogue.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/bench_records.h"
#include "store/catalog.h"
#include "testing/test_program.h"
#include "read/program.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

namespace qz9 {
namespace {

using bench::Digits;
using bench::Field;

struct BenchProgram : test::TestProgram {
  BenchProgram() { CatalogueOnC(); }
};

std::string FileName(int i) { return "F" + Digits(i, 4, '0') + "   .COM"; }

std::string Record(const std::string& fileName, const std::string& disk) {
  return Field(fileName, 12) + Field(disk, 8) + Field("", 46) + "01/01/87" + "   100" + "\r\n";
}

std::string DiskName(int d) { return "D" + Digits(d, 7, '0'); }

struct Files {
  std::string dta, dt2;
};

// Disks of the given sizes one after another; every third record deleted when asked;
// the last disk's range left unset when asked.
Files Catalogue(const std::vector<int>& sizes, bool deleteThird, bool lastUnset) {
  Files f;
  std::string lines;
  int n = 0;
  for (std::size_t d = 0; d < sizes.size(); ++d) {
    const int first = n + 1;
    for (int i = 0; i < sizes[d]; ++i) {
      ++n;
      f.dta += deleteThird && n % 3 == 0 ? std::string(80, '/') + "\r\n" : Record(FileName(i), DiskName(int(d)));
    }
    std::string text = Field(DiskName(int(d)) + " Double-Sided 9-sect 100K free", 38);
    if (lastUnset && d + 1 == sizes.size()) {
      lines += "\"" + text + "\"\r\n";
    } else {
      lines += "\"" + text + Digits(first, 5, ' ') + Digits(n, 5, ' ') + "\"\r\n";
    }
  }
  f.dta += "\\\x1A" + std::string(78, ' ') + "\r\n";
  f.dt2 = std::to_string(sizes.size()) + "\r\n" + std::to_string(n) + "\r\n" + lines + "\x1A";
  return f;
}

void Load(BenchProgram& b, const Files& f) {
  b.mm.fs.Put("/c/QZ9.dta", f.dta);
  b.mm.fs.Put("/c/QZ9.dt2", f.dt2);
  LoadDiskIndex(b.p);
}

void BM_PurgeFullCatalogue(benchmark::State& state) {
  std::vector<int> sizes(200, 50);
  sizes.back() = 49;  // 9999 records
  const Files files = Catalogue(sizes, true, false);
  long reads = 0, writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<BenchProgram>();
    Load(*b, files);
    state.ResumeTiming();
    PurgeCatalog(b->p);
    state.PauseTiming();
    reads = b->p.catalog.lastReads;
    writes = b->p.catalog.lastWrites;
    if (b->p.catalog.DiskIndex.recordCount != 6666) state.SkipWithError("purge kept the wrong records");
    b.reset();
    state.ResumeTiming();
  }
  state.counters["record_reads"] = double(reads);
  state.counters["record_writes"] = double(writes);
}
BENCHMARK(BM_PurgeFullCatalogue)->Unit(benchmark::kMillisecond);

void BM_UpdateByFullScan(benchmark::State& state) {
  // A full catalogue: 199 disks of 49 or 50 records, then the 112-entry disk whose index line
  // has no range; 200 disks, 9999 records.
  std::vector<int> sizes(199, 49);
  std::fill_n(sizes.begin(), 136, 50);
  sizes.push_back(112);
  const Files files = Catalogue(sizes, false, true);
  const std::string disk = DiskName(199);
  long reads = 0, writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<BenchProgram>();
    Load(*b, files);
    Reader& r = b->p.reader;
    r.EntryList.count = 112;
    for (int i = 1; i <= 112; ++i) {
      DirectoryEntry& e = r.EntryList.rows[static_cast<std::size_t>(i)];
      e.name = FileName(i - 1);
      e.date = "02/02/88";
      e.size = " 200";
    }
    r.currentDiskName = disk;
    r.updateFlag = true;
    r.diskPosition = FindDiskByName(b->p, disk);
    r.DiskType = 6;
    r.freeSpaceText = " 100";
    b->mm.keyboard.Type("\r\r");  // the pause after 63 lines and the last one
    state.ResumeTiming();
    OpenCatalog(b->p);
    AddDiskToCatalog(b->p);
    state.PauseTiming();
    reads = b->p.catalog.lastReads;
    writes = b->p.catalog.lastWrites;
    const DiskIndexEntry& e = b->p.catalog.DiskIndex.entries[200];
    if (e.firstRecord != 9888 || e.lastRecord != 9999 || b->p.catalog.DiskIndex.recordCount != 9999)
      state.SkipWithError("update rebuilt the wrong range");
    b.reset();
    state.ResumeTiming();
  }
  state.counters["record_reads"] = double(reads);
  state.counters["record_writes"] = double(writes);
}
BENCHMARK(BM_UpdateByFullScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz9
