// Copy out: find the image where it was read, prove it the same, read the file through the
// FAT or its archive, prove its bytes, and write the copy whole under a name no file has.
#include "find/copy_out.h"

#include <ctime>

#include "platform/hash.h"
#include "platform/disk/diskette.h"
#include "platform/disk/fat12_volume.h"
#include "platform/disk/image_formats.h"
#include "reader/reader.h"

namespace qz9 {

namespace {

// A name a host folder can hold as one file: no "/", no control character, not "." or "..".
bool HostName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}


// Where the image of a stored path lies now: the file itself, or for an archive member
// ("ARCHIVE/MEMBER", a second member of one name with "#2" after it) the archive and the
// member's path in it. Nothing when no such file is there.
std::optional<ImageSource> SourceOf(HostFs& fs, const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (fs.Stat(path) == HostFs::Kind::File) {
    ImageSource file;
    file.path = path;
    return file;
  }
  for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
       slash = path.rfind('/', slash - 1)) {
    const std::string archive = path.substr(0, slash);
    const HostFs::Kind kind = fs.Stat(archive);
    if (kind == HostFs::Kind::Directory) return std::nullopt;
    if (kind != HostFs::Kind::File) continue;
    ImageSource source;
    source.path = archive;
    source.member = path.substr(slash + 1);
    const std::size_t hash = source.member.rfind('#');
    if (hash != std::string::npos && hash + 1 < source.member.size() && hash + 6 > source.member.size() &&
        source.member.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
      source.occurrence = std::stoi(source.member.substr(hash + 1));
      source.member.resize(hash);
    }
    return source;
  }
  return std::nullopt;
}

}  // namespace

std::string CopyName(const DeepRow& row) {
  if (HostName(row.longName)) return row.longName;
  const std::size_t last = row.path.rfind('\\');
  std::string name = last == std::string::npos ? row.path : row.path.substr(last + 1);
  for (char& c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return HostName(name) ? name : "FILE";
}

std::optional<std::string> FreeCopyName(HostFs& fs, const std::string& folder, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const bool extension = dot != std::string::npos && dot > 0;
  const std::string base = extension ? name.substr(0, dot) : name, tail = extension ? name.substr(dot) : "";
  for (int n = 1; n <= 9999; ++n) {
    const std::string candidate = n == 1 ? name : base + "~" + std::to_string(n) + tail;
    if (fs.Stat(folder + "/" + candidate) == HostFs::Kind::Missing) return candidate;
  }
  return std::nullopt;
}

std::optional<std::int64_t> LocalTimeOf(const std::string& time) {
  if (time.size() != 19) return std::nullopt;
  std::tm tm{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  if (std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6)
    return std::nullopt;
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

CopyOutcome CopyOut(HostFs& fs, const ImageIdentity& image, const DeepRow& row, const std::string& folder,
                    bool dos1Numbering, const DeepLimits& limits) {
  CopyOutcome o;
  const std::string name = CopyName(row);
  if (image.path.empty()) {
    o.message = name + ": its disk was read from a folder, not an image: nothing to copy from.";
    return o;
  }
  if (row.directory) {
    o.message = name + " is a folder, not a file.";
    return o;
  }
  if (fs.Stat(folder) != HostFs::Kind::Directory) {
    o.message = "There is no folder " + folder + ".";
    return o;
  }
  // A file with no checksum was never read whole (a member unar could not unpack, bytes that
  // failed their archive's CRC): there is nothing its bytes could be checked against.
  if (row.sha256.empty()) {
    o.message = name + " was not read whole when its disk was catalogued" +
                (row.problem.empty() ? std::string(".") : ": " + row.problem + ".");
    return o;
  }
  std::optional<ImageSource> source = SourceOf(fs, image.path);
  std::optional<Bytes> bytes;
  std::string problem;
  if (source) {
    bytes = source->member.empty() ? fs.Read(source->path)
                                   : ReadImageMember(fs, *source, MaxImageBytes, problem);
  }
  if (!bytes) {
    o.message = "The image is no longer at " + image.path + ".";
    return o;
  }
  // The one read: its size and time, or else its bytes.
  const std::optional<std::int64_t> mtime = fs.ModifiedTime(source->path);
  const bool same = (bytes->size() == image.size && mtime && *mtime == image.mtime) ||
                    (!image.sha256.empty() && Sha256Of(bytes->data(), bytes->size()) == image.sha256);
  if (!same) {
    o.message = "The image has changed since it was read.";
    return o;
  }
  Fat12Volume volume(DecodeDiskette(*bytes, source->Name()), dos1Numbering);
  std::optional<Bytes> file = ReadDeepFile(volume, row.path, problem, limits);
  if (!file || Sha256Of(file->data(), file->size()) != row.sha256) {
    o.message = "The file's bytes do not match the catalogue.";
    return o;
  }
  // A name no file has; taken meanwhile by another, the next one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::optional<std::string> target = FreeCopyName(fs, folder, name);
    if (!target) break;
    const std::string path = folder + "/" + *target;
    if (fs.CreateAtomically(path, *file, LocalTimeOf(row.time))) {
      o.copied = true;
      const std::string shown = folder.empty() || folder.back() == '/' ? folder + *target : folder + "/" + *target;
      o.message = "Copied " + name + " (" + GroupedDigits(file->size()) + " bytes) to " + shown;
      return o;
    }
    if (fs.Stat(path) == HostFs::Kind::Missing) break;
  }
  o.message = "The copy of " + name + " could not be written in " + folder + ".";
  return o;
}

}  // namespace qz9
