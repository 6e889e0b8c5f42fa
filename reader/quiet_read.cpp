// Option 1's directory read with nothing to show and nobody to answer: for programs that read
// a diskette without qz9-read's screens.
#include "platform/null_devices.h"
#include "read/program.h"

namespace qz9 {

Reader ReadDriveQuietly(Machine& machine, Drives& drives, int driveIndex, int dosMajorVersion) {
  // Every pause of the read ends at once: each key read answers Esc.
  NoDisplay screen;
  NoKeyboard keys;
  NoSpeaker sound;
  Machine own{screen, keys, sound, machine.clock, machine.printer, machine.launcher, drives, machine.options};
  Program p(own);
  p.ColourDisplay = false;
  p.DosMajorVersion = dosMajorVersion;
  ReadDirectory(p, driveIndex);
  SortEntries(p);
  return p.reader;
}

}  // namespace qz9
