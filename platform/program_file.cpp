// Finding a companion program's file on its drive.
#include "platform/program_file.h"

namespace qz9 {

std::vector<std::string> FindProgramFiles(Drives& drives, const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  std::vector<std::string> names = {dosName};
  // The dot is looked for in the split name, but the candidates are built from the whole dosName
  // and so keep its drive: "C:SORT" tries "C:SORT.EXE", then "C:SORT".
  if (n.name.find('.') == std::string::npos) names = {dosName + ".EXE", dosName};
  std::vector<std::string> paths;
  for (const std::string& name : names)
    if (auto path = drives.HostPath(name)) paths.push_back(*path);
  return paths;
}

std::optional<std::string> FindProgramFile(Drives& drives, const std::string& dosName) {
  std::vector<std::string> paths = FindProgramFiles(drives, dosName);
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

std::vector<std::string> FindProgramFilesIn(Drives& drives, const std::string& folder, const std::string& name) {
  // Refused before the name is compared or the folder is listed.
  if (!IsPlainFileName(name)) return {};
  auto names = drives.Host().List(folder);
  if (!names) return {};
  std::vector<std::string> paths;
  // Adds at most one path for each wanted name, in the spelling the folder uses, since host names
  // may differ by case. An entry that matches but is not a file, such as a directory, is passed
  // over and the search goes on.
  auto find = [&](const std::string& wanted) {
    for (const std::string& existing : *names)
      if (SameDosName(existing, wanted) && drives.Host().Stat(folder + "/" + existing) == HostFs::Kind::File) {
        paths.push_back(folder + "/" + existing);
        return;
      }
  };
  // The order of the two calls is the order in which callers try the paths.
  if (name.find('.') == std::string::npos) find(name + ".EXE");
  find(name);
  return paths;
}

std::optional<std::string> FindProgramFileIn(Drives& drives, const std::string& folder, const std::string& name) {
  std::vector<std::string> paths = FindProgramFilesIn(drives, folder, name);
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

}  // namespace qz9
