// Program-wide services that belong to no one subsystem.
#include "shell/program.h"

#include <cstdlib>

namespace qz9 {

void Fatal(Program& p, const std::string& text) {
  p.machine.launcher.Fatal(text);
  std::abort();
}

}  // namespace qz9
