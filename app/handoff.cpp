// The hand-off: the LOADING DATA screen, the places a program file is looked for, the
// automatic tries and the drive question.
#include "app/handoff.h"

#include <cstdlib>
#include <string>

#include "app/context.h"
#include "platform/program_file.h"

namespace qz9 {

namespace {

// Program drives tried in turn after a failed start, where automatic tries are wanted.
constexpr char AutomaticDrives[] = "ABC";
constexpr int AutomaticTries = 3;

// Tries the file on the program drive, then beside the running program.
bool TryStart(Context& p, const std::string& programDrive, const std::string& name) {
  Launcher& launcher = p.machine.launcher;
  auto start = [&](const std::string& hostPath) {
    p.catalog.OpenRecords.reset();
    p.machine.printer.Close();
    return launcher.StartProgram(hostPath);
  };
  // Every name that may hold the program, in turn: one that cannot be started hides no other.
  for (const std::string& hostPath : FindProgramFiles(p.machine.drives, programDrive + name))
    if (start(hostPath)) return true;
  if (auto folder = launcher.ProgramFolder())
    for (const std::string& hostPath : FindProgramFilesIn(p.machine.drives, *folder, name))
      if (start(hostPath)) return true;
  return false;
}

}  // namespace

bool StartProgram(Context& p, std::size_t entry, bool automaticTries) {
  Console& c = p.console;
  std::string& programDrive = p.ParameterTable.entry[Entry::ProgramDrive];
  const std::string& name = p.ParameterTable.entry[entry];
  int tries = 0;
  c.Screen.SetColours(7, 0);
  for (;;) {
    c.Screen.Clear();
    PrintAt(p, 12, 30, "LOADING DATA...");
    Present(p);
    if (TryStart(p, programDrive, name)) return true;
    if (automaticTries && tries < AutomaticTries) {
      programDrive = std::string(1, AutomaticDrives[tries++]) + ":";
      continue;
    }
    c.Screen.Clear();
    PrintAt(p, 12, 20, "Which drive is " + name + " on?  ");
    c.FieldMode = 1;
    EditField(p);
    if (c.LastKey == KeyCode::Esc) return false;
    programDrive = c.FieldResult + ":";
  }
}

void HandBackToRead(Context& p) {
  if (p.machine.launcher.StartedBy()) StartProgram(p, Entry::ReadProgram, false);
  p.machine.launcher.Exit(0);
  std::abort();
}

}  // namespace qz9
