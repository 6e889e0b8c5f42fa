// qz9-read: the disk-read program of the KORAVEL file catalogue.
#include "app/run_main.h"
#include "read/program.h"
#include "read/shell.h"

int main(int argc, char** argv) {
  return qz9::RunMain(argc, argv, qz9::ReadProgramInfo(), [](qz9::Machine& machine, const qz9::ProgramRun&) {
    qz9::Program p(machine);
    p.ColourDisplay = machine.display.ColourDisplay();
    qz9::RunProgram(p);
    return 0;
  });
}
