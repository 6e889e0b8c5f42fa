// Diskette images, each beside a peer measured in the same run:
//   a full 1.44M directory (224 entries) read as option 1 reads it, beside a bare pread of its
//   14 root sectors; opening an IMD and a TD0 image (decoded by libdsk in its child process)
//   and reading their boot sector, beside the same of the raw image; loading a changer of
//   1,000 images from a pattern, beside glob(3) of the same pattern; every member of a zip of
//   2,000 one-byte members, and every image of a tgz of 400 360K images, listed and opened
//   (its boot sector read), beside the same 400 images opened from a folder.
// The images are made once by mkfs.fat, mcopy and dsktrans in a temporary folder (the 1,000
// images are hard links of one).
//
//   qz9_bench --benchmark_filter='Diskette'
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/reader_screen.h"
#include "platform/disk/diskette.h"
#include "platform/drives.h"
#include "platform/host/posix_fs.h"
#include "read/program.h"
#include "testing/test_program.h"

namespace qz9 {
namespace {

namespace fs = std::filesystem;

struct Images {
  fs::path dir;
  std::string full144, imd, td0, pattern, zip2000, tgz400, folder400;
  std::string problem;

  Images() {
    std::string pattern_ = (fs::temp_directory_path() / "qz9-disk-bench-XXXXXX").string();
    if (!::mkdtemp(pattern_.data())) {
      problem = "mkdtemp failed";
      return;
    }
    dir = pattern_;
    full144 = (dir / "full144.img").string();
    imd = (dir / "full144.imd").string();
    td0 = (dir / "full144.td0").string();
    pattern = (dir / "many").string() + "/DISK*.IMG";
    zip2000 = (dir / "many.zip").string();
    tgz400 = (dir / "images.tgz").string();
    folder400 = (dir / "four").string();
    const std::string d = dir.string();
    // 224 files of 1 to 224 bytes on a 1.44M disk, one mcopy; then its IMD and TD0 copies, and
    // 1,000 names for one 360K image.
    std::string script = "set -e; cd '" + d + "'; export MTOOLS_SKIP_CHECK=1; mkdir files many; " +
                         "for i in $(seq 1 224); do head -c $i /dev/zero | tr '\\0' x > files/F$i.TXT; done; " +
                         "mkfs.fat -C --invariant -F 12 -f 2 -R 1 -a -M 0xF0 -s 1 -r 224 -g 2/18 full144.img 1440 >/dev/null; " +
                         "mcopy -i full144.img files/* ::; " +
                         "dsktrans -itype raw -otype imd full144.img full144.imd >/dev/null 2>&1; " +
                         "dsktrans -itype raw -otype tele full144.img full144.td0 >/dev/null 2>&1; " +
                         "mkfs.fat -C --invariant many/DISK1.IMG 360 >/dev/null; " +
                         "for i in $(seq 2 1000); do ln many/DISK1.IMG many/DISK$i.IMG; done; " +
                         "python3 -c \"import zipfile; z = zipfile.ZipFile('many.zip', 'w'); "
                         "[z.writestr('m%04d.img' % i, b'x') for i in range(2000)]; z.close()\"; " +
                         "mkdir four; for i in $(seq 1 400); do ln many/DISK1.IMG four/DISK$i.IMG; done; " +
                         "tar -C four --hard-dereference -czf images.tgz .";
    std::ofstream((dir / "make.sh").string()) << script << "\n";
    if (std::system(("sh '" + d + "/make.sh' >/dev/null 2>&1").c_str()) != 0) problem = "mkfs.fat, mtools or dsktrans failed";
  }
  ~Images() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

const Images& TheImages(benchmark::State& state) {
  static const Images images;
  if (!images.problem.empty()) state.SkipWithError(images.problem.c_str());
  return images;
}

// A program over the host's files with drive A holding one image.
struct HostDrives {
  PosixFs posix;
  Drives drives{posix, 2};
};
struct HostProgram : HostDrives, test::TestProgram {
  explicit HostProgram(const std::string& image) : TestProgram(drives) { drives.AddImage('A', image); }
};

void BM_DisketteFull144DirectoryRead(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (!im.problem.empty()) return;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = std::make_unique<HostProgram>(im.full144);
    state.ResumeTiming();
    ReadDirectoryShown(h->p, h->p.reader, 0);
    state.PauseTiming();
    if (h->p.reader.EntryList.count != 224) state.SkipWithError("the directory did not read whole");
    h.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DisketteFull144DirectoryRead)->Unit(benchmark::kMicrosecond);

// The drive's part of that read alone: the free-space query and the sectors option 1 reads
// (the first FAT sector, the boot sector, the 14 root sectors in one read), without decoding
// or the screen.
void BM_DisketteFull144SectorReads(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (!im.problem.empty()) return;
  PosixFs posix;
  Drives drives(posix, 2);
  drives.AddImage('A', im.full144);
  std::uint8_t sector[512], root[14 * 512];
  for (auto _ : state) {
    benchmark::DoNotOptimize(drives.FreeSpaceQuery(1));
    for (unsigned s : {1u, 0u}) benchmark::DoNotOptimize(drives.SectorReader(0, s, sector));
    benchmark::DoNotOptimize(drives.SectorRunReader(0, 19, 14, root));
  }
}
BENCHMARK(BM_DisketteFull144SectorReads)->Unit(benchmark::kMicrosecond);

// The peer: open the image, pread its 14 root sectors one by one, close.
void BM_DisketteFull144BarePread(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (!im.problem.empty()) return;
  char sector[512];
  for (auto _ : state) {
    int fd = ::open(im.full144.c_str(), O_RDONLY);
    for (int s = 19; s < 33; ++s) benchmark::DoNotOptimize(::pread(fd, sector, sizeof sector, s * 512L));
    ::close(fd);
  }
}
BENCHMARK(BM_DisketteFull144BarePread)->Unit(benchmark::kMicrosecond);

// Opening an image when it is first read, and reading its boot sector.
void OpenAndReadBoot(benchmark::State& state, const std::string& path) {
  PosixFs posix;
  std::uint8_t sector[512];
  for (auto _ : state) {
    auto device = OpenDiskette(posix, ImageSource{path, ""});
    if (device->Read(0, 1, sector) != SectorOk) state.SkipWithError("the boot sector could not be read");
  }
}
void BM_DisketteOpenRaw(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (im.problem.empty()) OpenAndReadBoot(state, im.full144);
}
void BM_DisketteOpenImd(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (im.problem.empty()) OpenAndReadBoot(state, im.imd);
}
void BM_DisketteOpenTd0(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (im.problem.empty()) OpenAndReadBoot(state, im.td0);
}
BENCHMARK(BM_DisketteOpenRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisketteOpenImd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisketteOpenTd0)->Unit(benchmark::kMillisecond);

// A changer of 1,000 images from a pattern, as the drive map builds it before the first screen.
void BM_DisketteChanger1000FromPattern(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (!im.problem.empty()) return;
  PosixFs posix;
  MachineOptions options;
  options.drives = {{'A', im.pattern}};
  for (auto _ : state) {
    Drives drives(posix, 2);
    if (!MapDrives(drives, options, im.dir.string()).empty() || drives.Images('A').size() != 1000)
      state.SkipWithError("the changer did not load");
  }
}
BENCHMARK(BM_DisketteChanger1000FromPattern)->Unit(benchmark::kMillisecond);

// The peer: glob(3) of the same pattern, as a shell would expand it.
void BM_DisketteChanger1000Glob(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (!im.problem.empty()) return;
  for (auto _ : state) {
    glob_t g{};
    if (::glob(im.pattern.c_str(), 0, nullptr, &g) != 0 || g.gl_pathc != 1000) state.SkipWithError("glob failed");
    ::globfree(&g);
  }
}
BENCHMARK(BM_DisketteChanger1000Glob)->Unit(benchmark::kMillisecond);

// Every image of an archive (or a folder) listed and opened, its boot sector read, as qz9-import
// reads them one after another.
void OpenEvery(benchmark::State& state, const std::string& path, std::size_t count, bool folder) {
  PosixFs posix;
  std::uint8_t sector[512];
  for (auto _ : state) {
    std::vector<ImageSource> images;
    if (folder) {
      for (std::size_t i = 1; i <= count; ++i) images.push_back({path + "/DISK" + std::to_string(i) + ".IMG", ""});
    } else {
      images = ListImages(posix, path).images;
    }
    if (images.size() != count) state.SkipWithError("the images were not all listed");
    for (const ImageSource& image : images) OpenDiskette(posix, image)->Read(0, 1, sector);
  }
}
void BM_DisketteZip2000MembersEachOpened(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (im.problem.empty()) OpenEvery(state, im.zip2000, 2000, false);
}
void BM_DisketteTgz400ImagesEachOpened(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (im.problem.empty()) OpenEvery(state, im.tgz400, 400, false);
}
void BM_DisketteFolder400ImagesEachOpened(benchmark::State& state) {
  const Images& im = TheImages(state);
  if (im.problem.empty()) OpenEvery(state, im.folder400, 400, true);
}
BENCHMARK(BM_DisketteZip2000MembersEachOpened)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisketteTgz400ImagesEachOpened)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisketteFolder400ImagesEachOpened)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz9
