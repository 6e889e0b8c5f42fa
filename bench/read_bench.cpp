// Menu option 1 over the real file system, without the terminal: the diskette image named by
// QZ9_BENCH_IMAGE (a full 360 KB disk: a label and 111 files) read through its drive, and
// added to an empty catalogue in a host folder, the commit written and flushed as qz9-read does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "read/disk_change.h"
#include "app/reader_screen.h"
#include "store/catalog.h"
#include "platform/drives.h"
#include "platform/host/posix_fs.h"
#include "testing/test_program.h"
#include "read/program.h"
#include "read/shell.h"
#include "app/catalog_screens.h"

namespace qz9 {
namespace {

namespace fs = std::filesystem;

constexpr int DiskEntries = 112;

// Drive A the image, drive C (current) a host folder with the shipped parameter file and an
// empty catalogue; keys scripted, screen in memory.
struct HostDrives {
  PosixFs posix;
  Drives drives{posix, 2};
};
struct HostProgram : HostDrives, test::TestProgram {
  HostProgram(const std::string& image, const std::string& folder) : TestProgram(drives) {
    drives.AddImage('A', image);
    drives.MapFolder('C', folder);
    drives.SetCurrent('C');
    LoadParameterFile(p);
    LoadDiskIndex(p);
  }
};

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A folder for drive C under the temporary directory, removed at the end.
class DataFolder {
 public:
  DataFolder() {
    std::string pattern = (fs::temp_directory_path() / "qz9-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::copy_file(fs::path(QZ9_SOURCE_DIR) / "demo" / "QZ9-PGM.DTA", path_ / "QZ9-PGM.DTA");
  }
  ~DataFolder() { fs::remove_all(path_); }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  // An empty catalogue: an index of no disks and an empty record file.
  void EmptyCatalogue() {
    for (const auto& entry : fs::directory_iterator(path_))
      if (entry.path().filename() != "QZ9-PGM.DTA") fs::remove(entry.path());
    WriteHostFile(path_ / "QZ9.DT2", std::string("0\r\n0\r\n\x1a"));
    WriteHostFile(path_ / "QZ9.DTA", "");
  }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

// The image, or the benchmark is skipped with the reason.
const char* Image(benchmark::State& state) {
  const char* image = std::getenv("QZ9_BENCH_IMAGE");
  if (!image || !fs::is_regular_file(image)) state.SkipWithError("QZ9_BENCH_IMAGE names no diskette image");
  return image;
}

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
    SortEntriesShown(h->p, h->p.reader.EntryList);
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
