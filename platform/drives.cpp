// Drives A to H over host folders and diskette images.
#include "platform/drives.h"

#include <algorithm>
#include <cctype>

#include "platform/disk/fat12_volume.h"
#include "platform/disk/image_paths.h"

namespace qz9 {

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// A lock on a diskette image, counted as held while it lives.
class HeldImageLock : public FileLock {
 public:
  HeldImageLock(std::unique_ptr<FileLock> lock, std::shared_ptr<std::map<std::string, int>> held, std::string path)
      : lock_(std::move(lock)), held_(std::move(held)), path_(std::move(path)) {
    ++(*held_)[path_];
  }
  ~HeldImageLock() override {
    if (--(*held_)[path_] == 0) held_->erase(path_);
  }

 private:
  std::unique_ptr<FileLock> lock_;
  std::shared_ptr<std::map<std::string, int>> held_;
  std::string path_;
};

}  // namespace

DosName SplitDosName(const std::string& dosName) {
  DosName result;
  if (dosName.size() >= 2 && dosName[1] == ':') {
    result.drive = std::isalpha(static_cast<unsigned char>(dosName[0])) ? Upper(dosName[0]) : '?';
    result.name = dosName.substr(2);
  } else {
    result.name = dosName;
  }
  return result;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
  return name.find("..") == std::string::npos;
}

Drives::Drives(HostFs& fs, int dosMajorVersion) : fs_(fs), dosMajorVersion_(dosMajorVersion) {}
Drives::~Drives() = default;

void Drives::MapFolder(char letter, const std::string& dir) {
  Drive& d = drives_[Upper(letter)];
  d.folder = dir;
  d.images.clear();
  volumes_.erase(Upper(letter));
  fs_.Confine(dir);
}

bool Drives::HasLostClusters(char letter) {
  if (!IsDisketteDrive(letter)) return false;
  Fat12Volume* v = Volume(letter);
  return v && v->HasLostClusters();
}

bool Drives::ReclaimLostClusters(char letter) {
  if (!IsDisketteDrive(letter)) return false;
  Fat12Volume* v = Volume(letter);
  return v && v->ReclaimLostClusters();
}

void Drives::RemoveStrayTemporaries() {
  for (const auto& [letter, d] : drives_)
    if (!d.folder.empty()) fs_.RemoveStrayTemporaries(d.folder);
}

void Drives::AddImage(char letter, const std::string& imagePath) { AddImage(letter, ImageSource{imagePath, ""}); }

void Drives::AddImage(char letter, const ImageSource& image) {
  Drive& d = drives_[Upper(letter)];
  d.folder.clear();
  d.images.push_back(image);
}

const std::vector<ImageSource>& Drives::Images(char letter) const {
  static const std::vector<ImageSource> none;
  const Drive* d = Find(letter);
  return d ? d->images : none;
}

std::size_t Drives::Loaded(char letter) const {
  const Drive* d = Find(letter);
  return d ? d->loaded : 0;
}

std::string Drives::DisketteProblem(int driveIndex) {
  if (driveIndex < 0 || driveIndex > 7) return "";
  Fat12Volume* v = Volume(static_cast<char>('A' + driveIndex));
  return v ? v->Device().Problem() : "";
}

void Drives::SetCurrent(char letter) { current_ = Upper(letter); }

const Drives::Drive* Drives::Find(char letter) const {
  auto it = drives_.find(Upper(letter));
  return it == drives_.end() ? nullptr : &it->second;
}

bool Drives::IsFileDrive(char letter) const {
  const Drive* d = Find(letter);
  return d && !d->folder.empty();
}

std::string Drives::Folder(char letter) const {
  const Drive* d = Find(letter);
  return d ? d->folder : std::string();
}

bool Drives::IsDisketteDrive(char letter) const {
  const Drive* d = Find(letter);
  return d && !d->images.empty();
}

bool Drives::Mapped(char letter) const { return IsFileDrive(letter) || IsDisketteDrive(letter); }

bool Drives::HoldsFiles(char letter) {
  if (IsFileDrive(letter)) return true;
  return IsDisketteDrive(letter) && FreeSpaceQuery(Upper(letter) - 'A' + 1).totalClusters > 0;
}

bool Drives::RemovableMedium(char letter) const { return IsDisketteDrive(letter); }

bool Drives::FixedRoom(char letter) const { return IsDisketteDrive(letter); }

