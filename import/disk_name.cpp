// Naming an imported disk.
#include "import/disk_name.h"

#include "platform/text/utf8.h"
#include "store/catalog.h"

namespace qz9 {

namespace {

// Makes the 8-character, blank-padded names that disks are catalogued under, from a volume label
// or from an image's file name. The label may be refused, while a file name always yields
// something usable. A numbered variant can be built from either result, and trailing blanks come
// off again for display. Nothing here looks up whether a name is already taken.
std::string Name8(std::string_view name) {
  std::string s(name.substr(0, std::min<std::size_t>(8, name.size())));
  s.resize(8, ' ');
  return s;
}

// The ending must be given in lower case, as only the letters of s are folded.
bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// The length of the UTF-8 sequence that starts at byte i (1 for a malformed one).
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  const std::optional<Utf8Char> ch = DecodeUtf8(s, i);
  return ch ? ch->length : 1;
}

}  // namespace

std::optional<std::string> LabelDiskName(const EntryList& list) {
  if (list.volumeNameRow != 1 || list.count < 1) return std::nullopt;
  // The prompt shows the first 8 characters; Enter gives them up to the last that is not blank.
  std::string offered = list.rows[1].name.substr(0, 8);
  auto last = offered.find_last_not_of(' ');
  if (last == std::string::npos) return std::nullopt;
  offered.resize(last + 1);
  // An index line cannot hold a quote or the 1A character.
  if (offered.find_first_of("\"\x1A") != std::string::npos) return std::nullopt;
  std::string name = Name8(offered);
  // A disk under one of these names would be taken for a deleted one.
  if (name == DeletedDiskName || name == OtherDeletedDiskName) return std::nullopt;
  return name;
}

std::string FileDiskName(std::string_view fileName) {
  std::string_view stem = fileName;
  // A leading dot begins a name, not an extension.
  if (EndsWithNoCase(stem, ".gz") && stem.size() > 3) stem.remove_suffix(3);
  // "disk1.img.gz" has lost ".gz" by now and loses ".img" here, giving "DISK1".
  if (auto dot = stem.find_last_of('.'); dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
  std::string name;
  for (std::size_t i = 0; i < stem.size() && name.size() < 8;) {
    std::size_t n = SequenceLength(stem, i);
    // A character of several bytes becomes 7F, which the range test below turns into a single
    // underscore.
    char c = n == 1 ? stem[i] : '\x7F';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto u = static_cast<unsigned char>(c);
    name += u >= 32 && u <= 96 && c != '"' ? c : '_';
    i += n;
  }
  if (name.find_first_not_of(' ') == std::string::npos) name = "_";
  return Name8(name);
}

std::string SeriesName(std::string_view name8, int n) {
  std::string base(name8);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  const std::string suffix = "-" + std::to_string(n);
  // Room is made for the number: "BACKUP" with 12 becomes "BACKU-12". The inner min keeps the
  // subtraction from wrapping below zero.
  base.resize(std::min(base.size(), 8 - std::min<std::size_t>(8, suffix.size())));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return Name8(base + suffix);
}

std::string ShownName(std::string_view name8) {
  std::string s(name8);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace qz9
