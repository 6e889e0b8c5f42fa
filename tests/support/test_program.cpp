// Test support: an in-memory program and screen readers.
#include "test_program.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace qz9::test {

// Builds a program over in-memory devices and sets its display, DOS version and parameters
// directly; golden files are read as raw bytes.
TestProgram::TestProgram(bool colour, int dosVersion)
    : mm(colour, dosVersion),
      machine(mm.Wire()),
      p(machine) {
  p.ColourDisplay = colour;
  p.DosMajorVersion = dosVersion == 2 ? 2 : 1;
  FillBuiltInParameters(p.ParameterTable);
}

// A file that cannot be opened gives empty Bytes, not an error.
Bytes Golden(const std::string& name) {
  std::ifstream in(std::string(QZ9_GOLDEN_DIR) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qz9::test
