// Test diskette images: tool-made ones in a temporary folder and code-built ones.
#include "disk_images.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/disk/fat12_volume.h"

namespace qz9::test {

// mkdtemp writes the unique letters over the six X's in place, so it needs the writable buffer of
// pattern, which holds the real folder name afterwards.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qz9-disk-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

// The error_code form of remove_all reports a failed clean-up without throwing; an exception
// leaving a destructor would end the test run.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Within single quotes the shell takes each character literally, so only the quote itself needs
// care: it closes the string, adds an escaped quote and reopens it. The word it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolResult RunTool(const std::string& commandLine) {
  // LC_ALL=C keeps the tools' messages in English, which FsckClean, Mdir and MdirLabel match word
  // for word. Error text is joined to the output so that Run can put it in its exception.
  std::string line = "MTOOLS_SKIP_CHECK=1 LC_ALL=C " + commandLine + " 2>&1";
  ToolResult result;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  int status = ::pclose(pipe);
  // pclose gives a wait status, not an exit code. A shell ended by a signal has no exit code and
  // becomes -1, which no normal exit can give.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool ToolsAvailable() {
  // The search runs once per process and its answer is kept. The && chain ends with status 0 only
  // when each of the five commands is found.
  static const bool available =
      RunTool("command -v mkfs.fat && command -v fsck.fat && command -v mcopy && command -v mdir && command -v mtype")
          .status == 0;
  return available;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string RealDisksFolder() {
  const char* chosen = std::getenv("QZ9_REAL_DISKS");
  // The environment variable wins when it is set and not empty; otherwise the folder compiled in
  // through the macro of the same name is used.
  return chosen && *chosen ? chosen : QZ9_REAL_DISKS;
}

std::string RealDisksMissing(const std::string& folder) {
  // README.md stands for the whole collection. An empty result means it is there; any other result
  // is the text to show as the reason for skipping.
  if (std::filesystem::is_regular_file(std::filesystem::path(folder) / "README.md")) return "";
  return "skipped: the real diskettes are not in " + folder +
         " (no README.md there); configure with -DQZ9_REAL_DISKS=FOLDER, or set QZ9_REAL_DISKS "
         "in the environment, to read them";
}

// A file that cannot be opened reads as empty and does not throw, so the callers here make sure
// the tool succeeded before reading its result.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// For steps that must succeed: a non-zero status becomes an exception carrying the command and its
// output. Callers that want to judge a failure themselves use RunTool.
void Run(const std::string& commandLine) {
  ToolResult r = RunTool(commandLine);
  if (r.status != 0) throw std::runtime_error(commandLine + ": " + r.output);
}

// mkfs.fat's parameters of each kind (the 1.68M one is the layout of no standard kind).
const char* MkfsGeometry(int kilobytes) {
  // -M is the media byte, -s sectors per cluster, -r root entries and -g heads/sectors per track.
  // The size picks the row because media bytes repeat: 0xF9 serves both 720 and 1200.
  switch (kilobytes) {
    case 160: return "-M 0xFE -s 1 -r 64 -g 1/8";
    case 180: return "-M 0xFC -s 1 -r 64 -g 1/9";
    case 320: return "-M 0xFF -s 2 -r 112 -g 2/8";
    case 360: return "-M 0xFD -s 2 -r 112 -g 2/9";
    case 720: return "-M 0xF9 -s 2 -r 112 -g 2/9";
    case 1200: return "-M 0xF9 -s 1 -r 224 -g 2/15";
    case 1440: return "-M 0xF0 -s 1 -r 224 -g 2/18";
    case 1680: return "-M 0xF0 -s 1 -r 224 -g 2/21";
    case 2880: return "-M 0xF0 -s 2 -r 240 -g 2/36";
    default: throw std::runtime_error("no such diskette kind");
  }
}

std::string FormatCommand(const DiskLayout& layout, const std::string& image) {
  if (layout.formatter == Formatter::Mformat) {
    // The 1680 kind is given by its geometry instead of a size: 80 tracks x 2 heads x 21 sectors =
    // 3360 sectors of 512 bytes, or 1680 KB.
    std::string size = layout.kilobytes == 1680 ? "-t 80 -h 2 -s 21" : "-f " + std::to_string(layout.kilobytes);
    std::string command = "mformat -C -i " + ShellQuote(image) + " " + size;
    if (!layout.label.empty()) command += " -v " + ShellQuote(layout.label);
    return command + " ::";
  }
  // --invariant replaces the random volume ID and the current time with constants, so equal
  // layouts give equal bytes. -a turns off alignment, which could otherwise add reserved sectors
  // beyond the one asked for by -R 1.
  std::string command = "mkfs.fat -C --invariant -F 12 -f 2 -R 1 -a " + std::string(MkfsGeometry(layout.kilobytes));
  if (!layout.label.empty()) command += " -n " + ShellQuote(layout.label);
  return command + " " + ShellQuote(image) + " " + std::to_string(layout.kilobytes) + " >/dev/null";
}

// Many plain files at once: written under their own names and copied by one mcopy.
void CopyFiles(const TempDir& dir, const std::string& image, const std::vector<DiskFile>& files) {
  std::string sources = dir.File("files");
  std::filesystem::create_directory(sources);
  std::string command = "mcopy -o -m -i " + ShellQuote(image);
  for (const DiskFile& f : files) {
    // With several sources mcopy takes the names on the diskette from the host files, so each one
    // must already bear its final name.
    std::string host = sources + "/" + f.name;
    WriteBytes(host, Bytes(f.content.begin(), f.content.end()));
    // The stamp is set before copying because mcopy -m carries the host file's modification time
    // into the directory entry.
    Run("touch -d " + ShellQuote(f.stamp) + " " + ShellQuote(host));
    command += " " + ShellQuote(host);
  }
  Run(command + " ::");
}

void CopyFile(const TempDir& dir, const std::string& image, const DiskFile& f) {
  // One host file is overwritten for each copy; the name on the diskette comes from the target
  // argument instead.
  std::string host = dir.File("source");
  WriteBytes(host, Bytes(f.content.begin(), f.content.end()));
  Run("touch -d " + ShellQuote(f.stamp) + " " + ShellQuote(host) + " && mcopy -o -m -i " + ShellQuote(image) + " " +
      ShellQuote(host) + " " + ShellQuote("::" + f.name));
  // Attributes are set last, since mattrib needs the entry to exist.
  if (!f.attributes.empty()) Run("mattrib -i " + ShellQuote(image) + " " + f.attributes + " " + ShellQuote("::" + f.name));
}

// The tool works on a temporary copy, so the caller's bytes stay as they were. Its output is
// collected before the folder is removed on return.
ToolResult OnImage(const Bytes& image, const std::string& commandBeforeImage) {
  TempDir dir;
  std::string path = dir.File("disk.img");
  WriteBytes(path, image);
  return RunTool(commandBeforeImage + " " + ShellQuote(path));
}

}  // namespace

