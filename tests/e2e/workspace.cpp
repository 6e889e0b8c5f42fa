// Work folders, parameter files and diskette images for the end-to-end tests.
#include "workspace.h"

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qz9::e2e {

namespace fs = std::filesystem;

// Inside single quotes the shell takes every character as it is, except the quote itself. Each
// quote therefore closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. An empty word becomes '', which still counts as an argument.
std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

CommandResult RunCommand(const std::string& commandLine) {
  // The parentheses run the whole command line in a subshell, so 2>&1 covers each command of a
  // list or pipe, not just the last. The exports come first so that the tools inherit them; TZ=UTC
  // keeps file times the same whatever the machine's time zone.
  std::string line = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 TZ=UTC; export MTOOLS_SKIP_CHECK MTOOLS_NO_VFAT TZ; (" +
                     commandLine + ") 2>&1";
  CommandResult result;
  FILE* pipe = popen(line.c_str(), "r");
  // The status is still -1 here, so a pipe that cannot be opened looks like a command that did not
  // end normally.
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // Called only after the output has been read to its end, so the command cannot block on a full
  // pipe while it is waited for.
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Workspace::Workspace() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern must
  // be a writable string and afterwards holds the real folder name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qz9-e2e-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

Workspace::~Workspace() {
  std::error_code ignored;
  // The error_code form does not throw on a failed removal; an exception leaving a destructor
  // would end the test program.
  fs::remove_all(root_, ignored);
}

std::string Workspace::Folder(const std::string& name) {
  std::string path = PathOf(name);
  fs::create_directories(path);
  return path;
}

namespace {

std::string ShippedParameterFile() {
  std::ifstream in(std::string(QZ9_SOURCE_DIR) + "/demo/QZ9-PGM.DTA", std::ios::binary);
  if (!in) throw std::runtime_error("demo/QZ9-PGM.DTA is missing");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

void Workspace::PlaceParameterFile(const std::string& folder) { PlaceParameterFile(folder, {}); }

void Workspace::PlaceParameterFile(const std::string& folder,
                                   const std::vector<std::pair<int, std::string>>& changes) {
  std::string bytes = ShippedParameterFile();
  if (!changes.empty()) {
    // Split into CR LF lines; the end byte 26 follows the 48th.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (lines.size() < 48) {
      std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) throw std::runtime_error("parameter file has fewer than 48 lines");
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    // Whatever follows the 48th line end, the end byte included, is put back unchanged.
    std::string rest = bytes.substr(start);
    for (const auto& [line, value] : changes) lines.at(static_cast<std::size_t>(line - 1)) = "\"" + value + "\"";
    bytes.clear();
    for (const auto& l : lines) bytes += l + "\r\n";
    bytes += rest;
  }
  // Folder gives a full path, but WriteFile puts the root in front itself, so the root is taken
  // off again: folder "c" gives "c/QZ9-PGM.DTA".
  WriteFile(fs::relative(Folder(folder), root_).string() + "/QZ9-PGM.DTA", bytes);
}

void Workspace::PlaceEmptyIndex(const std::string& folder, const std::string& baseName) {
  Folder(folder);
  WriteFile(folder + "/" + baseName + ".DT2", "0\r\n0\r\n\x1a");
}

void Workspace::WriteFile(const std::string& relative, const std::string& bytes) {
  fs::create_directories(fs::path(PathOf(relative)).parent_path());
  std::ofstream out(PathOf(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + relative);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Workspace::ReadFile(const std::string& relative) const { return ReadHostFile(PathOf(relative)); }

bool Workspace::Exists(const std::string& relative) const { return fs::exists(PathOf(relative)); }

std::string Workspace::Find(const std::string& folder, const std::string& name) const {
  std::error_code ec;
  auto upper = [](std::string t) {
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (const auto& entry : fs::directory_iterator(PathOf(folder), ec)) {
    if (upper(entry.path().filename().string()) == upper(name)) return folder + "/" + entry.path().filename().string();
  }
  return "";
}

std::string Workspace::MakeImage(const std::string& relative, const ImageLayout& layout) {
  std::string image = PathOf(relative);
  fs::create_directories(fs::path(image).parent_path());
  // mkfs.fat -C refuses to write over an existing file.
  fs::remove(image);
  std::string q = ShellQuote(image);
  std::string format;
  if (layout.kilobytes == 360) {
    // mkfs.fat chooses the standard 360 KB geometry by itself.
    format = "mkfs.fat -C --invariant" + (layout.label.empty() ? "" : " -n " + ShellQuote(layout.label)) + " " + q + " 360";
  } else {
    // 1680: a layout of no standard kind, 21 sectors a track.
    std::string size = layout.kilobytes == 1680 ? "-t 80 -h 2 -s 21" : "-f " + std::to_string(layout.kilobytes);
    // 80 tracks, 2 sides and 21 sectors of 512 bytes make 1,720,320 bytes, which is 1680 KB. The
    // fixed serial number keeps it from differing between runs.
    format = "mformat -C " + size + " -N 12345678" +
             (layout.label.empty() ? "" : " -v " + ShellQuote(layout.label)) + " -i " + q + " ::";
  }
  CommandResult made = RunCommand(format);
  if (made.status != 0) throw std::runtime_error("cannot make image: " + made.output);

  std::string staging = Folder(".staging");
  for (const auto& dir : layout.subdirectories) {
    CommandResult r = RunCommand("mmd -i " + q + " ::" + ShellQuote(dir));
    if (r.status != 0) throw std::runtime_error("mmd: " + r.output);
  }
  // Fixed dates, so that listings are the same each run; one mcopy for all the files, in order.
  std::string copy = "mcopy -o -m -i " + q;
  for (const auto& file : layout.files) {
    std::string host = staging + "/" + file.name;
    WriteFile(fs::relative(host, root_).string(), file.content);
    CommandResult r = RunCommand("touch -d '1986-05-04 12:00:00' " + ShellQuote(host));
    if (r.status != 0) throw std::runtime_error("touch: " + r.output);
    copy += " " + ShellQuote(host);
  }
  // With no files, mcopy would have no source and fail.
  if (!layout.files.empty()) {
    CommandResult r = RunCommand(copy + " ::");
    if (r.status != 0) throw std::runtime_error("mcopy: " + r.output);
  }
  fs::remove_all(staging);
  return image;
}

RunOptions ProgramIn(const Workspace& ws, std::vector<std::string> extraArgs) {
  RunOptions options;
  options.program = QZ9_READ;
  options.workDir = ws.Root();
  // PathOf only builds the path; the caller creates folder "c" and fills it.
  options.args = {"--current", "C", "--drive", "C=" + ws.PathOf("c")};
  options.args.insert(options.args.end(), extraArgs.begin(), extraArgs.end());
  return options;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line end adds no empty line, but one in the middle does: "a\n\nb\n" gives "a", "" and
  // "b". A carriage return stays in its line.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace qz9::e2e
