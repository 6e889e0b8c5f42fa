// The program from launch to its end: start-up, then the one loop of the main menu.
#include "read/program.h"
#include "read/shell.h"

namespace qz9 {

void RunProgram(Program& p) {
  StartUp(p);
  ShellStep next = ShellStep::ShowMenu;
  for (;;) {
    switch (next) {
      case ShellStep::ReturnToMenu:
        ReturnToMenu(p);
        next = ShellStep::MenuPrompt;
        break;
      case ShellStep::ShowMenu:
        ShowMenu(p);
        next = ShellStep::MenuPrompt;
        break;
      case ShellStep::MenuPrompt:
        next = MenuPrompt(p);
        break;
      case ShellStep::Restart:
        RestartFromColours(p);
        next = ShellStep::ShowMenu;
        break;
      case ShellStep::Quit:
        Quit(p);
        return;
      case ShellStep::End:
        return;
    }
  }
}

}  // namespace qz9
