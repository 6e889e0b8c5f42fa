// The machine the catalogue runs on: small interfaces for the PC services it needs.
// The terminal implementation lives in platform/host, the in-memory one in memory_machine.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz9 {

class Screen;

using Bytes = std::vector<std::uint8_t>;

// A whole file's bytes, read-only: mapped from the host file where the storage can, else a
// copy in memory. A mapping shows what the file holds now: it is looked at only while the
// file's lock keeps every writer out, and dropped before the lock is.
class FileView {
 public:
  virtual ~FileView() = default;
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 protected:
  std::span<const std::uint8_t> bytes_;
};

// The view of bytes held in memory.
class HeldFileView : public FileView {
 public:
  explicit HeldFileView(Bytes bytes) : held_(std::move(bytes)) { bytes_ = held_; }

 private:
  Bytes held_;
};

// One key as the PC keyboard delivers it: a character code, or an extended code
// (the second byte after a zero byte).
struct Key {
  int code = 0;
  bool extended = false;
  friend bool operator==(const Key&, const Key&) = default;
};

// Shows the visible page of the screen model (only what changed since the last call).
class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const Screen& screen) = 0;
  virtual bool ColourDisplay() const = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits up to timeoutMs for a key; nothing when none came. Blocks, never spins.
  virtual std::optional<Key> ReadKey(int timeoutMs) = 0;
  virtual void DiscardTypeAhead() = 0;
  // Caps Lock counts 2, Num Lock 1.
  virtual int LockState() = 0;
  // Whether LockState follows the keys (a Linux console); elsewhere it stays 0.
  virtual bool TellsLockState() { return false; }
};

// How long a screen waits for a key before it looks at the lock state again: for ever where
// the keyboard cannot tell it, so that an idle prompt never wakes.
inline int LockPollMs(Keyboard& keyboard) { return keyboard.TellsLockState() ? 250 : -1; }

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A tone of hz for ticks of the PC timer (18.2 a second).
  virtual void Tone(int hz, int ticks) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string DateText() = 0;  // MM-DD-YYYY
  virtual std::string TimeText() = 0;  // HH:MM:SS
};

// "LPT1:" and the line printer: one byte stream.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual bool Open() = 0;
  virtual bool Write(const std::string& bytes) = 0;
  // True when everything sent reached the printer (a command ended well); true when not open.
  virtual bool Close() = 0;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual int DosVersionQuery() = 0;
  // Starts the host program for the DOS file name in place of this one.
  // Returns only when it cannot be started.
  virtual bool StartProgram(const std::string& hostPath) = 0;
  // The host folder holding the running program's own file (links followed), where the
  // programs installed beside it are looked for; nothing when it cannot be told.
  virtual std::optional<std::string> ProgramFolder() = 0;
  // The host path of the parameter file installed with the programs (share/koravel beside
  // their folder; the source tree's in a build tree); nothing when there is none.
  virtual std::optional<std::string> DefaultParameterFile() = 0;
  // The program of the system that started this one by a hand-off (its name); nothing when
  // it was started otherwise, from a shell.
  virtual std::optional<std::string> StartedBy() = 0;
  // One line on standard error, after the program's name; the program goes on. While the
  // program holds the terminal the line waits until the terminal is given back.
  virtual void Note(const std::string& text) = 0;
  // Restores the terminal, prints one line on standard error and ends the program with
  // status 2 (a parameter file or catalogue that cannot be used).
  [[noreturn]] virtual void Fatal(const std::string& text) = 0;
  // Restores the terminal and ends the program with the status.
  [[noreturn]] virtual void Exit(int status) = 0;
};

// An advisory lock on a file, held until the object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};
enum class LockMode { Shared, Exclusive };

// Raw host storage under the drive map: plain paths, no DOS rules.
class HostFs {
 public:
  virtual ~HostFs() = default;
  // File: a regular file or a block device; Other: anything else that is there (FIFO, socket...).
  enum class Kind { Missing, Directory, File, Other };
  virtual Kind Stat(const std::string& path) = 0;
  // Names of the entries of a directory (no . or ..).
  virtual std::optional<std::vector<std::string>> List(const std::string& dir) = 0;
  virtual std::optional<Bytes> Read(const std::string& path) = 0;
  // The whole file to look at without a copy where the storage can map it.
  virtual std::unique_ptr<FileView> View(const std::string& path) {
    std::optional<Bytes> bytes = Read(path);
    return bytes ? std::make_unique<HeldFileView>(std::move(*bytes)) : nullptr;
  }
  // Reads count bytes at offset; fewer at the end of the file.
  virtual std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) = 0;
  // Writes a whole new file beside the old one, flushes it and renames it over the old one.
  virtual bool ReplaceAtomically(const std::string& path, const Bytes& bytes) = 0;
  // The same for a new file: moved into place only where no file of that name is (false when
  // one is there, or the write failed; nothing is left behind), its modification time set to
  // mtime (seconds since the epoch) when given. Where the storage cannot move a file into
  // place that way, it is written only when the name is free at the start.
  virtual bool CreateAtomically(const std::string& path, const Bytes& bytes, std::optional<std::int64_t> mtime) {
    (void)mtime;
    return Stat(path) == Kind::Missing && ReplaceAtomically(path, bytes);
  }
  // Overwrites bytes in place in an existing file (diskette images), flushed.
  virtual bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // The same without waiting for the removal to reach the disk: only for a file whose coming
  // back after a crash is harmless.
  virtual bool RemoveUnflushed(const std::string& path) { return Remove(path); }
  virtual bool Writable(const std::string& path) = 0;
  // From now on a file named folder + "/" + name is opened only where it stays inside the
  // folder: a symlink that leads out of it reads as missing.
  virtual void Confine(const std::string& /*folder*/) {}
  // Removes what a killed replace left in the folder: our own temporaries only.
  virtual void RemoveStrayTemporaries(const std::string& /*folder*/) {}
  // Takes the advisory lock of the file at path (created empty when missing), waiting up to
  // waitMs while another holder keeps it: nothing when it was not had in time. Where the file
  // can be neither opened nor created (a read-only folder, where nothing can change either),
  // a lock that holds no file is given to a shared lock (a reader goes on; nothing there can
  // be changed by this user). When nothing is given for another reason than another holder
  // (the file cannot be created for an exclusive lock, or what stands at path is no file),
  // *refusal says why, as a phrase after the file's name; it is left empty when another
  // holder keeps the lock. Never passed on to a started program.
  virtual std::unique_ptr<FileLock> Lock(const std::string& path, LockMode mode, int waitMs,
                                         std::string* refusal = nullptr) = 0;
  // True when path is a symlink in a confined folder that leads out of it (read as missing).
  virtual bool LeadsOut(const std::string& /*path*/) const { return false; }
  // A text that changes whenever the file is written or replaced (its identity, size and
  // times), to tell cheaply that it changed; nothing where the storage cannot say.
  virtual std::optional<std::string> Stamp(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  // The file's last modification, in seconds since the epoch; nothing where the storage
  // cannot say.
  virtual std::optional<std::int64_t> ModifiedTime(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  // Whether paths name files of the host's own file system, which a library (SQLite) can
  // open by path itself; false for storage kept elsewhere (in memory).
  virtual bool Native() const { return false; }
};

}  // namespace qz9
