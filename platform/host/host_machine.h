// The host's remaining PC services: clock, speaker, printer, program start and fatal end;
// and the whole terminal machine that main builds.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/drives.h"
#include "platform/host/terminal.h"
#include "platform/machine.h"
#include "platform/options.h"

namespace qz9 {

class HostClock : public Clock {
 public:
  std::string DateText() override;  // MM-DD-YYYY
  std::string TimeText() override;  // HH:MM:SS
};

// Tones on the Linux console's speaker; silent, and taking no time, anywhere else.
class HostSpeaker : public Speaker {
 public:
  explicit HostSpeaker(int ttyFd);
  void Tone(int hz, int ticks) override;

 private:
  int fd_;
  bool console_;
};

// "LPT1:": a file the bytes are appended to, or "|COMMAND", a pipe to /bin/sh -c COMMAND.
class HostPrinter : public Printer {
 public:
  struct Limits {
    int writeMs = 10000;  // a command that takes no bytes for this long has failed
    int finishMs = 10000;  // how long a command may run on after its input ended
  };
  explicit HostPrinter(std::string destination);
  HostPrinter(std::string destination, Limits limits);
  ~HostPrinter() override;

  bool Open() override;
  // False once anything failed: no open device, a write error, a command that has ended.
  bool Write(const std::string& bytes) override;
  bool Close() override { return fd_ < 0 || Finish(); }
  // Closes the device; true when every byte went out and a command ended with status 0.
  bool Finish();

 private:
  bool WriteAll(const char* data, std::size_t size);
  // True when the command has ended (its status is then kept).
  bool CommandEnded();

  std::string destination_;
  Limits limits_;
  int fd_ = -1;
  pid_t command_ = -1;
  int status_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

class HostLauncher : public Launcher {
 public:
  // display may be null (no terminal to give back).
  HostLauncher(const MachineOptions& options, TerminalDisplay* display);
  int DosVersionQuery() override { return dos_; }
  // Gives the terminal back and runs the program in place of this one with the machine
  // options; when that fails, the screen is taken back and the answer is false.
  bool StartProgram(const std::string& hostPath) override;
  std::optional<std::string> ProgramFolder() override;
  std::optional<std::string> DefaultParameterFile() override;
  std::optional<std::string> StartedBy() override;
  void Note(const std::string& text) override;
  // Prints the notes that waited for the terminal to be given back.
  void PrintNotes();
  [[noreturn]] void Fatal(const std::string& text) override;
  [[noreturn]] void Exit(int status) override;

 private:
  int dos_;
  std::string programName_;
  std::vector<std::string> passOn_;
  TerminalDisplay* display_;
  std::vector<std::string> notes_;
};

// Everything a Program needs, on the terminal of this process.
struct TerminalMachine {
  TerminalMachine(const MachineOptions& options, Drives& drives);
  // Gives the terminal back, then prints the notes that waited for it.
  ~TerminalMachine();

  TerminalDisplay display;
  TerminalKeyboard keyboard;
  HostSpeaker speaker;
  HostClock clock;
  HostPrinter printer;
  HostLauncher launcher;
};

}  // namespace qz9