Bytes MakeImage(const DiskLayout& layout) {
  TempDir dir;
  std::string image = dir.File("disk.img");
  Run(FormatCommand(layout, image));
  // One mcopy for all files is used only from 17 files up, and only without attributes or deleted
  // names, which need the file-by-file order below. With 16 files each is copied separately.
  bool plain = layout.deleted.empty() && layout.files.size() > 16;
  for (const DiskFile& f : layout.files) plain = plain && f.attributes.empty();
  if (plain) CopyFiles(dir, image, layout.files);
  for (std::size_t i = 0; i < layout.files.size() && !plain; ++i) {
    CopyFile(dir, image, layout.files[i]);
    // Deleted entries come between the first file and the others.
    if (i == 0)
      for (const std::string& name : layout.deleted) CopyFile(dir, image, DiskFile{name, "gone"});
  }
  // Without files the loop above never runs, so the entries to be deleted are created here.
  if (layout.files.empty())
    for (const std::string& name : layout.deleted) CopyFile(dir, image, DiskFile{name, "gone"});
  for (const std::string& sub : layout.subdirectories) Run("mmd -i " + ShellQuote(image) + " " + ShellQuote("::" + sub));
  // Deleting comes last: mdel frees the directory slot, and a later copy or mmd could take it over
  // and wipe out the deleted entry.
  for (const std::string& name : layout.deleted) Run("mdel -i " + ShellQuote(image) + " " + ShellQuote("::" + name));
  return ReadBytes(image);
}

ToolResult CheckImage(const Bytes& image) {
  // With -n fsck.fat only reports and changes nothing.
  return OnImage(image, "fsck.fat -n");
}

