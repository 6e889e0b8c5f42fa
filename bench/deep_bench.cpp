// The deep reader over a full 1.44M diskette (a tree four folders deep, long names, and zips
// of many members beside plain files), beside the peer measured in the same run: `mdir -/ -a`
// of the image and `sha256sum` of it, as two whole processes, each iteration. The deep read
// reports the peak resident memory it adds (peak_rise_kb, from /proc/self/status after
// clear_refs) and its rows.
//
//   qz9_bench --benchmark_filter='Deep'
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/disk/deep_reader.h"
#include "platform/disk/fat12_volume.h"
#include "platform/host/posix_fs.h"

namespace qz9 {
namespace {

namespace fs = std::filesystem;

struct DeepImage {
  fs::path dir;
  std::string image;
  std::string problem;

  DeepImage() {
    std::string pattern = (fs::temp_directory_path() / "qz9-deep-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      problem = "mkdtemp failed";
      return;
    }
    dir = pattern;
    image = (dir / "deep144.img").string();
    const std::string d = dir.string();
    // 8 folders of 3 levels below TOOLS, each with 12 files of 1 to 6 K of random bytes and a
    // zip of 20 members; the rest of the disk filled with zips of text.
    std::string script =
        "set -e; cd '" + d + "'; export MTOOLS_SKIP_CHECK=1; mkfs.fat -C deep144.img 1440 >/dev/null; mmd -i deep144.img ::TOOLS; "
        "for f in 1 2 3 4 5 6 7 8; do p=\"::TOOLS/Folder number $f\"; mmd -i deep144.img \"$p\" \"$p/BIN\" \"$p/BIN/LIB\"; "
        "  mkdir -p src$f; for i in $(seq 1 12); do head -c $((i * 500)) /dev/urandom > \"src$f/file $i.dat\"; done; "
        "  (cd src$f && zip -q ../PACK$f.ZIP *.dat && for i in $(seq 13 20); do echo member $i > m$i.txt; done && zip -q ../PACK$f.ZIP m*.txt); "
        "  mcopy -i deep144.img src$f/*.dat \"$p/BIN/LIB\"; mcopy -i deep144.img PACK$f.ZIP \"$p/BIN\"; done; "
        "for i in $(seq 1 60); do seq 1 3000 | sed \"s/^/text $i line /\" > t$i.txt; done; "
        "i=0; while [ $i -lt 20 ]; do i=$((i + 1)); zip -q TEXT$i.ZIP t$((i * 3 - 2)).txt t$((i * 3 - 1)).txt t$((i * 3)).txt; "
        "  mcopy -i deep144.img TEXT$i.ZIP :: 2>/dev/null || break; done";
    std::ofstream((dir / "make.sh").string()) << script << "\n";
    if (std::system(("sh '" + d + "/make.sh' >/dev/null 2>&1").c_str()) != 0) problem = "mkfs.fat, mtools or zip failed";
  }
  ~DeepImage() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

const DeepImage& TheImage(benchmark::State& state) {
  static const DeepImage image;
  if (!image.problem.empty()) state.SkipWithError(image.problem.c_str());
  return image;
}

long PeakKilobytes(bool reset) {
  if (reset)
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
  long kb = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
  }
  return kb;
}

void BM_DeepReadFull144(benchmark::State& state) {
  const DeepImage& im = TheImage(state);
  if (!im.problem.empty()) return;
  PosixFs posix;
  std::size_t rows = 0, archived = 0;
  long rise = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long base = PeakKilobytes(true);
    state.ResumeTiming();
    Fat12Volume volume(posix, im.image, false);
    DeepListing listing = ReadDeep(volume);
    state.PauseTiming();
    rise = std::max(rise, PeakKilobytes(false) - base);
    rows = listing.rows.size();
    archived = 0;
    for (const DeepRow& r : listing.rows) archived += !r.inArchive.empty();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["members"] = static_cast<double>(archived);
  state.counters["peak_rise_kb"] = static_cast<double>(rise);
}
BENCHMARK(BM_DeepReadFull144)->Unit(benchmark::kMillisecond);

// The peer: the whole tree listed by mdir and the image's checksum by sha256sum.
void BM_DeepPeerMdirSha256(benchmark::State& state) {
  const DeepImage& im = TheImage(state);
  if (!im.problem.empty()) return;
  const std::string command = "MTOOLS_SKIP_CHECK=1 mdir -/ -a -i '" + im.image + "' :: >/dev/null && sha256sum '" + im.image +
                              "' >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("mdir or sha256sum failed");
}
BENCHMARK(BM_DeepPeerMdirSha256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz9
