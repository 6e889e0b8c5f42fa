// What the in-process benchmarks over the real file system share: a program whose drive A is
// an image file and drive C a host folder, the folder itself, and the images bench/run.sh makes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "catalog/catalog.h"
#include "platform/drives.h"
#include "platform/host/posix_fs.h"
#include "shell/program.h"
#include "shell/shell.h"
#include "testing/memory_machine.h"

namespace qz9::bench {

// Drive A the image, drive C (current) a host folder with the shipped parameter file and its
// catalogue; keys scripted, screen in memory.
struct HostProgram {
  HostProgram(const std::string& image, const std::string& folder) : drives(posix, 2) {
    drives.AddImage('A', image);
    drives.MapFolder('C', folder);
    drives.SetCurrent('C');
    FillBuiltInParameters(p.ParameterTable);
    LoadParameterFile(p);
    LoadDiskIndex(p);
  }
  PosixFs posix;
  Drives drives;
  MemoryMachine mm;
  Machine machine{mm.display, mm.keyboard, mm.speaker, mm.clock, mm.printer, mm.launcher, drives, mm.options};
  Program p{machine};
};

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A folder for drive C under the temporary directory, removed at the end.
class DataFolder {
 public:
  DataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz9-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::copy_file(std::filesystem::path(QZ9_SOURCE_DIR) / "demo" / "QZ9-PGM.DTA", path_ / "QZ9-PGM.DTA");
  }
  ~DataFolder() { std::filesystem::remove_all(path_); }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  // An empty catalogue: an index of no disks and an empty record file.
  void EmptyCatalogue() {
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      if (entry.path().filename() != "QZ9-PGM.DTA") std::filesystem::remove(entry.path());
    WriteHostFile(path_ / "QZ9.DT2", std::string("0\r\n0\r\n\x1a"));
    WriteHostFile(path_ / "QZ9.DTA", "");
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The image file the environment variable names, or nothing with the benchmark skipped.
inline const char* ImageNamed(benchmark::State& state, const char* variable) {
  const char* image = std::getenv(variable);
  if (!image || !std::filesystem::is_regular_file(image)) {
    state.SkipWithError((std::string(variable) + " names no diskette image").c_str());
    return nullptr;
  }
  return image;
}

}  // namespace qz9::bench
