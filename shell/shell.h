// The program shell: start-up, the main menu and its dispatch, the companion hand-off,
// the title screen and quitting.
#pragma once

namespace qz9 {

struct Program;

// Runs the program from launch until the user quits (or a companion program takes over).
void RunProgram(Program& p);

// The steps of start-up; RestartFromColours is steps 9 to 14.
void StartUp(Program& p);
void RestartFromColours(Program& p);
void ShowTitleScreen(Program& p);

void DrawMenu(Program& p);
void ShowMenu(Program& p);
void ReturnToMenu(Program& p);
void Quit(Program& p);

// Options 2 and 7: "LOADING DATA..." and the start of a companion program.
void StartCompanion(Program& p, int entry, bool automaticTries);

// Closes every open file: the record file (its uncommitted changes are dropped) and the printer.
void CloseAllFiles(Program& p);

}  // namespace qz9
