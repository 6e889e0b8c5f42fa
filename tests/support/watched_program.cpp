// Test support: a program whose key reads can be watched.
#include "watched_program.h"

namespace qz9::test {

// Records the stack position, then lets onRead look at the program before the scripted key is
// fetched; the constructor wires this keyboard in place of the scripted one.
std::optional<Key> WatchedKeyboard::ReadKey(int timeoutMs) {
  int marker = 0;
  auto here = reinterpret_cast<std::uintptr_t>(&marker);
  stack = here;
  lowestStack = std::min(lowestStack, here);
  highestStack = std::max(highestStack, here);
  ++reads;
  // The count already includes this read, so the first call sees reads at 1.
  if (onRead) onRead();
  return script_.ReadKey(timeoutMs);
}

WatchedProgram::WatchedProgram(bool colour, int dosVersion)
    : mm(colour, dosVersion),
      machine{mm.display, keyboard, mm.speaker, mm.clock, mm.printer, mm.launcher, mm.drives, mm.options},
      p(machine) {
  p.ColourDisplay = colour;
  p.DosMajorVersion = dosVersion == 2 ? 2 : 1;
  FillBuiltInParameters(p.ParameterTable);
}

}  // namespace qz9::test
