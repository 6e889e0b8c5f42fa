// Drives A to H over host folders and diskette images.
#include "platform/drives.h"

#include <algorithm>
#include <cctype>

#include "platform/disk/fat12_volume.h"
#include "platform/disk/image_paths.h"

namespace qz9 {

namespace {

// Answers file and sector requests for lettered drives that are host folders or diskette images. A
// request by DOS name goes through DriveOf, which splits off the letter or takes the current
// drive, and on to that letter's Drive: FolderDrive works through HostFs, DisketteDrive through
// the Fat12Volume of its loaded image, opened at first use. The base class answers for what a kind
// of drive lacks, so Drives need not ask which kind it has. The diskette drives share one count of
// held image locks, so a write made under a lock does not wait for that same lock. MapDrives sets
// the drives up from the options.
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
  // Takes a lock that has already been granted; wrapping a null one would count an image as held
  // that is not.
  HeldImageLock(std::unique_ptr<FileLock> lock, std::shared_ptr<std::map<std::string, int>> held, std::string path)
      : lock_(std::move(lock)), held_(std::move(held)), path_(std::move(path)) {
    ++(*held_)[path_];
  }
  // The entry is erased at zero because the locker in DisketteDrive::Volume tests whether the path
  // is present, not its count. This body runs before lock_ is destroyed, so the image stops
  // counting as held before its lock is let go.
  ~HeldImageLock() override {
    if (--(*held_)[path_] == 0) held_->erase(path_);
  }

 private:
  std::unique_ptr<FileLock> lock_;
  // Shared ownership, so a lock that outlives the drives still has a map to count down in.
  std::shared_ptr<std::map<std::string, int>> held_;
  std::string path_;
};

}  // namespace

// "b:game.dat" gives drive B and "game.dat". A character before the colon that is no letter gives
// '?', which keeps DriveOf from falling back to the current drive. The name is not checked here;
// the drives do that with IsPlainFileName.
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

// FolderDrive appends the name to its folder, so separators and ".." are refused to keep the path
// inside it. The test is broad: "a..b" is refused as well. A NUL would end the path early for the
// host's calls.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
  return name.find("..") == std::string::npos;
}

// What every drive answers, by the name of a file on it (a plain name: no drive letter). The
// defaults are a drive's that has no such thing: a diskette has no host folder, a folder no
// sectors.
class Drives::Drive {
 public:
  virtual ~Drive() = default;

  virtual std::optional<Bytes> ReadFile(const std::string& name) = 0;
  virtual std::unique_ptr<FileView> ViewFile(const std::string& name) = 0;
  virtual bool FileExists(const std::string& name) = 0;
  virtual WriteResult WriteFile(const std::string& name, const Bytes& bytes) = 0;
  // A folder uses flushed to choose between two ways of removing the file; a diskette ignores it.
  virtual bool Delete(const std::string& name, bool flushed) = 0;
  virtual WriteResult WriteFileAt(const std::string& name, std::uint64_t offset, const Bytes& bytes) = 0;
  virtual std::optional<Bytes> ReadFileAt(const std::string& name, std::uint64_t offset, std::size_t count) = 0;
  virtual bool Truncate(const std::string& name, std::uint64_t length) = 0;
  // Null when the lock is not had. A diskette leaves refusal untouched.
  virtual std::unique_ptr<FileLock> Lock(const std::string& name, LockMode mode, int waitMs, std::string* refusal) = 0;
  virtual bool HoldsFiles() = 0;
  // A diskette's medium can be taken out; its files share its clusters.
  virtual bool RemovableMedium() const { return false; }

