// Host storage on a POSIX file system.
#pragma once

#include "platform/machine.h"

namespace qz9 {

class PosixFs : public HostFs {
 public:
  Kind Stat(const std::string& path) override;
  std::optional<std::vector<std::string>> List(const std::string& dir) override;
  std::optional<Bytes> Read(const std::string& path) override;
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override;
  bool ReplaceAtomically(const std::string& path, const Bytes& bytes) override;
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool Writable(const std::string& path) override;
  // flock(2) on the file, polled every 20 ms while another holder keeps it.
  std::unique_ptr<FileLock> Lock(const std::string& path, LockMode mode, int waitMs) override;
};

}  // namespace qz9
