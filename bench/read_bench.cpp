// Menu option 1 over the real file system, without the terminal: the diskette image named by
// QZ9_BENCH_IMAGE (a full 360 KB disk: a label and 111 files) read through its drive, and
// added to an empty catalogue in a host folder, the commit written and flushed as qz9-read does.
#include <memory>

#include "host_program.h"

namespace qz9 {
namespace {

using bench::DataFolder;
using bench::HostProgram;

constexpr int DiskEntries = 112;

const char* Image(benchmark::State& state) { return bench::ImageNamed(state, "QZ9_BENCH_IMAGE"); }

// The drive prompt answered, the directory read sector by sector and sorted.
void BM_ReadDiskDirectory(benchmark::State& state) {
  const char* image = Image(state);
  if (!image) return;
  DataFolder folder;
  folder.EmptyCatalogue();
  for (auto _ : state) {
    state.PauseTiming();
    auto h = std::make_unique<HostProgram>(image, folder.Path());
    h->mm.keyboard.Type("a");
    state.ResumeTiming();
    ReadDiskDirectory(h->p);
    SortEntries(h->p);
    state.PauseTiming();
    if (h->p.reader.EntryList.count != DiskEntries) state.SkipWithError("the directory did not read whole");
    h.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadDiskDirectory)->Unit(benchmark::kMillisecond);

// The whole of option 1 for one disk: read, sort, name (the label taken), open, add, commit.
void BM_ReadAndAddDisk(benchmark::State& state) {
  const char* image = Image(state);
  if (!image) return;
  DataFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    folder.EmptyCatalogue();
    auto h = std::make_unique<HostProgram>(image, folder.Path());
    h->mm.keyboard.Type("a\ry");  // the drive, the proposed name, yes to the add; then Esc
    state.ResumeTiming();
    RunOption(h->p, 1);
    state.PauseTiming();
    const DiskIndex& x = h->p.catalog.DiskIndex;
    if (x.diskCount != 1 || x.recordCount != DiskEntries) state.SkipWithError("the disk was not added");
    h.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadAndAddDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz9
