// Steps of a qz9-read session that many end-to-end tests share: the screens a user passes
// on the way to the menu, the expected title and menu, the way out, and the checks that the
// terminal was given back.
#pragma once

#include <string>
#include <vector>

#include "terminal.h"
#include "workspace.h"

namespace qz9::e2e {

// Key bytes as an xterm-like terminal sends them.
inline constexpr const char* Enter = "\r";
inline constexpr const char* Esc = "\x1b";
inline constexpr const char* CtrlC = "\x03";
inline constexpr const char* CtrlF4 = "\x1b[1;5S";
inline constexpr const char* Up = "\x1b[A";
inline constexpr const char* Down = "\x1b[B";

// The title screen under DOS 2 and DOS 1, and the menu, as 25 rows (trailing blanks trimmed).
std::string TitleScreen(int dosVersion = 2);
std::string MenuScreen();
// The disk-name screen of option 6 with up to 36 index texts (38 characters each), before its pause.
std::string DiskNamesScreen(const std::vector<std::string>& texts);
// The pause at the bottom row: "press", the Enter glyph, "to continue".
inline constexpr const char* PauseText = "press ◄──┘ to continue";

// Types Esc after the pause that lets the program tell a lone Esc from an Alt key.
void TypeEsc(Terminal& t);

// Waits for the screen to equal the expected rows (the first 25 rows of a larger terminal).
// On a mismatch the test fails with both screens.
bool ExpectScreen(Terminal& t, const std::string& expected, int timeoutMs = DefaultTimeoutMs);
// The first 25 rows, as ExpectScreen compares them.
std::string Top25(const Terminal& t);

// From launch to the title screen: answers the data-drive prompt of a missing index with Esc
// when it comes.
void ReachTitle(Terminal& t, int dosVersion = 2);
// From launch to the menu.
void ReachMenu(Terminal& t, int dosVersion = 2);
// Back at the menu after a function (waits for its last row).
bool BackAtMenu(Terminal& t, int timeoutMs = DefaultTimeoutMs);
// Esc at a prompt of a function, back at the menu, then Q.
void EscThenQuit(Terminal& t);
// Q at the menu: the program ends with status 0 and the terminal is given back.
void QuitFromMenu(Terminal& t);

// The terminal is as it was before the program took it: line editing and echo on, the
// cursor shown, the normal screen back where the terminal has an alternate one.
void ExpectTerminalRestored(const Terminal& t, const std::string& term = "xterm-256color");

// The reading loop of option 1: its drive prompt and name prompt screens.
std::string DrivePrompt();
std::string NamePrompt(const std::string& proposal);
inline constexpr const char* DataDiskPrompt = "Press ◄──┘ when disk with QZ9 data is in drive";
// From the drive prompt: a drive, then the proposed name taken with Enter.
void ReadAndName(Terminal& t, const char* drive, const std::string& proposal);
// "Add to catalog?  (Y/N) " answered Y.
void ConfirmAdd(Terminal& t);
// From the drive prompt: reads the diskette in the drive, takes the proposed name and adds it;
// the first disk of a new catalogue also confirms the data disk. Ends at the drive prompt.
void AddDisk(Terminal& t, const char* drive, const std::string& proposal, bool firstOfNewCatalogue = false);
// From the menu of a new demo catalogue: option 1 adds UTILS, Ctrl-F4, LETTERS; back to the menu.
// Drive A then holds LETTERS.
void CatalogueUtilsAndLetters(Terminal& t);

// The README's demo, laid out in a workspace folder by demo/run.sh --prepare.
struct Demo {
  explicit Demo(Workspace& ws, const std::string& folder = "demo");
  // qz9-read with the demo's options, run in the demo's work folder (drive C).
  RunOptions Options(std::vector<std::string> extraArgs = {}) const;
  std::string Image(const std::string& name) const;  // host path of demo/images/<name>
  Workspace& ws;
  std::string work;    // relative to the workspace: drive C
  std::string images;  // relative to the workspace
  std::vector<std::string> args;
};

// The capability string of a terminal type, from its terminfo entry ("" when it has none).
std::string TerminfoString(const std::string& term, const std::string& capability);

}  // namespace qz9::e2e
