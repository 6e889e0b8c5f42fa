// A catalogue laid out for the Add Categories tests: records and index lines written from
// the file formats by the test itself, on drive C of an in-memory machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cat/categories.h"
#include "testing/test_context.h"

namespace qz9::cattest {

// Left-justified, blank-padded, cut.
inline std::string Pad(const std::string& s, std::size_t n) {
  std::string out = s.substr(0, std::min(s.size(), n));
  out.resize(n, ' ');
  return out;
}

// One 82-byte record: name 12, disk 8, category 10, description 36, date 8, size 6 right-justified, CR LF.
inline std::string Rec(const std::string& name12, const std::string& disk, const std::string& category = "",
                       const std::string& description = "", const std::string& date = "05/04/86",
                       const std::string& size = "100") {
  std::string sz = size.size() < 6 ? std::string(6 - size.size(), ' ') + size : size.substr(0, 6);
  return Pad(name12, 12) + Pad(disk, 8) + Pad(category, 10) + Pad(description, 36) + Pad(date, 8) + sz + "\r\n";
}
inline std::string EndMark() { return "\\\x1A" + std::string(78, ' ') + "\r\n"; }
inline std::string Deleted() { return std::string(80, '/') + "\r\n"; }

// The index: counts, then each disk as a quoted 38-character text and its range in 5 + 5.
struct Disk {
  std::string name;
  int first, last;
};
inline std::string Range(int n) {
  std::string s = std::to_string(n);
  return std::string(5 - s.size(), ' ') + s;
}
inline std::string DiskText(const std::string& name) { return Pad(name, 8) + " Double-Sided 9-sect 300K free"; }
inline std::string IndexBytes(const std::vector<Disk>& disks, int recordCount) {
  std::string out = std::to_string(disks.size()) + "\r\n" + std::to_string(recordCount) + "\r\n";
  for (const Disk& d : disks) out += "\"" + DiskText(d.name) + Range(d.first) + Range(d.last) + "\"\r\n";
  return out + "\x1A";
}

// The UTILS disk: its label, a file, a subdirectory and two more files; then LETTERS.
inline std::vector<std::string> UtilsAndLetters() {
  return {Rec("UTILS       ", "UTILS", "Vol. Name", "", "03/14/15", "0"),
          Rec("COPYALL .BAT", "UTILS", "", "", "05/04/86", "15"),
          Rec("DOCS        ", "UTILS", "Subdir.", "", "05/04/86", "0"),
          Rec("EDIT    .DOC", "UTILS", "", "", "05/04/86", "37"),
          Rec("README  .TXT", "UTILS", "", "", "05/04/86", "32"),
          Rec("LETTERS     ", "LETTERS", "Vol. Name", "", "05/04/86", "0"),
          Rec("BANK    .LTR", "LETTERS", "MAIL", "To the bank", "05/04/86", "33")};
}

class CatRig : public ::testing::Test {
 protected:
  void SetUp() override {
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    p.console.ScreenColours = {7, 0, 15};
  }
  // The record file (records and the end marker) and the index over it.
  void Lay(const std::vector<std::string>& records, const std::vector<Disk>& disks, bool endMarker = true) {
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    if (endMarker) bytes += EndMark();
    t.fs().Put("/c/QZ9.dta", bytes);
    t.fs().Put("/c/QZ9.dt2", IndexBytes(disks, static_cast<int>(records.size())));
    IndexParse parse = ParseIndexFile(t.fs().files["/c/QZ9.dt2"]);
    ASSERT_EQ(IndexParse::Outcome::Ok, parse.outcome) << parse.error;
    p.catalog.DiskIndex = parse.index;
  }
  void LayUtils() { Lay(UtilsAndLetters(), {{"UTILS", 1, 5}, {"LETTERS", 6, 7}}); }
  std::string File() { return test::ToString(t.fs().files["/c/QZ9.dta"]); }
  void Run(int disk = 1) { EditDiskPage(p, disk, File()); }
  // Runs the page and returns the screen as it was at the read of key number n (from 1).
  std::string ScreenAtRead(int n, int disk = 1) {
    int reads = 0;
    std::string shot;
    t.keys().onRead = [&] {
      if (++reads == n) shot = test::PageText(p);
    };
    Run(disk);
    t.keys().onRead = nullptr;
    return shot;
  }
  // The cursor (row, column) at each key read.
  std::vector<std::pair<int, int>> CursorsAtReads(int disk = 1) {
    std::vector<std::pair<int, int>> out;
    t.keys().onRead = [&] { out.push_back({p.console.Screen.CursorRow(), p.console.Screen.CursorColumn()}); };
    Run(disk);
    t.keys().onRead = nullptr;
    return out;
  }
  int Tones(int hz) const {
    int n = 0;
    for (auto [h, ticks] : t.mm.speaker.tones) n += h == hz;
    return n;
  }

  test::TestContext t;
  Context& p = t.p;
};

}  // namespace qz9::cattest
