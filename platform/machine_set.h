// The machine's services gathered in one place, as the program sees them.
#pragma once

#include "platform/drives.h"
#include "platform/machine.h"
#include "platform/options.h"

namespace qz9 {

struct Machine {
  Display& display;
  Keyboard& keyboard;
  Speaker& speaker;
  Clock& clock;
  Printer& printer;
  Launcher& launcher;
  Drives& drives;
  MachineOptions options;
};

}  // namespace qz9
