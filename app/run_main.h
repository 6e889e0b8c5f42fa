// The main of every program: the machine's options and the program's own, the drives, the
// machine (the terminal, or none for a run without the screen), the body, the way out.
#pragma once

#include <functional>

#include "app/context.h"
#include "platform/options.h"

namespace qz9 {

struct ProgramRun {
  const OptionsParse& parse;  // the machine options, the program's own and its arguments
  bool batch = false;         // no screen: standard output and standard error only
};

// Builds the program's own state over the machine (a Context, or one that holds a Context) and
// runs it; returns the exit status. ColourDisplay comes from machine.display.
using ProgramBody = std::function<int(Machine& machine, const ProgramRun& run)>;
// Whether the arguments ask for the batch form (nullptr: never).
using BatchTest = std::function<bool(const OptionsParse& parse)>;

// Bad options: one line on standard error, status 2, before the screen is touched. --help
// and --version: their text, status 0. Any fault that escapes the body: the terminal given
// back, one line, status 1.
int RunMain(int argc, char** argv, const ProgramInfo& info, const ProgramBody& body,
            const BatchTest& batch = nullptr);

}  // namespace qz9
