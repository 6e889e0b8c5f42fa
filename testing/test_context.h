// One test context over an in-memory machine, and ways to read its screen and bytes back:
// shared by the tests, the fuzz targets and the benchmarks.
#pragma once

#include <string>

#include "app/context.h"
#include "testing/memory_machine.h"

namespace qz9::test {

// A fresh Context over an in-memory machine, with the built-in parameters.
struct TestContext {
  explicit TestContext(bool colour = true, int dosVersion = 2);

  MemoryMachine mm;
  Machine machine;
  Context p;

  ScriptedKeyboard& keys() { return mm.keyboard; }
  MemoryFs& fs() { return mm.fs; }
};

// The 25 rows of a page, trailing blanks removed, joined by line ends (no final one).
std::string PageText(const Context& p, int page);
std::string PageText(const Context& p);  // the active page
// One row, trailing blanks removed.
std::string RowText(const Context& p, int row, int page = -1);
// Letters per cell of a row: '.' normal, 'H' highlight foreground, 'R' reverse.
std::string AttrText(const Context& p, int row, int page = -1);

std::string ToString(const Bytes& bytes);
Bytes ToBytes(const std::string& text);
// "" when equal, else a line naming the first differing offset and both bytes.
std::string FirstDifference(const Bytes& expected, const Bytes& actual);

}  // namespace qz9::test
