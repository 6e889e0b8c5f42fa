// Random adds, updates, deletes, purges and edits by the companion program against a
// simple model: every disk in the index keeps exactly the entries of its last read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "store/catalog.h"
#include "catalog_rig.h"
#include "app/catalog_screens.h"

namespace qz9::test {
namespace {

// What a disk's records must say, by file name: the 80 bytes before CR LF less the disk name.
struct Expected {
  // Each field is held at its full width in the record (10, 36, 8 and 6 characters), so that Check
  // can compare it with a raw slice of the record file.
  std::string category, description, date, size;
};
// labelled is drawn once, when the disk is added, and later updates reuse it, so a disk does not
// gain or lose its own label between reads.
struct ModelDisk {
  bool labelled = false;
  std::map<std::string, Expected> entries;  // by the 12-character file name
};
using Model = std::map<std::string, ModelDisk>;  // by the 8-character disk name

// "ALPHA" and "alpha" must stay two disks, "" becomes a key of eight spaces, and "ALPHA2" begins
// with another disk's name. A name added here must not start with F or SUB: Update would take its
// made-up volume row for a file.
const std::vector<std::string> DiskNames = {"ALPHA", "BETA", "alpha", "GAMMA", "D", "ZULU", "", "ALPHA2"};

class CatalogModelTest : public ::testing::Test {
 protected:
  // Days stop at 28 so that the date exists in any month. The text is 8 characters, which with the
  // closing zero fills the buffer exactly.
  std::string RandomDate() {
    char text[9];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", int(random() % 12 + 1), int(random() % 28 + 1),
                  int(random() % 20 + 80));
    return text;
  }
  // A size may be at most 6 characters, because Right subtracts its length from the width without
  // a check. "100000" fills the field with no leading space; the largest other value, " 99998",
  // fills it with one.
  std::string RandomSize() {
    const int choice = static_cast<int>(random() % 3);
    if (choice == 0) return "100000";
    return " " + std::to_string(random() % (choice == 1 ? 100 : 99999));
  }
  // A directory as the reader and the naming dialogue hand it over: sorted, volume row first.
  std::vector<Row> Directory(const std::string& disk, const ModelDisk& d, const std::set<std::string>& files,
                             int& volumeRow) {
    std::vector<Row> rows;
    for (const std::string& f : files) {
      Row row = File(f, RandomSize(), RandomDate());
      if (f.find('.') == std::string::npos) row.category = "Subdir. ";
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    // Rows are counted from 1 here, so 1 means the row inserted at the front below and 0 means
    // there is none.
    volumeRow = 1;
    if (d.labelled)
      rows.insert(rows.begin(), Label("L" + disk));
    else if (rig->p.catalog.DiskIndex.diskCount > 0)
      rows.insert(rows.begin(), MadeUpLabel(disk));
    else
      volumeRow = 0;  // an unlabelled disk read into an empty catalogue gets no volume-name row
    return rows;
  }
  // Works on its own copy: drops up to three names, then draws up to four. A name already present
  // is drawn without effect, as the set holds it once. Both formats give exactly 12 characters,
  // such as "F07     .COM" and "SUB36       "; numbers 35 to 39 become subdirectories, which have
  // no dot.
  std::set<std::string> RandomFiles(std::set<std::string> files) {
    for (int i = static_cast<int>(random() % 4); i > 0 && !files.empty(); --i) {
      auto it = files.begin();
      std::advance(it, random() % files.size());
      files.erase(it);
    }
    for (int i = static_cast<int>(random() % 5); i > 0; --i) {
      char name[13];
      const int n = static_cast<int>(random() % 40);
      if (n < 35)
        std::snprintf(name, sizeof name, "F%02d     .COM", n);
      else
        std::snprintf(name, sizeof name, "SUB%d       ", n);
      files.insert(name);
    }
    return files;
  }
  // The model of a read of rows: kept entries keep category and description.
  static void Merge(ModelDisk& d, const std::vector<Row>& rows, int volumeRow, bool keep) {
    // Built afresh rather than edited in place, so an entry missing from the new read drops out of
    // the model.
    std::map<std::string, Expected> next;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string name = Pad(rows[i].name, 12);
      // The volume row's category is set whatever the row carries, and the description starts
      // blank even for a made-up label, whose row does hold one.
      Expected e{Pad(static_cast<int>(i) + 1 == volumeRow ? "Vol. Name " : rows[i].category, 10),
                 std::string(36, ' '), Pad(rows[i].date, 8), Right(rows[i].size, 6)};
      auto old = d.entries.find(name);
      if (keep && old != d.entries.end()) {
        e.category = old->second.category;
        e.description = old->second.description;
      }
      next[name] = e;
    }
    d.entries = next;
  }

