// Where a companion program lives on the host: the file behind a DOS program name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace qz9 {

// The host paths that may hold the program file "X:NAME" on a file drive, found without regard
// to case, in the order to try them: NAME.EXE, then the host program NAME, when the name has no
// extension; else the name itself. Empty for diskette drives, unmapped drives and missing files.
// A file that cannot be started does not end the search: the next one is tried.
std::vector<std::string> FindProgramFiles(Drives& drives, const std::string& dosName);
// The first of them.
std::optional<std::string> FindProgramFile(Drives& drives, const std::string& dosName);
// The same search in a host folder outside the drive map (the running program's own).
std::vector<std::string> FindProgramFilesIn(Drives& drives, const std::string& folder, const std::string& name);
// The first of them.
std::optional<std::string> FindProgramFileIn(Drives& drives, const std::string& folder, const std::string& name);

}  // namespace qz9
