// The hand-off to a companion program, which takes this program's place.
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/program_file.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace qz9 {

namespace {

// Program drives tried in turn after a failed start, where automatic tries are wanted.
constexpr char AutomaticDrives[] = "ABC";
constexpr int AutomaticTries = 3;

}  // namespace

bool StartCompanion(Program& p, int entry, bool automaticTries) {
  Console& c = p.console;
  std::string& programDrive = p.ParameterTable.entry[12];
  const std::string& name = p.ParameterTable.entry[static_cast<std::size_t>(entry)];
  int tries = 0;
  c.Screen.SetColours(7, 0);
  for (;;) {
    c.Screen.Clear();
    PrintAt(p, 12, 30, "LOADING DATA...");
    Present(p);
    std::vector<std::string> hostPaths = FindProgramFiles(p.machine.drives, programDrive + name);
    if (!hostPaths.empty()) CloseAllFiles(p);
    for (const std::string& hostPath : hostPaths)
      if (p.machine.launcher.StartProgram(hostPath)) return true;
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

}  // namespace qz9
