// Host storage on a POSIX file system: whole-file replaces go through a flushed temporary file
// renamed over the old one; nothing is opened through a symlink that leads out of a mapped
// folder, and nothing is waited for at open (a FIFO is refused, not waited on).
#include "platform/host/posix_fs.h"
#include "platform/host/isolated_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/host/terminal.h"

namespace qz9 {

namespace {

std::string Parent(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Base(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return std::nullopt;
  return std::string(resolved);
}

// The name, in the same folder, of the file that the symlink folder/name finally names;
// nothing when it names no file of that folder.
std::optional<std::string> LinkTargetInFolder(const std::string& folder, const std::string& name) {
  auto target = RealPath(folder + "/" + name);
  auto real = RealPath(folder);
  if (!target || !real || Parent(*target) != *real) return std::nullopt;
  return Base(*target);
}

bool SameFile(int fd, const std::string& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// Removes what stands at a temporary's name unless a live program is writing it there: our
// temporaries are regular files locked by their writer; anything else at the name (a planted
// symlink or FIFO) is removed without being opened. A folder is left alone.
bool RemoveStray(const std::string& temp) {
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return false;
  if (!S_ISREG(st.st_mode)) return ::unlink(temp.c_str()) == 0;
  int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, temp) && ::unlink(temp.c_str()) == 0;
  ::close(fd);
  return removed;
}

// A new temporary file at temp, locked: created only where nothing is (never through a symlink),
// after removing a stray of a killed program once.
int CreateTemporary(const std::string& temp) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt == 0 && RemoveStray(temp)) continue;
      return -1;
    }
    // Locked and still ours: a clean-up elsewhere may have taken it before the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, temp)) return fd;
    ::close(fd);
    return -1;
  }
  return -1;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void PosixFs::Confine(const std::string& folder) {
  confined_.insert(folder);
  Release();  // opened under the rules before
}

bool PosixFs::Confined(const std::string& path) const { return confined_.count(Parent(path)) > 0; }

