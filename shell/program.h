// The whole program-wide state: one Program over one Machine.
#pragma once

#include "catalog/catalog.h"
#include "console/console.h"
#include "listings/listings.h"
#include "params/params.h"
#include "platform/drives.h"
#include "platform/machine.h"
#include "platform/machine_set.h"
#include "platform/options.h"
#include "reader/reader.h"

namespace qz9 {

struct Program {
  explicit Program(Machine& m) : machine(m) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Machine& machine;
  Console console;
  qz9::Catalog catalog;
  qz9::Reader reader;
  qz9::Listings listings;
  qz9::ParameterTable ParameterTable;
  bool ColourDisplay = true;
  int DosMajorVersion = 2;
  int MenuOption = 0;
};

// Restores the terminal, prints one line naming the fault and ends the program.
[[noreturn]] void Fatal(Program& p, const std::string& text);

}  // namespace qz9
