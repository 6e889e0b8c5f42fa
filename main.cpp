// qz9-read: the disk-read program of the KORAVEL file catalogue. Reads the machine's options,
// builds the drives and the terminal machine, and runs the program on them.
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/host/host_machine.h"
#include "platform/host/posix_fs.h"
#include "platform/host/terminal.h"
#include "platform/options.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace {

int Run(qz9::MachineOptions& options) {
  qz9::PosixFs fs;
  qz9::Drives drives(fs, options.dos);
  // The options decide the drives first; a path that is not a folder, even one that does not
  // exist, is added as an image.
  for (const auto& [letter, path] : options.drives) {
    if (fs.Stat(path) == qz9::HostFs::Kind::Directory) drives.MapFolder(letter, path);
    else drives.AddImage(letter, path);
  }
  drives.SetCurrent(options.current);
  // Tested after the loop, so a letter given in the options keeps its mapping; only a current
  // drive with none gets the working folder. current_path may throw, which main catches.
  if (!drives.IsFileDrive(options.current) && !drives.IsDisketteDrive(options.current))
    drives.MapFolder(options.current, std::filesystem::current_path().string());
  drives.RemoveStrayTemporaries();

  // Each object is built from those before it, and locals are destroyed in reverse, so the drives
  // outlast the terminal and the program.
  qz9::TerminalMachine host(options, drives);
  qz9::Machine machine{host.display, host.keyboard, host.speaker, host.clock,
                       host.printer, host.launcher, drives,        options};
  qz9::Program p(machine);
  p.ColourDisplay = host.display.ColourDisplay();
  qz9::RunProgram(p);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qz9::OptionsParse parse = qz9::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  switch (parse.outcome) {
    case qz9::OptionsParse::Outcome::Error:
      std::fprintf(stderr, "%s\n", parse.message.c_str());
      return 2;
    case qz9::OptionsParse::Outcome::Help:
    case qz9::OptionsParse::Outcome::Version:
      std::fputs(parse.message.c_str(), stdout);
      return 0;
    case qz9::OptionsParse::Outcome::Run:
      break;
  }
  std::setlocale(LC_ALL, "");
  // Catching here also makes sure the stack unwinds and Run's locals are destroyed, which an
  // uncaught exception does not promise.
  try {
    return Run(parse.options);
  } catch (const std::exception& e) {
    // Comes before the message, so that it is printed on a restored terminal. Both handlers then
    // fall through to status 1.
    qz9::RestoreTerminal();
    std::fprintf(stderr, "qz9-read: %s\n", e.what());
  } catch (...) {
    qz9::RestoreTerminal();
    std::fprintf(stderr, "qz9-read: unexpected failure\n");
  }
  return 1;
}
