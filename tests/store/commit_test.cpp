// Nothing half-written: an operation killed at any mutation of the data drive, or meeting a
// failed write, leaves the catalogue old or new, never a mix, also after a following purge.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "store/catalog.h"
#include "store/store.h"
#include "catalog_rig.h"
#include "support/journal_text.h"
#include "support/disk_images.h"
#include "app/catalog_screens.h"

namespace qz9::test {
namespace {

using Files = std::map<std::string, Bytes>;

struct Scenario {
  const char* name;
  std::function<void(CatalogRig&)> setUp;
  std::function<void(CatalogRig&)> operation;
};

std::vector<Scenario> Scenarios() {
  auto threeDisks = [](CatalogRig& r) { AddThreeDisks(r); };
  return {
      {"first add to a new catalogue", [](CatalogRig&) {},
       [](CatalogRig& r) { r.Add("WORKDISK", {Label("WORKDISK"), File("A       .COM")}, 1); }},
      {"add", threeDisks, [](CatalogRig& r) { r.Add("DELTA", {Label("DELTA"), File("D1      .COM")}, 1); }},
      // The index of an add is written in place; with a count gaining a digit, whole.
      {"add whose disk count gains a digit",
       [](CatalogRig& r) {
         r.p.catalog.StartNewCatalog = true;
         for (const char* name : {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9"})
           r.Add(name, {Label(name), File("F       .COM")}, 1);
       },
       [](CatalogRig& r) { r.Add("D10", {Label("D10"), File("F       .COM")}, 1); }},
      {"update", threeDisks,
       [](CatalogRig& r) { r.Update("ALPHA", {Label("ALPHA"), File("A1      .COM"), File("A9      .COM")}, 1); }},
      {"delete", threeDisks, [](CatalogRig& r) { r.Delete("BETA"); }},
      {"purge",
       [](CatalogRig& r) {
         AddThreeDisks(r);
         r.Update("ALPHA", {Label("ALPHA"), File("A1      .COM"), File("A9      .COM")}, 1);
         r.Delete("BETA");
       },
       [](CatalogRig& r) { r.Purge(); }},
  };
}

// A rig over the given files, its index loaded as start-up loads it (Esc at a drive prompt).
void Start(CatalogRig& r, const Files& files) {
  r.fs.files = files;
  r.Script("\x1b");
  LoadDiskIndex(r.p);
}

Files Build(const Scenario& s) {
  CatalogRig r;
  s.setUp(r);
  return r.fs.files;
}

struct Outcome {
  Files files;
  int mutations = 0;
};

Outcome RunUntouched(const Scenario& s, const Files& before) {
  CatalogRig r;
  Start(r, before);
  r.fs.KillAt(0);
  s.operation(r);
  return {r.fs.files, r.fs.Count()};
}

Files Purged(const Files& files) {
  CatalogRig r;
  Start(r, files);
  r.Purge();
  return r.fs.files;
}

// The record file and the index, the only files a recovered catalogue may hold.
// The lock file (empty, made by the first lock) is not part of the catalogue.
std::string Pair(const Files& files) {
  std::string s;
  for (const auto& [path, bytes] : files)
    if (path != "/c/QZ9.lck") s += path + "=" + ToString(bytes) + "|";
  return s;
}

// After a purge: every record in use is there once, inside its disk's range.
void ExpectWhole(const Files& files) {
  if (!files.count("/c/QZ9.dt2")) return;
  IndexParse index = ParseIndexFile(files.at("/c/QZ9.dt2"));
  ASSERT_EQ(index.outcome, IndexParse::Outcome::Ok);
  const std::string dta = ToString(files.at("/c/QZ9.dta"));
  std::set<std::string> seen;
  for (int n = 1; n <= index.index.recordCount; ++n) {
    const std::string record = dta.substr(static_cast<std::size_t>(n - 1) * 82, 82);
    EXPECT_TRUE(seen.insert(record.substr(0, 20)).second) << "record " << n << " twice: " << record;
    bool inRange = false;
    for (int d = 1; d <= index.index.diskCount; ++d) {
      const DiskIndexEntry& e = index.index.entries[static_cast<std::size_t>(d)];
      if (e.text.substr(0, 8) == record.substr(12, 8)) inRange = e.firstRecord <= n && n <= e.lastRecord;
    }
    EXPECT_TRUE(inRange) << "record " << n << " outside its disk's range";
  }
  EXPECT_EQ(dta.substr(static_cast<std::size_t>(index.index.recordCount) * 82, 82), EndRec());
}

// A whole journal a killed commit left, its index prints turned into the kind an earlier build
// wrote (the size and FNV-1a over the bytes): true when there was one to turn.
bool WithEarlierBuildsPrints(Files& files, const Files& before, const Files& after) {
  auto j = files.find("/c/QZ9.dtj");
  if (j == files.end()) return false;
  const std::string text(j->second.begin(), j->second.end());
  const std::size_t end = text.rfind("END ");
  if (end == std::string::npos || test::WithJournalEnd(text.substr(0, end)) != text) return false;
  const std::size_t head = text.find("\r\n") + 2, headEnd = text.find("\r\n", head);
  std::vector<std::string> words;
  std::istringstream in(text.substr(head, headEnd - head));
  for (std::string w; in >> w;) words.push_back(w);
  const auto print = [](const Files& f) {
    auto i = f.find("/c/QZ9.dt2");
    return test::JournalPrint(i == f.end() ? std::string() : std::string(i->second.begin(), i->second.end()));
  };
  EXPECT_NE(words.at(1).find(":w"), std::string::npos) << text.substr(0, headEnd);
  words.at(1) = print(before);
  words.at(2) = print(after);
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  const std::string turned = test::WithJournalEnd(text.substr(0, head) + line + text.substr(headEnd, end - headEnd));
  j->second = Bytes(turned.begin(), turned.end());
  return true;
}

// Every scenario killed at each of its mutations in turn (torn: a write in place killed half
// done), restarted and recovered: the old or the new catalogue, also after a purge. With
// earlierPrints, each journal left is first given the prints an earlier build wrote.
void KillEveryMutation(bool torn, bool earlierPrints = false) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.name);
    const Files before = Build(s);
    const Outcome after = RunUntouched(s, before);
    ASSERT_GT(after.mutations, 3);
    const Files purgedAfter = Purged(after.files);
    int olds = 0, news = 0, turned = 0;
    for (int kill = 1; kill <= after.mutations; ++kill) {
      SCOPED_TRACE("killed at mutation " + std::to_string(kill));
      CatalogRig dying;
      Start(dying, before);
      dying.fs.KillAt(kill, torn);
      EXPECT_THROW(s.operation(dying), Killed);
      if (earlierPrints && WithEarlierBuildsPrints(dying.fs.files, before, after.files)) ++turned;

      CatalogRig restarted;
      restarted.fs.files = dying.fs.files;
      RecoverCatalog(restarted.p);
      restarted.Script("\x1b");
      LoadDiskIndex(restarted.p);
      EXPECT_FALSE(restarted.Leftovers());
      Files recovered = restarted.fs.files;
      // A new catalogue's first Enter creates its empty record file before anything else.
      if (!before.count("/c/QZ9.dta") && recovered.count("/c/QZ9.dta") && recovered["/c/QZ9.dta"].empty() &&
          !recovered.count("/c/QZ9.dt2"))
        recovered.erase("/c/QZ9.dta");
      const bool old = Pair(recovered) == Pair(before);
      const bool isNew = Pair(recovered) == Pair(after.files);
      ASSERT_TRUE(old || isNew) << Pair(recovered) << "\nBEFORE " << Pair(before) << "\nAFTER " << Pair(after.files);
      (old ? olds : news) += 1;

      const Files recoveredRaw = restarted.fs.files;
      restarted.Purge();
      EXPECT_EQ(Pair(restarted.fs.files), Pair(old ? Purged(recoveredRaw) : purgedAfter));
      ExpectWhole(restarted.fs.files);
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    if (earlierPrints) {
      EXPECT_GT(turned, 0);
    }
  }
}

TEST(CatalogCommit, AKillAtAnyMutationLeavesTheOldOrTheNewCatalogue) { KillEveryMutation(false); }

TEST(CatalogCommit, AWriteTornByAKillAtAnyMutationLeavesTheOldOrTheNewCatalogue) { KillEveryMutation(true); }

// A journal an earlier build left names the indexes by FNV-1a over their bytes: it is finished
// or undone as one written now.
TEST(CatalogCommit, AJournalWithAnEarlierBuildsPrintsIsFinishedOrUndone) { KillEveryMutation(false, true); }

TEST(CatalogCommit, AFailedWriteCommitsNothingAndSaysSo) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.name);
    const Files before = Build(s);
    const Outcome after = RunUntouched(s, before);
    int failures = 0;
    for (int fail = 1; fail <= after.mutations; ++fail) {
      SCOPED_TRACE("failing mutation " + std::to_string(fail));
      CatalogRig r;
      Start(r, before);
      r.fs.FailAfter(fail);
      s.operation(r);
      r.fs.FailAfter(0);
      const DiskIndex inMemory = r.p.catalog.DiskIndex;
      const bool told = RowText(r.p, 24).find("Catalog not changed:") == 0;

      RecoverCatalog(r.p);
      Files files = r.fs.files;
      if (!before.count("/c/QZ9.dta") && files.count("/c/QZ9.dta") && !files.count("/c/QZ9.dt2"))
        files.erase("/c/QZ9.dta");
      const bool old = Pair(files) == Pair(before);
      ASSERT_TRUE(old || Pair(files) == Pair(after.files));
      // What the program holds is what the files say; an old catalogue was never reported as changed.
      CatalogRig check;
      Start(check, r.fs.files);
      EXPECT_EQ(inMemory, check.p.catalog.DiskIndex);
      if (old) {
        EXPECT_EQ(r.p.console.LastKey, 27);
        failures += told;
      } else {
        EXPECT_FALSE(told);
      }
    }
    EXPECT_GT(failures, 0);
  }
}

