// Shared steps of qz9-read sessions in the pseudo-terminal.
#include "session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <stdexcept>
#include <thread>

#include "screen_text.h"

namespace qz9::e2e {

// Drives a qz9-read session in a pseudo-terminal by typing keys and comparing the screen with
// texts built here through ScreenOf. Steps chain from one known screen to the next: ReachTitle
// leads to ReachMenu, the reading steps start and end at the drive prompt, and EscThenQuit or
// QuitFromMenu ends the program. A step that returns void reports trouble as a fatal gtest
// failure, which leaves only that step, so callers test HasFatalFailure before they go on. Demo
// supplies the options and disk images that such a session is launched with.
std::string TitleScreen(int dosVersion) {
  std::vector<Placed> rows = {
      {2, 29, "K O R A V E L  4.2"},
      {6, 12, "When entering data, the following edit keys are active:"},
      {8, 15, "  End      moves cursor to end of entry."},
      {9, 15, "Ctrl-End   deletes to end of entry."},
      {10, 15, "  Home     moves to beginning of entry."},
      {11, 15, "   ←       moves cursor left; doesn't erase character."},
      {12, 15, "   →       cursor right."},
      {13, 15, "  Del      deletes character."},
      {14, 15, "  Ins      toggles insert mode on/off."},
      {15, 15, "Ctrl ←     move to word or field on the left, if any."},
      {16, 15, "Ctrl →     move to word or field on the right, if any."},
      {17, 15, "   ↑       move to field above, if any."},
      {18, 15, "   ↓       move to field below, if any."},
      {20, 21, "Note: You are running under DOS " + std::to_string(dosVersion) + "."},
      {22, 9,
       dosVersion == 2 ? "You can read both DOS 1 and DOS 2  8- & 9-sector diskettes."
                       : "You cannot read directory entries 49-64 on 9-sector diskettes."},
      {24, 26, "Press  ◄──┘  to continue."},
  };
  return ScreenOf(rows);
}

std::string MenuScreen() {
  return ScreenOf({
      {3, 30, "KORAVEL FILE CATALOG"},
      {6, 21, "1  Read a disk directory into the catalog"},
      {7, 21, "2  Add descriptions to file names"},
      {8, 21, "3  Give a disk its own catalog."},
      {9, 21, "4  Delete a disk from the catalog."},
      {10, 21, "5  Display all files for a disk name."},
      {11, 21, "6  Display all disk names."},
      {12, 21, "7  Print catalog to printer/screen/disk."},
      {13, 21, "8  Purge deleted files from catalog."},
      {14, 21, "9  Change program parameters."},
      {15, 21, "Q  Quit - return to DOS."},
      {18, 21, "   Select an option."},
      {22, 18, "Press  Esc  at most prompts to cancel function."},
      {24, 3, "From the shell: qz9-find finds a file, qz9-import reads a folder of images."},
  });
}

// Texts fill the left column first, then the right: row 4 shows texts 0 and 18, row 21 shows texts
// 17 and 35. Missing texts leave their half of the row blank, and texts beyond the 36th are not
// drawn.
std::string DiskNamesScreen(const std::vector<std::string>& texts) {
  std::vector<Placed> placed = {{1, 28, "Names of Disks in Catalog"}, {2, 27, "╞════════════╦════════════╡"}};
  for (int row = 3; row <= 22; ++row) {
    // On row 3 the subtraction wraps round to a huge index, and right wraps back to 17. inColumn
    // keeps both from being used there, so rows 3 and 22 get the middle bar alone.
    std::size_t left = static_cast<std::size_t>(row - 4), right = left + 18;
    bool inColumn = row >= 4 && row <= 21;
    if (inColumn && left < texts.size()) placed.push_back({row, 1, texts[left]});
    // Placed between the two texts because ScreenOf wants the texts of a row from left to right.
    placed.push_back({row, 40, "║"});
    if (inColumn && right < texts.size()) placed.push_back({row, 42, texts[right]});
  }
  placed.push_back({23, 27, "╞════════════╩════════════╡"});
  placed.push_back({25, 29, PauseText});
  return ScreenOf(placed);
}

void TypeEsc(Terminal& t) {
  t.Type(Esc);
  // A lone Esc is told from the start of a key sequence by the pause after it: the pause
  // counts from when the program has read it, however long a busy machine makes it take.
  t.WaitForTypedRead();
  t.Pump(120);
}

// Rows are joined without a final line end, the form ScreenOf gives, so the two can be compared
// directly. A terminal of fewer than 25 rows gives only the rows it has.
std::string Top25(const Terminal& t) {
  std::string out;
  for (int r = 1; r <= 25 && r <= t.Rows(); ++r) {
    if (r > 1) out += '\n';
    out += t.ScreenRow(r);
  }
  return out;
}

// The failure added here is not fatal: a caller that cannot go on without the screen wraps the
// call in ASSERT_TRUE.
bool ExpectScreen(Terminal& t, const std::string& expected, int timeoutMs) {
  if (t.WaitFor([&] { return Top25(t) == expected; }, timeoutMs)) return true;
  ADD_FAILURE() << "expected screen:\n" << Numbered(expected) << "actual:\n" << t.Describe();
  return false;
}

void ReachTitle(Terminal& t, int dosVersion) {
  std::string versionLine = "Note: You are running under DOS " + std::to_string(dosVersion) + ".";
  bool prompted = false;
  // The condition is tried again and again and also acts: it answers the data-drive prompt when
  // that shows up. An existing index brings no such prompt, so the title line is looked for first.
  bool ok = t.WaitFor([&] {
    if (t.TextAt(20, 21, static_cast<int>(versionLine.size())) == versionLine) return true;
    // The prompt can stay on the screen for several tries after Esc is typed; the flag keeps a
    // second Esc from reaching whatever comes next.
    if (!prompted && t.TextAt(12, 20, 17) == "Drive containing ") {
      prompted = true;
      TypeEsc(t);
    }
    return false;
  });
  ASSERT_TRUE(ok) << "no title screen:\n" << t.Describe();
  // The version line alone ended the wait above, perhaps with the screen half drawn; this waits
  // for all of it.
  ASSERT_TRUE(ExpectScreen(t, TitleScreen(dosVersion)));
  ASSERT_TRUE(t.WaitForKeyWait()) << "the title screen does not wait for a key:\n" << t.Describe();
}

void ReachMenu(Terminal& t, int dosVersion) {
  ReachTitle(t, dosVersion);
  if (::testing::Test::HasFatalFailure()) return;
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
  // The menu's field drops keys typed before it starts: keys go to it once it waits.
  ASSERT_TRUE(t.WaitForKeyWait()) << "the menu does not wait for a key:\n" << t.Describe();
}

// Adds no failure of its own, so callers assert the result. The timeout covers only the wait for
// the screen; the wait for the key read follows once the menu matches.
bool BackAtMenu(Terminal& t, int timeoutMs) {
  return t.WaitFor([&] { return Top25(t) == MenuScreen(); }, timeoutMs) && t.WaitForKeyWait();
}

void EscThenQuit(Terminal& t) {
  TypeEsc(t);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
}

void QuitFromMenu(Terminal& t) {
  t.Type("q");
  ASSERT_TRUE(t.WaitForExit()) << "the program did not end:\n" << t.Describe();
  // An exit status means something only after a normal exit, so this must pass before WEXITSTATUS
  // is taken.
  ASSERT_TRUE(WIFEXITED(t.WaitStatus())) << "ended by signal " << WTERMSIG(t.WaitStatus());
  EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 0);
}

