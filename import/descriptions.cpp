// Reading DESCRIPT.ION and FILE_ID.DIZ.
#include "import/descriptions.h"

#include <vector>

namespace qz9 {

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// The lines of a text file up to its end-of-text byte, without their line ends.
std::vector<std::string> Lines(const Bytes& bytes) {
  std::vector<std::string> lines(1);
  for (std::uint8_t b : bytes) {
    if (b == 0x1A) break;
    if (b == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back() += static_cast<char>(b);
  }
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

// A description as a record holds it: control codes made blanks (a record stays one line of
// text), 4DOS's extra data after code 4 dropped, blanks trimmed, cut to 36 characters.
std::string Description(std::string_view text) {
  text = text.substr(0, text.find('\x04'));
  std::string s(text);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || c == '\x7F') c = ' ';
  s = Trim(s);
  if (s.size() > DescriptionWidth) s.resize(DescriptionWidth);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::map<std::string, std::string> ParseDescriptIon(const Bytes& bytes) {
  std::map<std::string, std::string> result;
  for (const std::string& line : Lines(bytes)) {
    std::string name;
    std::size_t rest = 0;
    if (!line.empty() && line[0] == '"') {
      std::size_t close = line.find('"', 1);
      if (close == std::string::npos) continue;
      name = line.substr(1, close - 1);
      rest = close + 1;
    } else {
      std::size_t end = line.find_first_of(" \t");
      if (end == std::string::npos) continue;
      name = line.substr(0, end);
      rest = end;
    }
    if (name.empty() || rest >= line.size() || (line[rest] != ' ' && line[rest] != '\t')) continue;
    std::string text = Description(std::string_view(line).substr(rest));
    if (text.empty()) continue;
    result.emplace(Upper(name), text);
  }
  return result;
}

std::string FirstDizLine(const Bytes& bytes) { return Description(Lines(bytes).front()); }

std::string DosFileName(std::string_view fileName12) {
  std::string name, extension;
  if (fileName12.size() >= 12 && fileName12[8] == '.') {
    name = Trim(fileName12.substr(0, 8));
    extension = Trim(fileName12.substr(9, 3));
  } else {
    // A subdirectory or a label: 11 characters without the point.
    name = Trim(fileName12.substr(0, std::min<std::size_t>(8, fileName12.size())));
    if (fileName12.size() > 8) extension = Trim(fileName12.substr(8, std::min<std::size_t>(3, fileName12.size() - 8)));
  }
  return Upper(extension.empty() ? name : name + "." + extension);
}

}  // namespace qz9
