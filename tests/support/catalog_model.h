// Whole-program runs for the fault and soak suites: a store that keeps its files after every
// change, a user who answers whatever the screen asks, the catalogue read back from its
// files, and a plain model of what the catalogue should hold.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/memory_machine.h"
#include "read/program.h"
#include "support/watched_program.h"

namespace qz9::test {

using Files = std::map<std::string, Bytes>;

// The in-memory store, keeping a copy of all its files after each change when asked.
class ProofFs : public MemoryFs {
 public:
  bool ReplaceAtomically(const std::string& path, const Bytes& bytes) override;
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;

  bool keepSnapshots = false;
  std::vector<Files> snapshots;

 private:
  bool Changed(bool ok);
};

// Where things are: the files, and which images sit in which diskette drive.
// Drive C is the folder /c (the current drive), drive B may be the folder /b.
struct World {
  Files files;
  std::map<char, std::string> images;  // drive letter -> image path
  bool folderB = false;
};

// One program over a world, with the key reads watched.
struct ProofRig {
  explicit ProofRig(const World& world);

  MemoryMachine mm;
  ProofFs fs;
  Drives drives{fs, 2};
  WatchedKeyboard keyboard{mm.keyboard};
  Machine machine;
  Program p;
};

// One menu choice and how the user answers its questions.
struct Step {
  char option = '1';
  std::string name;          // typed at the name prompt and the disk chooser
  char drive = 'A';          // the disk to read, or the drive of a list file
  char nameUsed = '2';       // the choice at "Name already used."
  int names = 1;             // how often the name is typed at the name prompt; Esc after
  std::string dataDisk;      // answers to the insert-the-data-disk prompt in turn; Esc after
  std::string printerCode;   // option 9: the new code for 8 lines per inch
  char sortBy = '1';
  // Done at the menu just before the choice, at "Add to catalog?", and at the data-disk prompt.
  std::function<void(ProofRig&)> atMenu, atConfirm, atDataDisk;
};

// What the user saw during one step (segment 0 is start-up) and the files when it ended.
struct Segment {
  std::vector<std::string> failures;  // rows showing a fault message
  int dataDiskPrompts = 0;
  Files filesAtEnd;
};

// Answers the program from the screen: each time a key is read and none is waiting, it looks
// at the active page and types the answer to the question there, one field at a time.
class User {
 public:
  // next(i) gives step i (from 0), or nothing to quit.
  User(ProofRig& rig, std::function<std::optional<Step>(int)> next);
  User(ProofRig& rig, std::vector<Step> plan);

  // Runs the program to its end; the reason when it did not end by quitting.
  std::string Run();

  std::vector<Segment> segments;
  // Whether each segment keeps a copy of the files at its end.
  bool keepFiles = true;
  std::string stuck;  // the screen no answer was known for
  bool quit = false;

 private:
  void Answer();
  void Type(const std::string& keys);

  ProofRig& rig_;
  std::function<std::optional<Step>(int)> next_;
  std::optional<Step> step_;
  int stepIndex_ = -1;
  int namesTyped_ = 0;
  int drivesAnswered_ = 0;
  std::size_t dataDiskAnswered_ = 0;
  bool codeTyped_ = false;
};

// The texts by which the program says that something was not done.
bool IsFaultText(const std::string& row);

// The catalogue files of the data drive: a folder's bytes, or a diskette's files read by mtools.
struct CatalogueFiles {
  std::optional<Bytes> dta, dt2, pendingDta, pendingDt2, marker, journal;
};
CatalogueFiles ReadCatalogueFiles(const Files& files, char dataDrive, const World& world);
// The pair a restart must find: a half-done commit finished or undone by its rule (a journal
// whose new index is in place and differs from its old one stays committed; else its old
// records go back and the record file is cut to its old length; the whole-file temporaries of
// earlier versions are decided by their marker), and an empty record file without an index
// counted as no catalogue.
std::string CatalogueState(const CatalogueFiles& f);
bool HasLeftovers(const CatalogueFiles& f);

// The catalogue as its two files hold it, read without the program's own code.
struct CatalogueView {
  int diskCount = 0;
  int recordCount = 0;
  struct Disk {
    std::string text;
    int first = 0;
    int last = 0;
  };
  std::vector<Disk> disks;
  // Per disk name: the 80-character entry records in use, as a sorted list.
  std::map<std::string, std::vector<std::string>> entries;
  // Per disk name: the numbers of those records, ascending.
  std::map<std::string, std::vector<int>> recordNumbers;
  std::vector<std::string> problems;  // anything that is not whole
};
CatalogueView ViewCatalogue(const std::optional<Bytes>& dta, const std::optional<Bytes>& dt2);
// Every record in use is there once and inside its disk's range, the end marker follows them.
std::vector<std::string> WholenessProblems(const CatalogueView& view, bool exactRanges);

// One record as the format tables lay it out (80 characters, no line end).
std::string RecordText(const std::string& fileName, const std::string& disk, const std::string& category,
                       const std::string& description, const std::string& date, const std::string& size);

// A plain model of the catalogue: per disk, the entries of its last read with the categories
// and descriptions kept across updates.
class CatalogModel {
 public:
  struct File {
    std::string name11;  // 8 name and 3 extension characters
    std::uint16_t date = 0;
    std::uint32_t size = 0;
  };
  struct Entry {
    std::string date, size, category, description;
  };
  // The date of every label written by DisketteWith: 5 May 1986.
  static constexpr std::uint16_t DefaultLabelDate = (6 << 9) | (5 << 5) | 5;
  struct Disk {
    bool labelled = true;
    std::map<std::string, Entry> entries;  // by the record's 12-character file name
  };

  // The rows a read of the disk gives, with the made-up volume-name row of an unlabelled disk
  // when withMadeUpRow.
  static std::map<std::string, Entry> Rows(const std::string& name, bool labelled, const std::vector<File>& files,
                                           bool withMadeUpRow);
  void Add(const std::string& name, bool labelled, const std::vector<File>& files);
  void Update(const std::string& name, const std::vector<File>& files);
  void Delete(const std::string& name);
  // What the view must hold; empty when it does.
  std::vector<std::string> Differences(const CatalogueView& view) const;

  std::map<std::string, Disk> disks;  // by 8-character name
};

// A 360 KB diskette formatted by mkfs.fat, made once.
const Bytes& BlankDiskette();
// The blank diskette with its root directory holding the label (when given) and the files.
Bytes DisketteWith(const std::string& label, const std::vector<CatalogModel::File>& files);

// Heap bytes in use now (the sanitizer's count under ASan).
long HeapInUse();

}  // namespace qz9::test
