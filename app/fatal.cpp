// The one way a program ends on a fault it cannot go on from.
#include <cstdlib>

#include "app/context.h"

namespace qz9 {

void Fatal(Context& p, const std::string& text) {
  p.machine.launcher.Fatal(text);
  std::abort();
}

}  // namespace qz9