  // A folder's.
  virtual const std::string* Folder() const { return nullptr; }
  // For an existing regular file, unlike NativePath, which also answers for a name that is not
  // there yet.
  virtual std::optional<std::string> HostPath(const std::string& /*name*/) { return std::nullopt; }
  virtual std::optional<std::string> NativePath(const std::string& /*name*/) { return std::nullopt; }
  // Empty when there is nothing to say, otherwise the end of a sentence about the name, such as
  // "is a folder".
  virtual std::string NotAFile(const std::string& /*name*/) { return ""; }
  virtual std::string AmbiguousName(const std::string& /*name*/) { return ""; }
  virtual std::optional<std::vector<std::string>> FileNames() { return std::nullopt; }
  virtual bool Rename(const std::string& /*from*/, const std::string& /*to*/) { return false; }
  virtual void RemoveStrayTemporaries() {}

  // A diskette drive's: its changer and the volume of the diskette loaded.
  virtual bool TakeImage(const ImageSource& /*image*/) { return false; }
  // Returned by reference, so the empty answer has to be a static object.
  virtual const std::vector<ImageSource>& Images() const {
    static const std::vector<ImageSource> none;
    return none;
  }
  // An index into Images(), counted from 0.
  virtual std::size_t Loaded() const { return 0; }
  virtual void NextDisk() {}
  // Null for a drive without sectors, so callers must check it.
  virtual Fat12Volume* Volume() { return nullptr; }
};

// A host folder: nothing is opened through a symlink that leads out of it.
class Drives::FolderDrive : public Drive {
 public:
  FolderDrive(HostFs& fs, std::string folder) : fs_(fs), folder_(std::move(folder)) {}

  std::optional<Bytes> ReadFile(const std::string& name) override {
    std::optional<std::string> path = HostPath(name);
    return path ? fs_.Read(*path) : std::nullopt;
  }
  std::unique_ptr<FileView> ViewFile(const std::string& name) override {
    std::optional<std::string> path = HostPath(name);
    return path ? fs_.View(*path) : nullptr;
  }
  bool FileExists(const std::string& name) override { return HostPath(name).has_value(); }
  WriteResult WriteFile(const std::string& name, const Bytes& bytes) override {
    // Resolve rather than HostPath, since the file may be new. An existing spelling is kept:
    // writing SAVE.DAT where save.dat exists replaces save.dat.
    auto path = Resolve(name);
    // Also the answer for an ambiguous name and for a folder that cannot be listed.
    if (!path) return WriteResult::NotFound;
    if (!fs_.Writable(*path)) return WriteResult::ReadOnly;
    return fs_.ReplaceAtomically(*path, bytes) ? WriteResult::Ok : WriteResult::Failed;
  }
  bool Delete(const std::string& name, bool flushed) override {
    auto path = HostPath(name);
    return path && (flushed ? fs_.Remove(*path) : fs_.RemoveUnflushed(*path));
  }
  // Changes an existing file in place; unlike WriteFile it does not create one.
  WriteResult WriteFileAt(const std::string& name, std::uint64_t offset, const Bytes& bytes) override {
    auto path = HostPath(name);
    if (!path) return WriteResult::NotFound;
    if (!fs_.Writable(*path)) return WriteResult::ReadOnly;
    return fs_.WriteAt(*path, offset, bytes) ? WriteResult::Ok : WriteResult::Failed;
  }
  std::optional<Bytes> ReadFileAt(const std::string& name, std::uint64_t offset, std::size_t count) override {
    auto path = HostPath(name);
    if (!path) return std::nullopt;
    return fs_.ReadAt(*path, offset, count);
  }
  // Shortens but does not extend: a length beyond the end answers false.
  bool Truncate(const std::string& name, std::uint64_t length) override {
    std::optional<Bytes> bytes = ReadFile(name);
    if (!bytes || bytes->size() < length) return false;
    if (bytes->size() == length) return true;
    // Rare (a change rolled back): the cut file replaces the old one whole.
    bytes->resize(static_cast<std::size_t>(length));
    return Written(WriteFile(name, *bytes));
  }
  std::unique_ptr<FileLock> Lock(const std::string& name, LockMode mode, int waitMs, std::string* refusal) override {
    // The name need not exist yet, so a file can be locked before it is first written.
    auto path = Resolve(name);
    if (!path) return nullptr;
    return fs_.Lock(*path, mode, waitMs, refusal);
  }
  bool HoldsFiles() override { return true; }

