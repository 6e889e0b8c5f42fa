// The context of a program, and the one way it ends on a fault it cannot go on from.
#include <cstdlib>

#include "app/catalog_lock.h"
#include "app/context.h"

namespace qz9 {

Context::Context(Machine& m) : machine(m), console(m), store(m.drives, m.clock, ParameterTable), catalog(store.catalog) {
  store.lockBusy = [this] { return AskToWaitForLock(*this); };
  store.fault = [this](const std::string& text) { Fatal(*this, text); };
}

void Fatal(Context& p, const std::string& text) {
  p.machine.launcher.Fatal(text);
  std::abort();
}

}  // namespace qz9