std::string DrivePrompt() {
  return ScreenOf({{12, 15, "Which drive (A,B,etc.) has the disk to be read?"}, {14, 29, "Press  Esc  to quit."}});
}

std::string NamePrompt(const std::string& proposal) {
  return ScreenOf({{10, 20, "Name or Number of disk being read: " + proposal}, {11, 30, "(Press Esc to quit.)"}});
}

// The whole screen is compared, so an empty proposal also checks that no name is offered. Returns
// right after Enter: what follows is the data-disk prompt for a new catalogue, otherwise the
// question ConfirmAdd answers.
void ReadAndName(Terminal& t, const char* drive, const std::string& proposal) {
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  t.Type(drive);
  ASSERT_TRUE(ExpectScreen(t, NamePrompt(proposal)));
  t.Type(Enter);
}

// Looks at the bottom row only, since the rows above differ from disk to disk. It does not wait
// for the answer to take effect; the caller waits for the next screen.
void ConfirmAdd(Terminal& t) {
  ASSERT_TRUE(t.WaitForText(25, 27, "Add to catalog?  (Y/N)")) << t.Describe();
  t.Type("y");
}

void AddDisk(Terminal& t, const char* drive, const std::string& proposal, bool firstOfNewCatalogue) {
  ReadAndName(t, drive, proposal);
  if (::testing::Test::HasFatalFailure()) return;
  if (firstOfNewCatalogue) {
    ASSERT_TRUE(t.WaitForText(25, 15, DataDiskPrompt)) << t.Describe();
    t.Type(Enter);
  }
  ConfirmAdd(t);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
}