  const std::string* Folder() const override { return &folder_; }
  // An existing regular file, found case-insensitively.
  std::optional<std::string> HostPath(const std::string& name) override {
    auto path = Resolve(name);
    if (!path || fs_.Stat(*path) != HostFs::Kind::File) return std::nullopt;
    return path;
  }
  std::optional<std::string> NativePath(const std::string& name) override {
    if (!fs_.Native()) return std::nullopt;
    return Resolve(name);
  }
  std::string NotAFile(const std::string& name) override {
    auto path = Resolve(name);
    if (!path) return "";
    // A missing name normally gives an empty text; a link out of the folder is reported because it
    // looks missing otherwise.
    switch (fs_.Stat(*path)) {
      case HostFs::Kind::Directory: return "is a folder";
      case HostFs::Kind::Other: return "is not a regular file";
      case HostFs::Kind::Missing: return fs_.LeadsOut(*path) ? "is a link that leads out of its folder" : "";
      case HostFs::Kind::File: return "";
    }
    return "";
  }
  // Lists the competing spellings, "save.dat, SAVE.DAT" for instance, when Resolve would refuse
  // the name for having more than one.
  std::string AmbiguousName(const std::string& name) override {
    if (!IsPlainFileName(name)) return "";
    const std::vector<std::string> found = Spellings(name);
    if (found.size() < 2) return "";
    std::string text;
    for (const std::string& f : found) text += (text.empty() ? "" : ", ") + f;
    return text;
  }
  std::optional<std::vector<std::string>> FileNames() override {
    std::optional<std::vector<std::string>> names = fs_.List(folder_);
    if (!names) return std::nullopt;
    std::vector<std::string> files;
    // Names the other methods would refuse are left out, so a listed name can be passed back to
    // them.
    for (const std::string& name : *names)
      if (IsPlainFileName(name) && fs_.Stat(folder_ + "/" + name) == HostFs::Kind::File) files.push_back(name);
    return files;
  }
  // The source must be an existing regular file. The target may be new; if one spelling of it
  // exists, that path is the target.
  bool Rename(const std::string& from, const std::string& to) override {
    auto source = HostPath(from);
    auto target = Resolve(to);
    return source && target && fs_.Rename(*source, *target);
  }
  void RemoveStrayTemporaries() override { fs_.RemoveStrayTemporaries(folder_); }

 private:
  // Lists the folder on each call and keeps nothing, so changes made by other programs are seen.
  std::vector<std::string> Spellings(const std::string& name) {
    std::vector<std::string> found;
    if (auto names = fs_.List(folder_))
      for (const std::string& existing : *names)
        if (SameName(existing, name)) found.push_back(existing);
    return found;
  }
  // The host path for a name, the existing spelling when one matches. Two spellings of one
  // name in the folder are ambiguous: neither is taken.
  std::optional<std::string> Resolve(const std::string& name) {
    // The listing is tested by itself because Spellings returns an empty result for an unreadable
    // folder too, and the name would then pass for a new file.
    if (!IsPlainFileName(name) || !fs_.List(folder_)) return std::nullopt;
    const std::vector<std::string> found = Spellings(name);
    if (found.size() > 1) return std::nullopt;
    return folder_ + "/" + (found.empty() ? name : found.front());
  }

  HostFs& fs_;
  std::string folder_;
};

// A diskette drive: each image added goes into its changer, opened only when read.
class Drives::DisketteDrive : public Drive {
 public:
  // At least one image must be added before use: Lock and Volume index images_ without a check.
  // AddImage does so right after construction.
  DisketteDrive(HostFs& fs, bool dos1Numbering, std::shared_ptr<std::map<std::string, int>> heldLocks)
      : fs_(fs), dos1Numbering_(dos1Numbering), heldLocks_(std::move(heldLocks)) {}

