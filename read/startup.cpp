// Start-up: from launch to the continue prompt below the title screen. Its second half,
// from the colours on, is also the restart after the parameters screen.
#include <string>

#include "app/startup.h"
#include "console/console.h"
#include "console/status_row.h"
#include "params/params.h"
#include "read/program.h"
#include "read/shell.h"
#include "app/catalog_screens.h"

namespace qz9 {

namespace {

// Asks until a plausible date is typed; the answer itself is not used.
void AskDate(Program& p) {
  std::string typed;
  do {
    PrintAt(p, 14, 30, std::string(ScreenColumns - 30, ' '));
    PrintAt(p, 14, 30, "TODAY'S DATE (MM-DD-YY)? ");
    typed = ReadPlainLine(p);
  } while (!TypedDateAccepted(typed));
}

}  // namespace

void StartUp(Program& p) {
  ShowLoadingScreen(p);
  if (!SystemDateAccepted(p.machine.clock.DateText())) AskDate(p);
  p.ColourDisplay = p.machine.display.ColourDisplay();
  FillBuiltInParameters(p.ParameterTable);
  p.DosMajorVersion = p.machine.launcher.DosVersionQuery() == 2 ? 2 : 1;
  // Back from a companion, which took the parameter file as a companion does (the installed
  // default where the program drive has none), the same file is taken without the question.
  LoadParameterFile(p, !p.machine.launcher.StartedBy());
  RestartFromColours(p);
}

void RestartFromColours(Program& p) {
  Console& c = p.console;
  CloseAllFiles(p);
  TakeColours(p);
  SetNormalColours(p);
  LoadDiskIndex(p);
  CloseAllFiles(p);
  ShowTitleScreen(p);
  if (p.ColourDisplay) {
    c.Screen.SetActivePage(ParametersPage);
    DrawParametersScreen(p);
    c.Screen.SetActivePage(MenuPage);
    DrawMenu(p);
    c.Screen.SetActivePage(TitlePage);
  }
  c.Screen.MoveCursor(UpperStatusRow, 26);
  HighlightText(p, "Press |" + EnterGlyph + "| to continue.");
  c.FieldMode = 0;
  EditField(p);
}

}  // namespace qz9
