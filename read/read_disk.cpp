// Option 1's read: the drive prompt, then the directory read on the screen.
#include "app/reader_screen.h"
#include "read/disk_change.h"
#include "read/program.h"

namespace qz9 {

namespace {

// The drive prompt until a drive A to D (or Enter, for A) is given; false on Esc.
bool ChooseDrive(Program& p) {
  Console& c = p.console;
  for (;;) {
    SetNormalColours(p);
    c.Screen.Clear();
    c.LockIndicatorShown = 0;
    p.reader.freeSpaceText.clear();
    c.Screen.MoveCursor(14, 29);
    HighlightText(p, "Press  |Esc|  to quit.");
    PrintAt(p, 12, 15, "Which drive (A,B,etc.) has the disk to be read?  ");
    c.FieldMode = -1;
    c.FieldPreset.clear();
    EditField(p);
    if (c.LastKey == KeyCode::Esc) return false;
    const std::string answer = c.FieldResult;
    auto at = answer.empty() ? 0 : std::string("ABCD").find(answer);
    if (at == std::string::npos) continue;
    p.reader.driveIndex = static_cast<int>(at);
    p.reader.driveLetter = answer;
    c.Screen.Clear();
    return true;
  }
}

}  // namespace

void ReadDiskDirectory(Program& p) {
  if (!ChooseDrive(p)) return;
  ReadDirectoryShown(p, p.reader, p.reader.driveIndex);
}

}  // namespace qz9