  std::optional<Bytes> ReadFile(const std::string& name) override {
    if (!IsPlainFileName(name)) return std::nullopt;
    return Volume()->ReadFile(name);
  }
  std::unique_ptr<FileView> ViewFile(const std::string& name) override {
    // The view owns a copy of the whole file, so it does not depend on the volume staying open.
    std::optional<Bytes> bytes = ReadFile(name);
    return bytes ? std::make_unique<HeldFileView>(std::move(*bytes)) : nullptr;
  }
  bool FileExists(const std::string& name) override { return IsPlainFileName(name) && Volume()->Exists(name); }
  WriteResult WriteFile(const std::string& name, const Bytes& bytes) override {
    if (!IsPlainFileName(name)) return WriteResult::NotFound;
    return Volume()->WriteFile(name, bytes);
  }
  bool Delete(const std::string& name, bool /*flushed*/) override {
    return IsPlainFileName(name) && Volume()->DeleteFile(name);
  }
  WriteResult WriteFileAt(const std::string& name, std::uint64_t offset, const Bytes& bytes) override {
    if (!IsPlainFileName(name)) return WriteResult::NotFound;
    return Volume()->WriteAt(name, offset, bytes);
  }
  // Reads the whole file and cuts the piece out. For a 100-byte file, offset 90 and count 50 give
  // min(50, 10) = 10 bytes.
  std::optional<Bytes> ReadFileAt(const std::string& name, std::uint64_t offset, std::size_t count) override {
    std::optional<Bytes> whole = ReadFile(name);
    if (!whole) return std::nullopt;
    // At or past the end the answer is an empty piece, not a failure; nothing at all means the
    // file could not be read.
    if (offset >= whole->size()) return Bytes{};
    auto from = whole->begin() + static_cast<long>(offset);
    return Bytes(from, from + static_cast<long>(std::min<std::uint64_t>(count, whole->size() - offset)));
  }
  bool Truncate(const std::string& name, std::uint64_t length) override {
    return IsPlainFileName(name) && Volume()->Truncate(name, length);
  }
  // The lock of any name is the image's.
  std::unique_ptr<FileLock> Lock(const std::string& /*name*/, LockMode mode, int waitMs, std::string* /*refusal*/) override {
    // Copied, so that the lock still counts for this image after the drive has moved on to
    // another.
    const std::string path = images_[loaded_].path;
    auto lock = fs_.Lock(path, mode, waitMs);
    if (!lock) return lock;
    // Registers the lock, which lets the volume's own writes go ahead while the caller holds it.
    return std::make_unique<HeldImageLock>(std::move(lock), heldLocks_, path);
  }
  // Asks the volume for its clusters, which opens the image if it is not open yet.
  bool HoldsFiles() override { return Volume()->QueryFreeSpace().totalClusters > 0; }
  bool RemovableMedium() const override { return true; }

  bool TakeImage(const ImageSource& image) override {
    // Joins the end of the changer without being opened, so a bad image shows up when it is first
    // used.
    images_.push_back(image);
    return true;
  }
  const std::vector<ImageSource>& Images() const override { return images_; }
  std::size_t Loaded() const override { return loaded_; }
  void NextDisk() override {
    // With a single image nothing happens, and its open volume is kept.
    if (images_.size() < 2) return;
    // Goes round: with three images, 0, 1, 2 and back to 0.
    loaded_ = (loaded_ + 1) % images_.size();
    // The volume belongs to the previous image, so it must go; the next Volume() call opens the
    // new one. Pointers obtained from Volume() earlier are dangling after this.
    volume_.reset();
  }
  // Opens the loaded image at the first call and keeps it until NextDisk. The pointer stays owned
  // by the drive.
  Fat12Volume* Volume() override {
    if (!volume_) {
      // A write takes the image's lock unless this program holds it already.
      std::string path = images_[loaded_].path;
      // Weak, so the locker does not keep the map alive; if the map is gone, it takes the lock
      // itself.
      std::weak_ptr<std::map<std::string, int>> held = heldLocks_;
      HostFs& fs = fs_;
      ImageLocker locker = [held, path, &fs]() -> std::unique_ptr<FileLock> {
        // This program's own lock would block a second one on the same image, so a plain FileLock
        // stands for one already granted.
        if (auto h = held.lock(); h && h->count(path)) return std::make_unique<FileLock>();
        return fs.Lock(path, LockMode::Exclusive, ImageLockWaitMs);
      };
      volume_ = std::make_unique<Fat12Volume>(OpenDiskette(fs_, images_[loaded_], locker), dos1Numbering_);
    }
    return volume_.get();
  }

