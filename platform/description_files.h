// Descriptions a disk keeps of its own files: DESCRIPT.ION lines (a name, or a name in double
// quotes, a blank and the text) and the first line of FILE_ID.DIZ; text as PC bytes, cut to 36.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz9 {

inline constexpr int DescriptionWidth = 36;

struct DescriptionLine {
  std::string name;
  std::string text;
};
std::vector<DescriptionLine> ParseDescriptIon(const std::string& bytes);
std::optional<std::string> FileIdDizTitle(const std::string& bytes);
// The DOS name of a stored file name, as descriptions name it: "README  .TXT" -> "README.TXT",
// "GAMES       " -> "GAMES".
std::string DosNameOf(std::string_view fileName12);

}  // namespace qz9
