// Many images on one drive: --drive X=PATTERN (the program expands *, ? and [...] itself)
// and --drive X=@LIST (one path a line), and the natural name order they are loaded in.
// Host-free: the host is reached through HostFs, so every program shares this and tests run
// it over files in memory.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace qz9 {

// Natural name order: without regard to case, runs of digits compared as numbers (DISK2
// before DISK10); names equal so are ordered by their bytes.
bool NaturalLess(const std::string& a, const std::string& b);

// Whether a path is a pattern: it holds *, ? or [.
bool IsPattern(const std::string& path);
// One name against one pattern part, as the shell matches: * any run, ? any one character,
// [abc] [a-z] [!a] [^a] a set, \x the character x. A leading "." is matched only by a pattern
// that starts with one.
bool MatchName(const std::string& pattern, const std::string& name);

struct PathExpansion {
  std::vector<std::string> paths;     // in order
  std::vector<std::string> problems;  // one line each, for standard error
};

// The paths a --drive value names. A value that exists as a path is that path, whatever it
// holds. Otherwise "@LIST" is every non-blank line of the file LIST (relative paths taken
// from the working directory, as the shell would); each line naming no file is a problem. A
// pattern is every file (not folder) that matches it, in natural order; one that matches
// nothing is a problem. Anything else is the path itself.
PathExpansion ExpandImagePaths(HostFs& fs, const std::string& value);

}  // namespace qz9
