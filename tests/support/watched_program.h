// A fresh Program whose keyboard lets a test look at the program each time a key is read:
// screens in the middle of an input, and how deep the stack is at every wait.
#pragma once

#include <cstdint>
#include <functional>

#include "testing/memory_machine.h"
#include "read/program.h"

namespace qz9::test {

class WatchedKeyboard : public Keyboard {
 public:
  explicit WatchedKeyboard(ScriptedKeyboard& script) : script_(script) {}
  std::optional<Key> ReadKey(int timeoutMs) override;
  void DiscardTypeAhead() override { script_.DiscardTypeAhead(); }
  int LockState() override { return script_.LockState(); }
  bool TellsLockState() override { return script_.TellsLockState(); }

  // Called before every read.
  std::function<void()> onRead;
  int reads = 0;
  // The stack address at the latest read, and the lowest and highest seen.
  std::uintptr_t stack = 0;
  std::uintptr_t lowestStack = UINTPTR_MAX;
  std::uintptr_t highestStack = 0;

 private:
  ScriptedKeyboard& script_;
};

struct WatchedProgram {
  explicit WatchedProgram(bool colour = true, int dosVersion = 2);

  MemoryMachine mm;
  WatchedKeyboard keyboard{mm.keyboard};
  Machine machine;
  Program p;

  ScriptedKeyboard& keys() { return mm.keyboard; }
  MemoryFs& fs() { return mm.fs; }
};

}  // namespace qz9::test
