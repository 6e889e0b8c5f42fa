// Shared by the fuzz targets: a program over an in-memory machine with the catalogue on
// drive C, and the check that stops a run when an invariant is broken.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/catalog.h"
#include "params/params.h"
#include "testing/test_program.h"

// Stops the run (libFuzzer keeps the input) with the broken condition named.
#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

namespace qz9::fuzz {

// The built-in parameters with the data files QZ9.dta and QZ9.dt2 on drive C.
struct FuzzProgram : test::TestProgram {
  explicit FuzzProgram(bool colour = true, int dos = 2) : TestProgram(colour, dos) { CatalogueOnC(); }

  // Keys for the next operation; once they run out every read answers Esc.
  void Keys(const std::string& typed) {
    mm.keyboard.keys.clear();
    mm.keyboard.exhausted = 0;
    mm.keyboard.Type(typed);
  }
  const Bytes* File(const std::string& path) const {
    auto it = mm.fs.files.find(path);
    return it == mm.fs.files.end() ? nullptr : &it->second;
  }
};

// The name of an index entry, as every lookup compares it: 8 characters, blank-padded.
inline std::string NameOf(const DiskIndexEntry& e) {
  std::string name = e.text.substr(0, 8);
  name.resize(8, ' ');
  return name;
}

}  // namespace qz9::fuzz
