// Finding a companion program's file on its drive.
#include "platform/program_file.h"

namespace qz9 {

std::optional<std::string> FindProgramFile(Drives& drives, const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  if (n.drive == '?' || !drives.IsFileDrive(n.drive ? n.drive : drives.Current())) return std::nullopt;
  if (n.name.find('.') != std::string::npos) return drives.HostPath(dosName);
  if (auto exe = drives.HostPath(dosName + ".EXE")) return exe;
  return drives.HostPath(dosName);
}

}  // namespace qz9
