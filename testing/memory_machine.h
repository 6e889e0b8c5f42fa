// The machine in memory, for tests and fuzzing: scripted keys, readable screen,
// settable clock and lock state, files and images as bytes.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "platform/drives.h"
#include "platform/machine.h"
#include "platform/machine_set.h"
#include "platform/options.h"

namespace qz9 {

class MemoryFs : public HostFs {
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
  // Locks of this file store, kept apart per path; no one can let go during a wait, so a
  // lock held elsewhere is refused at once.
  std::unique_ptr<FileLock> Lock(const std::string& path, LockMode mode, int waitMs,
                                 std::string* refusal = nullptr) override;
  // Whether anyone holds a lock on path now.
  bool Locked(const std::string& path) const;

  void AddDirectory(const std::string& dir);
  void Put(const std::string& path, const Bytes& bytes);
  void Put(const std::string& path, const std::string& bytes);
  // Files under a read-only directory (or read-only files) refuse every change.
  void SetReadOnly(const std::string& path, bool readOnly = true);
  // Makes the n-th mutating call from now fail (1 = the next one); 0 switches it off.
  void FailAfter(int mutations) { failAfter_ = mutations; }
  int Mutations() const { return mutations_; }

  std::map<std::string, Bytes> files;
  std::map<std::string, bool> directories;

 private:
  bool Mutate(const std::string& path);
  static std::string Parent(const std::string& path);
  struct LockState {
    int shared = 0;
    bool exclusive = false;
  };
  std::shared_ptr<std::map<std::string, LockState>> locks_ = std::make_shared<std::map<std::string, LockState>>();
  std::map<std::string, bool> readOnly_;
  int failAfter_ = 0;
  int mutations_ = 0;
};

// Thrown when a test's keys ran out long ago, so that every loop unwinds.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("scripted keys exhausted") {}
};
// Thrown by the memory launcher's Fatal.
// Thrown by the in-memory launcher where the host program would end.
struct ExitCalled : std::runtime_error {
  explicit ExitCalled(int s) : std::runtime_error("exit " + std::to_string(s)), status(s) {}
  int status;
};

struct FatalCalled : std::runtime_error {
  explicit FatalCalled(const std::string& text) : std::runtime_error(text) {}
};

class ScriptedKeyboard : public Keyboard {
 public:
  std::optional<Key> ReadKey(int timeoutMs) override;
  void DiscardTypeAhead() override {}
  int LockState() override { return lockState; }
  bool TellsLockState() override { return tellsLockState; }

  // Characters as typed ("5", "Y"); "\r" Enter, "\x1b" Esc, "\b" Backspace.
  void Type(const std::string& text);
  void Press(int extendedCode);
  // Nothing typed for ms before the next key (on a clock of its own: nothing sleeps). A read
  // that may wait for ever lets the whole period pass; a read with a timeout uses up that
  // much of it and ends without a key: a wake-up.
  void Idle(int ms);
  int wakeups = 0;
  bool tellsLockState = true;
  void Push(Key key) { keys.push_back(key); }
  // A key that, when read, runs a hook instead (e.g. changes the lock state) and reads on.
  std::deque<Key> keys;
  int lockState = 0;
  // Reads answered with Esc after the script ended.
  int exhausted = 0;
  // Called before every read: lets a test look at the screen in the middle of an input.
  std::function<void()> onRead;

 private:
  std::size_t taken_ = 0;  // keys read so far
  // The idle periods: before which key (counted from the first ever pushed), and the ms left.
  std::deque<std::pair<std::size_t, int>> idle_;
};

class MemoryDisplay : public Display {
 public:
  explicit MemoryDisplay(bool colour = true) : colour_(colour) {}
  void Present(const Screen&) override { ++presents; }
  bool ColourDisplay() const override { return colour_; }
  int presents = 0;

 private:
  bool colour_;
};

class FakeClock : public Clock {
 public:
  std::string DateText() override { return date; }
  std::string TimeText() override { return time; }
  std::string date = "12-22-1986";
  std::string time = "10:30:00";
};

class MemorySpeaker : public Speaker {
 public:
  void Tone(int hz, int ticks) override { tones.push_back({hz, ticks}); }
  std::vector<std::pair<int, int>> tones;
};

class MemoryPrinter : public Printer {
 public:
  bool Open() override {
    if (fails) return false;
    open = true;
    return true;
  }
  bool Write(const std::string& bytes) override {
    if (!open || fails) return false;
    output += bytes;
    return true;
  }
  bool Close() override {
    bool wasOpen = open;
    open = false;
    return !wasOpen || !failsOnClose;
  }
  std::string output;
  bool open = false;
  bool fails = false;
  bool failsOnClose = false;
};

class MemoryLauncher : public Launcher {
 public:
  int DosVersionQuery() override { return dosVersion; }
  bool StartProgram(const std::string& hostPath) override {
    tried.push_back(hostPath);
    return startable.count(hostPath) > 0;
  }
  std::optional<std::string> ProgramFolder() override { return programFolder; }
  std::optional<std::string> DefaultParameterFile() override { return defaultParameterFile; }
  std::optional<std::string> StartedBy() override { return startedBy; }
  void Note(const std::string& text) override { notes.push_back(text); }
  [[noreturn]] void Fatal(const std::string& text) override { throw FatalCalled(text); }
  [[noreturn]] void Exit(int status) override { throw ExitCalled(status); }
  int dosVersion = 2;
  std::optional<std::string> programFolder;
  std::optional<std::string> defaultParameterFile;
  // A companion in these rigs is one that qz9-read started, unless a test says otherwise.
  std::optional<std::string> startedBy = "qz9-read";
  std::vector<std::string> notes;
  std::vector<std::string> tried;
  std::map<std::string, bool> startable;
};

// Everything a Program needs, in memory. Drive C is the folder "/c", the current drive.
struct MemoryMachine {
  explicit MemoryMachine(bool colour = true, int dosVersion = 2);
  // The services as one Machine; valid while this object lives.
  Machine Wire() { return Machine{display, keyboard, speaker, clock, printer, launcher, drives, options}; }

  MemoryFs fs;
  ScriptedKeyboard keyboard;
  MemoryDisplay display;
  FakeClock clock;
  MemorySpeaker speaker;
  MemoryPrinter printer;
  MemoryLauncher launcher;
  Drives drives;
  MachineOptions options;
};

}  // namespace qz9
