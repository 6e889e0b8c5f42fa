// A whole program on an in-memory machine: the default parameter file and an index file
// on drive C, ready to start.
#pragma once

#include <string>

#include "params/params.h"
#include "support/test_program.h"
#include "support/watched_program.h"

namespace qz9::test {

// The default parameter file: colours 7, 1 and 14, data files QZ9 on the current drive.
inline ParameterTable DefaultParameters() {
  ParameterTable t;
  const char* entries[] = {"QZ9-READ", "QZ9-CAT", "QZ9-SORT", "QZ9-FIND", "QZ9", "DIR-LIST", "CHR$(15)",
                           "CHR$(27) \"M\"", "CHR$(27) \"P\"", "CHR$(27) \"0\"", "CHR$(27) \"2\"", "", "",
                           " 7", " 1", "14"};
  for (int n = 1; n <= 16; ++n) t.entry[n] = entries[n - 1];
  for (int n = 1; n <= 32; ++n) t.extra[n] = "x" + std::to_string(n);
  return t;
}

// An index file of one disk, DISK1, with records 1 to 5 (or of none).
inline std::string IndexFile(bool oneDisk) {
  if (!oneDisk) return "0\r\n0\r\n\x1A";
  return "1\r\n5\r\n\"DISK1    Single-Sided 9-sect  12K free    1    5\"\r\n\x1A";
}

class ProgramFixture {
 public:
  explicit ProgramFixture(bool colour = true, int dosVersion = 2) : t(colour, dosVersion) {
    t.fs().Put("/c/QZ9-PGM.DTA", FormatParameterFile(DefaultParameters()));
    t.fs().Put("/c/QZ9.dt2", IndexFile(false));
  }
  WatchedProgram t;
  Program& p = t.p;
};

}  // namespace qz9::test
