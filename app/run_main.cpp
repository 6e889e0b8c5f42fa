// RunMain: what every program's main does, once.
#include "app/run_main.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/host/batch_machine.h"
#include "platform/host/host_machine.h"
#include "platform/host/posix_fs.h"
#include "platform/host/terminal.h"
#include "platform/text/shown_text.h"

namespace qz9 {

namespace {

// The drive map of the options (patterns, lists and archives expanded); the current drive is
// the working directory unless mapped. False, with one line per problem on standard error.
bool MapAllDrives(Drives& drives, const ProgramInfo& info, const MachineOptions& options) {
  std::vector<std::string> problems = MapDrives(drives, options, std::filesystem::current_path().string());
  for (const std::string& problem : problems) std::fprintf(stderr, "%s: %s\n", info.name.c_str(), ShownText(problem).c_str());
  if (!problems.empty()) return false;
  drives.RemoveStrayTemporaries();
  return true;
}

// The locals build on one another: the drives on the file system, the host on the options, the
// machine on references to both. They go in reverse order, also when the body throws, so the host
// is destroyed before the drives it may use.
int Run(const ProgramInfo& info, const OptionsParse& parse, const ProgramBody& body, bool batch) {
  const MachineOptions& options = parse.options;
  PosixFs fs;
  Drives drives(fs, options.dos);
  if (!MapAllDrives(drives, info, options)) return 2;
  // Holds a reference to the parse, which lives in RunMain's frame until the body has returned.
  ProgramRun run{parse, batch};
  // Each branch builds its own host, so a batch run never constructs the terminal one.
  if (batch) {
    BatchMachine host(options);
    Machine machine{host.display, host.keyboard, host.speaker, host.clock,
                    host.printer, host.launcher, drives,       options};
    return body(machine, run);
  }
  TerminalMachine host(options, drives);
  Machine machine{host.display, host.keyboard, host.speaker, host.clock,
                  host.printer, host.launcher, drives,        options};
  return body(machine, run);
}

}  // namespace

int RunMain(int argc, char** argv, const ProgramInfo& info, const ProgramBody& body, const BatchTest& batch) {
  OptionsParse parse = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), info);
  switch (parse.outcome) {
    case OptionsParse::Outcome::Error:
      std::fprintf(stderr, "%s\n", ShownText(parse.message, true).c_str());
      return 2;
    case OptionsParse::Outcome::Help:
    case OptionsParse::Outcome::Version:
      std::fputs(parse.message.c_str(), stdout);
      return 0;
    case OptionsParse::Outcome::Run:
      break;
  }
  std::setlocale(LC_ALL, "");
  const bool batchRun = batch && batch(parse);
  try {
    return Run(info, parse, body, batchRun);
  } catch (const NoTerminal& e) {
    // As bad usage: the screen form was asked for where there is no screen.
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), ShownText(e.what()).c_str());
    return 2;
  } catch (const std::exception& e) {
    RestoreTerminal();
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), ShownText(e.what()).c_str());
  } catch (...) {
    RestoreTerminal();
    std::fprintf(stderr, "%s: unexpected failure\n", info.name.c_str());
  }
  return 1;
}

}  // namespace qz9