 private:
  HostFs& fs_;
  bool dos1Numbering_;
  std::shared_ptr<std::map<std::string, int>> heldLocks_;
  std::vector<ImageSource> images_;
  std::size_t loaded_ = 0;
  // The volume of images_[loaded_], or null until it is needed; the two must not get out of step.
  std::unique_ptr<Fat12Volume> volume_;
};

Drives::Drives(HostFs& fs, int dosMajorVersion) : fs_(fs), dosMajorVersion_(dosMajorVersion) {}
// Defined here because Drive must be a complete type where the map of drives is destroyed.
Drives::~Drives() = default;

// Replaces whatever the letter had, including a changer full of images.
void Drives::MapFolder(char letter, const std::string& dir) {
  // An empty folder names nothing: the letter is left unmapped.
  if (dir.empty()) drives_.erase(Upper(letter));
  else drives_[Upper(letter)] = std::make_unique<FolderDrive>(fs_, dir);
  fs_.Confine(dir);
}

void Drives::AddImage(char letter, const std::string& imagePath) { AddImage(letter, ImageSource{imagePath, ""}); }

void Drives::AddImage(char letter, const ImageSource& image) {
  std::unique_ptr<Drive>& d = drives_[Upper(letter)];
  // A diskette drive takes the image into its changer. A folder refuses it, and then gives way to
  // a new diskette drive below.
  if (d && d->TakeImage(image)) return;
  // The lock count is the same object for the diskette drives created here, so an image loaded
  // under two letters counts as held under both.
  d = std::make_unique<DisketteDrive>(fs_, dosMajorVersion_ != 2, heldImageLocks_);
  d->TakeImage(image);
}

void Drives::RemoveStrayTemporaries() {
  for (const auto& [letter, d] : drives_) d->RemoveStrayTemporaries();
}

// Null when the letter is not mapped. Either case of the letter works.
Drives::Drive* Drives::Find(char letter) const {
  auto it = drives_.find(Upper(letter));
  return it == drives_.end() ? nullptr : it->second.get();
}

// Sets name, without its drive letter, even when no such drive exists. The file methods below
// start here and turn a null drive into their own kind of failure.
Drives::Drive* Drives::DriveOf(const std::string& dosName, std::string& name) const {
  DosName n = SplitDosName(dosName);
  name = std::move(n.name);
  return Find(n.drive ? n.drive : current_);
}

// Null for an unmapped letter and for a folder. On a diskette drive it may open the image.
Fat12Volume* Drives::Volume(char letter) {
  Drive* d = Find(letter);
  return d ? d->Volume() : nullptr;
}

// Does not check that the letter is mapped; names without a letter fail until it is.
void Drives::SetCurrent(char letter) { current_ = Upper(letter); }

bool Drives::Mapped(char letter) const { return Find(letter) != nullptr; }

bool Drives::HoldsFiles(char letter) {
  Drive* d = Find(letter);
  return d && d->HoldsFiles();
}

bool Drives::RemovableMedium(char letter) const {
  const Drive* d = Find(letter);
  return d && d->RemovableMedium();
}

bool Drives::FixedRoom(char letter) const { return RemovableMedium(letter); }

// Points into the drive's own list, so it must not be kept across adding images or remapping the
// letter.
const ImageSource* Drives::LoadedImage(char letter) const {
  const Drive* d = Find(letter);
  return d && !d->Images().empty() ? &d->Images()[d->Loaded()] : nullptr;
}