const ImageSource* Drives::LoadedImage(char letter) const {
  const Drive* d = Find(letter);
  return d && !d->images.empty() ? &d->images[d->loaded] : nullptr;
}

void Drives::ChangeDisks() {
  for (auto& [letter, d] : drives_) {
    if (d.images.size() > 1) {
      d.loaded = (d.loaded + 1) % d.images.size();
      volumes_.erase(letter);
    }
  }
}

std::string Drives::StatusText() const {
  std::string text;
  for (const auto& [letter, d] : drives_) {
    if (d.images.empty()) continue;
    if (!text.empty()) text += "  ";
    text += std::string(1, letter) + ": ";
    if (d.images.size() > 1) text += std::to_string(d.loaded + 1) + "/" + std::to_string(d.images.size()) + " ";
    text += d.images[d.loaded].Name();
  }
  return text;
}

Fat12Volume* Drives::Volume(char letter) {
  const Drive* d = Find(letter);
  if (!d || d->images.empty()) return nullptr;
  auto& slot = volumes_[Upper(letter)];
  if (!slot) {
    // A write takes the image's lock unless this program holds it already.
    std::string path = d->images[d->loaded].path;
    std::weak_ptr<std::map<std::string, int>> held = heldImageLocks_;
    HostFs& fs = fs_;
    ImageLocker locker = [held, path, &fs]() -> std::unique_ptr<FileLock> {
      if (auto h = held.lock(); h && h->count(path)) return std::make_unique<FileLock>();
      return fs.Lock(path, LockMode::Exclusive, ImageLockWaitMs);
    };
    slot = std::make_unique<Fat12Volume>(OpenDiskette(fs_, d->images[d->loaded], locker), dosMajorVersion_ != 2);
  }
  return slot.get();
}

std::uint8_t Drives::SectorReader(int driveIndex, unsigned sector, std::uint8_t* buffer) {
  if (driveIndex < 0 || driveIndex > 7) return 0x80;
  Fat12Volume* v = Volume(static_cast<char>('A' + driveIndex));
  if (!v) return 0x80;
  return v->ReadSector(sector, buffer);
}

bool Drives::SectorRunReader(int driveIndex, unsigned first, std::size_t count, std::uint8_t* buffer) {
  if (driveIndex < 0 || driveIndex > 7) return false;
  Fat12Volume* v = Volume(static_cast<char>('A' + driveIndex));
  return v && v->ReadSectorRun(first, count, buffer);
}

FreeSpace Drives::FreeSpaceQuery(int driveNumber) {
  if (driveNumber < 1 || driveNumber > 8) return {};
  Fat12Volume* v = Volume(static_cast<char>('A' + driveNumber - 1));
  if (!v) return {};
  return v->QueryFreeSpace();
}

bool SameDosName(const std::string& a, const std::string& b) { return SameName(a, b); }

std::vector<std::string> Drives::Spellings(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  if (auto names = fs_.List(folder))
    for (const std::string& existing : *names)
      if (SameName(existing, name)) found.push_back(existing);
  return found;
}

// Two spellings of one name in a folder are ambiguous: neither is taken.
std::optional<std::string> Drives::ResolveOnFolder(const std::string& folder, const std::string& name) {
  if (!IsPlainFileName(name) || !fs_.List(folder)) return std::nullopt;
  const std::vector<std::string> found = Spellings(folder, name);
  if (found.size() > 1) return std::nullopt;
  return folder + "/" + (found.empty() ? name : found.front());
}

std::string Drives::AmbiguousName(const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  const Drive* d = Find(n.drive ? n.drive : current_);
  if (!d || d->folder.empty() || !IsPlainFileName(n.name)) return "";
  const std::vector<std::string> found = Spellings(d->folder, n.name);
  if (found.size() < 2) return "";
  std::string text;
  for (const std::string& f : found) text += (text.empty() ? "" : ", ") + f;
  return text;
}

std::optional<std::string> Drives::FolderOf(char letter) const {
  const Drive* d = Find(letter);
  if (!d || d->folder.empty()) return std::nullopt;
  return d->folder;
}

std::optional<Bytes> Drives::ReadFile(const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  if (IsDisketteDrive(letter)) {
    if (!IsPlainFileName(n.name)) return std::nullopt;
    return Volume(letter)->ReadFile(n.name);
  }
  std::optional<std::string> path = FolderFile(letter, n.name);
  return path ? fs_.Read(*path) : std::nullopt;
}