// The whole-file temporaries and marker of earlier versions are still finished or dropped.
TEST(CatalogCommit, StartUpFinishesAnEarlierVersionsCommitWhoseMarkerIsWritten) {
  CatalogRig r;
  AddThreeDisks(r);
  const std::string dta = r.Dta(), dt2 = r.Dt2();
  const std::string purged = EndRec() + EofRec();
  r.Put("QZ9.dt$", purged);
  r.Put("QZ9.di$", IndexBytes(0, 0, {}));
  r.Put("QZ9.dtc", "");
  LoadDiskIndex(r.p);
  EXPECT_EQ(r.Dta(), purged);
  EXPECT_EQ(r.p.catalog.DiskIndex.diskCount, 0);
  EXPECT_FALSE(r.Leftovers());

  // Without the marker the temporaries are a commit that never happened.
  r.Put("QZ9.dt$", "partial");
  r.Put("QZ9.di$", dt2);
  LoadDiskIndex(r.p);
  EXPECT_EQ(r.Dta(), purged);
  EXPECT_EQ(r.p.catalog.DiskIndex.diskCount, 0);
  EXPECT_FALSE(r.Leftovers());
}

TEST(CatalogCommit, AFailedAddInAReadOnlyFolderKeepsBothFiles) {
  CatalogRig r;
  AddThreeDisks(r);
  const std::string dta = r.Dta(), dt2 = r.Dt2();
  const DiskIndex before = r.p.catalog.DiskIndex;
  r.fs.SetReadOnly("/c");
  r.Add("DELTA", {Label("DELTA")}, 1);
  EXPECT_EQ(r.Dta(), dta);
  EXPECT_EQ(r.Dt2(), dt2);
  EXPECT_EQ(r.p.catalog.DiskIndex, before);
  EXPECT_EQ(RowText(r.p, 24), "Catalog not changed: C:QZ9.dta cannot be written (read-only).");
  EXPECT_EQ(RowText(r.p, 25), std::string(28, ' ') + "press" + EnterGlyph + "to continue");
  EXPECT_EQ(r.p.console.LastKey, 27);
}