// Empty for a diskette or an unmapped letter. MapFolder stores no empty folder, so this cannot be
// mistaken for one.
std::string Drives::Folder(char letter) const {
  const Drive* d = Find(letter);
  return d && d->Folder() ? *d->Folder() : std::string();
}

std::optional<std::string> Drives::FolderOf(char letter) const {
  const Drive* d = Find(letter);
  if (!d || !d->Folder()) return std::nullopt;
  return *d->Folder();
}

bool Drives::HasLostClusters(char letter) {
  Fat12Volume* v = Volume(letter);
  return v && v->HasLostClusters();
}

bool Drives::ReclaimLostClusters(char letter) {
  Fat12Volume* v = Volume(letter);
  return v && v->ReclaimLostClusters();
}

const std::vector<ImageSource>& Drives::Images(char letter) const {
  static const std::vector<ImageSource> none;
  const Drive* d = Find(letter);
  return d ? d->Images() : none;
}

std::size_t Drives::Loaded(char letter) const {
  const Drive* d = Find(letter);
  return d ? d->Loaded() : 0;
}

// Moves all changers on together; folders and drives with one image stay as they are.
void Drives::ChangeDisks() {
  for (auto& [letter, d] : drives_) d->NextDisk();
}

std::string Drives::StatusText() const {
  std::string text;
  for (const auto& [letter, d] : drives_) {
    const std::vector<ImageSource>& images = d->Images();
    if (images.empty()) continue;
    if (!text.empty()) text += "  ";
    text += std::string(1, letter) + ": ";
    // Counted from 1 and shown when there is a choice: the second of three images reads "A: 2/3 "
    // and then its name.
    if (images.size() > 1) text += std::to_string(d->Loaded() + 1) + "/" + std::to_string(images.size()) + " ";
    text += images[d->Loaded()].Name();
  }
  return text;
}

// The index runs from 0 for A to 7 for H. Empty means no problem, or no diskette drive there.
std::string Drives::DisketteProblem(int driveIndex) {
  if (driveIndex < 0 || driveIndex > 7) return "";
  Fat12Volume* v = Volume(static_cast<char>('A' + driveIndex));
  return v ? v->Device().Problem() : "";
}

// Index 0 is A. A folder has no sectors and answers 0x80, the drive-not-ready status, like an
// index out of range.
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

// Numbered from 1 for A, unlike the sector readers, which count from 0. All fields are zero for a
// folder or a missing drive.
FreeSpace Drives::FreeSpaceQuery(int driveNumber) {
  if (driveNumber < 1 || driveNumber > 8) return {};
  Fat12Volume* v = Volume(static_cast<char>('A' + driveNumber - 1));
  if (!v) return {};
  return v->QueryFreeSpace();
}

// Compares the whole text, drive letter included: "A:X" and "X" differ even when A is current.
bool SameDosName(const std::string& a, const std::string& b) { return SameName(a, b); }

// A missing drive and a missing file give the same empty answer; WriteFile tells them apart with
// NoDrive.
std::optional<Bytes> Drives::ReadFile(const std::string& dosName) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->ReadFile(name) : std::nullopt;
}

std::unique_ptr<FileView> Drives::ViewFile(const std::string& dosName) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->ViewFile(name) : nullptr;
}

bool Drives::FileExists(const std::string& dosName) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d && d->FileExists(name);
}

WriteResult Drives::WriteFile(const std::string& dosName, const Bytes& bytes) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->WriteFile(name, bytes) : WriteResult::NoDrive;
}

bool Drives::DeleteFile(const std::string& dosName) { return Delete(dosName, true); }

bool Drives::DeleteFileUnflushed(const std::string& dosName) { return Delete(dosName, false); }

bool Drives::Delete(const std::string& dosName, bool flushed) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d && d->Delete(name, flushed);
}

WriteResult Drives::WriteFileAt(const std::string& dosName, std::uint64_t offset, const Bytes& bytes) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->WriteFileAt(name, offset, bytes) : WriteResult::NoDrive;
}

