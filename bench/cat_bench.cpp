// Add Categories in process: F2's category list over a catalogue of 99,999 records (beside a
// plain pass over the same bytes), the screen cells a Down key changes (all the terminal is
// sent), and what one row's save writes: one 82-byte write, flushed, and nothing else.
#include <benchmark/benchmark.h>

#include <string>

#include "cat/categories.h"
#include "bench/bench_records.h"
#include "testing/test_context.h"
#include "testing/test_program.h"

namespace qz9 {
namespace {

using bench::Field;

std::string Rec(int i, const std::string& disk, const std::string& category) {
  return Field("F" + std::to_string(i % 10000) + ".COM", 12) + Field(disk, 8) + Field(category, 10) + Field("", 36) +
         "01/01/87" + "   100" + "\r\n";
}

// 99,999 records of 1,000 disks, 40 categories and blank ones among them.
const std::string& BigCatalogue() {
  static const std::string bytes = [] {
    std::string out;
    out.reserve(100000 * RecordSize);
    for (int i = 1; i <= 99999; ++i)
      out += Rec(i, "D" + std::to_string(i % 1000), i % 5 == 0 ? "" : "CAT" + std::to_string(i % 40));
    return out + "\\\x1A" + std::string(78, ' ') + "\r\n";
  }();
  return bytes;
}

void BM_CategoryList99999(benchmark::State& state) {
  const std::string& bytes = BigCatalogue();
  for (auto _ : state) benchmark::DoNotOptimize(CategoriesInUse(bytes, 99999));
}
BENCHMARK(BM_CategoryList99999)->Unit(benchmark::kMillisecond);

// The peer: one pass over the same records, counting the blank categories.
void BM_PlainPass99999(benchmark::State& state) {
  const std::string& bytes = BigCatalogue();
  for (auto _ : state) {
    int blank = 0;
    for (std::size_t at = 0; at + RecordSize <= bytes.size(); at += RecordSize)
      blank += bytes.compare(at + CategoryOffset, CategoryWidth, "          ") == 0;
    benchmark::DoNotOptimize(blank);
  }
}
BENCHMARK(BM_PlainPass99999)->Unit(benchmark::kMillisecond);

struct BenchPage {
  BenchPage() {
    t.p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    std::string bytes;
    for (int i = 1; i <= 40; ++i) bytes += Rec(i, "DISK", "");
    bytes += "\\\x1A" + std::string(78, ' ') + "\r\n";
    t.fs().Put("/c/QZ9.dta", bytes);
    t.fs().Put("/c/QZ9.dt2", "1\r\n40\r\n\"DISK     Double-Sided 9-sect 300K free    1   40\"\r\n\x1A");
    t.p.catalog.DiskIndex = ParseIndexFile(t.fs().files["/c/QZ9.dt2"]).index;
  }
  std::string Records() { return test::ToString(t.fs().files["/c/QZ9.dta"]); }
  test::TestContext t;
};

// Cells of the visible page that differ from the page shown at the previous key read.
void BM_CellsPerDownKey(benchmark::State& state) {
  long cells = 0, keys = 0;
  for (auto _ : state) {
    BenchPage page;
    Context& p = page.t.p;
    for (int i = 0; i < 30; ++i) page.t.keys().Press(KeyCode::Down);
    page.t.keys().Type("\x1b");
    qz9::Page before = p.console.Screen.PageCells(0);
    int reads = 0;
    page.t.keys().onRead = [&] {
      const qz9::Page& now = p.console.Screen.PageCells(p.console.Screen.VisiblePage());
      if (++reads > 1 && reads <= 31) {
        for (int r = 0; r < ScreenRows; ++r)
          for (int c = 0; c < ScreenColumns; ++c) cells += !(now[r][c] == before[r][c]);
        ++keys;
      }
      before = now;
    };
    EditDiskPage(p, 1, page.Records());
  }
  state.counters["cells_per_down"] = benchmark::Counter(static_cast<double>(cells) / static_cast<double>(keys));
}
BENCHMARK(BM_CellsPerDownKey)->Unit(benchmark::kMillisecond)->Iterations(20);

// A store that counts what reaches it.
class CountingFs : public MemoryFs {
 public:
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override {
    if (path.size() >= 8 && path.compare(path.size() - 8, 8, "/QZ9.dta") == 0) {
      ++writes;
      written += static_cast<long>(bytes.size());
    }
    return MemoryFs::WriteAt(path, offset, bytes);
  }
  bool ReplaceAtomically(const std::string& path, const Bytes& bytes) override {
    ++replaced;
    return MemoryFs::ReplaceAtomically(path, bytes);
  }
  long writes = 0, written = 0, replaced = 0;
};

void BM_RowSave(benchmark::State& state) {
  long writes = 0, written = 0, replaced = 0, saves = 0;
  for (auto _ : state) {
    CountingFs fs;
    fs.AddDirectory("/");
    fs.AddDirectory("/c");
    Drives drives(fs, 2);
    drives.MapFolder('C', "/c");
    drives.SetCurrent('C');
    test::TestProgram rig(drives);
    Context& p = rig.p;
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    BenchPage source;
    fs.Put("/c/QZ9.dta", source.t.fs().files["/c/QZ9.dta"]);
    fs.Put("/c/QZ9.dt2", source.t.fs().files["/c/QZ9.dt2"]);
    p.catalog.DiskIndex = source.t.p.catalog.DiskIndex;
    rig.keys().Type("GAMES");
    rig.keys().Press(KeyCode::Down);  // the row is left: one save
    rig.keys().Type("\x1b");
    EditDiskPage(p, 1, test::ToString(fs.files["/c/QZ9.dta"]));
    writes += fs.writes;
    written += fs.written;
    replaced += fs.replaced;
    ++saves;
  }
  // WriteAt writes in place and flushes once: a write is a flush.
  state.counters["writes_per_save"] = benchmark::Counter(static_cast<double>(writes) / saves);
  state.counters["flushes_per_save"] = benchmark::Counter(static_cast<double>(writes) / saves);
  state.counters["bytes_per_save"] = benchmark::Counter(static_cast<double>(written) / saves);
  state.counters["whole_files_per_save"] = benchmark::Counter(static_cast<double>(replaced) / saves);
}
BENCHMARK(BM_RowSave)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qz9
