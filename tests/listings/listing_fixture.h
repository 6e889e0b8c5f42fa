// Shared fixtures of the listing tests: disk index entries, entry rows, record-file bytes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_program.h"
#include "app/catalog_screens.h"

namespace qz9::test {

inline std::string Pad(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, std::min(text.size(), width));
  s.resize(width, ' ');
  return s;
}

// A 38-character index text: name, disk type, free space.
inline std::string DiskText(const std::string& name, const std::string& freeK = " 354") {
  return Pad(name, 8) + " Double-Sided 9-sect" + Pad(freeK, 4) + "K free";
}

inline void SetDisk(Program& p, int i, const std::string& text, int first = 0, int last = 0) {
  auto& e = p.catalog.DiskIndex.entries[static_cast<std::size_t>(i)];
  e.text = text;
  e.firstRecord = first;
  e.lastRecord = last;
  if (p.catalog.DiskIndex.diskCount < i) p.catalog.DiskIndex.diskCount = i;
}

// An entry row as the gather leaves it: every column at its full width.
inline DirectoryEntry Row(const std::string& name, const std::string& category, const std::string& description,
                          const std::string& date = "05/04/86", const std::string& size = "  1024") {
  return {Pad(name, 12), Pad(date, 8), Pad(size, 6), Pad(category, 10), Pad(description, 36)};
}

inline void FillEntries(Program& p, const std::vector<DirectoryEntry>& rows) {
  EntryList& list = p.reader.EntryList;
  list.count = static_cast<int>(rows.size());
  list.volumeNameRow = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    list.rows[i + 1] = rows[i];
    if (rows[i].category == "Vol. Name ") list.volumeNameRow = static_cast<int>(i + 1);
  }
}

// One 82-byte record of the record file, laid out field by field.
inline std::string RecordBytes(const std::string& fileName, const std::string& diskName,
                               const std::string& category = "", const std::string& description = "",
                               const std::string& date = "05/04/86", const std::string& size = "  1024") {
  return Pad(fileName, 12) + Pad(diskName, 8) + Pad(category, 10) + Pad(description, 36) + Pad(date, 8) +
         Pad(size, 6) + "\r\n";
}
inline std::string DeletedRecord() { return std::string(80, '/') + "\r\n"; }
inline std::string EndMarker() { return "\\\x1a" + std::string(78, ' ') + "\r\n"; }

inline const std::string PauseRow = std::string(28, ' ') + "press" + EnterGlyph + "to continue";

// Keys as scripted, with the screen as it stood at every key read.
class SnapshotKeyboard : public Keyboard {
 public:
  explicit SnapshotKeyboard(ScriptedKeyboard& keys) : keys_(keys) {}
  std::optional<Key> ReadKey(int timeoutMs) override {
    if (program) pages.push_back(PageText(*program));
    return keys_.ReadKey(timeoutMs);
  }
  void DiscardTypeAhead() override {}
  int LockState() override { return 0; }
  const Program* program = nullptr;
  std::vector<std::string> pages;

 private:
  ScriptedKeyboard& keys_;
};

// A program whose record file and drive A (a folder) the test fills.
struct ListProgram {
  explicit ListProgram(int dosVersion = 2) : mm(true, dosVersion) {
    p.DosMajorVersion = dosVersion == 2 ? 2 : 1;
    FillBuiltInParameters(p.ParameterTable);
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    p.ParameterTable.entry[Entry::ListFile] = "DIR-LIST";
    keyboard.program = &p;
    mm.fs.AddDirectory("/a");
    mm.drives.MapFolder('A', "/a");
  }
  MemoryMachine mm;
  SnapshotKeyboard keyboard{mm.keyboard};
  Machine machine{mm.display, keyboard, mm.speaker, mm.clock, mm.printer, mm.launcher, mm.drives, mm.options};
  Program p{machine};

  ScriptedKeyboard& keys() { return mm.keyboard; }

  // The record file: the records given, then the end marker.
  void Records(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    mm.fs.Put("/c/QZ9.dta", bytes + EndMarker());
    p.catalog.DiskIndex.recordCount = static_cast<int>(records.size());
  }
  void Choose(int k) {
    p.listings.ChosenDiskNumber = k;
    p.listings.ChosenDiskName = Pad(p.catalog.DiskIndex.entries[static_cast<std::size_t>(k)].text, 8);
  }
  void Gather() {
    OpenCatalog(p);
    ASSERT_NE(p.console.LastKey, KeyCode::Esc);
    ASSERT_TRUE(p.catalog.OpenRecords);
    GatherDiskEntries(p, p.reader.EntryList, p.listings.ChosenDiskNumber, p.listings.ChosenDiskName);
  }
  std::vector<std::string> GatheredNames() const {
    std::vector<std::string> names;
    const EntryList& list = p.reader.EntryList;
    for (int i = 1; i <= list.count; ++i) names.push_back(list.rows[static_cast<std::size_t>(i)].name);
    return names;
  }
};

}  // namespace qz9::test
