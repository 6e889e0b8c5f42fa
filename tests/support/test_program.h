// A fresh Program over an in-memory machine, and ways to read its screen back.
#pragma once

#include <memory>
#include <string>

#include "testing/memory_machine.h"
#include "testing/test_context.h"
#include "read/program.h"

namespace qz9::test {

struct TestProgram {
  explicit TestProgram(bool colour = true, int dosVersion = 2);

  MemoryMachine mm;
  Machine machine;
  Program p;

  ScriptedKeyboard& keys() { return mm.keyboard; }
  MemoryFs& fs() { return mm.fs; }
};

// Reads tests/golden/<name>.
Bytes Golden(const std::string& name);

}  // namespace qz9::test
