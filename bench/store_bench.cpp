// The commit's cost as the catalogue grows: 1,200 disks of 10 files added one by one to a
// catalogue in a real folder (flushed writes, renames), as qz9-import adds them. The first 100
// adds and the last 100 are compared: time, bytes written into the record file in place and
// into the journal, and bytes of the index (which holds a line per disk and is written whole).
// And one disk added to a catalogue of 99,989 records beside one added to an empty catalogue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/catalog.h"
#include "platform/host/posix_fs.h"
#include "reader/reader.h"
#include "testing/test_program.h"

namespace qz9 {
namespace {

constexpr int Disks = 1200;
constexpr int FilesPerDisk = 10;
constexpr int Window = 100;

// The program rig over drive C mapped to a new folder, the catalogue on C.
struct HostCatalogue {
  HostCatalogue() {
    char pattern[] = "/tmp/qz9-store-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    drives.MapFolder('C', folder);
    drives.SetCurrent('C');
    rig.CatalogueOnC();
    p.catalog.batchLocking = true;
    p.catalog.StartNewCatalog = true;
  }
  ~HostCatalogue() { std::filesystem::remove_all(folder); }

  std::string folder;
  PosixFs fs;
  Drives drives{fs, 2};
  test::TestProgram rig{drives};
  Context& p = rig.p;
};

EntryList DiskRows(int d) {
  EntryList list;
  list.count = FilesPerDisk;
  list.volumeNameRow = 1;
  for (int i = 1; i <= FilesPerDisk; ++i) {
    DirectoryEntry& e = list.rows[static_cast<std::size_t>(i)];
    e.name = i == 1 ? "D" + std::to_string(d) : "FILE" + std::to_string(i) + "   .COM";
    e.name.resize(12, ' ');
    e.date = "05/04/86";
    e.size = " 1000";
  }
  return list;
}

void BM_TwelveHundredAdds(benchmark::State& state) {
  for (auto _ : state) {
    HostCatalogue h;
    double time[2] = {0, 0}, records[2] = {0, 0}, index[2] = {0, 0};
    for (int d = 1; d <= Disks; ++d) {
      char name[9];
      std::snprintf(name, sizeof name, "D%04d", d);
      const auto start = std::chrono::steady_clock::now();
      ChangeResult r = AddDisk(h.p, DiskIndexText(name, DiskTypeTable[2].name, 354), DiskRows(d));
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      if (r.outcome != ChangeResult::Outcome::Done) {
        state.SkipWithError(r.message.c_str());
        return;
      }
      const int window = d <= Window ? 0 : d > Disks - Window ? 1 : -1;
      if (window < 0) continue;
      time[window] += us;
      records[window] += double(h.p.catalog.lastCommitRecordBytes + h.p.catalog.lastCommitJournalBytes);
      index[window] += double(h.p.catalog.lastCommitIndexBytes);
    }
    state.counters["first100_us_per_add"] = time[0] / Window;
    state.counters["last100_us_per_add"] = time[1] / Window;
    state.counters["time_last_over_first"] = time[1] / time[0];
    state.counters["first100_record_bytes_per_add"] = records[0] / Window;
    state.counters["last100_record_bytes_per_add"] = records[1] / Window;
    state.counters["record_bytes_last_over_first"] = records[1] / records[0];
    state.counters["first100_index_bytes_per_add"] = index[0] / Window;
    state.counters["last100_index_bytes_per_add"] = index[1] / Window;
  }
}
BENCHMARK(BM_TwelveHundredAdds)->Unit(benchmark::kMillisecond)->Iterations(1);

// Writes a catalogue of `records` records, 11 a disk, into the folder (nothing for none).
void WriteCatalogue(const std::string& folder, int records) {
  if (records == 0) return;
  DiskIndex x;
  std::string dta;
  dta.reserve(static_cast<std::size_t>(records + 1) * RecordSize);
  CatalogRecord r;
  for (int n = 1; n <= records; ++n) {
    const int disk = (n - 1) / 11 + 1;
    char name[24], diskName[24];
    std::snprintf(name, sizeof name, "F%05d  .COM", n % 100000);
    std::snprintf(diskName, sizeof diskName, "B%07d", disk);
    r = CatalogRecord();
    r.SetFileName(name);
    r.SetDiskName(diskName);
    r.SetDate("05/04/86");
    r.SetSize(" 1000");
    r.SetLineEnd();
    dta.append(r.bytes.data(), RecordSize);
    if (disk > x.diskCount) {
      x.diskCount = disk;
      x.entries[static_cast<std::size_t>(disk)] = {DiskIndexText(diskName, DiskTypeTable[2].name, 354), n, n};
    }
    x.entries[static_cast<std::size_t>(disk)].lastRecord = n;
  }
  x.recordCount = records;
  r = CatalogRecord();
  r.SetWholeRecord(EndMarkerText);
  r.SetLineEnd();
  dta.append(r.bytes.data(), RecordSize);
  std::ofstream(folder + "/QZ9.dta", std::ios::binary) << dta;
  const Bytes dt2 = FormatIndexFile(x);
  std::ofstream(folder + "/QZ9.dt2", std::ios::binary).write(reinterpret_cast<const char*>(dt2.data()),
                                                             static_cast<std::streamsize>(dt2.size()));
}

// One disk of 10 files added to a catalogue of state.range(0) records: the time of the add
// and the bytes it wrote (record file, journal, index).
void BM_AddOneDisk(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = std::make_unique<HostCatalogue>();
    WriteCatalogue(h->folder, records);
    h->p.catalog.StartNewCatalog = records == 0;
    state.ResumeTiming();
    ChangeResult r = AddDisk(h->p, DiskIndexText("ADDED", DiskTypeTable[2].name, 354), DiskRows(1));
    state.PauseTiming();
    if (r.outcome != ChangeResult::Outcome::Done) {
      state.SkipWithError(r.message.c_str());
      return;
    }
    bytes = double(h->p.catalog.lastCommitRecordBytes + h->p.catalog.lastCommitJournalBytes +
                   h->p.catalog.lastCommitIndexBytes);
    h.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_written"] = bytes;
}
BENCHMARK(BM_AddOneDisk)->Arg(0)->Arg(99989)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace qz9