void CatalogueUtilsAndLetters(Terminal& t) {
  t.Type("1");
  AddDisk(t, "a", "UTILS", true);
  if (::testing::Test::HasFatalFailure()) return;
  // Typed at the drive prompt where AddDisk ended, so drive A holds the next diskette before it is
  // read.
  t.Type(CtrlF4);
  AddDisk(t, "a", "LETTERS");
  if (::testing::Test::HasFatalFailure()) return;
  TypeEsc(t);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
}

// The script lays out the folder and prints the program's arguments, one to a line. Its error
// output is dropped so that no message is taken for an argument. Failure throws, as gtest's ASSERT
// macros cannot be used in a constructor.
Demo::Demo(Workspace& workspace, const std::string& folder)
    : ws(workspace), work(folder + "/work"), images(folder + "/images") {
  CommandResult r = RunCommand(ShellQuote(std::string(QZ9_SOURCE_DIR) + "/demo/run.sh") + " --prepare " +
                               ShellQuote(ws.PathOf(folder)) + " 2>/dev/null");
  if (r.status != 0) throw std::runtime_error("demo/run.sh --prepare failed: " + r.output);
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    // A last line without a line end still counts. Empty lines are skipped: "x\n\ny" gives the two
    // arguments x and y.
    if (end == std::string::npos) end = r.output.size();
    if (end > start) args.push_back(r.output.substr(start, end - start));
    start = end + 1;
  }
}

RunOptions Demo::Options(std::vector<std::string> extraArgs) const {
  RunOptions options;
  options.program = QZ9_READ;
  options.workDir = ws.PathOf(work);
  options.args = args;
  // The extra arguments follow the demo's own, and args stays unchanged for later launches.
  options.args.insert(options.args.end(), extraArgs.begin(), extraArgs.end());
  return options;
}

std::string Demo::Image(const std::string& name) const { return ws.PathOf(images + "/" + name); }

std::string TerminfoString(const std::string& term, const std::string& capability) {
  CommandResult r = RunCommand("tput -T " + ShellQuote(term) + " " + capability);
  return r.status == 0 ? r.output : "";
}

void ExpectTerminalRestored(const Terminal& t, const std::string& term) {
  termios modes = t.Modes();
  // Both bits must be set: comparing with the full mask fails if only one of them came back.
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO))
      << "line editing and echo are not back on";
  EXPECT_TRUE(modes.c_oflag & OPOST) << "output processing is not back on";
  EXPECT_TRUE(t.CursorVisible()) << "the cursor is still hidden";
  std::string rmcup = TerminfoString(term, "rmcup");
  if (!rmcup.empty()) {
    EXPECT_FALSE(t.AltScreen()) << "the alternate screen is still shown";
    // A program that never left the normal screen would pass the check above, so the transcript
    // must also hold the sequence itself.
    EXPECT_NE(t.Transcript().rfind(rmcup), std::string::npos) << "rmcup was never sent";
  }
}

}  // namespace qz9::e2e