// Status 0 passes at once. Status 1 passes only if each output line is a banner, a summary or a
// remark about the label in the boot sector; a single other line fails it, as does any other
// status.
bool FsckClean(const ToolResult& fsck) {
  if (fsck.status == 0) return true;
  std::istringstream in(fsck.output);
  std::string line;
  while (std::getline(in, line)) {
    bool benign = line.empty() || line.rfind("fsck.fat ", 0) == 0 || line == "Leaving filesystem unchanged." ||
                  (line.rfind("Label ", 0) == 0 && line.find("stored in boot sector is not valid.") != std::string::npos) ||
                  (line.rfind("Volume label ", 0) == 0 && line.find("stored in boot sector and different.") != std::string::npos) ||
                  line == "  Auto-removing label from boot sector." ||
                  line == "  Auto-copying volume label from root directory to boot sector." || line.find(" files, ") != std::string::npos;
    if (!benign) return false;
  }
  return fsck.status == 1;
}

// Nothing is returned when mtype fails, for instance on a missing name, while an empty file gives
// an empty but present result. The content goes to a file, apart from the captured output.
std::optional<Bytes> ToolReadFile(const Bytes& image, const std::string& dosName) {
  TempDir dir;
  std::string path = dir.File("disk.img"), out = dir.File("out");
  WriteBytes(path, image);
  ToolResult r = RunTool("mtype -i " + ShellQuote(path) + " " + ShellQuote("::" + dosName) + " >" + ShellQuote(out));
  if (r.status != 0) return std::nullopt;
  return ReadBytes(out);
}

std::vector<MdirRow> Mdir(const Bytes& image) {
  TempDir dir;
  std::string path = dir.File("disk.img");
  WriteBytes(path, image);
  // -a lists hidden files too. If mdir fails, its message yields no rows and the result is empty.
  ToolResult r = RunTool("mdir -a -i " + ShellQuote(path) + " ::");
  std::vector<MdirRow> rows;
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    // "README   TXT         3 1986-05-04  12:00" or "DATA         <DIR>     2026-12-22  13:17"
    if (line.size() < 13 || line[0] == ' ' || line[8] != ' ' || line.rfind("Directory", 0) == 0) continue;
    // Columns 0-7 hold the name and 9-11 the extension, so the size starts after column 12. The
    // first sample above gives "README  ", "TXT" and 3; the name keeps its padding.
    std::istringstream fields(line.substr(12));
    std::string size, date;
    // Asking for a ten-character date with a dash after the year drops header lines that pass the
    // column test.
    if (!(fields >> size >> date) || date.size() != 10 || date[4] != '-') continue;
    MdirRow row;
    row.name = line.substr(0, 8);
    row.ext = line.substr(9, 3);
    row.directory = size == "<DIR>";
    // A directory shows "<DIR>" where the size stands, which stoul would throw on, so its size is
    // set to 0.
    row.size = row.directory ? 0 : static_cast<std::uint32_t>(std::stoul(size));
    row.date = date;
    rows.push_back(row);
  }
  return rows;
}