std::optional<std::string> Drives::FolderFile(char letter, const std::string& name) {
  const Drive* d = Find(letter);
  if (!d || d->folder.empty()) return std::nullopt;
  auto path = ResolveOnFolder(d->folder, name);
  if (!path || fs_.Stat(*path) != HostFs::Kind::File) return std::nullopt;
  return path;
}

std::unique_ptr<FileView> Drives::ViewFile(const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  const char letter = n.drive ? n.drive : current_;
  if (!IsDisketteDrive(letter)) {
    std::optional<std::string> path = FolderFile(letter, n.name);
    return path ? fs_.View(*path) : nullptr;
  }
  std::optional<Bytes> bytes = ReadFile(dosName);
  return bytes ? std::make_unique<HeldFileView>(std::move(*bytes)) : nullptr;
}

bool Drives::FileExists(const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  if (IsDisketteDrive(letter)) return IsPlainFileName(n.name) && Volume(letter)->Exists(n.name);
  return HostPath(dosName).has_value();
}

WriteResult Drives::WriteFile(const std::string& dosName, const Bytes& bytes) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  if (IsDisketteDrive(letter)) {
    if (!IsPlainFileName(n.name)) return WriteResult::NotFound;
    return Volume(letter)->WriteFile(n.name, bytes);
  }
  const Drive* d = Find(letter);
  if (!d || d->folder.empty()) return WriteResult::NoDrive;
  auto path = ResolveOnFolder(d->folder, n.name);
  if (!path) return WriteResult::NotFound;
  if (!fs_.Writable(*path)) return WriteResult::ReadOnly;
  return fs_.ReplaceAtomically(*path, bytes) ? WriteResult::Ok : WriteResult::Failed;
}

bool Drives::DeleteFile(const std::string& dosName) { return Delete(dosName, true); }

bool Drives::DeleteFileUnflushed(const std::string& dosName) { return Delete(dosName, false); }

bool Drives::Delete(const std::string& dosName, bool flushed) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  if (IsDisketteDrive(letter)) return IsPlainFileName(n.name) && Volume(letter)->DeleteFile(n.name);
  auto path = HostPath(dosName);
  return path && (flushed ? fs_.Remove(*path) : fs_.RemoveUnflushed(*path));
}

WriteResult Drives::WriteFileAt(const std::string& dosName, std::uint64_t offset, const Bytes& bytes) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  if (IsDisketteDrive(letter)) {
    if (!IsPlainFileName(n.name)) return WriteResult::NotFound;
    return Volume(letter)->WriteAt(n.name, offset, bytes);
  }
  const Drive* d = Find(letter);
  if (!d || d->folder.empty()) return WriteResult::NoDrive;
  auto path = HostPath(dosName);
  if (!path) return WriteResult::NotFound;
  if (!fs_.Writable(*path)) return WriteResult::ReadOnly;
  return fs_.WriteAt(*path, offset, bytes) ? WriteResult::Ok : WriteResult::Failed;
}

std::optional<Bytes> Drives::ReadFileAt(const std::string& dosName, std::uint64_t offset, std::size_t count) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  if (IsDisketteDrive(letter)) {
    std::optional<Bytes> whole = ReadFile(dosName);
    if (!whole) return std::nullopt;
    if (offset >= whole->size()) return Bytes{};
    auto from = whole->begin() + static_cast<long>(offset);
    return Bytes(from, from + static_cast<long>(std::min<std::uint64_t>(count, whole->size() - offset)));
  }
  auto path = HostPath(dosName);
  if (!path) return std::nullopt;
  return fs_.ReadAt(*path, offset, count);
}

bool Drives::TruncateFile(const std::string& dosName, std::uint64_t length) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  if (IsDisketteDrive(letter)) return IsPlainFileName(n.name) && Volume(letter)->Truncate(n.name, length);
  std::optional<Bytes> bytes = ReadFile(dosName);
  if (!bytes || bytes->size() < length) return false;
  if (bytes->size() == length) return true;
  // Rare (a change rolled back): the cut file replaces the old one whole.
  bytes->resize(static_cast<std::size_t>(length));
  return Written(WriteFile(dosName, *bytes));
}

bool Drives::RenameFile(const std::string& from, const std::string& to) {
  DosName a = SplitDosName(from), b = SplitDosName(to);
  char la = a.drive ? a.drive : current_, lb = b.drive ? b.drive : current_;
  if (la != lb || !IsFileDrive(la)) return false;
  auto source = HostPath(from);
  auto target = ResolveOnFolder(Find(la)->folder, b.name);
  return source && target && fs_.Rename(*source, *target);
}

