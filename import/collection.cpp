// Walking the PATHs of a run.
#include "import/collection.h"

#include <algorithm>
#include <set>

#include "import/natural_order.h"

namespace qz9 {

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Join(const std::string& folder, const std::string& name) {
  // A folder that already ends in a slash gets no second one, so "/" and "a.img" give "/a.img".
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The size test without reading the file: a file of exactly size bytes has one byte at
// size - 1 and none after it.
bool HasSize(HostFs& fs, const std::string& path, std::uint64_t size) {
  // size must be at least 1, because size - 1 is unsigned and would wrap at 0; the smallest size
  // passed in is 163840.
  std::optional<Bytes> tail = fs.ReadAt(path, size - 1, 2);
  return tail && tail->size() == 1;
}

class Walker {
 public:
  Walker(HostFs& fs, const FolderIdentity& identity, Collection& out) : fs_(fs), identity_(identity), out_(out) {}

  void Path(const std::string& path) {
    switch (fs_.Stat(path)) {
      case HostFs::Kind::Missing: out_.images.push_back({path, "no such file or folder"}); break;
      case HostFs::Kind::Other: out_.images.push_back({path, "neither a file nor a folder"}); break;
      // A file named directly skips the extension and size tests that files found in a folder must
      // pass.
      case HostFs::Kind::File: out_.images.push_back({path, {}}); break;
      case HostFs::Kind::Directory: Folder(path); break;
    }
  }

 private:
  void Folder(const std::string& path) {
    // The folder is marked before its children are visited, so a link below it that leads back is
    // caught. Without an identity function the path as spelled is the key, and only the same
    // spelling counts as a repeat.
    if (!walked_.insert(identity_ ? identity_(path) : path).second) {
      out_.loops.push_back(path);
      return;
    }
    std::optional<std::vector<std::string>> names = fs_.List(path);
    if (!names) return;
    // Candidates are appended as they are met, so this order is the order of the result; a
    // subfolder's images land between those of its neighbours.
    std::sort(names->begin(), names->end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    for (const std::string& name : *names) {
      const std::string child = Join(path, name);
      switch (fs_.Stat(child)) {
        case HostFs::Kind::Directory: Folder(child); break;
        case HostFs::Kind::File:
          if (IsImage(name, child)) out_.images.push_back({child, {}});
          else ++out_.passedOver;
          break;
        case HostFs::Kind::Missing:  // a link to nothing
        case HostFs::Kind::Other:    // a FIFO, a socket
          ++out_.passedOver;
          break;
      }
    }
  }

  bool IsImage(const std::string& name, const std::string& path) {
    // The name is tested first because it costs no reading; the size test may read the file once
    // for each diskette size.
    if (HasImageExtension(name)) return true;
    for (std::uint64_t size : RawDisketteSizes())
      if (HasSize(fs_, path, size)) return true;
    return false;
  }

  HostFs& fs_;
  // Held by reference, like the file system and the result, so the walker must not outlive the
  // arguments of GatherImages.
  const FolderIdentity& identity_;
  Collection& out_;
  std::set<std::string> walked_;
};

}  // namespace

bool HasImageExtension(const std::string& name) {
  static const char* const extensions[] = {".img", ".ima", ".dsk", ".vfd", ".flp", ".imd", ".td0",
                                           ".cqm", ".gz",  ".zip", ".7z",  ".tar", ".tgz"};
  const std::string lower = Lower(name);
  for (const char* e : extensions) {
    const std::string ext = e;
    // The name must be longer than the extension: "A.IMG" matches with 5 characters against 4,
    // while a file called just ".img" does not.
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

const std::vector<std::uint64_t>& RawDisketteSizes() {
  static const std::vector<std::uint64_t> sizes = [] {
    std::vector<std::uint64_t> s;
    // The list is in KB, so 1440 becomes 1474560 bytes.
    for (std::uint64_t k : {160, 180, 320, 360, 720, 1200, 1440, 2880}) s.push_back(k * 1024);
    return s;
  }();
  return sizes;
}

Collection GatherImages(HostFs& fs, const std::vector<std::string>& paths, const FolderIdentity& identity) {
  Collection out;
  // One walker serves all the paths, so a folder reached from two of them is walked once and then
  // listed in loops.
  Walker walker(fs, identity, out);
  for (const std::string& path : paths) walker.Path(path);
  return out;
}

}  // namespace qz9
