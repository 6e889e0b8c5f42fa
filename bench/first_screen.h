// A program in an 80x25 pseudo-terminal, for the benchmarks of a first screen: the time from
// its start until its screen shows a text, and its peak memory then.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace qz9 {

// Everything the program writes until it has been quiet for quietMs.
inline std::size_t ReadUntilQuiet(int fd, int quietMs) {
  std::size_t total = 0;
  char buffer[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, quietMs) <= 0) return total;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

// A program in an 80x25 pseudo-terminal from its start until its screen shows text: the
// milliseconds, and its peak memory (VmHWM) then.
struct FirstScreen {
  double ms = -1;
  double peakKb = 0;
};

// The program is spawned (posix_spawn, which copies no page tables), not forked: a fork of
// this benchmark process, which holds hundreds of megabytes of catalogues by then, would add
// tens of milliseconds to every first screen, ours and the peer's alike.
inline FirstScreen TimeFirstScreen(const std::vector<std::string>& args, const std::string& shown, const char* quit) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  FirstScreen f;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    return f;
  }
  const std::string slave = ::ptsname(master);
  ::ioctl(master, TIOCSWINSZ, &size);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
  env.emplace_back("TERM=xterm-256color");
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // A session of its own, the terminal opened in it (its controlling terminal) as 0, 1 and 2.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) {
    ::close(master);
    return f;
  }
  std::string seen;
  char buffer[65536];
  while (f.ms < 0) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find(shown) != std::string::npos)
      f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) f.peakKb = std::atof(line.c_str() + 6);
  for (int i = 0; i < 2; ++i) {
    ::usleep(100000);
    if (::write(master, quit, std::strlen(quit)) < 0) break;
    ReadUntilQuiet(master, 100);
  }
  ::kill(pid, SIGTERM);
  ::close(master);
  ::waitpid(pid, nullptr, 0);
  return f;
}

inline void ReportFirstScreen(benchmark::State& state, const std::vector<std::string>& args, const std::string& shown,
                       const char* quit) {
  for (auto _ : state) {
    const FirstScreen f = TimeFirstScreen(args, shown, quit);
    if (f.ms < 0) {
      state.SkipWithError("the screen did not show its text");
      return;
    }
    state.SetIterationTime(f.ms / 1000);
    state.counters["peak_kb"] = f.peakKb;
  }
}

}  // namespace qz9
