// A program over an in-memory machine for the catalogue tests, whose file store can be
// killed at a chosen mutation and whose keyboard can look at the screen before each key,
// with expected record and index bytes built straight from the format tables.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "store/catalog.h"
#include "testing/memory_machine.h"
#include "reader/reader.h"
#include "read/program.h"
#include "support/test_program.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

namespace qz9::test {

// Thrown by the file store in place of the mutation it was told to die at.
struct Killed {};

class RigFs : public MemoryFs {
 public:
  bool ReplaceAtomically(const std::string& path, const Bytes& bytes) override {
    Tick();
    return MemoryFs::ReplaceAtomically(path, bytes);
  }
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override {
    try {
      Tick();
    } catch (const Killed&) {
      // A torn write: the kill lands after the first half of the bytes reached the file.
      if (torn_) MemoryFs::WriteAt(path, offset, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
      throw;
    }
    return MemoryFs::WriteAt(path, offset, bytes);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    Tick();
    return MemoryFs::Rename(from, to);
  }
  bool Remove(const std::string& path) override {
    Tick();
    return MemoryFs::Remove(path);
  }
  // Counting from now, the killAt-th mutation never happens: Killed is thrown instead.
  // torn: a write in place killed leaves the first half of its bytes written.
  void KillAt(int n, bool torn = false) {
    killAt_ = n;
    count_ = 0;
    torn_ = torn;
  }
  int Count() const { return count_; }
  // The bytes read from each file since made (reads are never killed).
  std::optional<Bytes> Read(const std::string& path) override { return Counted(path, MemoryFs::Read(path)); }
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override {
    return Counted(path, MemoryFs::ReadAt(path, offset, count));
  }
  std::map<std::string, long> bytesRead;

 private:
  std::optional<Bytes> Counted(const std::string& path, std::optional<Bytes> bytes) {
    if (bytes) bytesRead[path] += static_cast<long>(bytes->size());
    return bytes;
  }
  void Tick() {
    ++count_;
    if (killAt_ > 0 && count_ == killAt_) throw Killed{};
  }
  int killAt_ = 0;
  int count_ = 0;
  bool torn_ = false;
};

class RigKeyboard : public ScriptedKeyboard {
 public:
  std::optional<Key> ReadKey(int timeoutMs) override {
    if (onRead) onRead();
    return ScriptedKeyboard::ReadKey(timeoutMs);
  }
  std::function<void()> onRead;
};

// Fixed-width helpers written from the format tables, independent of the program's own.
inline std::string Pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}
inline std::string Right(const std::string& s, std::size_t width) { return std::string(width - s.size(), ' ') + s; }

inline std::string Rec(const std::string& fileName, const std::string& disk, const std::string& category,
                       const std::string& description, const std::string& date, const std::string& size) {
  return Pad(fileName, 12) + Pad(disk, 8) + Pad(category, 10) + Pad(description, 36) + Pad(date, 8) +
         Right(size, 6) + "\r\n";
}
inline std::string DeletedRec() { return std::string(80, '/') + "\r\n"; }
inline std::string EndRec() { return "\\\x1A" + std::string(78, ' ') + "\r\n"; }
inline std::string EofRec() { return "\x1A" + std::string(79, ' ') + "\r\n"; }
inline std::string IndexLine(const std::string& text38, int first, int last) {
  return "\"" + Pad(text38, 38) + Right(std::to_string(first), 5) + Right(std::to_string(last), 5) + "\"\r\n";
}
inline std::string IndexBytes(int disks, int records, const std::vector<std::string>& lines) {
  std::string s = std::to_string(disks) + "\r\n" + std::to_string(records) + "\r\n";
  for (const std::string& l : lines) s += l;
  return s + "\x1A";
}

// One directory row as the reader leaves it.
struct Row {
  std::string name;  // 12 characters
  std::string date = "01/01/87";
  std::string size = " 100";
  std::string category;
  std::string description;
};
inline Row File(const std::string& name, const std::string& size = " 100", const std::string& date = "01/01/87") {
  return Row{name, date, size, "", ""};
}
inline Row Label(const std::string& name11) { return Row{Pad(name11, 12), "01/01/87", " 0", "", ""}; }
// The volume-name row the naming dialogue makes for a disk without a label.
inline Row MadeUpLabel(const std::string& disk) { return Row{Pad(disk, 8), "", "", "Vol. Name ", Pad(disk, 8)}; }

struct CatalogRig {
  CatalogRig() {
    fs.AddDirectory("/");
    fs.AddDirectory("/c");
    drives.MapFolder('C', "/c");
    drives.SetCurrent('C');
    FillBuiltInParameters(p.ParameterTable);
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    p.ParameterTable.entry[Entry::DataDrive] = "C:";
    p.DosMajorVersion = 2;
  }

  MemoryMachine mm;
  RigFs fs;
  RigKeyboard keys;
  Drives drives{fs, 2};
  Machine machine{mm.display, keys, mm.speaker, mm.clock, mm.printer, mm.launcher, drives, mm.options};
  Program p{machine};

  std::string File(const std::string& name) const {
    auto it = fs.files.find("/c/" + name);
    return it == fs.files.end() ? std::string("<missing>") : ToString(it->second);
  }
  std::string Dta() const { return File("QZ9.dta"); }
  std::string Dt2() const { return File("QZ9.dt2"); }
  void Put(const std::string& name, const std::string& bytes) { fs.Put("/c/" + name, bytes); }
  bool Leftovers() const {
    return fs.files.count("/c/QZ9.dt$") || fs.files.count("/c/QZ9.di$") || fs.files.count("/c/QZ9.dtc") ||
           fs.files.count("/c/QZ9.dtj");
  }

