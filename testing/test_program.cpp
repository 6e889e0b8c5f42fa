/*
 * Sets up a program on in-memory services, with both constructors ending in one helper that fills
 * its parameters once the program exists.
 */
#include "testing/test_program.h"

namespace qz9::test {

namespace {

void TakeParameters(Program& p, bool colour, int dosVersion) {
  p.ColourDisplay = colour;
  // Anything but 2 counts as 1, so 3 also gives 1.
  p.DosMajorVersion = dosVersion == 2 ? 2 : 1;
  FillBuiltInParameters(p.ParameterTable);
}

}  // namespace

TestProgram::TestProgram(bool colour, int dosVersion) : mm(colour, dosVersion), machine(mm.Wire()), p(machine) {
  TakeParameters(p, colour, dosVersion);
}

TestProgram::TestProgram(Drives& drives, bool colour, int dosVersion)
    : mm(colour, dosVersion),
      machine{mm.display, mm.keyboard, mm.speaker, mm.clock, mm.printer, mm.launcher, drives, mm.options},
      p(machine) {
  TakeParameters(p, colour, dosVersion);
}

void TestProgram::CatalogueOnC() {
  p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
  p.ParameterTable.entry[Entry::DataDrive] = "C:";
}

}  // namespace qz9::test
