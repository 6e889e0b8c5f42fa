// What every program of the system shares: the machine, the console, the catalogue, the
// parameters, the colours and the DOS version. Each program keeps its own state beside it.
#pragma once

#include "store/catalog.h"
#include "console/console.h"
#include "params/params.h"
#include "platform/machine_set.h"

namespace qz9 {

struct Context {
  explicit Context(Machine& m) : machine(m), console(m) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Machine& machine;
  Console console;
  qz9::Catalog catalog;
  qz9::ParameterTable ParameterTable;
  bool ColourDisplay = true;
  int DosMajorVersion = 2;

  // The console routines take the console alone.
  operator qz9::Console&() { return console; }
};

// The parameter file of the context's program drive (its drive prompt when it is not found).
inline void LoadParameterFile(Context& p) { LoadParameterFile(p.console, p.ParameterTable); }
inline void SaveParameterFile(Context& p) { SaveParameterFile(p.console, p.ParameterTable); }

// Restores the terminal, prints one line naming the fault and ends the program.
[[noreturn]] void Fatal(Context& p, const std::string& text);

}  // namespace qz9