std::unique_ptr<FileLock> Drives::Lock(const std::string& dosName, LockMode mode, int waitMs, std::string* refusal) {
  if (refusal) refusal->clear();
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  const Drive* d = Find(letter);
  if (!d) return nullptr;
  if (IsDisketteDrive(letter)) {
    if (d->images.empty()) return nullptr;
    const std::string path = d->images[d->loaded].path;
    auto lock = fs_.Lock(path, mode, waitMs);
    if (!lock) return lock;
    return std::make_unique<HeldImageLock>(std::move(lock), heldImageLocks_, path);
  }
  auto path = ResolveOnFolder(d->folder, n.name);
  if (!path) return nullptr;
  return fs_.Lock(*path, mode, waitMs, refusal);
}

std::string Drives::NotAFile(const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  const char letter = n.drive ? n.drive : current_;
  const Drive* d = Find(letter);
  if (!d || d->folder.empty() || IsDisketteDrive(letter)) return "";
  auto path = ResolveOnFolder(d->folder, n.name);
  if (!path) return "";
  switch (fs_.Stat(*path)) {
    case HostFs::Kind::Directory: return "is a folder";
    case HostFs::Kind::Other: return "is not a regular file";
    case HostFs::Kind::Missing: return fs_.LeadsOut(*path) ? "is a link that leads out of its folder" : "";
    case HostFs::Kind::File: return "";
  }
  return "";
}

std::optional<std::string> Drives::HostPath(const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  char letter = n.drive ? n.drive : current_;
  const Drive* d = Find(letter);
  if (!d || d->folder.empty()) return std::nullopt;
  auto path = ResolveOnFolder(d->folder, n.name);
  if (!path || fs_.Stat(*path) != HostFs::Kind::File) return std::nullopt;
  return path;
}

std::optional<std::string> Drives::NativePath(const std::string& dosName) {
  if (!fs_.Native()) return std::nullopt;
  DosName n = SplitDosName(dosName);
  const Drive* d = Find(n.drive ? n.drive : current_);
  if (!d || d->folder.empty()) return std::nullopt;
  return ResolveOnFolder(d->folder, n.name);
}

std::optional<std::string> Drives::Stamp(const std::string& dosName) {
  std::optional<std::string> path = HostPath(dosName);
  if (!path) return std::nullopt;
  return fs_.Stamp(*path);
}

std::optional<std::vector<std::string>> Drives::FileNames(char letter) {
  const Drive* d = Find(letter);
  if (!d || d->folder.empty()) return std::nullopt;
  std::optional<std::vector<std::string>> names = fs_.List(d->folder);
  if (!names) return std::nullopt;
  std::vector<std::string> files;
  for (const std::string& name : *names)
    if (IsPlainFileName(name) && fs_.Stat(d->folder + "/" + name) == HostFs::Kind::File) files.push_back(name);
  return files;
}

std::vector<std::string> MapDrives(Drives& drives, const MachineOptions& options, const std::string& workingDirectory) {
  HostFs& fs = drives.Host();
  std::vector<std::string> problems;
  std::vector<std::pair<char, ImageSource>> images;
  std::vector<std::pair<char, std::string>> folders;
  for (const auto& [letter, value] : options.drives) {
    const std::string option = "--drive " + std::string(1, letter) + "=" + value + ": ";
    if (fs.Stat(value) == HostFs::Kind::Directory) {
      folders.emplace_back(letter, value);
      continue;
    }
    PathExpansion expansion = ExpandImagePaths(fs, value);
    for (const std::string& problem : expansion.problems) problems.push_back(option + problem);
    for (const std::string& path : expansion.paths) {
      ImageListing listing = ListImages(fs, path);
      if (!listing.problem.empty()) problems.push_back(option + listing.problem);
      for (const ImageSource& image : listing.images) images.emplace_back(letter, image);
    }
  }
  if (!problems.empty()) return problems;
  for (const auto& [letter, folder] : folders) drives.MapFolder(letter, folder);
  for (const auto& [letter, image] : images) drives.AddImage(letter, image);
  drives.SetCurrent(options.current);
  if (!drives.Mapped(options.current)) drives.MapFolder(options.current, workingDirectory);
  return {};
}

}  // namespace qz9
