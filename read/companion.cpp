// The hand-off to a companion program, which takes this program's place.
#include "app/handoff.h"
#include "read/program.h"
#include "read/shell.h"

namespace qz9 {

bool StartCompanion(Program& p, int entry, bool automaticTries) {
  return StartProgram(p, static_cast<std::size_t>(entry), automaticTries);
}

}  // namespace qz9