// A journal that no one can finish is told from one that can; the text names it and what to do.
TEST(CatalogCommit, ADamagedJournalIsNamedWithWhatToDo) {
  CatalogRig r;
  AddThreeDisks(r);
  EXPECT_FALSE(JournalCannotBeFinished(r.p));
  EXPECT_EQ(UnfinishedCommitText(r.p), "");
  for (const char* damaged : {"QZ9 JOURNAL 1\r\n", "", "QZ9 JOURNAL 1\r\n0 0:0 0:0 0\r\nEND 0000000000000000\r\n"}) {
    SCOPED_TRACE(damaged);
    r.Put("QZ9.dtj", damaged);
    EXPECT_TRUE(JournalCannotBeFinished(r.p));
    EXPECT_EQ(UnfinishedCommitText(r.p),
              "C:QZ9.dtj, the journal of an interrupted change, is damaged or does not fit C:QZ9.dt2: it can be "
              "neither finished nor undone; keep a copy of the catalog's files, then delete C:QZ9.dtj");
  }
}

// A data drive without renaming (a diskette) finishes its commit by copying.
TEST(CatalogCommit, ADisketteDataDriveCommitsByCopying) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  CatalogRig r;
  r.fs.Put("/a.img", MakeImage(DiskLayout(360)));
  r.drives.AddImage('A', "/a.img");
  r.p.ParameterTable.entry[Entry::DataDrive] = "A:";
  r.Script("\x1b");
  LoadDiskIndex(r.p);
  r.p.catalog.StartNewCatalog = true;
  r.Add("WORKDISK", {Label("WORKDISK"), File("A       .COM")}, 1);
  const Bytes image = r.fs.files["/a.img"];
  EXPECT_TRUE(FsckClean(CheckImage(image)));
  std::optional<Bytes> dta = ToolReadFile(image, "QZ9.DTA");
  ASSERT_TRUE(dta);
  EXPECT_EQ(ToString(*dta), LabelRec("WORKDISK") + FileRec("A       .COM", "WORKDISK") + EndRec());
  EXPECT_EQ(ToolReadFile(image, "QZ9.DT2"),
            ToBytes(IndexBytes(1, 2, {IndexLine("WORKDISK Double-Sided 9-sect 354K free", 1, 2)})));
  EXPECT_FALSE(r.drives.FileExists("A:QZ9.dt$") || r.drives.FileExists("A:QZ9.di$") ||
               r.drives.FileExists("A:QZ9.dtc"));
}

}  // namespace
}  // namespace qz9::test

