// What the benchmarks share: the fixed-width fields of the records they make up, and a program
// run with its output to a file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace qz9::bench {

// The text left-justified in width, blank-padded, cut when longer.
inline std::string Field(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// n right-justified in width, padded with fill (zeros unless told).
inline std::string Digits(int n, std::size_t width, char fill = '0') {
  std::string s = std::to_string(n);
  return std::string(width > s.size() ? width - s.size() : 0, fill) + s;
}

// Runs a program with its output to a file (never /dev/null: grep stops at its first match
// there), its messages kept or dropped; its exit status, -1 when it could not run or was killed.
inline int RunToFile(const std::vector<std::string>& args, const std::filesystem::path& output,
                     bool dropMessages = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (dropMessages) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qz9::bench
