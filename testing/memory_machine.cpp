// The machine in memory.
#include "testing/memory_machine.h"

#include <functional>

#include <algorithm>

namespace qz9 {

namespace {

// One lock of a memory file store; let go when destroyed, even after the store.
class MemoryLock : public FileLock {
 public:
  explicit MemoryLock(std::function<void()> release) : release_(std::move(release)) {}
  ~MemoryLock() override { release_(); }

 private:
  std::function<void()> release_;
};

}  // namespace

// A null result with refusal left empty means another holder is in the way; text in refusal means
// the path can never be locked. The file is created through Put, so making it neither counts as a
// mutation nor uses up FailAfter.
std::unique_ptr<FileLock> MemoryFs::Lock(const std::string& path, LockMode mode, int /*waitMs*/,
                                         std::string* refusal) {
  if (refusal) refusal->clear();
  if (Stat(path) == Kind::Directory) {
    if (refusal) *refusal = "is a folder, not a lock file";
    return nullptr;
  }
  // As on the host, the lock's file is made when missing (empty), where it can be.
  if (Stat(path) == Kind::Missing && Writable(path)) Put(path, Bytes{});
  LockState& state = (*locks_)[path];
  // An exclusive holder blocks both modes, while shared holders block only an exclusive request.
  if (state.exclusive || (mode == LockMode::Exclusive && state.shared > 0)) return nullptr;
  if (mode == LockMode::Exclusive) state.exclusive = true;
  else ++state.shared;
  // The lock keeps only a weak reference to the table, so releasing it after the store is gone
  // finds nothing and does nothing.
  std::weak_ptr<std::map<std::string, LockState>> table = locks_;
  return std::make_unique<MemoryLock>([table, path, mode] {
    if (auto t = table.lock()) {
      LockState& s = (*t)[path];
      if (mode == LockMode::Exclusive) s.exclusive = false;
      else --s.shared;
    }
  });
}

bool MemoryFs::Locked(const std::string& path) const {
  auto it = locks_->find(path);
  // Entries stay in the table after release, so being present is not enough and the counts decide.
  return it != locks_->end() && (it->second.exclusive || it->second.shared > 0);
}

// "/c/a" gives "/c", "/c" gives "/", and a path without a slash gives an empty string.
std::string MemoryFs::Parent(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

HostFs::Kind MemoryFs::Stat(const std::string& path) {
  if (directories.count(path)) return Kind::Directory;
  if (files.count(path)) return Kind::File;
  return Kind::Missing;
}

std::optional<std::vector<std::string>> MemoryFs::List(const std::string& dir) {
  if (!directories.count(dir)) return std::nullopt;
  std::vector<std::string> names;
  std::string prefix = dir == "/" ? "/" : dir + "/";
  auto collect = [&](const std::string& path) {
    // Only direct children pass: for "/c", "/c/a" yields "a" and "/c/d/e" is skipped. The size
    // test keeps "/" from listing itself.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos)
      names.push_back(path.substr(prefix.size()));
  };
  for (const auto& [path, bytes] : files) collect(path);
  for (const auto& [path, flag] : directories) collect(path);
  return names;
}

std::optional<Bytes> MemoryFs::Read(const std::string& path) {
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

std::optional<Bytes> MemoryFs::ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) {
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  const Bytes& b = it->second;
  // Reading at or past the end succeeds with no bytes, unlike a missing file, which gives nullopt.
  if (offset >= b.size()) return Bytes{};
  auto end = std::min<std::uint64_t>(b.size(), offset + count);
  return Bytes(b.begin() + static_cast<long>(offset), b.begin() + static_cast<long>(end));
}

bool MemoryFs::Writable(const std::string& path) {
  // The count check comes first so that asking does not insert an entry; a stored false means
  // writable again.
  if (readOnly_.count(path) && readOnly_[path]) return false;
  std::string parent = Parent(path);
  if (readOnly_.count(parent) && readOnly_[parent]) return false;
  return true;
}

// The gate for changes to stored files. Every attempt that gets here is counted, even one then
// refused. After FailAfter(2) the first call lowers the counter to 1 and goes on, the second
// reaches 0 and fails, and later calls are unaffected.
bool MemoryFs::Mutate(const std::string& path) {
  ++mutations_;
  if (failAfter_ > 0 && --failAfter_ == 0) return false;
  if (!Writable(path)) return false;
  return directories.count(Parent(path)) > 0;
}

bool MemoryFs::ReplaceAtomically(const std::string& path, const Bytes& bytes) {
  if (!Mutate(path)) return false;
  files[path] = bytes;
  return true;
}

bool MemoryFs::WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) {
  auto it = files.find(path);
  if (it == files.end() || !Mutate(path)) return false;
  Bytes& b = it->second;
  // Writing past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file leave 8
  // bytes, with 4 and 5 zero.
  if (b.size() < offset + bytes.size()) b.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(offset));
  return true;
}

