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

std::optional<std::string> FindProgramFileIn(Drives& drives, const std::string& folder, const std::string& name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  auto names = drives.Host().List(folder);
  if (!names) return std::nullopt;
  auto find = [&](const std::string& wanted) -> std::optional<std::string> {
    for (const std::string& existing : *names)
      if (SameDosName(existing, wanted) && drives.Host().Stat(folder + "/" + existing) == HostFs::Kind::File)
        return folder + "/" + existing;
    return std::nullopt;
  };
  if (name.find('.') != std::string::npos) return find(name);
  if (auto exe = find(name + ".EXE")) return exe;
  return find(name);
}

}  // namespace qz9