std::optional<Bytes> Drives::ReadFileAt(const std::string& dosName, std::uint64_t offset, std::size_t count) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->ReadFileAt(name, offset, count) : std::nullopt;
}

bool Drives::TruncateFile(const std::string& dosName, std::uint64_t length) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d && d->Truncate(name, length);
}

// Both names must lead to the same drive, as nothing is moved between drives. Diskettes keep the
// base class's refusal.
bool Drives::RenameFile(const std::string& from, const std::string& to) {
  std::string a, b;
  Drive* d = DriveOf(from, a);
  return d && d == DriveOf(to, b) && d->Rename(a, b);
}

std::unique_ptr<FileLock> Drives::Lock(const std::string& dosName, LockMode mode, int waitMs, std::string* refusal) {
  // Cleared first, so that a null answer for a missing drive does not leave an old reason behind.
  if (refusal) refusal->clear();
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->Lock(name, mode, waitMs, refusal) : nullptr;
}

std::string Drives::NotAFile(const std::string& dosName) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->NotAFile(name) : "";
}

std::string Drives::AmbiguousName(const std::string& dosName) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->AmbiguousName(name) : "";
}

std::optional<std::string> Drives::HostPath(const std::string& dosName) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->HostPath(name) : std::nullopt;
}

std::optional<std::string> Drives::NativePath(const std::string& dosName) {
  std::string name;
  Drive* d = DriveOf(dosName, name);
  return d ? d->NativePath(name) : std::nullopt;
}

// Goes through HostPath, so a file on a diskette has no stamp.
std::optional<std::string> Drives::Stamp(const std::string& dosName) {
  std::optional<std::string> path = HostPath(dosName);
  if (!path) return std::nullopt;
  return fs_.Stamp(*path);
}

std::optional<std::vector<std::string>> Drives::FileNames(char letter) {
  Drive* d = Find(letter);
  return d ? d->FileNames() : std::nullopt;
}

// Works in two passes: it first gathers folders and images with all their problems, and maps
// drives when there are none. A returned problem therefore means that the drives were left as they
// were.
std::vector<std::string> MapDrives(Drives& drives, const MachineOptions& options, const std::string& workingDirectory) {
  HostFs& fs = drives.Host();
  std::vector<std::string> problems;
  std::vector<std::pair<char, ImageSource>> images;
  std::vector<std::pair<char, std::string>> folders;
  for (const auto& [letter, value] : options.drives) {
    // Put before each problem, so the user can tell which option it belongs to.
    const std::string option = "--drive " + std::string(1, letter) + "=" + value + ": ";
    // A directory becomes a folder drive; any other value, existing or not, is treated as image
    // paths.
    if (fs.Stat(value) == HostFs::Kind::Directory) {
      folders.emplace_back(letter, value);
      continue;
    }
    PathExpansion expansion = ExpandImagePaths(fs, value);
    for (const std::string& problem : expansion.problems) problems.push_back(option + problem);
    for (const std::string& path : expansion.paths) {
      ImageListing listing = ListImages(fs, path);
      if (!listing.problem.empty()) problems.push_back(option + listing.problem);
      // One path can hold several images. They enter the letter's changer in the order found here.
      for (const ImageSource& image : listing.images) images.emplace_back(letter, image);
    }
  }
  if (!problems.empty()) return problems;
  // Folders go first because MapFolder would throw away images already added. A letter given both
  // ends up as a diskette drive, whatever the order of the options.
  for (const auto& [letter, folder] : folders) drives.MapFolder(letter, folder);
  for (const auto& [letter, image] : images) drives.AddImage(letter, image);
  drives.SetCurrent(options.current);
  // Without an option for the current drive, it becomes the working directory, so that names
  // without a letter have somewhere to go.
  if (!drives.Mapped(options.current)) drives.MapFolder(options.current, workingDirectory);
  return {};
}

}  // namespace qz9