bool MemoryFs::Rename(const std::string& from, const std::string& to) {
  auto it = files.find(from);
  if (it == files.end() || !Mutate(to) || !Writable(from)) return false;
  Bytes bytes = std::move(it->second);
  // Erasing before storing lets a rename onto the same path keep its bytes; an existing target is
  // overwritten.
  files.erase(it);
  files[to] = std::move(bytes);
  return true;
}

bool MemoryFs::Remove(const std::string& path) {
  if (!files.count(path) || !Mutate(path)) return false;
  files.erase(path);
  return true;
}

void MemoryFs::AddDirectory(const std::string& dir) { directories[dir] = true; }
// Setup bypasses Mutate, so it works on read-only paths and without a registered parent.
void MemoryFs::Put(const std::string& path, const Bytes& bytes) { files[path] = bytes; }
void MemoryFs::Put(const std::string& path, const std::string& bytes) { files[path] = Bytes(bytes.begin(), bytes.end()); }
void MemoryFs::SetReadOnly(const std::string& path, bool readOnly) { readOnly_[path] = readOnly; }

std::optional<Key> ScriptedKeyboard::ReadKey(int timeoutMs) {
  // The hook runs before the queues are looked at, so keys it adds can answer this very read.
  if (onRead) onRead();
  if (!idle_.empty() && idle_.front().first == taken_) {
    int& left = idle_.front().second;
    if (timeoutMs >= 0) {
      ++wakeups;
      // A zero timeout still uses 1 ms, so polling gets through the period. Idle(100) read with 40
      // ms leaves 60, 20, then nothing: three wake-ups before the key.
      left -= std::max(timeoutMs, 1);
      if (left <= 0) idle_.pop_front();
      return std::nullopt;
    }
    idle_.pop_front();
  }
  if (keys.empty()) {
    // The first 200 reads past the script get Esc, and the next one throws.
    if (++exhausted > 200) throw KeysExhausted();
    return Key{27, false};
  }
  Key k = keys.front();
  keys.pop_front();
  ++taken_;
  return k;
}

void ScriptedKeyboard::Idle(int ms) {
  // With 3 keys read and 2 waiting, the period is stored at 5, just before the next key pushed.
  if (ms > 0) idle_.emplace_back(taken_ + keys.size(), ms);
}

void ScriptedKeyboard::Type(const std::string& text) {
  // The unsigned type keeps codes above 127 from turning negative.
  for (unsigned char c : text) keys.push_back(Key{c, false});
}

void ScriptedKeyboard::Press(int extendedCode) { keys.push_back(Key{extendedCode, true}); }

MemoryMachine::MemoryMachine(bool colour, int dosVersion) : display(colour), drives(fs, dosVersion) {
  launcher.dosVersion = dosVersion;
  options.dos = dosVersion;
  options.mono = !colour;
  // Mutate refuses a path whose parent is not registered, so these folders must exist before a
  // program writes to them.
  fs.AddDirectory("/");
  fs.AddDirectory("/c");
  drives.MapFolder('C', "/c");
  drives.SetCurrent('C');
}

}  // namespace qz9
