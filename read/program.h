// The whole program-wide state: one Program over one Machine.
#pragma once

#include "app/context.h"
#include "store/catalog.h"
#include "console/console.h"
#include "app/listings.h"
#include "params/params.h"
#include "platform/drives.h"
#include "platform/machine.h"
#include "platform/machine_set.h"
#include "platform/options.h"
#include "reader/reader.h"

namespace qz9 {

// qz9-read's own state beside what every program shares.
struct Program : Context {
  explicit Program(Machine& m) : Context(m) {}

  qz9::Reader reader;
  qz9::Listings listings;
  int MenuOption = 0;
};

}  // namespace qz9
