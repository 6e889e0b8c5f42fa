// The program shell: start-up, the main menu and its dispatch, the companion hand-off,
// the title screen and quitting.
#pragma once

#include <string_view>

namespace qz9 {

struct Context;
struct Program;

// Where the program goes after a step. The menu's routines never call each other back:
// each returns its successor to the one loop of RunProgram, so the stack stays flat.
enum class ShellStep {
  ShowMenu,      // the menu again, as it stands
  ReturnToMenu,  // clear the work page and close every file first
  MenuPrompt,    // read the next choice
  Restart,       // the restart path after the parameters screen
  Quit,          // the user quits
  End,           // a companion program has taken over: nothing more is shown
};

// Runs the program from launch until the user quits (or a companion program takes over).
void RunProgram(Program& p);

// Start-up up to the continue prompt; RestartFromColours is its second half (from the
// colours on). The menu follows either.
void StartUp(Program& p);
void RestartFromColours(Program& p);
void ShowTitleScreen(Program& p);

// The date check of start-up: the system date as MM-DD-YYYY, and a typed date.
bool SystemDateAccepted(std::string_view date);
bool TypedDateAccepted(std::string_view typed);

void DrawMenu(Program& p);
void ShowMenu(Program& p);
void ReturnToMenu(Program& p);
void Quit(Program& p);
// Reads one choice and carries it out: the step that follows it.
ShellStep MenuPrompt(Program& p);
// The sequence of menu option 1 to 9 (MenuOption set, the work page shown).
ShellStep RunOption(Program& p, int option);

// Options 2 and 7: starts the companion program of the entry (2 or 3) from the program drive,
// with the automatic tries on A:, B: and C: first when asked. False when the user gave up
// with Esc; true when the program was started and this one is over.
bool StartCompanion(Program& p, int entry, bool automaticTries);

// The parameters screen (menu option 9) and where it ends.
void DrawParametersScreen(Context& p);
enum class ParametersExit { ShowMenu, Restart };
ParametersExit EditParameters(Context& p);

// Closes every open file: the record file (its uncommitted changes are dropped) and the printer.
void CloseAllFiles(Program& p);

}  // namespace qz9
