// The --drive expansion: patterns over an arbitrary tree of names, @LIST files of arbitrary
// lines, and the natural order. Every path given names a file that exists (and, from a
// pattern, matches it part by part), in natural order; every problem is one line.
//
// Input: lines. The first is the value to expand (a pattern, or "@/list"); the others name
// files to make ("a/b/c": folders a and a/b made too), up to a line "--", after which the
// rest is the list file /list. A plain path (no pattern, no @) is given back as it is.
#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_program.h"
#include "platform/disk/image_paths.h"

using namespace qz9;

namespace {

std::vector<std::string> Parts(const std::string& path) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 20000) return 0;
  std::string text(data, data + size);
  std::size_t cut = text.find("\n--\n");
  std::string tree = text.substr(0, cut), list = cut == std::string::npos ? "" : text.substr(cut + 4);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= tree.size();) {
    std::size_t end = std::min(tree.find('\n', at), tree.size());
    lines.push_back(tree.substr(at, end - at));
    at = end + 1;
  }
  if (lines.empty() || lines[0].empty()) return 0;

  MemoryFs fs;
  fs.AddDirectory("/");
  for (std::size_t i = 1; i < lines.size() && i < 300; ++i) {
    std::vector<std::string> parts = Parts(lines[i]);
    if (parts.empty()) continue;
    std::string path;
    bool clash = false;
    for (std::size_t k = 0; k + 1 < parts.size() && !clash; ++k) {
      path += "/" + parts[k];
      clash = fs.Stat(path) == HostFs::Kind::File;
      if (!clash) fs.AddDirectory(path);
    }
    path += "/" + parts.back();
    if (!clash && fs.Stat(path) == HostFs::Kind::Missing) fs.Put(path, "x");
  }
  if (cut != std::string::npos && fs.Stat("/list") == HostFs::Kind::Missing) fs.Put("/list", list);

  std::string value = lines[0];
  if (value[0] != '/' && value[0] != '@') value = "/" + value;
  PathExpansion e = ExpandImagePaths(fs, value);
  for (const std::string& problem : e.problems) FUZZ_CHECK(!problem.empty() && problem.find('\n') == std::string::npos);
  if (fs.Stat(value) != HostFs::Kind::Missing) {
    FUZZ_CHECK(e.paths == std::vector<std::string>{value} && e.problems.empty());
    return 0;
  }
  // A plain path that is not there is left to the options' own check.
  if (value[0] != '@' && !IsPattern(value)) {
    FUZZ_CHECK(e.paths == std::vector<std::string>{value});
    return 0;
  }
  for (const std::string& path : e.paths) FUZZ_CHECK(fs.Stat(path) == HostFs::Kind::File);
  if (value[0] == '@') return 0;
  if (IsPattern(value)) {
    FUZZ_CHECK(e.paths.empty() == !e.problems.empty());
    FUZZ_CHECK(std::is_sorted(e.paths.begin(), e.paths.end(), NaturalLess));
    std::vector<std::string> pattern = Parts(value);
    for (const std::string& path : e.paths) {
      std::vector<std::string> parts = Parts(path);
      FUZZ_CHECK(parts.size() == pattern.size());
      for (std::size_t k = 0; k < parts.size(); ++k)
        FUZZ_CHECK(IsPattern(pattern[k]) ? MatchName(pattern[k], parts[k]) : pattern[k] == parts[k]);
    }
  }
  // Natural order is a strict order over the names met.
  for (std::size_t i = 0; i + 1 < lines.size() && i < 40; ++i) {
    const std::string &a = lines[i], &b = lines[i + 1];
    FUZZ_CHECK(!NaturalLess(a, a));
    FUZZ_CHECK(!(NaturalLess(a, b) && NaturalLess(b, a)));
    if (a != b) FUZZ_CHECK(NaturalLess(a, b) || NaturalLess(b, a));
  }
  return 0;
}