  // Directory has to run before the rig's Add, since it looks at the disk count to decide whether
  // an unlabelled disk gets a made-up volume row.
  void Add(const std::string& disk) {
    ModelDisk d;
    d.labelled = random() % 2 == 0;
    int volumeRow = 0;
    std::vector<Row> rows = Directory(disk, d, RandomFiles({}), volumeRow);
    rig->Add(disk, rows, volumeRow);
    Merge(d, rows, volumeRow, false);
    model[Pad(disk, 8)] = d;
  }
  // The key must already be in the model. A disk first read without a volume row gains a made-up
  // one here, because the catalogue is no longer empty.
  void Update(const std::string& key) {
    ModelDisk& d = model[key];
    std::set<std::string> files;
    // The disk's files (the volume-name row, whatever its category now, is the reader's to make).
    for (const auto& [name, e] : d.entries)
      if (name[0] == 'F' || name.compare(0, 3, "SUB") == 0) files.insert(name);
    int volumeRow = 0;
    std::vector<Row> rows = Directory(key, d, RandomFiles(files), volumeRow);
    rig->Update(key, rows, volumeRow);
    Merge(d, rows, volumeRow, true);
  }
  // The 'Add Categories' program writes a category and a description into a live record.
  void DescribeOne() {
    const DiskIndex& x = rig->p.catalog.DiskIndex;
    const std::string dta = rig->Dta();
    // Record numbers start at 1 and records are 82 bytes long, so record 3 begins at byte 164 and
    // its disk name at byte 176. Deleted records, filled with slashes, are passed over.
    std::vector<int> live;
    for (int n = 1; n <= x.recordCount; ++n)
      if (model.count(dta.substr(static_cast<std::size_t>(n - 1) * 82 + 12, 8)) &&
          dta.substr(static_cast<std::size_t>(n - 1) * 82, 8) != std::string(8, '/'))
        live.push_back(n);
    // Disks may be in the catalogue with no entries at all, which leaves nothing to describe.
    if (live.empty()) return;
    const int n = live[random() % live.size()];
    const std::string record = dta.substr(static_cast<std::size_t>(n - 1) * 82, 82);
    const std::string category = "CAT" + std::to_string(random() % 10);
    const std::string description = "described " + std::to_string(random() % 1000);
    Describe(*rig, n, category, description);
    Expected& e = model[record.substr(12, 8)].entries[record.substr(0, 12)];
    e.category = Pad(category, 10);
    e.description = Pad(description, 36);
  }

