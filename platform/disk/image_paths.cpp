// Pattern and list expansion for diskette drives.
#include "platform/disk/image_paths.h"

#include <algorithm>
#include <cctype>

namespace qz9 {

namespace {

// Turns the value given for a drive into image paths, with problems reported as text beside them.
// ExpandImagePaths tries an existing path first, then an @ list, then a pattern, and otherwise
// passes the value on. A pattern is expanded folder by folder, each part matched against the
// host's listing by MatchName, which leaves bracket sets to MatchSet, and the result is sorted by
// NaturalLess.
unsigned char Lower(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// A set [...] starting at pattern[at] (the '['); the index behind it, or npos when it is not
// closed (then '[' stands for itself).
std::size_t MatchSet(const std::string& pattern, std::size_t at, char c, bool& matched) {
  std::size_t i = at + 1;
  bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool found = false;
  bool first = true;
  for (; i < pattern.size(); ++i) {
    // A ']' that comes first is a member, not the end: []a] matches ']' or 'a'.
    if (pattern[i] == ']' && !first) {
      matched = found != negate;
      return i + 1;
    }
    first = false;
    char lo = pattern[i];
    if (lo == '\\' && i + 1 < pattern.size()) lo = pattern[++i];
    char hi = lo;
    // A '-' just before the closing ']' is no range, so [a-] matches 'a' or '-'.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      hi = pattern[i + 2];
      if (hi == '\\' && i + 3 < pattern.size()) ++i, hi = pattern[i + 2];
      // Leaves i on the range's last character for the loop to step past: in [a-c] it goes from 1
      // to 3, then to the ']' at 4.
      i += 2;
    }
    if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
        static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
      found = true;
  }
  return std::string::npos;
}

// Empty parts are dropped, so "a//b" gives a and b. A leading slash is lost too; ExpandPattern
// restores it through its first candidate.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::vector<std::string> ExpandPattern(HostFs& fs, const std::string& pattern) {
  std::vector<std::string> candidates = {pattern.rfind('/', 0) == 0 ? "/" : ""};
  std::vector<std::string> parts = Split(pattern);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const bool last = k + 1 == parts.size();
    std::vector<std::string> next;
    for (const std::string& dir : candidates) {
      // A plain part is joined without listing the folder; the Stat below drops it if it does not
      // exist.
      if (!IsPattern(parts[k])) {
        next.push_back(Join(dir, parts[k]));
        continue;
      }
      auto names = fs.List(dir.empty() ? "." : dir);
      // A folder that cannot be listed is passed over without a problem line.
      if (!names) continue;
      for (const std::string& name : *names)
        if (MatchName(parts[k], name)) next.push_back(Join(dir, name));
    }
    // Folders lead on; the last part names files only.
    candidates.clear();
    for (const std::string& path : next) {
      HostFs::Kind kind = fs.Stat(path);
      if (last ? kind == HostFs::Kind::File : kind == HostFs::Kind::Directory) candidates.push_back(path);
    }
  }
  std::sort(candidates.begin(), candidates.end(), NaturalLess);
  return candidates;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (Digit(a[i]) && Digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && Digit(a[ei])) ++ei;
      while (ej < b.size() && Digit(b[ej])) ++ej;
      // The same number however many leading zeros: compare the digits without them.
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Without leading zeros the longer run is the larger number, so DISK2 precedes DISK10. No
      // run is converted to an integer, so none can overflow.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      for (std::size_t n = 0; n < ei - si; ++n)
        if (a[si + n] != b[sj + n]) return a[si + n] < b[sj + n];
      i = ei, j = ej;
      continue;
    }
    unsigned char x = Lower(a[i]), y = Lower(b[j]);
    if (x != y) return x < y;
    ++i, ++j;
  }
  // One name has run out; if b still has characters, a is its prefix and comes first.
  if (i < a.size() || j < b.size()) return j < b.size();
  // Names such as disk01 and disk1 tie above; comparing bytes keeps the order strict, so sorting
  // does not depend on the listing's order.
  return a < b;
}

bool IsPattern(const std::string& path) { return path.find_first_of("*?[") != std::string::npos; }

bool MatchName(const std::string& pattern, const std::string& name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  // Iterative matching: on a mismatch, the last * takes one more character.
  std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      char c = pattern[p];
      if (c == '*') {
        // The star first takes nothing; starP and starN mark where to resume.
        starP = ++p;
        starN = n;
        continue;
      }
      if (c == '?') {
        ++p, ++n;
        continue;
      }
      if (c == '[') {
        bool matched = false;
        std::size_t after = MatchSet(pattern, p, name[n], matched);
        if (after != std::string::npos) {
          if (matched) {
            p = after, ++n;
            continue;
          }
        } else if (name[n] == '[') {
          ++p, ++n;
          continue;
        }
      } else {
        // Moving p here is harmless on a mismatch, since the code below either resets it to starP
        // or gives up.
        if (c == '\\' && p + 1 < pattern.size()) c = pattern[++p];
        if (c == name[n]) {
          ++p, ++n;
          continue;
        }
      }
    }
    if (starP == std::string::npos) return false;
    // Only the latest star is retried. With *2.img on d22.img, the first 2 matches but the dot
    // then meets the second 2, so the star grows to d2 and the rest fits.
    p = starP;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

PathExpansion ExpandImagePaths(HostFs& fs, const std::string& value) {
  PathExpansion out;
  // Asked first, so that a file really named [a].img or @x can still be loaded.
  if (fs.Stat(value) != HostFs::Kind::Missing) {
    out.paths.push_back(value);
    return out;
  }
  if (!value.empty() && value[0] == '@') {
    const std::string list = value.substr(1);
    auto bytes = list.empty() ? std::nullopt : fs.Read(list);
    if (!bytes) {
      out.problems.push_back("the list " + list + " cannot be read");
      return out;
    }
    std::string line;
    int number = 0;
    auto take = [&] {
      // Blank lines count too, so the number in a problem is the line's place in the file.
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool blank = std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
      if (!blank) {
        HostFs::Kind kind = fs.Stat(line);
        if (kind == HostFs::Kind::File) out.paths.push_back(line);
        else if (kind == HostFs::Kind::Directory)
          out.problems.push_back(list + " line " + std::to_string(number) + ": " + line + " is a folder, not a diskette image");
        else out.problems.push_back(list + " line " + std::to_string(number) + ": no such file " + line);
      }
      line.clear();
    };
    for (std::uint8_t b : *bytes) {
      if (b == '\n') take();
      else line += static_cast<char>(b);
    }
    // Takes a last line that has no newline behind it.
    if (!line.empty()) take();
    if (out.paths.empty() && out.problems.empty()) out.problems.push_back("the list " + list + " names no image");
    return out;
  }
  if (IsPattern(value)) {
    out.paths = ExpandPattern(fs, value);
    if (out.paths.empty()) out.problems.push_back("no file matches the pattern");
    return out;
  }
  // A missing plain path is passed on without a problem, so the caller must expect paths that do
  // not exist.
  out.paths.push_back(value);
  return out;
}

}  // namespace qz9
