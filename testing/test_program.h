// A fresh qz9-read Program over an in-memory machine: the one program rig of the tests, the
// fuzz targets and the benchmarks.
#pragma once

#include "read/program.h"
#include "testing/memory_machine.h"

namespace qz9::test {

// The built-in parameters; the machine's own in-memory drives, or the drives given (a host
// folder, an image in drive A).
struct TestProgram {
  explicit TestProgram(bool colour = true, int dosVersion = 2);
  explicit TestProgram(Drives& drives, bool colour = true, int dosVersion = 2);

  // The catalogue's files QZ9.dta and QZ9.dt2 on drive C.
  void CatalogueOnC();

  MemoryMachine mm;
  Machine machine;
  Program p;

  ScriptedKeyboard& keys() { return mm.keyboard; }
  MemoryFs& fs() { return mm.fs; }
};

}  // namespace qz9::test
