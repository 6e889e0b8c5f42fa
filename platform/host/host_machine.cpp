// Clock, speaker, printer and program start on a POSIX host.
#include "platform/text/shown_text.h"
#include "platform/host/host_machine.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <thread>

// Serves the clock, speaker, printer and program start with POSIX and Linux calls. A print job
// runs through Open, any number of Writes and Finish; the first failed write marks the job as
// failed until the next Open. The destination is a file or character device, or a shell command
// fed through a pipe when it starts with '|'. The launcher gives up the terminal before it
// replaces the process or exits.
extern char** environ;

namespace qz9 {

namespace {

std::string LocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

constexpr int TimerHz = 1193180;  // the PC's timer input clock

}  // namespace

std::string HostClock::DateText() { return LocalTime("%m-%d-%Y"); }
std::string HostClock::TimeText() { return LocalTime("%H:%M:%S"); }

HostSpeaker::HostSpeaker(int ttyFd) : fd_(ttyFd) {
  char type = 0;
  // Only a Linux console answers this request; on other terminals, or with a descriptor of -1,
  // Tone stays silent.
  console_ = ::ioctl(fd_, KDGKBTYPE, &type) == 0;
}

void HostSpeaker::Tone(int hz, int ticks) {
  if (!console_ || hz <= 0 || ticks <= 0) return;
  // KIOCSOUND takes a timer divisor, not a frequency: 440 Hz gives 1193180 / 440 = 2711. The cap
  // applies below 19 Hz, where the divisor would exceed 16 bits.
  long count = std::min(TimerHz / hz, 0xFFFF);
  if (::ioctl(fd_, KIOCSOUND, count) != 0) {
    console_ = false;  // no speaker for us: silent from now on
    return;
  }
  // There are 18.2 ticks a second, so one lasts 1000000 * 10 / 182 = 54945 microseconds. The
  // caller is blocked meanwhile, since the tone sounds until a count of 0 stops it.
  std::this_thread::sleep_for(std::chrono::microseconds(ticks * 1000000LL * 10 / 182));
  ::ioctl(fd_, KIOCSOUND, 0);
}

HostPrinter::HostPrinter(std::string destination) : HostPrinter(std::move(destination), Limits{}) {}

HostPrinter::HostPrinter(std::string destination, Limits limits)
    : destination_(std::move(destination)), limits_(limits) {}

HostPrinter::~HostPrinter() {
  if (fd_ >= 0) ::close(fd_);
  // The guard matters: waitpid with -1 would collect any child of the process. WNOHANG keeps the
  // destructor from waiting for a running command.
  if (command_ > 0) ::waitpid(command_, nullptr, WNOHANG);
}

bool HostPrinter::Open() {
  if (fd_ >= 0) return !failed_;
  failed_ = ended_ = false;
  status_ = 0;
  ::signal(SIGPIPE, SIG_IGN);
  if (destination_.empty() || destination_[0] != '|') {
    // Opened without waiting, as a FIFO would wait for a reader: only a file or a device (a
    // printer's) will do. A device stays non-blocking, so that its writes have a time limit.
    fd_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) return false;
    struct stat st {};
    // A FIFO that already has a reader does open, so the kind is checked afterwards.
    bool ok = ::fstat(fd_, &st) == 0 && (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode));
    // F_SETFL replaces the status flags, so naming O_APPEND alone drops O_NONBLOCK.
    if (ok && S_ISREG(st.st_mode)) ok = ::fcntl(fd_, F_SETFL, O_APPEND) == 0;
    if (!ok) {
      ::close(fd_);
      fd_ = -1;
    }
    return ok;
  }
  int fds[2];
  // Close-on-exec keeps the write end out of the command, which would otherwise never see the end
  // of its own input.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // The command reads the pipe; what it prints would spoil the screen, so it goes nowhere.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so the command gets the default action for
  // SIGPIPE back.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attrs, &defaults);
  posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGDEF);
  std::string command = destination_.substr(1);
  char sh[] = "sh", dashC[] = "-c";
  char* argv[] = {sh, dashC, command.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, &attrs, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attrs);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return false;
  }
  fd_ = fds[1];
  command_ = pid;
  ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  return true;
}

bool HostPrinter::CommandEnded() {
  // A child can be collected only once, so its end and status are remembered for later calls.
  if (ended_) return true;
  int status = 0;
  if (::waitpid(command_, &status, WNOHANG) != command_) return false;
  ended_ = true;
  status_ = status;
  return true;
}

