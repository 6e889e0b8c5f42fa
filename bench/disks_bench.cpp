// The diskette formats in process, each beside its floor in the same run: the directory of a
// full 1.44 MB diskette (224 root entries) read through its drive beside open, one pread of
// its 14 root sectors and close; and the same 360 KB diskette opened and its directory read as
// a raw image, an ImageDisk (IMD) and a TeleDisk (TD0) copy (bench/run.sh makes them with
// mkfs.fat, mcopy and dsktrans).
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "host_program.h"

namespace qz9 {
namespace {

using bench::DataFolder;
using bench::HostProgram;

// The drive prompt answered for a fresh program: the image opened (a container decoded), the
// boot sector, the FAT and the root directory read.
void ReadDirectory(benchmark::State& state, const char* image, int entries) {
  DataFolder folder;
  folder.EmptyCatalogue();
  for (auto _ : state) {
    state.PauseTiming();
    auto h = std::make_unique<HostProgram>(image, folder.Path());
    h->mm.keyboard.Type("a");
    state.ResumeTiming();
    ReadDiskDirectory(h->p);
    state.PauseTiming();
    if (h->p.reader.EntryList.count != entries) state.SkipWithError("the directory did not read whole");
    h.reset();
    state.ResumeTiming();
  }
  state.counters["entries"] = entries;
}

void BM_ReadFullDirectory144(benchmark::State& state) {
  if (const char* image = bench::ImageNamed(state, "QZ9_BENCH_IMAGE_144")) ReadDirectory(state, image, 224);
}
BENCHMARK(BM_ReadFullDirectory144)->Unit(benchmark::kMillisecond);

// The floor: the 14 sectors of a 1.44 MB root directory (after the boot sector and two FATs of
// nine sectors) in one pread, the file opened and closed around it.
void BM_PreadRootSectors144(benchmark::State& state) {
  const char* image = bench::ImageNamed(state, "QZ9_BENCH_IMAGE_144");
  if (!image) return;
  std::vector<char> sectors(14 * 512);
  for (auto _ : state) {
    const int fd = ::open(image, O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, sectors.data(), sectors.size(), 19 * 512);
    if (fd >= 0) ::close(fd);
    if (n != static_cast<ssize_t>(sectors.size())) state.SkipWithError("the root sectors could not be read");
    benchmark::DoNotOptimize(sectors.data());
  }
}
BENCHMARK(BM_PreadRootSectors144)->Unit(benchmark::kMillisecond);

void BM_OpenImage(benchmark::State& state, const char* variable) {
  if (const char* image = bench::ImageNamed(state, variable)) ReadDirectory(state, image, 112);
}
BENCHMARK_CAPTURE(BM_OpenImage, raw, "QZ9_BENCH_IMAGE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenImage, imd, "QZ9_BENCH_IMAGE_IMD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenImage, td0, "QZ9_BENCH_IMAGE_TD0")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz9
