// The machine's command-line options.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qz9 {

struct MachineOptions {
  std::vector<std::pair<char, std::string>> drives;  // --drive X=PATH, in order
  char current = 'C';
  int dos = 2;
  bool mono = false;
  std::string printer = "LPT1.PRN";
  // The options as given, passed on to a companion program.
  std::vector<std::string> passOn;
};

struct OptionsParse {
  enum class Outcome { Run, Help, Version, Error } outcome = Outcome::Run;
  MachineOptions options;
  std::string message;  // the help or version text, or the one-line error
};

// Reads the arguments after the program name. The first error, --help or --version met
// decides the outcome; --drive paths are checked to be folders, files or block devices.
OptionsParse ParseOptions(const std::vector<std::string>& args);

}  // namespace qz9
