// Where a companion program lives on the host: the file behind a DOS program name.
#pragma once

#include <optional>
#include <string>

#include "platform/drives.h"

namespace qz9 {

// The host path of the program file "X:NAME" on a file drive, found without regard to case:
// NAME.EXE when the name has no extension, else the name itself; a host program without the
// extension is accepted too. Nothing for diskette drives, unmapped drives and missing files.
std::optional<std::string> FindProgramFile(Drives& drives, const std::string& dosName);
// The same search in a host folder outside the drive map (the running program's own).
std::optional<std::string> FindProgramFileIn(Drives& drives, const std::string& folder, const std::string& name);

}  // namespace qz9
