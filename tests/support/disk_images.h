// Diskette images for tests: made by mkfs.fat and mtools in a temporary folder (the
// independent oracle), or built byte by byte for what those tools cannot make.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace qz9::test {

// A temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct ToolResult {
  int status = -1;  // exit status; -1 when the command did not end normally
  std::string output;
};
// Runs a shell command line with mtools' geometry checks off.
ToolResult RunTool(const std::string& commandLine);
std::string ShellQuote(const std::string& word);
// mkfs.fat, mtools and fsck.fat can be run.
bool ToolsAvailable();

struct DiskFile {
  DiskFile(std::string name_, std::string content_, std::string stamp_ = "1986-05-04 12:00:00",
           std::string attributes_ = "")
      : name(std::move(name_)), content(std::move(content_)), stamp(std::move(stamp_)), attributes(std::move(attributes_)) {}
  std::string name;        // DOS name as given to mcopy, e.g. "README.TXT" (a long name gets a fragment)
  std::string content;     // bytes
  std::string stamp;       // for touch -d, kept by mcopy -m
  std::string attributes;  // for mattrib, e.g. "+h" or "+r +s"
};

enum class Formatter { MkfsFat, Mformat };

struct DiskLayout {
  DiskLayout(int kilobytes_ = 360, std::string label_ = "", std::vector<DiskFile> files_ = {},
           std::vector<std::string> subdirectories_ = {}, std::vector<std::string> deleted_ = {})
      : kilobytes(kilobytes_), label(std::move(label_)), files(std::move(files_)),
        subdirectories(std::move(subdirectories_)), deleted(std::move(deleted_)) {}
  int kilobytes;  // 160, 180, 320, 360, 720, 1200, 1440, 2880, or 1680 (a layout of no standard kind)
  std::string label;  // none when empty
  std::vector<DiskFile> files;
  std::vector<std::string> subdirectories;
  std::vector<std::string> deleted;  // copied after the first file, then removed with mdel
  Formatter formatter = Formatter::MkfsFat;
};

// Formats with mkfs.fat (or mformat) at the kind's standard geometry and fills the root with
// mtools (one mcopy for many plain files).
// Throws std::runtime_error when a tool fails.
Bytes MakeImage(const DiskLayout& layout);
// Writes bytes to a file.
void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

// The folder of the real diskettes: QZ9_REAL_DISKS from the environment when set, else the
// build's QZ9_REAL_DISKS cache variable.
std::string RealDisksFolder();
// Why the tests that read the real diskettes skip (the folder and how to point at another),
// or an empty text when the folder holds them.
std::string RealDisksMissing(const std::string& folder);

// fsck.fat -n on the image: status 0 when it found nothing to mend.
ToolResult CheckImage(const Bytes& image);
// fsck.fat found nothing to mend, apart from its false alarm about a label in a boot
// sector older than DOS 4 (which has no room for one).
bool FsckClean(const ToolResult& fsck);
// mtype: the file's bytes as mtools reads them; nothing when it fails.
std::optional<Bytes> ToolReadFile(const Bytes& image, const std::string& dosName);

// One line of `mdir -a` for the root directory.
struct MdirRow {
  std::string name;  // 8 characters, blank-padded
  std::string ext;   // 3 characters, blank-padded
  bool directory = false;
  std::uint32_t size = 0;
  std::string date;  // YYYY-MM-DD
};
std::vector<MdirRow> Mdir(const Bytes& image);
// The label mdir reports, trailing blanks removed; empty when the disk has none.
std::string MdirLabel(const Bytes& image);

// A FAT12 image built in code: the standard layout of a media byte (FE, FC, FF, FD) with
// a parameter block, both FATs starting with the media byte, and root entries set one by one.
class ImageBuilder {
 public:
  explicit ImageBuilder(std::uint8_t media, bool parameterBlock = true);
  // name11: 8 name and 3 extension bytes; date: the DOS date word.
  ImageBuilder& Entry(unsigned slot, const std::string& name11, std::uint8_t attribute, std::uint16_t date,
                      std::uint32_t size, std::uint16_t firstCluster = 0);
  ImageBuilder& RawEntry(unsigned slot, const std::array<std::uint8_t, 32>& bytes);
  ImageBuilder& FillRoot(std::uint8_t firstByte, std::uint8_t rest);
  // The media byte of the first FAT (sector 1) alone.
  ImageBuilder& FatMedia(std::uint8_t media);
  // FAT entry n in every copy.
  ImageBuilder& Fat(unsigned n, unsigned value);
  ImageBuilder& ZeroParameterBlock();
  Bytes Build() const { return bytes_; }
  unsigned RootStart() const { return rootStart_; }

 private:
  Bytes bytes_;
  unsigned rootStart_ = 0;
  unsigned fatSectors_ = 0;
  unsigned fatCount_ = 2;
  unsigned rootEntries_ = 64;
};

// The 32 bytes of a directory entry.
std::array<std::uint8_t, 32> EntryBytes(const std::string& name11, std::uint8_t attribute, std::uint16_t date,
                                        std::uint32_t size, std::uint16_t firstCluster = 0);

}  // namespace qz9::test