  void Script(const std::string& typed) {
    keys.keys.clear();
    keys.exhausted = 0;
    keys.Type(typed);
  }

  // The directory just read, as the reader and the naming dialogue leave it.
  void Read(const std::string& disk, const std::vector<Row>& rows, int volumeRow, int diskType = 6,
            const std::string& freeText = " 354") {
    Reader& r = p.reader;
    r.EntryList.count = static_cast<int>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      DirectoryEntry& e = r.EntryList.rows[i + 1];
      e.name = rows[i].name;
      e.date = rows[i].date;
      e.size = rows[i].size;
      e.category = rows[i].category;
      e.description = rows[i].description;
    }
    r.EntryList.volumeNameRow = volumeRow;
    r.currentDiskName = Pad(disk, 8);
    r.DiskType = diskType;
    r.freeSpaceText = freeText;
    r.updateFlag = false;
    r.diskPosition = p.catalog.DiskIndex.diskCount + 1;
  }

  // Menu option 1 for one disk: open, confirm with Y, add.
  void Add(const std::string& disk, const std::vector<Row>& rows, int volumeRow, int diskType = 6,
           const std::string& freeText = " 354") {
    Read(disk, rows, volumeRow, diskType, freeText);
    p.MenuOption = 1;
    Script(p.catalog.StartNewCatalog ? "\rY" : "Y");
    OpenCatalog(p);
    if (p.console.LastKey != 27) AddDiskToCatalog(p);
  }

  // Menu option 1 with choice 2 of the naming dialogue; every pause answered with Enter.
  void Update(const std::string& disk, const std::vector<Row>& rows, int volumeRow, int diskType = 6,
              const std::string& freeText = " 354") {
    Read(disk, rows, volumeRow, diskType, freeText);
    p.MenuOption = 1;
    p.reader.updateFlag = true;
    p.reader.diskPosition = FindDiskByName(p, Pad(disk, 8));
    // One pause per 63 result lines and one at the end; no more Enters than that. A read of
    // no entries over a disk that holds records is confirmed first.
    const DiskIndexEntry& e = Entry(std::max(p.reader.diskPosition, 0));
    const bool asks = EntriesRead(p.reader.EntryList) == 0 && e.firstRecord >= 1 && e.lastRecord >= e.firstRecord;
    Script((asks ? "Y" : "") + std::string(1 + 2 * rows.size() / 63, '\r'));
    OpenCatalog(p);
    if (p.console.LastKey != 27) AddDiskToCatalog(p);
  }

  // Menu option 4 answered with Y.
  void Delete(const std::string& disk) {
    p.MenuOption = 4;
    Script("Y");
    DeleteDisk(p, FindDiskByName(p, Pad(disk, 8)), Pad(disk, 8));
  }

  void Purge() {
    p.MenuOption = 8;
    Script("");
    PurgeCatalog(p);
  }

  const DiskIndexEntry& Entry(int i) const { return p.catalog.DiskIndex.entries[static_cast<std::size_t>(i)]; }
};

}  // namespace qz9::test

namespace qz9::test {

// The index text of a disk read by the rig's default reading (double-sided, 354K free).
inline std::string DiskText(const std::string& name) { return Pad(name, 8) + " Double-Sided 9-sect 354K free"; }
// A record as the add writes a rig row: a Label row, or a file of 100 bytes dated 01/01/87.
inline std::string LabelRec(const std::string& disk) { return Rec(disk, disk, "Vol. Name ", "", "01/01/87", " 0"); }
inline std::string FileRec(const std::string& name, const std::string& disk) {
  return Rec(name, disk, "", "", "01/01/87", " 100");
}

// Three disks in a new catalogue: ALPHA at records 1-3, BETA 4-5, GAMMA 6-7, the end marker at 8.
inline void AddThreeDisks(CatalogRig& rig, bool withGamma = true) {
  rig.p.catalog.StartNewCatalog = true;
  rig.Add("ALPHA", {Label("ALPHA"), File("A1      .COM"), File("A2      .COM")}, 1);
  rig.Add("BETA", {Label("BETA"), File("B1      .COM")}, 1);
  if (withGamma) rig.Add("GAMMA", {Label("GAMMA"), File("G1      .COM")}, 1);
}
inline std::string AlphaRecs() {
  return LabelRec("ALPHA") + FileRec("A1      .COM", "ALPHA") + FileRec("A2      .COM", "ALPHA");
}
inline std::string BetaRecs() { return LabelRec("BETA") + FileRec("B1      .COM", "BETA"); }
inline std::string GammaRecs() { return LabelRec("GAMMA") + FileRec("G1      .COM", "GAMMA"); }

// Rewrites the category and description of record n in the record file, as the
// 'Add Categories' program does.
inline void Describe(CatalogRig& rig, int n, const std::string& category, const std::string& description) {
  Bytes& b = rig.fs.files["/c/QZ9.dta"];
  std::string fields = Pad(category, 10) + Pad(description, 36);
  std::copy(fields.begin(), fields.end(), b.begin() + (n - 1) * 82 + 20);
}

// 25 rows joined by line ends, as PageText gives them, from the rows given (1-based).
inline std::string Page(const std::map<int, std::string>& rows) {
  std::string text;
  for (int r = 1; r <= 25; ++r) {
    if (r > 1) text += '\n';
    auto it = rows.find(r);
    if (it != rows.end()) text += it->second;
  }
  return text;
}

}  // namespace qz9::test