bool HostPrinter::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A command that stops reading is waited for, but not for ever, and Ctrl-C ends the wait.
      BreakDuringWait breakable;
      pollfd pfd{fd_, POLLOUT, 0};
      int ready;
      // The limit applies to each wait, not to the whole text: any progress, or an interrupting
      // signal, starts it afresh.
      while ((ready = ::poll(&pfd, 1, limits_.writeMs)) < 0 && errno == EINTR) {
      }
      if (ready <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool HostPrinter::Write(const std::string& bytes) {
  if (fd_ < 0 || failed_) return false;
  // A command that ends while there is still text to write fails the job, even with exit status 0.
  if (command_ > 0 && CommandEnded()) failed_ = true;
  if (!failed_ && !WriteAll(bytes.data(), bytes.size())) failed_ = true;
  return !failed_;
}

bool HostPrinter::Finish() {
  if (fd_ < 0) return false;
  bool ok = !failed_;
  // Closing comes before the wait, because the command sees the end of its input only when the
  // pipe is closed.
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (command_ > 0) {
    BreakDuringWait breakable;
    auto start = std::chrono::steady_clock::now();
    while (!CommandEnded() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limits_.finishMs))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A command still running is left to finish on its own.
    ok = ok && ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    command_ = -1;
  }
  return ok;
}

HostLauncher::HostLauncher(const MachineOptions& options, TerminalDisplay* display)
    : dos_(options.dos), programName_(options.programName), passOn_(options.passOn), display_(display) {}

namespace {

// A started program learns from this variable which program of the system started it.
constexpr const char* StartedByVariable = "QZ9_STARTED_BY";

}  // namespace

bool HostLauncher::StartProgram(const std::string& hostPath) {
  // Refused before the terminal is given up: what is no executable file cannot be started.
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(hostPath.c_str(), X_OK) != 0) return false;
  std::vector<std::string> args = {hostPath};
  args.insert(args.end(), passOn_.begin(), passOn_.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (display_) display_->Suspend();
  PrintNotes();
  ::signal(SIGPIPE, SIG_DFL);
  ::setenv(StartedByVariable, programName_.c_str(), 1);
  ::execv(hostPath.c_str(), argv.data());
  ::unsetenv(StartedByVariable);
  ::signal(SIGPIPE, SIG_IGN);
  if (display_) display_->Resume();
  return false;
}

std::optional<std::string> HostLauncher::ProgramFolder() {
  std::error_code ec;
  // The link gives the executable's own path, whatever the working directory or the name it was
  // started by.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return std::nullopt;
  return self.parent_path().string();
}

std::optional<std::string> HostLauncher::DefaultParameterFile() {
  std::optional<std::string> folder = ProgramFolder();
  if (!folder) return std::nullopt;
  std::vector<std::filesystem::path> places = {std::filesystem::path(*folder) / "../share/koravel/QZ9-PGM.DTA"};
  // A program run from the build tree, where nothing is installed yet, takes the source tree's.
  if (std::filesystem::path(*folder) == std::filesystem::path(QZ9_BUILD_PROGRAM_DIR)) places.emplace_back(QZ9_SOURCE_PARAMETER_FILE);
  for (const std::filesystem::path& place : places) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(place, ec)) return std::filesystem::weakly_canonical(place, ec).string();
  }
  return std::nullopt;
}

std::optional<std::string> HostLauncher::StartedBy() {
  // Read once and taken out of the environment, so that nothing this program runs inherits it.
  static const std::optional<std::string> startedBy = [] () -> std::optional<std::string> {
    const char* name = std::getenv(StartedByVariable);
    if (!name) return std::nullopt;
    std::string value = name;
    ::unsetenv(StartedByVariable);
    return value;
  }();
  return startedBy;
}

void HostLauncher::Note(const std::string& text) {
  notes_.push_back(programName_ + ": " + ShownText(text) + "\n");
  if (!display_) PrintNotes();
}

void HostLauncher::PrintNotes() {
  for (const std::string& note : notes_) std::fputs(note.c_str(), stderr);
  notes_.clear();
}

void HostLauncher::Exit(int status) {
  RestoreTerminal();
  PrintNotes();
  std::exit(status);
}

void HostLauncher::Fatal(const std::string& text) {
  RestoreTerminal();
  PrintNotes();
  std::fprintf(stderr, "%s: %s\n", programName_.c_str(), ShownText(text).c_str());
  // Every such fault is a parameter file or catalogue that cannot be used: status 2, as in
  // the batch forms.
  std::exit(2);
}

TerminalMachine::TerminalMachine(const MachineOptions& options, Drives& drives)
    : display(drives, options.mono),
      keyboard(display, drives),
      speaker(display.InputFd()),
      printer(options.printer),
      launcher(options, &display) {}

TerminalMachine::~TerminalMachine() {
  RestoreTerminal();
  launcher.PrintNotes();
}

}  // namespace qz9