  // Compares the files, not just the program's memory, with the model. A failed ASSERT leaves only
  // this function, so the caller has to look for it.
  void Check() {
    IndexParse index = ParseIndexFile(ToBytes(rig->Dt2()));
    ASSERT_EQ(index.outcome, IndexParse::Outcome::Ok);
    const DiskIndex& x = index.index;
    ASSERT_EQ(x, rig->p.catalog.DiskIndex);
    ASSERT_EQ(x.diskCount, static_cast<int>(model.size()));
    const std::string dta = rig->Dta();
    // The end marker follows the last counted record: with 7 records it starts at byte 574 and the
    // file needs at least 656 bytes.
    ASSERT_GE(dta.size(), static_cast<std::size_t>(x.recordCount + 1) * 82);
    ASSERT_EQ(dta.substr(static_cast<std::size_t>(x.recordCount) * 82, 82), EndRec());
    std::map<std::string, std::map<std::string, Expected>> found;
    for (int n = 1; n <= x.recordCount; ++n) {
      const std::string r = dta.substr(static_cast<std::size_t>(n - 1) * 82, 82);
      const std::string disk = r.substr(12, 8);
      if (disk == std::string(8, '/')) continue;
      ASSERT_TRUE(model.count(disk)) << "record " << n << " of a disk not in the catalogue: " << r;
      const int k = FindDiskByName(rig->p, disk);
      ASSERT_GT(k, 0);
      const DiskIndexEntry& e = x.entries[static_cast<std::size_t>(k)];
      // Updates can leave disks' records interleaved, so the test is only that a record lies
      // within its own disk's range, not that the range holds no others.
      ASSERT_TRUE(e.firstRecord <= n && n <= e.lastRecord) << "record " << n << " outside " << e.text;
      ASSERT_FALSE(found[disk].count(r.substr(0, 12))) << "record " << n << " twice";
      found[disk][r.substr(0, 12)] = Expected{r.substr(20, 10), r.substr(30, 36), r.substr(66, 8), r.substr(74, 6)};
    }
    for (const auto& [disk, d] : model) {
      SCOPED_TRACE("disk '" + disk + "'");
      // Equal counts, together with every expected name being found below, rule out extra entries.
      // A disk without records gets an empty map here and compares as 0.
      ASSERT_EQ(found[disk].size(), d.entries.size());
      for (const auto& [name, e] : d.entries) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(found[disk].count(name));
        const Expected& f = found[disk][name];
        EXPECT_EQ(f.category, e.category);
        EXPECT_EQ(f.description, e.description);
        EXPECT_EQ(f.date, e.date);
        EXPECT_EQ(f.size, e.size);
      }
    }
  }

  std::mt19937 random{0};
  std::unique_ptr<CatalogRig> rig;
  Model model;
};

TEST_F(CatalogModelTest, RandomOperationsKeepEveryDisksLastRead) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Reseeding makes each round independent of the one before, so the seed and step in a
    // failure's trace are enough to find it again.
    random.seed(seed);
    rig = std::make_unique<CatalogRig>();
    model.clear();
    rig->p.catalog.StartNewCatalog = true;
    for (int step = 0; step < 150; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Values 0 to 2 add an absent disk, but fall through to an update when it is present; 3 to 5
      // only update. A step whose condition fails changes nothing and is still checked.
      const int what = static_cast<int>(random() % 10);
      const std::string name = DiskNames[random() % DiskNames.size()];
      const std::string key = Pad(name, 8);
      if (what < 3 && !model.count(key)) {
        Add(name);
      } else if (what < 6 && model.count(key)) {
        Update(key);
      } else if (what == 6 && model.count(key)) {
        rig->Delete(name);
        model.erase(key);
      } else if (what == 7 && !model.empty()) {
        // The model is left alone: a purge may move records but must not change what any disk
        // holds.
        rig->Purge();
      } else if (what == 8 && !model.empty()) {
        DescribeOne();
      } else if (what == 9 && !model.empty()) {
        // A restart: the index read again from the files.
        std::map<std::string, Bytes> files = rig->fs.files;
        // The files were copied out first because they belong to the old rig, which is destroyed
        // by this assignment.
        rig = std::make_unique<CatalogRig>();
        rig->fs.files = files;
        LoadDiskIndex(rig->p);
      }
      if (rig->fs.files.count("/c/QZ9.dt2")) Check();
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace qz9::test