namespace qz9::test {
namespace {

// An add writes its own records and the end marker after them (the old end marker's place is
// the first of them), and a journal of that one old record, whether the catalogue holds three
// disks or a thousand.
TEST(CatalogCommit, AnAddWritesItsOwnRecordsWhateverTheCatalogueHolds) {
  struct Case {
    const char* what;
    int disks;
  };
  for (const Case& c : {Case{"three disks", 3}, Case{"a thousand disks", 1000}}) {
    SCOPED_TRACE(c.what);
    CatalogRig r;
    std::vector<std::string> lines;
    std::string dta;
    for (int d = 1; d <= c.disks; ++d) {
      const std::string name = "D" + std::to_string(d);
      lines.push_back(IndexLine(DiskText(name), 2 * d - 1, 2 * d));
      dta += LabelRec(name) + FileRec("F       .COM", name);
    }
    r.Put("QZ9.dta", dta + EndRec());
    r.Put("QZ9.dt2", IndexBytes(c.disks, 2 * c.disks, lines));
    LoadDiskIndex(r.p);
    r.Add("NEWDISK", {Label("NEWDISK"), File("N1      .COM"), File("N2      .COM")}, 1);
    EXPECT_EQ(r.p.catalog.lastCommitRecordBytes, 4 * 82);
    // The journal: the old end record, and the index's counts and end byte it overwrites in
    // place; the index: the new line and the counts.
    EXPECT_GT(r.p.catalog.lastCommitJournalBytes, 82);
    EXPECT_LT(r.p.catalog.lastCommitJournalBytes, 82 + 160);
    EXPECT_GT(r.p.catalog.lastCommitIndexBytes, 52);
    EXPECT_LT(r.p.catalog.lastCommitIndexBytes, 52 + 30);
    EXPECT_EQ(r.Dta(), dta + LabelRec("NEWDISK") + FileRec("N1      .COM", "NEWDISK") +
                           FileRec("N2      .COM", "NEWDISK") + EndRec());
  }
}

// The catalogue on a nearly full data diskette. With room for the journal, the records and
// the new index (but not for a second copy of the record file, which the whole-file commit
// needed after its commit point), the add is made and nothing is left behind. With less, it is
// refused before anything is written, saying the disk is full.
TEST(DisketteCommit, ADiskFullIsRefusedBeforeAnythingIsWritten) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  std::string dta;
  std::vector<std::string> lines;
  for (int d = 1; d <= 20; ++d) {
    const std::string name = "D" + std::to_string(d);
    lines.push_back(IndexLine(DiskText(name), 2 * d - 1, 2 * d));
    dta += LabelRec(name) + FileRec("F       .COM", name);
  }
  dta += EndRec();  // 41 records: 3362 bytes, 4 clusters of 1024
  const std::string dt2 = IndexBytes(20, 40, lines);
  // The diskette with the catalogue and a filler that leaves `room` clusters free.
  auto diskette = [&](int room) {
    std::vector<DiskFile> files = {DiskFile("QZ9.DTA", dta), DiskFile("QZ9.DT2", dt2)};
    CatalogRig probe;
    probe.fs.Put("/a.img", MakeImage(DiskLayout(360, "DATA", files)));
    probe.drives.AddImage('A', "/a.img");
    const int free = probe.drives.FreeSpaceQuery(1).availableClusters;
    files.push_back(DiskFile("FILLER.BIN", std::string(static_cast<std::size_t>(free - room) * 1024, 'x')));
    return MakeImage(DiskLayout(360, "DATA", files));
  };
  struct Case {
    const char* what;
    int room;
    bool added;
  };
  for (const Case& c : {Case{"room for the journal's commit, not for a copy", 7, true},
                        Case{"room for less than that", 2, false}}) {
    SCOPED_TRACE(c.what);
    CatalogRig r;
    const Bytes before = diskette(c.room);
    r.fs.Put("/a.img", before);
    r.drives.AddImage('A', "/a.img");
    ASSERT_EQ(r.drives.FreeSpaceQuery(1).availableClusters, c.room);
    r.p.ParameterTable.entry[Entry::DataDrive] = "A:";
    LoadDiskIndex(r.p);
    // What row 24 says while the data disk is asked for again.
    std::vector<std::string> asked;
    r.keys.onRead = [&] {
      if (RowText(r.p, 25).find("when disk with") != std::string::npos) asked.push_back(RowText(r.p, 24));
    };
    r.Add("NEWDISK", {Label("NEWDISK"), File("N1      .COM")}, 1);
    r.keys.onRead = nullptr;
    const Bytes image = r.fs.files["/a.img"];
    EXPECT_TRUE(FsckClean(CheckImage(image)));
    EXPECT_FALSE(ToolReadFile(image, "QZ9.DTJ")) << "the journal was left";
    if (c.added) {
      EXPECT_EQ(ToString(*ToolReadFile(image, "QZ9.DTA")),
                dta.substr(0, 40 * 82) + LabelRec("NEWDISK") + FileRec("N1      .COM", "NEWDISK") + EndRec());
      EXPECT_EQ(r.p.catalog.DiskIndex.diskCount, 21);
    } else {
      EXPECT_EQ(image, before) << "something was written";
      EXPECT_EQ(RowText(r.p, 24), "Catalog not changed: the disk is full writing A:QZ9.dta.");
      // Said at once, with the question, not only once it is given up.
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.front(), "Not saved yet: the disk is full writing A:QZ9.dta.");
      EXPECT_EQ(r.p.catalog.DiskIndex.diskCount, 20);
    }
  }
}

}  // namespace
}  // namespace qz9::test
