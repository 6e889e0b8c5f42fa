// Host storage on a POSIX file system.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>

#include "platform/machine.h"

namespace qz9 {

class PosixFs : public HostFs {
 public:
  // The name a replace writes beside its file before renaming it over the file.
  static constexpr const char* TemporarySuffix = ".qz9-new";

  PosixFs() = default;
  ~PosixFs() override;
  PosixFs(const PosixFs&) = delete;
  PosixFs& operator=(const PosixFs&) = delete;

  Kind Stat(const std::string& path) override;
  std::optional<std::vector<std::string>> List(const std::string& dir) override;
  std::optional<Bytes> Read(const std::string& path) override;
  // mmap(2) of the file, read-only and private.
  std::unique_ptr<FileView> View(const std::string& path) override;
  // The file stays open from one read to the next of the same name (a diskette image is read
  // a sector at a time), checked at every read to be the file the name now leads to.
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override;
  bool ReplaceAtomically(const std::string& path, const Bytes& bytes) override;
  bool CreateAtomically(const std::string& path, const Bytes& bytes, std::optional<std::int64_t> mtime) override;
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool RemoveUnflushed(const std::string& path) override;
  bool Writable(const std::string& path) override;
  void Confine(const std::string& folder) override;
  void RemoveStrayTemporaries(const std::string& folder) override;
  // flock(2) on the file, polled every 20 ms while another holder keeps it.
  std::unique_ptr<FileLock> Lock(const std::string& path, LockMode mode, int waitMs,
                                 std::string* refusal = nullptr) override;
  // Device, inode, size and the modification and change times to the nanosecond.
  std::optional<std::string> Stamp(const std::string& path) override;
  std::optional<std::int64_t> ModifiedTime(const std::string& path) override;
  bool Native() const override { return true; }

 private:
  // A flushed temporary beside path, renamed over it (replace) or linked in where nothing is.
  bool WriteWhole(const std::string& path, const Bytes& bytes, std::optional<std::int64_t> mtime, bool replace);
  // True when path is a symlink in its confined folder that leads out of it (or nowhere).
  bool LeadsOut(const std::string& path) const override;

 private:
  bool Confined(const std::string& path) const;
  // A descriptor for a regular file (or, outside the confined folders, a block device) at
  // path, opened without waiting: a FIFO or a device that would block is never waited for.
  int Open(const std::string& path, int flags, mode_t mode = 0) const;

  // The descriptor ReadAt reads path through: the one held when the name still leads to its
  // file, else a new one (-1 when the file cannot be opened).
  int ReadDescriptor(const std::string& path);
  void Release();

  std::set<std::string> confined_;
  struct Held {
    std::string path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  } held_;
};

}  // namespace qz9
