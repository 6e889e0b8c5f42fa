// Test catalogues for the Sort and Print program: records built field by field, the
// catalogue of the goldens, and a machine holding a catalogue on drive C.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "store/catalog.h"
#include "sort/sort_program.h"
#include "support/test_program.h"
#include "testing/test_context.h"

// Its own namespace: other test folders keep helpers of the same names in qz9::test.
namespace qz9::sort_test {

using test::Golden;
using test::ToString;

// One record as the record file stores it: fields padded (size right-justified), CR LF.
inline CatalogRecord Rec(const std::string& name, const std::string& disk, const std::string& category = "",
                         const std::string& description = "", const std::string& date = "",
                         const std::string& size = "") {
  std::string text = (name + std::string(12, ' ')).substr(0, 12) + (disk + std::string(8, ' ')).substr(0, 8) +
                     (category + std::string(10, ' ')).substr(0, 10) +
                     (description + std::string(36, ' ')).substr(0, 36) + (date + std::string(8, ' ')).substr(0, 8) +
                     (std::string(6, ' ') + size).substr(size.size() < 6 ? size.size() : 6);
  CatalogRecord r;
  for (std::size_t i = 0; i < 80; ++i) r.bytes[i] = text[i];
  r.bytes[80] = '\r';
  r.bytes[81] = '\n';
  return r;
}

// The records, then the end marker that follows the last record of every record file.
inline Bytes RecordBytes(const std::vector<CatalogRecord>& records) {
  Bytes out;
  for (const CatalogRecord& r : records) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  const std::string end = "\\\x1a" + std::string(78, ' ') + "\r\n";
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// The catalogue of the goldens (tests/sort/make_goldens.py): 11 records on UTILS and GAMES,
// and what a purge left past them.
constexpr int FixtureRecordCount = 11;

// An index file of the given disks (name, first, last record), each "Double-Sided 9-sect", 100K free.
inline std::string IndexText(int recordCount, const std::vector<std::tuple<std::string, int, int>>& disks) {
  auto right = [](const std::string& s) { return s.size() >= 5 ? s : std::string(5 - s.size(), ' ') + s; };
  std::string out = std::to_string(disks.size()) + "\r\n" + std::to_string(recordCount) + "\r\n";
  for (const auto& [name, first, last] : disks)
    out += "\"" + (name + std::string(8, ' ')).substr(0, 8) + " Double-Sided 9-sect 100K free" +
           right(" " + std::to_string(first)) + right(" " + std::to_string(last)) + "\"\r\n";
  return out + "\x1a";
}

// A machine with the shipped parameter file and a catalogue (record file and index) on C:.
struct CatalogMachine {
  CatalogMachine() : machine(mm.Wire()) {
    std::ifstream in(std::string(QZ9_SOURCE_DIR) + "/demo/QZ9-PGM.DTA", std::ios::binary);
    mm.fs.Put("/c/QZ9-PGM.DTA", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  void Put(const Bytes& records, const std::string& index) {
    mm.fs.Put("/c/QZ9.dta", records);
    mm.fs.Put("/c/QZ9.dt2", index);
  }
  void PutFixture() { Put(Golden("sort_fixture.dta"), ToString(Golden("sort_fixture.dt2"))); }

  MemoryMachine mm;
  Machine machine;
};

}  // namespace qz9::sort_test