bool PosixFs::LeadsOut(const std::string& path) const {
  struct stat st {};
  return Confined(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
         !LinkTargetInFolder(Parent(path), Base(path));
}

int PosixFs::Open(const std::string& path, int flags, mode_t mode) const {
  const bool confined = Confined(path);
  flags |= O_NONBLOCK | O_CLOEXEC;
  int fd = -1;
  if (!confined) {
    fd = ::open(path.c_str(), flags, mode);
  } else {
    // The name itself, or the file of the same folder that its symlink names, each opened
    // without following a symlink: a link swapped in meanwhile is refused, not followed.
    const std::string folder = Parent(path);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    fd = ::openat(dir, Base(path).c_str(), flags | O_NOFOLLOW, mode);
    if (fd < 0 && errno == ELOOP) {
      auto inside = LinkTargetInFolder(folder, Base(path));
      if (inside) fd = ::openat(dir, inside->c_str(), flags | O_NOFOLLOW, mode);
      else errno = ENOENT;
    }
    int error = errno;
    ::close(dir);
    errno = error;
  }
  if (fd < 0) return -1;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (!confined && S_ISBLK(st.st_mode)));
  int status = ok ? ::fcntl(fd, F_GETFL) : -1;
  ok = status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
  if (!ok) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

HostFs::Kind PosixFs::Stat(const std::string& path) {
  struct stat st {};
  if (Confined(path)) {
    if (::lstat(path.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISLNK(st.st_mode)) {
      auto inside = LinkTargetInFolder(Parent(path), Base(path));
      if (!inside || ::lstat((Parent(path) + "/" + *inside).c_str(), &st) != 0) return Kind::Missing;
    }
    if (S_ISDIR(st.st_mode)) return Kind::Directory;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
  }
  if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) ? Kind::File : Kind::Other;
}

std::optional<std::vector<std::string>> PosixFs::List(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

std::optional<Bytes> PosixFs::Read(const std::string& path) {
  int fd = Open(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  Bytes bytes;
  // The whole file in one buffer: a record file of 8 MB is not copied from buffer to buffer.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

namespace {

class MappedFileView : public FileView {
 public:
  MappedFileView(void* at, std::size_t size) : at_(at), size_(size) {
    bytes_ = {static_cast<const std::uint8_t*>(at), size};
  }
  ~MappedFileView() override { ::munmap(at_, size_); }
  MappedFileView(const MappedFileView&) = delete;
  MappedFileView& operator=(const MappedFileView&) = delete;

 private:
  void* at_;
  std::size_t size_;
};

}  // namespace

std::unique_ptr<FileView> PosixFs::View(const std::string& path) {
  int fd = Open(path, O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st {};
  // An empty file or one that cannot be mapped (a block device, a file system without mmap)
  // is read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (at != MAP_FAILED) {
      ::close(fd);
      ::madvise(at, size, MADV_SEQUENTIAL);
      return std::make_unique<MappedFileView>(at, size);
    }
  }
  ::close(fd);
  return HostFs::View(path);
}

PosixFs::~PosixFs() { Release(); }

void PosixFs::Release() {
  if (held_.fd >= 0) ::close(held_.fd);
  held_ = Held{};
}

int PosixFs::ReadDescriptor(const std::string& path) {
  struct stat now {};
  // Kept while the name still leads to the same file: one that was replaced, removed or made a
  // link to another file is opened again, through every check Open makes.
  if (held_.fd >= 0 && held_.path == path && ::stat(path.c_str(), &now) == 0 && now.st_dev == held_.device &&
      now.st_ino == held_.inode)
    return held_.fd;
  Release();
  const int fd = Open(path, O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  held_ = Held{path, fd, st.st_dev, st.st_ino};
  return fd;
}

std::optional<Bytes> PosixFs::ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) {
  const int fd = ReadDescriptor(path);
  if (fd < 0) return std::nullopt;
  Bytes bytes(count);
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      Release();
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool PosixFs::ReplaceAtomically(const std::string& path, const Bytes& bytes) {
  return WriteWhole(path, bytes, std::nullopt, true);
}

bool PosixFs::CreateAtomically(const std::string& path, const Bytes& bytes, std::optional<std::int64_t> mtime) {
  return WriteWhole(path, bytes, mtime, false);
}

bool PosixFs::WriteWhole(const std::string& path, const Bytes& bytes, std::optional<std::int64_t> mtime, bool replace) {
  if (LeadsOut(path)) return false;
  const std::string temp = path + TemporarySuffix;
  int fd = CreateTemporary(temp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  if (ok && mtime) {
    const struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(*mtime), 0}};
    ok = ::futimens(fd, times) == 0;
  }
  // Renamed while still locked, so that no clean-up takes it in between; a new file is linked
  // into place, which fails where a file of that name is.
  if (ok) ok = replace ? ::rename(temp.c_str(), path.c_str()) == 0 : ::link(temp.c_str(), path.c_str()) == 0;
  if (!ok || !replace) ::unlink(temp.c_str());
  ::close(fd);
  if (!ok) return false;
  SyncDirectory(Parent(path));
  return true;
}

bool PosixFs::WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) {
  int fd = Open(path, O_WRONLY);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

bool PosixFs::Rename(const std::string& from, const std::string& to) {
  // A symlink leading out is kept, not replaced: it is someone's, and refused like its target.
  if (LeadsOut(to) || ::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncDirectory(Parent(to));
  return true;
}

bool PosixFs::Remove(const std::string& path) {
  if (!RemoveUnflushed(path)) return false;
  SyncDirectory(Parent(path));
  return true;
}

bool PosixFs::RemoveUnflushed(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool PosixFs::Writable(const std::string& path) {
  const std::string parent = Parent(path);
  switch (Stat(path)) {
    case Kind::Missing:
      return !LeadsOut(path) && ::access(parent.c_str(), W_OK) == 0;
    case Kind::File:
      return ::access(path.c_str(), W_OK) == 0 && ::access(parent.c_str(), W_OK) == 0;
    case Kind::Directory:
    case Kind::Other:
      break;
  }
  return false;
}

void PosixFs::RemoveStrayTemporaries(const std::string& folder) {
  auto names = List(folder);
  if (!names) return;
  for (const std::string& name : *names)
    if (EndsWith(name, TemporarySuffix)) RemoveStray(folder + "/" + name);
}

}  // namespace qz9

namespace qz9 {

namespace {

class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the flock
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileLock> PosixFs::Lock(const std::string& path, LockMode mode, int waitMs, std::string* refusal) {
  auto refuse = [&](const std::string& why) -> std::unique_ptr<FileLock> {
    if (refusal) *refusal = why;
    return nullptr;
  };
  if (refusal) refusal->clear();
  // Opened as every file is (never through a link out of a file drive's folder, never blocking
  // on a FIFO, only a regular file or an image), and never inherited by exec.
  int fd = Open(path, O_RDWR | O_CREAT, 0644);
  const int createError = fd < 0 ? errno : 0;
  const bool unwritable = createError == EACCES || createError == EROFS || createError == EPERM;
  if (fd < 0 && unwritable) fd = Open(path, O_RDONLY);
  if (fd < 0) {
    const int openError = errno;
    struct stat st {};
    const bool standing = ::lstat(path.c_str(), &st) == 0;
    if (standing && S_ISDIR(st.st_mode)) return refuse("is a folder, not a lock file");
    if (LeadsOut(path)) return refuse("is a link that leads out of its folder");
    if (standing && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return refuse("is not a regular file");
    // Neither made nor opened in a folder this user cannot change (read-only media): a reader
    // goes on without a lock, as no one can change the files there through this name.
    if (unwritable && (openError == ENOENT || openError == EACCES || openError == EROFS || openError == EPERM)) {
      if (mode == LockMode::Shared || openError != ENOENT) return std::make_unique<PosixLock>(-1);
      return refuse(std::string("cannot be created (") + std::strerror(createError) + ")");
    }
    return refuse(std::string("cannot be opened (") + std::strerror(openError) + ")");
  }
  const int operation = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  std::optional<BreakDuringWait> breakable;  // Ctrl-C ends a wait for another program
  // The wait is measured on the clock, not in pauses: on a busy machine each pause runs long.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (true) {
    if (::flock(fd, operation) == 0) return std::make_unique<PosixLock>(fd);
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= giveUp) break;
    if (!breakable) breakable.emplace();
    struct timespec pause {0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  ::close(fd);
  return nullptr;
}

std::optional<std::string> PosixFs::Stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

std::optional<std::int64_t> PosixFs::ModifiedTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

}  // namespace qz9
