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

namespace qz9 {

namespace {

// The drive map of the options; the current drive is the working directory unless mapped.
void MapDrives(Drives& drives, HostFs& fs, const MachineOptions& options) {
  for (const auto& [letter, path] : options.drives) {
    if (fs.Stat(path) == HostFs::Kind::Directory) drives.MapFolder(letter, path);
    else drives.AddImage(letter, path);
  }
  drives.SetCurrent(options.current);
  if (!drives.IsFileDrive(options.current) && !drives.IsDisketteDrive(options.current))
    drives.MapFolder(options.current, std::filesystem::current_path().string());
  drives.RemoveStrayTemporaries();
}

int Run(const ProgramInfo& info, const OptionsParse& parse, const ProgramBody& body, bool batch) {
  const MachineOptions& options = parse.options;
  PosixFs fs;
  Drives drives(fs, options.dos);
  MapDrives(drives, fs, options);
  ProgramRun run{parse, batch};
  if (batch) {
    BatchMachine host(options);
    Machine machine{host.display, host.keyboard, host.speaker, host.clock,
                    host.printer, host.launcher, drives,       options};
    return body(machine, run);
  }
  (void)info;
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
      std::fprintf(stderr, "%s\n", parse.message.c_str());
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
  } catch (const std::exception& e) {
    RestoreTerminal();
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), e.what());
  } catch (...) {
    RestoreTerminal();
    std::fprintf(stderr, "%s: unexpected failure\n", info.name.c_str());
  }
  return 1;
}

}  // namespace qz9
