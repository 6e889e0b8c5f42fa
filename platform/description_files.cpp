// Descriptions a disk keeps of its own files: DESCRIPT.ION and FILE_ID.DIZ.
#include "platform/description_files.h"

#include <algorithm>
#include <string_view>

namespace qz9 {

namespace {

constexpr char EndOfText = '\x1A';
// DESCRIPT.ION keeps further data of a description behind this byte.
constexpr char ExtendedData = '\x04';

// A line's text as a description: up to the extended data, control bytes as blanks, the
// blanks around it dropped, cut to 36.
std::string CleanText(std::string_view text) {
  text = text.substr(0, std::min(text.find(ExtendedData), text.size()));
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    out += b < 32 || b == 127 || b == 255 ? ' ' : c;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Cut to the field, then without the blanks the cut may leave at its end.
  out = out.substr(first, DescriptionWidth);
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// The lines of a text file up to its end-of-text byte, without their line ends.
std::vector<std::string_view> Lines(std::string_view bytes) {
  bytes = bytes.substr(0, std::min(bytes.find(EndOfText), bytes.size()));
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, std::min(end, bytes.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::vector<DescriptionLine> ParseDescriptIon(const std::string& bytes) {
  std::vector<DescriptionLine> out;
  for (std::string_view line : Lines(bytes)) {
    std::string_view name, rest;
    if (!line.empty() && line.front() == '"') {
      std::size_t close = line.find('"', 1);
      if (close == std::string_view::npos) continue;
      name = line.substr(1, close - 1);
      rest = line.substr(close + 1);
    } else {
      std::size_t blank = line.find_first_of(" \t");
      if (blank == std::string_view::npos) continue;
      name = line.substr(0, blank);
      rest = line.substr(blank);
    }
    // The name and its text are parted by a blank.
    if (name.empty() || rest.empty() || (rest.front() != ' ' && rest.front() != '\t')) continue;
    std::string text = CleanText(rest);
    if (text.empty()) continue;
    out.push_back({std::string(name), text});
  }
  return out;
}

std::optional<std::string> FileIdDizTitle(const std::string& bytes) {
  // The first line that holds any text: many FILE_ID.DIZ files begin with an empty one.
  for (std::string_view line : Lines(bytes)) {
    std::string text = CleanText(line);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

std::string DosNameOf(std::string_view fileName12) {
  auto trim = [](std::string_view s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
  };
  std::string_view base, extension;
  if (fileName12.size() >= 12 && fileName12[8] == '.') {
    base = trim(fileName12.substr(0, 8));
    extension = trim(fileName12.substr(9, 3));
  } else {
    // A label or subdirectory: its 11 characters, the last 3 the extension.
    base = trim(fileName12.substr(0, std::min<std::size_t>(8, fileName12.size())));
    if (fileName12.size() > 8) extension = trim(fileName12.substr(8, std::min<std::size_t>(3, fileName12.size() - 8)));
  }
  std::string out(base);
  if (!extension.empty()) out += "." + std::string(extension);
  return out;
}

}  // namespace qz9
