// A fresh Program over an in-memory machine, and ways to read its screen back.
#pragma once

#include <memory>
#include <string>

#include "platform/memory_machine.h"
#include "shell/program.h"

namespace qz9::test {

struct TestProgram {
  explicit TestProgram(bool colour = true, int dosVersion = 2);

  MemoryMachine mm;
  Machine machine;
  Program p;

  ScriptedKeyboard& keys() { return mm.keyboard; }
  MemoryFs& fs() { return mm.fs; }
};

// The 25 rows of a page, trailing blanks removed, joined by line ends (no final one).
std::string PageText(const Program& p, int page);
std::string PageText(const Program& p);  // the active page
// One row, trailing blanks removed.
std::string RowText(const Program& p, int row, int page = -1);
// Letters per cell of a row: '.' normal, 'H' highlight foreground, 'R' reverse.
std::string AttrText(const Program& p, int row, int page = -1);

std::string ToString(const Bytes& bytes);
Bytes ToBytes(const std::string& text);
// "" when equal, else a line naming the first differing offset and both bytes.
std::string FirstDifference(const Bytes& expected, const Bytes& actual);
// Reads tests/golden/<name>.
Bytes Golden(const std::string& name);

}  // namespace qz9::test
