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
  // The machine options as given, passed on to the next program at a hand-off.
  std::vector<std::string> passOn;
  // The running program's name, for its messages.
  std::string programName = "qz9-read";
};

// What a program adds to the machine's options: its name, help and own options.
struct ProgramInfo {
  std::string name;            // "qz9-sort"
  std::string usage;           // after the name in the help's first line
  std::string summary;         // the help's second line
  std::string ownOptionsHelp;  // the lines of the program's own options
  // Own options without a value ("--duplicates"); one listed again as "--duplicates=content"
  // also takes that word as its value.
  std::vector<std::string> flags;
  std::vector<std::string> valueOptions;  // own options with a value ("--by")
  // Words that are not options begin the program's arguments (a query, paths); so does "--".
  bool takesArguments = false;
  std::string keysHelp;  // a closing paragraph of the help
  std::string version = "4.2";
};

struct ProgramOption {
  std::string name;   // "--by"
  std::string value;  // empty for a flag
  friend bool operator==(const ProgramOption&, const ProgramOption&) = default;
};

struct OptionsParse {
  enum class Outcome { Run, Help, Version, Error } outcome = Outcome::Run;
  MachineOptions options;
  std::string message;  // the help or version text, or the one-line error
  std::vector<ProgramOption> programOptions;  // the program's own options, in order
  std::vector<std::string> arguments;          // the program's arguments
};

// Reads the arguments after the program name. The first error, --help or --version met
// decides the outcome; --drive paths are checked to be folders, files or block devices.
OptionsParse ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info);
// qz9-read's: the machine's options alone.
OptionsParse ParseOptions(const std::vector<std::string>& args);
const ProgramInfo& ReadProgramInfo();

}  // namespace qz9