std::string MdirLabel(const Bytes& image) {
  TempDir dir;
  std::string path = dir.File("disk.img");
  WriteBytes(path, image);
  ToolResult r = RunTool("mdir -i " + ShellQuote(path) + " ::");
  // No drive letter stands before the colon because the image is addressed as "::". When this text
  // is absent, as for an unlabelled disk, the result is empty.
  const std::string marker = " Volume in drive : is ";
  auto at = r.output.find(marker);
  if (at == std::string::npos) return "";
  std::string label = r.output.substr(at + marker.size());
  label = label.substr(0, label.find('\n'));
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

// Lays out a FAT directory entry: names are padded with spaces or cut to 11 characters, and
// numbers go low byte first. The date 0x0CA5 (5 May 1986) becomes A5 0C. Bytes not set here, the
// time among them, stay zero.
std::array<std::uint8_t, 32> EntryBytes(const std::string& name11, std::uint8_t attribute, std::uint16_t date,
                                        std::uint32_t size, std::uint16_t firstCluster) {
  std::array<std::uint8_t, 32> e{};
  for (std::size_t i = 0; i < 11; ++i) e[i] = i < name11.size() ? static_cast<std::uint8_t>(name11[i]) : ' ';
  e[11] = attribute;
  e[24] = static_cast<std::uint8_t>(date);
  e[25] = static_cast<std::uint8_t>(date >> 8);
  e[26] = static_cast<std::uint8_t>(firstCluster);
  e[27] = static_cast<std::uint8_t>(firstCluster >> 8);
  for (int i = 0; i < 4; ++i) e[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return e;
}

// Starts from an all-zero image of the full size for the media byte. Without the parameter block,
// its fields stay zero and the media byte in the FAT is what tells the kind.
ImageBuilder::ImageBuilder(std::uint8_t media, bool parameterBlock) {
  auto layout = StandardLayout(media);
  if (!layout) throw std::runtime_error("no standard layout for this media byte");
  bytes_.assign(static_cast<std::size_t>(layout->totalSectors) * 512, 0);
  rootStart_ = layout->RootStart();
  fatSectors_ = layout->sectorsPerFat;
  fatCount_ = layout->fatCount;
  rootEntries_ = layout->rootEntries;
  std::uint8_t* b = bytes_.data();
  b[0] = 0xEB, b[1] = 0x34, b[2] = 0x90;
  if (parameterBlock) {
    // Sector size 0x0200, low byte first, is 512.
    b[0x0B] = 0x00, b[0x0C] = 0x02;
    b[0x0D] = static_cast<std::uint8_t>(layout->sectorsPerCluster);
    b[0x0E] = 1;
    b[0x10] = 2;
    b[0x11] = static_cast<std::uint8_t>(layout->rootEntries);
    b[0x13] = static_cast<std::uint8_t>(layout->totalSectors), b[0x14] = static_cast<std::uint8_t>(layout->totalSectors >> 8);
    b[0x15] = media;
    // Both bytes of the sector count are needed: 720 is 0x02D0, stored as D0 02.
    b[0x16] = static_cast<std::uint8_t>(layout->sectorsPerFat);
    b[0x18] = static_cast<std::uint8_t>(layout->sectorsPerTrack);
    b[0x1A] = static_cast<std::uint8_t>(layout->heads);
  }
  b[510] = 0x55, b[511] = 0xAA;
  // The first two FAT entries are reserved. For media 0xFD they are 0xFFD and 0xFFF, which pack
  // into the bytes FD FF FF.
  Fat(0, 0xF00u | media);
  Fat(1, 0xFFF);
}

// Sets one 12-bit entry in each FAT copy; two entries share three bytes, so entry n starts at byte
// n + n/2. Value 0xABC in entry 2 puts BC in byte 3 and A in the low half of byte 4; in entry 3 it
// puts C in the high half of byte 4 and AB in byte 5. The masks preserve the neighbour's half.
ImageBuilder& ImageBuilder::Fat(unsigned n, unsigned value) {
  for (unsigned k = 0; k < fatCount_; ++k) {
    // The first copy follows the single boot sector. With two sectors per FAT, the second copy
    // starts at sector 3, byte 1536.
    std::uint8_t* fat = bytes_.data() + (1 + k * fatSectors_) * 512;
    std::size_t at = n + n / 2;
    if (n & 1) {
      fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | ((value << 4) & 0xF0));
      fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      fat[at] = static_cast<std::uint8_t>(value);
      fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
  }
  return *this;
}

ImageBuilder& ImageBuilder::Entry(unsigned slot, const std::string& name11, std::uint8_t attribute, std::uint16_t date,
                                  std::uint32_t size, std::uint16_t firstCluster) {
  // Only the directory entry is written; a cluster chain for the file has to be set through Fat.
  return RawEntry(slot, EntryBytes(name11, attribute, date, size, firstCluster));
}

ImageBuilder& ImageBuilder::RawEntry(unsigned slot, const std::array<std::uint8_t, 32>& entry) {
  // The slot must be below rootEntries_. Slot 2 lies 64 bytes into the root directory, and all 32
  // bytes of its old entry are replaced.
  std::copy(entry.begin(), entry.end(), bytes_.begin() + static_cast<long>(rootStart_ * 512 + slot * 32));
  return *this;
}

// Overwrites every root slot, so entries meant to survive must be added afterwards. In FAT the
// first byte tells the slot's state: 0x00 ends the directory and 0xE5 marks a deleted entry.
ImageBuilder& ImageBuilder::FillRoot(std::uint8_t firstByte, std::uint8_t rest) {
  for (unsigned slot = 0; slot < rootEntries_; ++slot) {
    std::array<std::uint8_t, 32> e;
    e.fill(rest);
    e[0] = firstByte;
    RawEntry(slot, e);
  }
  return *this;
}

ImageBuilder& ImageBuilder::FatMedia(std::uint8_t media) {
  // Byte 512 is the start of the first FAT copy; the second copy and the parameter block keep
  // their media byte, so the two can be made to disagree.
  bytes_[512] = media;
  return *this;
}

ImageBuilder& ImageBuilder::ZeroParameterBlock() {
  // Clears 0x0B through 0x1B, the range of fields the constructor fills, and leaves the jump and
  // the 55 AA signature in place.
  std::fill(bytes_.begin() + 0x0B, bytes_.begin() + 0x1C, 0);
  return *this;
}

}  // namespace qz9::test
