// What every program of the system shares: the machine, the console, the catalogue, the
// parameters, the colours and the DOS version. Each program keeps its own state beside it.
#pragma once

#include "store/catalog.h"
#include "console/console.h"
#include "params/params.h"
#include "platform/machine_set.h"

namespace qz9 {

struct Context {
  // The store asks the lock's question on the console and stops the program on damaged files.
  explicit Context(Machine& m);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Machine& machine;
  Console console;
  qz9::ParameterTable ParameterTable;
  qz9::Store store;
  qz9::Catalog& catalog;
  bool ColourDisplay = true;
  int DosMajorVersion = 2;

  // The console routines take the console alone, the store's routines the store.
  operator qz9::Console&() { return console; }
  operator qz9::Store&() { return store; }
  operator const qz9::Store&() const { return store; }
};

// The parameter file of the context's program drive (its drive prompt when it is not found).
inline void LoadParameterFile(Context& p, bool askForDrive = true) {
  LoadParameterFile(p.console, p.ParameterTable, askForDrive);
}
inline void SaveParameterFile(Context& p) { SaveParameterFile(p.console, p.ParameterTable); }

// Restores the terminal, prints one line naming the fault and ends the program.
[[noreturn]] void Fatal(Context& p, const std::string& text);

}  // namespace qz9
