// The soak: thousands of menu operations in one run of the program (reads of new disks,
// re-reads with random directory changes, deletes, purges, listings, list files, the disk
// names), with the companion program writing categories and descriptions in between. The
// catalogue must stay equal to a plain model, and neither the heap nor the stack may grow
// with the number of operations. QZ9_SOAK_OPERATIONS sets the count (default 1000).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/catalog_model.h"
#include "support/disk_images.h"
#include "support/program_fixture.h"

namespace qz9::test {
namespace {

// resize cuts as well as pads: "X" at width 8 becomes "X" and seven blanks, while a string longer
// than the width loses its tail.
std::string Pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// atoi gives 0 for text that does not begin with a number, so such text, zero and negative values
// all fall back to 1000.
int Operations() {
  const char* text = std::getenv("QZ9_SOAK_OPERATIONS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 1000;
}

// One disk of the collection: its name (also its label, when it has one) and its files now.
struct SoakDisk {
  std::string name;
  bool labelled = true;
  std::vector<CatalogModel::File> files;
};

// The order is shared: KindNames and the weights in Choose are both indexed by these values, so a
// new kind needs a place in each. Count must stay last, because it sizes the counts array and ends
// the loop that prints them.
enum class Kind { Add, Update, Delete, DeleteAndReadAgain, Purge, Show, ListFile, Names, Count };
const char* const KindNames[] = {"add", "update", "delete", "delete and read again", "purge", "show", "list file",
                                 "disk names"};

// The user object asks Next for one step at a time. Each step's effect on the model waits in
// pending_ until the following call, when the operation is over and the program's state can be
// compared with it.
class Soak {
 public:
  // rig_ is declared before user_ and so exists when user_ takes it. The model, the generator and
  // the pool are declared later still, so the callback may not be called before this constructor
  // body has filled the pool; Run starts the calls.
  explicit Soak(int operations) : operations_(operations), rig_(StartWorld()), user_(rig_, [this](int i) {
    return Next(i);
  }) {
    const char* names[] = {"SOAK01", "SOAK02", "SOAK03", "SOAK04", "UTILITY", "GAMES", "WORKDISK", "ABC",
                           "X",      "BACKUP1", "BACKUP2", "SOAK12", "SOAK13", "SOAK14", "SOAK15", "DOCS"};
    // Indexes 3, 7, 11 and 15 (SOAK04, ABC, SOAK12 and DOCS) have no label. The pool keeps its
    // size from here on, which keeps the references and pointers to its disks valid inside
    // pending_.
    for (std::size_t i = 0; i < std::size(names); ++i) pool_.push_back({names[i], i % 4 != 3, {}});
    user_.keepFiles = false;
  }

  // A failure makes Next end the run early without an exception, so done_ is compared too: it
  // falls short of the requested count in that case.
  void Run() {
    const std::string ending = user_.Run();
    EXPECT_EQ(ending, "");
    EXPECT_EQ(done_, operations_) << "operations run";
  }

  int operations_;
  int done_ = 0;
  std::array<int, static_cast<int>(Kind::Count)> counts{};
  int descriptions = 0;
  std::vector<long> heap;  // heap in use less the bytes of the files, at each check
  std::set<std::uintptr_t> menuStacks;
  // The deepest stack address seen up to the halfway operation; a lower address means a deeper
  // stack.
  std::uintptr_t lowestAtHalf = 0;
  long peakRecords = 0;

 private:
  static World StartWorld() {
    World w;
    w.files["/c/QZ9-PGM.DTA"] = FormatParameterFile(DefaultParameters());
    w.files["/a.img"] = BlankDiskette();
    w.images['A'] = "/a.img";
    w.folderB = true;
    return w;
  }

  // Called with i operations finished. Steps are handed out for i = 0 to operations_ - 1, and the
  // call with i equal to operations_ only settles and checks the last one, so done_ ends equal to
  // operations_.
  std::optional<Step> Next(int i) {
    if (failed_) return std::nullopt;
    // The model must catch up before anything is compared, and before Describe picks one of its
    // entries. A failure raised in here is noticed at the later test of failed_.
    if (pending_) pending_();
    pending_ = nullptr;
    if (i > 0) ++done_;
    if (rig_.p.catalog.DiskIndex.diskCount != static_cast<int>(model_.disks.size()))
      Fail("after operation " + std::to_string(i) + " the catalogue holds " +
           std::to_string(rig_.p.catalog.DiskIndex.diskCount) + " disks, the model " +
           std::to_string(model_.disks.size()));
    menuStacks.insert(rig_.keyboard.stack);
    if (i == operations_ / 2) lowestAtHalf = rig_.keyboard.lowestStack;
    // The full comparison runs on every 25th call and on the last one; with 1000 operations that
    // makes 41 checks, at 0, 25 and so on to 1000. The cheap disk count above is compared every
    // time.
    if (i % 25 == 0 || i == operations_) Check(i);
    if (failed_ || i == operations_) return std::nullopt;
    if (Chance(0.15)) Describe();
    return Choose();
  }

  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  // Gives 0 to n - 1, so n must be at least 1; callers test for an empty collection first where
  // one can occur.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  CatalogModel::File NewFile() {
    static const char* const extensions[] = {"COM", "EXE", "TXT", "DAT", "BAS"};
    char name[9];
    std::snprintf(name, sizeof name, "F%05d", nextFile_++ % 100000);
    CatalogModel::File f;
    // Eight characters and the extension without a point, as a directory entry stores them. The
    // running number makes names unique until 100000 have been drawn, after which it starts again
    // from F00000.
    f.name11 = Pad(name, 8) + extensions[Below(5)];
    // A DOS date word: years since 1980 from bit 9, the month from bit 5, the day below. Year 5,
    // month 3, day 8 gives 2560 + 96 + 8 = 2664, 03/08/85. Days stop at 28, so the date exists in
    // every month.
    f.date = static_cast<std::uint16_t>(((5 + Below(11)) << 9) | ((1 + Below(12)) << 5) | (1 + Below(28)));
    f.size = static_cast<std::uint32_t>(Chance(0.1) ? 100000 + Below(800000) : Below(65000));
    return f;
  }

  // The directory after a while in use: files gone, files changed, files new.
  std::vector<CatalogModel::File> Changed(const std::vector<CatalogModel::File>& files) {
    std::vector<CatalogModel::File> out;
    for (CatalogModel::File f : files) {
      if (Chance(0.15)) continue;
      if (Chance(0.25)) {
        f.size = static_cast<std::uint32_t>(Below(65000));
        // Only the date is used, but the call also uses up a file number, so later new names skip
        // one.
        f.date = NewFile().date;
      }
      out.push_back(f);
    }
    // Adds up to four files and stops at 60, which bounds a directory however often its disk is
    // updated.
    for (int n = Below(5); n > 0 && out.size() < 60; --n) out.push_back(NewFile());
    // The order changes as well, so an update has to match files by name and not by position.
    std::shuffle(out.begin(), out.end(), rng_);
    return out;
  }

  Step Reading(SoakDisk& d, const std::vector<CatalogModel::File>& files) {
    Step s;
    s.option = '1';
    s.name = d.name;
    s.dataDisk = "\r";  // the first Enter of the new catalogue creates its record file
    // The image is shared because the callback is stored as a copyable function: copies of the
    // step then share one image instead of duplicating its bytes.
    auto image = std::make_shared<const Bytes>(DisketteWith(d.labelled ? d.name : "", files));
    s.atMenu = [image](ProofRig& r) { r.fs.files["/a.img"] = *image; };
    return s;
  }

  Step Choose() {
    std::vector<SoakDisk*> in, out;
    // The model's keys are names padded to eight characters, so the look-up pads too. Each pool
    // disk lands in exactly one of the two lists.
    for (SoakDisk& d : pool_) (model_.disks.count(Pad(d.name, 8)) ? in : out).push_back(&d);
    const int records = rig_.p.catalog.DiskIndex.recordCount;
    Kind kind;
    // Past 2500 records a purge is forced, whatever the weights say. Otherwise disks are added
    // until at least six are catalogued, so that the other kinds have something to work on.
    if (records > 2500) {
      kind = Kind::Purge;
    } else if (in.empty() || (!out.empty() && in.size() < 6)) {
      kind = Kind::Add;
    } else {
      // One weight per Kind, in its order. They add up to 12.2, so an update comes up about 41
      // times in 100.
      static const double weights[] = {2, 5, 1.5, 0.6, 1, 1, 0.6, 0.5};
      kind = static_cast<Kind>(std::discrete_distribution<int>(std::begin(weights), std::end(weights))(rng_));
      // With every pool disk catalogued there is nothing to add, so the draw becomes an update.
      if (kind == Kind::Add && out.empty()) kind = Kind::Update;
    }
    ++counts[static_cast<std::size_t>(kind)];
    SoakDisk& d = kind == Kind::Add ? *out[static_cast<std::size_t>(Below(static_cast<int>(out.size())))]
                                    : *in[static_cast<std::size_t>(Below(static_cast<int>(in.size())))];
    Step s;
    // A read of the disk with these files; the model follows once the menu is back.
    auto read = [&](const std::vector<CatalogModel::File>& files, std::function<void()> change) {
      s = Reading(d, files);
      // The files are captured by value, since the caller's vector is gone when this runs at the
      // next call. The disk is captured by reference so that its own list is renewed.
      pending_ = [&d, files, change] {
        change();
        d.files = files;
      };
    };
    switch (kind) {
      case Kind::Add: {
        std::vector<CatalogModel::File> files;
        // One new disk in twenty is empty; the others have 1 to 40 files.
        for (int n = Chance(0.05) ? 0 : 1 + Below(40); n > 0; --n) files.push_back(NewFile());
        read(files, [this, &d, files] { model_.Add(d.name, d.labelled, files); });
        break;
      }
      case Kind::Update: {
        const std::vector<CatalogModel::File> files = Changed(d.files);
        read(files, [this, &d, files] { model_.Update(d.name, files); });
        // The name is already catalogued, so the program offers its choices: '2' updates the
        // listing, and '1', used in the next case, deletes the entries first.
        s.nameUsed = '2';
        break;
      }
      case Kind::DeleteAndReadAgain: {
        const std::vector<CatalogModel::File> files = Changed(d.files);
        read(files, [this, &d, files] {
          model_.Delete(d.name);
          model_.Add(d.name, d.labelled, files);
        });
        s.nameUsed = '1';
        s.names = 2;
        break;
      }
      case Kind::Delete:
        s.option = '4';
        s.name = d.name;
        pending_ = [this, &d] { model_.Delete(d.name); };
        break;
      case Kind::Purge:
        s.option = '8';
        // A purge changes nothing in the model. It only sets the flag that the wholeness check
        // receives.
        pending_ = [this] { purged_ = true; };
        break;
      case Kind::Show:
        s.option = '5';
        s.name = d.name;
        // Compared at the very next call, before another operation can replace the entry list left
        // in memory.
        pending_ = [this, &d] { CheckGathered(d.name); };
        break;
      case Kind::ListFile:
        s.option = '3';
        s.name = d.name;
        s.drive = 'B';
        s.sortBy = Chance(0.5) ? '1' : '2';
        pending_ = [this, &d] { CheckListFile(d.name); };
        break;
      case Kind::Names:
        s.option = '6';
        break;
      case Kind::Count:
        break;
    }
    // The four kinds that only read keep the flag or, for a purge, set it later. The others alter
    // the catalogue, so the state after a purge no longer holds.
    if (kind != Kind::Purge && kind != Kind::Names && kind != Kind::Show && kind != Kind::ListFile) purged_ = false;
    return s;
  }

  // The 'Add Categories' program between two runs of this one: a category and a description.
  void Describe() {
    if (model_.disks.empty()) return;
    auto disk = model_.disks.begin();
    std::advance(disk, Below(static_cast<int>(model_.disks.size())));
    if (disk->second.entries.empty()) return;
    auto entry = disk->second.entries.begin();
    std::advance(entry, Below(static_cast<int>(disk->second.entries.size())));
    static const char* const categories[] = {"GAMES", "UTIL", "TEXT", "LETTERS"};
    CatalogModel::Entry& e = entry->second;
    // The volume-name row keeps its category, which is what marks it; its description is still
    // replaced.
    if (e.category != "Vol. Name ") e.category = Pad(categories[Below(4)], 10);
    e.description = Pad("description " + std::to_string(++descriptions), 36);
    Bytes& dta = rig_.fs.files.at("/c/QZ9.dta");
    const int records = rig_.p.catalog.DiskIndex.recordCount;
    for (int n = 1; n <= records; ++n) {
      // Records are 82 bytes long, so record 2 starts at byte 82. The first 20 bytes are the file
      // name (12) and the disk name (8); the category (10) and description (36) follow and are
      // overwritten in place, leaving the file's length unchanged.
      const std::size_t at = static_cast<std::size_t>(n - 1) * 82;
      std::string record(dta.begin() + static_cast<long>(at), dta.begin() + static_cast<long>(at + 20));
      if (record != Pad(entry->first, 12) + disk->first) continue;
      const std::string fields = e.category + e.description;
      std::copy(fields.begin(), fields.end(), dta.begin() + static_cast<long>(at + 20));
    }
  }

  std::vector<std::string> Expected(const std::string& name) const {
    std::vector<std::string> rows;
    for (const auto& [key, e] : model_.disks.at(Pad(name, 8)).entries)
      rows.push_back(RecordText(key, name, e.category, e.description, e.date, e.size));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void CheckGathered(const std::string& name) {
    const EntryList& list = rig_.p.reader.EntryList;
    std::vector<std::string> rows;
    for (int i = 1; i <= list.count; ++i) {
      const DirectoryEntry& r = list.rows[static_cast<std::size_t>(i)];
      rows.push_back(RecordText(r.name, name, r.category, r.description, r.date, r.size));
    }
    std::sort(rows.begin(), rows.end());
    if (rows != Expected(name)) Fail("the entries gathered for " + name + " differ from the model");
  }

  void CheckListFile(const std::string& name) {
    const auto it = rig_.fs.files.find("/b/DIR-LIST");
    if (it == rig_.fs.files.end()) return Fail("no list file for " + name);
    const std::string text = ToString(it->second);
    const auto& entries = model_.disks.at(Pad(name, 8)).entries;
    // Each line takes 81 bytes, and five lines come on top of the entries: 12 entries need 17 * 81
    // = 1377 bytes. The volume-name row counts here, though its name is not searched for below.
    if (text.size() != (5 + entries.size()) * 81) return Fail("the list file of " + name + " has the wrong length");
    for (const auto& [key, e] : entries)
      if (e.category != "Vol. Name " && text.find("\r\n" + key + "  ") == std::string::npos)
        return Fail("the list file of " + name + " lacks " + key);
  }

  void Check(int i) {
    const Files& files = rig_.fs.files;
    // A missing file gives no value instead of an error: at the first check neither catalogue file
    // exists yet.
    auto get = [&files](const char* path) -> std::optional<Bytes> {
      auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    const CatalogueView view = ViewCatalogue(get("/c/QZ9.dta"), get("/c/QZ9.dt2"));
    std::vector<std::string> problems = model_.Differences(view);
    for (const std::string& p : WholenessProblems(view, purged_)) problems.push_back(p);
    for (const CatalogueView::Disk& d : view.disks)
      if (d.text != Pad(d.text.substr(0, 8), 8) + " Double-Sided 9-sect 362K free")
        problems.push_back("index text [" + d.text + "]");
    if (view.diskCount != rig_.p.catalog.DiskIndex.diskCount ||
        view.recordCount != rig_.p.catalog.DiskIndex.recordCount)
      problems.push_back("the index in memory differs from the index file");
    for (const Segment& s : user_.segments)
      for (const std::string& f : s.failures) problems.push_back("shown: " + f);
    // Only the last segment is kept, so that finished ones do not pile up and raise the heap
    // figure. The list must not be empty here.
    user_.segments.erase(user_.segments.begin(), user_.segments.end() - 1);
    if (!problems.empty()) {
      std::string text;
      for (const std::string& p : problems) text += "  " + p + "\n";
      return Fail("after operation " + std::to_string(i) + ":\n" + text);
    }
    // The memory speaker keeps every tone played: a record of the test's, not the program's.
    rig_.mm.speaker.tones.clear();
    // clear alone keeps the buffer, which would still count as heap in use.
    rig_.mm.speaker.tones.shrink_to_fit();
    long fileBytes = 0;
    // Capacity, not size, is what a file's buffer takes from the heap.
    for (const auto& [path, bytes] : files) fileBytes += static_cast<long>(bytes.capacity());
    heap.push_back(HeapInUse() - fileBytes);
    peakRecords = std::max<long>(peakRecords, view.recordCount);
  }

  void Fail(const std::string& why) {
    ADD_FAILURE() << why;
    failed_ = true;
  }

 public:
  ProofRig rig_;
  User user_;

 private:
  // The fixed seed makes a failing run repeatable with the same count and standard library.
  std::mt19937 rng_{20250101};
  CatalogModel model_;
  std::vector<SoakDisk> pool_;
  std::function<void()> pending_;
  bool purged_ = false;
  bool failed_ = false;
  int nextFile_ = 0;
};

TEST(Soak, ThousandsOfOperationsKeepTheCatalogueEqualToTheModel) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat is needed";
  auto soak = std::make_unique<Soak>(Operations());
  soak->Run();
  ASSERT_EQ(soak->done_, soak->operations_);

  std::printf("[ soak     ] %d operations:", soak->done_);
  for (int k = 0; k < static_cast<int>(Kind::Count); ++k)
    std::printf(" %s %d,", KindNames[k], soak->counts[static_cast<std::size_t>(k)]);
  std::printf(" %d descriptions; peak %ld records\n", soak->descriptions, soak->peakRecords);

  // The stack at the menu is the same after every operation, and no deeper after the first half.
  EXPECT_EQ(soak->menuStacks.size(), 1u);
  const std::uintptr_t lowest = soak->rig_.keyboard.lowestStack;
  std::printf("[ soak     ] stack: %lu bytes deepest below the menu, %lu more in the second half\n",
              static_cast<unsigned long>(*soak->menuStacks.begin() - lowest),
              static_cast<unsigned long>(soak->lowestAtHalf - lowest));
  EXPECT_LE(soak->lowestAtHalf - lowest, 2048u) << "the stack grew in the second half";

  // The heap, less the files, after the first quarter: the second half holds no more than the first.
  const std::vector<long>& h = soak->heap;
  // Eight checks need at least 151 operations: 0 to 150 in steps of 25 gives seven, and the final
  // one makes eight. A smaller count fails here.
  ASSERT_GE(h.size(), 8u);
  const std::size_t quarter = h.size() / 4, half = h.size() / 2;
  // With 41 checks the quarter is 10 and the half 20, so operations 250 to 475 are compared with
  // 500 to 1000. The first quarter is left out as warm-up.
  const long firstHalf = *std::max_element(h.begin() + static_cast<long>(quarter), h.begin() + static_cast<long>(half));
  const long secondHalf = *std::max_element(h.begin() + static_cast<long>(half), h.end());
  std::printf("[ soak     ] heap less files: %ld bytes at most in the first half, %ld in the second\n", firstHalf,
              secondHalf);
  // The margin is for the whole run: at 1000 operations a steady leak of about 125 bytes each
  // would use it up over the 525 operations between the two windows' ends. Longer runs reveal
  // smaller leaks.
  EXPECT_LE(secondHalf, firstHalf + 64 * 1024) << "the heap grew with the number of operations";
}

}  // namespace
}  // namespace qz9::test
