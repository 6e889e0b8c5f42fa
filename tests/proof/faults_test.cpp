// The whole program under faults: every write of an add, update, delete, purge, index save,
// parameter save and list file fails in turn, the process dies between any two writes, the
// data folder or a diskette is read-only, full or taken out. After each, a fresh start loads
// the catalogue, finds it old or new and never a mix, a purge loses and duplicates nothing,
// and whatever was not done was said on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "support/catalog_model.h"
#include "support/disk_images.h"
#include "support/program_fixture.h"

namespace qz9::test {
namespace {

// ---- the diskettes and the catalogue the faults meet ----

DiskFile Sized(const std::string& name, std::size_t size) { return DiskFile(name, std::string(size, 'x')); }

struct Images {
  Bytes alpha1, alpha2, alpha3, beta, gamma, delta, lists;
};

const Images& Disks() {
  static const Images images = [] {
    Images i;
    i.alpha1 = MakeImage({360, "ALPHA", {Sized("A1.COM", 100), Sized("A2.TXT", 2000), Sized("A3.DOC", 30000)}});
    i.alpha2 = MakeImage({360, "ALPHA", {Sized("A1.COM", 150), Sized("A2.TXT", 2000), Sized("A4.NEW", 5)}});
    i.alpha3 = MakeImage({360, "ALPHA", {Sized("A1.COM", 150), Sized("A4.NEW", 50), Sized("A5.BAS", 7)}});
    i.beta = MakeImage({360, "BETA", {Sized("B1.EXE", 4000), Sized("B2.DAT", 10)}});
    i.gamma = MakeImage({180, "", {Sized("G1.BAS", 300), Sized("G2.BAS", 301)}});
    i.delta = MakeImage({360, "DELTA", {Sized("D1.COM", 1), Sized("D2.COM", 2), Sized("D3.COM", 3)}});
    i.lists = MakeImage({360, "LISTS", {DiskFile("DIR-LIST", "an old list\r\n")}});
    return i;
  }();
  return images;
}

// A step that reads the diskette put into drive A at the menu.
Step ReadDisk(const Bytes& image, const std::string& name, char nameUsed = '2') {
  Step s;
  s.option = '1';
  s.name = name;
  s.nameUsed = nameUsed;
  s.atMenu = [image](ProofRig& r) { r.fs.files["/a.img"] = image; };
  return s;
}

Step Choose(char option, const std::string& name) {
  Step s;
  s.option = option;
  s.name = name;
  return s;
}

Step Purge() { return Choose('8', ""); }

// The files without the catalogue's (empty) lock file, which the first lock makes.
Files WithoutLockFile(Files files) {
  files.erase("/c/QZ9.lck");
  return files;
}

ParameterTable Parameters(const std::string& dataDrive) {
  ParameterTable t = DefaultParameters();
  t.entry[Entry::DataDrive] = dataDrive;
  return t;
}

World ParametersOnly(const std::string& dataDrive = "") {
  World w;
  w.files["/c/QZ9-PGM.DTA"] = FormatParameterFile(Parameters(dataDrive));
  w.files["/a.img"] = Disks().alpha1;
  w.images['A'] = "/a.img";
  w.folderB = true;
  return w;
}

// Sets the category and description of a record, as the 'Add Categories' program does.
void Describe(Bytes& dta, const std::string& fileName12, const std::string& disk8, const std::string& category,
              const std::string& description) {
  std::string text = ToString(dta);
  for (std::size_t at = 0; at + 82 <= text.size(); at += 82) {
    if (text.compare(at, 12, fileName12) != 0 || text.compare(at + 12, 8, disk8) != 0) continue;
    text.replace(at + 20, 46, RecordText("", "", category, description, "", "").substr(20, 46));
  }
  dta = ToBytes(text);
}

std::string Run(ProofRig& rig, std::vector<Step> plan) { return User(rig, std::move(plan)).Run(); }

// Three disks read, one of them re-read (its records spread, one of them deleted), and
// categories and descriptions written by the companion program.
const World& BaseWorld() {
  static const World world = [] {
    World w = ParametersOnly();
    ProofRig rig(w);
    std::vector<Step> plan = {ReadDisk(Disks().alpha1, "ALPHA"), ReadDisk(Disks().beta, "BETA"),
                              ReadDisk(Disks().gamma, "GAMMA"), ReadDisk(Disks().alpha2, "ALPHA")};
    plan[0].dataDisk = "\r";  // the first Enter creates the record file of the new catalogue
    std::string ending = Run(rig, plan);
    if (!ending.empty()) throw std::runtime_error("the catalogue could not be built: " + ending);
    w.files = rig.fs.files;
    Bytes& dta = w.files.at("/c/QZ9.dta");
    Describe(dta, "A2      .TXT", "ALPHA   ", "TEXT", "Notes on the second file");
    Describe(dta, "B1      .EXE", "BETA    ", "PROGRAM", "The main program");
    Describe(dta, "GAMMA       ", "GAMMA   ", "Vol. Name", "Basic programs");
    return w;
  }();
  return world;
}

// A 360 KB diskette with the files and a filler that leaves `room` bytes free, by mdir's count.
Bytes FullDiskette(const std::string& label, std::vector<DiskFile> files, std::size_t room) {
  TempDir dir;
  WriteBytes(dir.File("probe.img"), MakeImage({360, label, files}));
  std::string out = RunTool("mdir -i " + ShellQuote(dir.File("probe.img")) + " ::").output;
  std::string digits;
  std::size_t end = out.find("bytes free");
  for (std::size_t i = out.rfind('\n', end) + 1; i < end; ++i)
    if (out[i] >= '0' && out[i] <= '9') digits += out[i];
  files.push_back(Sized("FILLER.BIN", std::stoul(digits) - room));
  return MakeImage({360, label, files});
}

// The base catalogue on a diskette in drive B (its data drive); when full, one cluster is
// left, too little for a new record file.
World MakeDataDisketteWorld(bool full) {
  World w = ParametersOnly("B:");
  const World& base = BaseWorld();
  std::vector<DiskFile> files = {DiskFile("QZ9.DTA", ToString(base.files.at("/c/QZ9.dta"))),
                                 DiskFile("QZ9.DT2", ToString(base.files.at("/c/QZ9.dt2")))};
  w.files["/data.img"] = full ? FullDiskette("DATA", files, 1024) : MakeImage({360, "DATA", files});
  w.images['B'] = "/data.img";
  w.folderB = false;
  return w;
}

const World& DataDisketteWorld(bool full) {
  static const World roomy = MakeDataDisketteWorld(false), tight = MakeDataDisketteWorld(true);
  return full ? tight : roomy;
}

// ---- runs ----

struct Outcome {
  std::string ending;
  std::vector<Segment> segments;
  Files files;
  int mutations = 0;
  std::vector<Files> snapshots;
  ParameterTable parameters;
};

Outcome RunPlan(const World& world, const std::vector<Step>& plan, std::function<void(ProofRig&)> fault = {},
                bool snapshots = false) {
  ProofRig rig(world);
  rig.fs.keepSnapshots = snapshots;
  if (fault) fault(rig);
  User user(rig, plan);
  Outcome o;
  o.ending = user.Run();
  o.segments = user.segments;
  rig.fs.FailAfter(0);
  o.files = rig.fs.files;
  o.mutations = rig.fs.Mutations();
  o.snapshots = std::move(rig.fs.snapshots);
  o.parameters = rig.p.ParameterTable;
  return o;
}

// ---- what an operation changes ----

struct Scenario {
  std::string name;
  World world;
  std::vector<Step> op;  // one menu choice
  char dataDrive = 'C';
  // What the operation changes; the catalogue unless given.
  std::function<std::string(const Files&)> state;
  bool catalogueOp = true;
  // A change that is made but reported as not made, known and reported to its owner.
  std::string knownFalseAlarm;
};

Scenario CatalogueChange(std::string name, World world, Step op, char dataDrive = 'C') {
  return {std::move(name), std::move(world), {std::move(op)}, dataDrive, {}, true, ""};
}
// An operation that writes another file and must leave the catalogue alone.
Scenario OtherChange(std::string name, World world, Step op, std::function<std::string(const Files&)> state) {
  return {std::move(name), std::move(world), {std::move(op)}, 'C', std::move(state), false, ""};
}

std::string StateOf(const Scenario& s, const Files& files) {
  if (s.state) return s.state(files);
  return CatalogueState(ReadCatalogueFiles(files, s.dataDrive, s.world));
}

std::string CatalogueOf(const Scenario& s, const Files& files) {
  return CatalogueState(ReadCatalogueFiles(files, s.dataDrive, s.world));
}

std::string ListOnDiskette(const Files& files) {
  auto image = files.find("/a.img");
  if (image == files.end()) return "<no diskette>";
  std::optional<Bytes> list = ToolReadFile(image->second, "DIR-LIST");
  return list ? ToString(*list) : "<none>";
}

std::string ListOnFolder(const Files& files) {
  for (const auto& [path, bytes] : files)
    if (path == "/b/DIR-LIST" || path == "/b/dir-list") return ToString(bytes);
  return "<none>";
}

std::string ParameterFile(const Files& files) { return ToString(files.at("/c/QZ9-PGM.DTA")); }

std::vector<Scenario> Scenarios() {
  const World& base = BaseWorld();
  std::vector<Scenario> list;
  list.push_back(CatalogueChange("add", base, ReadDisk(Disks().delta, "DELTA")));
  list.push_back(CatalogueChange("update", base, ReadDisk(Disks().alpha3, "ALPHA")));
  list.push_back(CatalogueChange("delete", base, Choose('4', "BETA")));
  {
    Step s = ReadDisk(Disks().gamma, "GAMMA", '1');
    s.names = 2;  // deleted from the naming dialogue, then the free name read afresh
    list.push_back(CatalogueChange("delete and read again", base, s));
  }
  list.push_back(CatalogueChange("purge", base, Purge()));
  {
    // A disk whose records the companion program marked: deleting it writes the index alone.
    World w = base;
    std::string dt2 = ToString(w.files.at("/c/QZ9.dt2"));
    std::size_t lineEnd = dt2.find("\r\n");
    int disks = std::stoi(dt2.substr(0, lineEnd));
    dt2 = std::to_string(disks + 1) + dt2.substr(lineEnd);
    dt2.insert(dt2.size() - 1, "\"GHOST    Double-Sided 9-sect 362K free    0    0\"\r\n");
    w.files["/c/QZ9.dt2"] = ToBytes(dt2);
    list.push_back(CatalogueChange("index save alone", w, Choose('4', "GHOST")));
  }
  {
    Step s = ReadDisk(Disks().delta, "DELTA");
    s.dataDisk = "\r";
    list.push_back(CatalogueChange("first add to a new catalogue", ParametersOnly(), s));
  }
  {
    Step s = Choose('9', "");
    s.printerCode = "CHR$(27) \"A\"";
    list.push_back(OtherChange("parameter save", base, s, ParameterFile));
  }
  {
    World w = base;
    w.files["/a.img"] = Disks().lists;
    list.push_back(OtherChange("list file onto a diskette", w, Choose('3', "ALPHA"), ListOnDiskette));
  }
  {
    World w = base;
    w.files["/b/DIR-LIST"] = ToBytes("an old list\r\n");
    Step s = Choose('3', "BETA");
    s.drive = 'B';
    list.push_back(OtherChange("list file onto a folder", w, s, ListOnFolder));
  }
  list.push_back(
      CatalogueChange("add with the data on a diskette", DataDisketteWorld(false), ReadDisk(Disks().delta, "DELTA"), 'B'));
  list.push_back(CatalogueChange("purge with the data on a diskette", DataDisketteWorld(false), Purge(), 'B'));
  return list;
}

// ---- the checks ----

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "  " + l + "\n";
  return s;
}

// A fault message was shown. Where the data-disk prompt belongs to the operation (the first
// Enter of a new catalogue creates its record file), a failed creation shows that prompt again.
bool Reported(const Segment& faulted, const Segment& untouched) {
  return !faulted.failures.empty() ||
         (untouched.dataDiskPrompts > 0 && faulted.dataDiskPrompts > untouched.dataDiskPrompts);
}

// A fresh start over the files: it must reach the menu with the catalogue loaded and any
// half-done commit finished or dropped; a purge then keeps every entry exactly once.
// Gives the state the start found.
std::string ExpectRestart(const Scenario& s, const Files& files) {
  World w = s.world;
  w.files = files;
  std::vector<Step> plan;
  if (s.catalogueOp) plan.push_back(Purge());
  Outcome o = RunPlan(w, plan);
  EXPECT_EQ(o.ending, "") << "the restart did not run";
  if (!o.ending.empty()) return "";
  const Files& started = o.segments[0].filesAtEnd;
  CatalogueFiles atStart = ReadCatalogueFiles(started, s.dataDrive, w);
  EXPECT_FALSE(HasLeftovers(atStart)) << "start-up left a half-done commit";
  EXPECT_EQ(CatalogueState(atStart), CatalogueOf(s, files)) << "start-up did not finish the commit by its rule";
  if (s.catalogueOp) {
    CatalogueView before = ViewCatalogue(atStart.dta, atStart.dt2);
    CatalogueFiles purgedFiles = ReadCatalogueFiles(o.files, s.dataDrive, w);
    CatalogueView purged = ViewCatalogue(purgedFiles.dta, purgedFiles.dt2);
    EXPECT_EQ(Join(WholenessProblems(before, false)), "") << "the catalogue at the restart";
    EXPECT_EQ(Join(WholenessProblems(purged, true)), "") << "the catalogue after the purge";
    EXPECT_EQ(purged.entries, before.entries) << "the purge lost or duplicated entries";
    EXPECT_EQ(purged.disks.size(), before.disks.size());
  }
  return StateOf(s, started);
}

// The old state, the new one, and for a catalogue change the states between its commits
// (a disk deleted from the naming dialogue before the same name is read afresh).
std::set<std::string> AllowedStates(const Scenario& s, const std::vector<Files>& snapshots) {
  std::set<std::string> allowed = {StateOf(s, s.world.files), StateOf(s, snapshots.back())};
  if (s.catalogueOp)
    for (const Files& f : snapshots)
      if (!HasLeftovers(ReadCatalogueFiles(f, s.dataDrive, s.world))) allowed.insert(StateOf(s, f));
  return allowed;
}

struct Tally {
  int failedWrites = 0;
  int kills = 0;
  int oldStates = 0;
  int newStates = 0;
  int falseAlarms = 0;
  int recoveryKills = 0;
};

void Print(const std::string& what, const Tally& t) {
  std::printf("[ proof    ] %-36s %3d failed writes, %3d kills (old %d, new %d after a kill)", what.c_str(),
              t.failedWrites, t.kills, t.oldStates, t.newStates);
  if (t.recoveryKills) std::printf(", %d kills during the recovery", t.recoveryKills);
  std::printf(t.falseAlarms ? ", %d known false alarms\n" : "\n", t.falseAlarms);
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  }
};

// ---- a read-only folder, a full, write-protected or missing diskette ----

struct Environment {
  std::string name;
  Scenario scenario;
  std::function<void(ProofRig&)> fault;  // before the run
  const char* message;                   // part of the fault text shown; none: the data-disk prompt
  bool madeAfterAll = false;             // the diskette was put back and the change made
};

// The files with every diskette that was taken out put back into its drive.
Files WithDisksBack(const Scenario& s, Files files) {
  for (const auto& [letter, path] : s.world.images)
    if (!files.count(path)) files[path] = s.world.files.at(path);
  return files;
}

Step WithDataDiskTakenOut(Step s, bool putBack) {
  s.atConfirm = [](ProofRig& r) { r.fs.files.erase("/data.img"); };
  if (putBack) {
    const Bytes image = DataDisketteWorld(false).files.at("/data.img");
    s.atDataDisk = [image](ProofRig& r) { r.fs.files["/data.img"] = image; };
    s.dataDisk = "\r";
  }
  return s;
}

std::vector<Environment> Environments() {
  std::vector<Environment> list;
  auto readOnly = [](ProofRig& r) { r.fs.SetReadOnly("/c"); };
  for (const Scenario& s : Scenarios()) {
    if (s.dataDrive != 'C' || s.name.rfind("list file", 0) == 0) continue;
    const char* message = s.name == "parameter save"                 ? "could not be written"
                          : s.name == "first add to a new catalogue" ? nullptr
                                                                     : "cannot be written (read-only)";
    list.push_back({"read-only data folder: " + s.name, s, readOnly, message});
  }
  const Step addDelta = ReadDisk(Disks().delta, "DELTA");
  const World onDiskette = DataDisketteWorld(false);
  list.push_back({"full data diskette: add", CatalogueChange("add", DataDisketteWorld(true), addDelta, 'B'), {},
                  "disk is full"});
  list.push_back({"full data diskette: purge", CatalogueChange("purge", DataDisketteWorld(true), Purge(), 'B'), {},
                  "disk is full"});
  list.push_back({"write-protected data diskette: add", CatalogueChange("add", onDiskette, addDelta, 'B'),
                  [](ProofRig& r) { r.fs.SetReadOnly("/data.img"); }, "read-only"});
  list.push_back({"data diskette taken out before the add", CatalogueChange("add", onDiskette, addDelta, 'B'),
                  [](ProofRig& r) { r.fs.files.erase("/data.img"); }, nullptr});
  list.push_back({"data diskette taken out during the add",
                  CatalogueChange("add", onDiskette, WithDataDiskTakenOut(addDelta, false), 'B'), {}, "not changed"});
  list.push_back({"data diskette taken out during the add and put back",
                  CatalogueChange("add", onDiskette, WithDataDiskTakenOut(addDelta, true), 'B'), {}, nullptr, true});
  {
    Step read = ReadDisk(Disks().delta, "DELTA");
    read.atMenu = [](ProofRig& r) { r.fs.files.erase("/a.img"); };
    read.names = 0;
    list.push_back({"diskette to read taken out", CatalogueChange("add", BaseWorld(), read), {},
                    "Error reading drive A:"});
  }
  World fullA = BaseWorld();
  fullA.files["/a.img"] = FullDiskette("LISTS", {}, 0);
  list.push_back({"full diskette for the list file",
                  OtherChange("list file", fullA, Choose('3', "ALPHA"), ListOnDiskette), {}, "is full"});
  World listA = BaseWorld();
  listA.files["/a.img"] = Disks().lists;
  list.push_back({"write-protected diskette for the list file",
                  OtherChange("list file", listA, Choose('3', "ALPHA"), ListOnDiskette),
                  [](ProofRig& r) { r.fs.SetReadOnly("/a.img"); }, "write-protected"});
  list.push_back({"no diskette for the list file",
                  OtherChange("list file", listA, Choose('3', "ALPHA"), ListOnDiskette),
                  [](ProofRig& r) { r.fs.files.erase("/a.img"); }, "not saved"});
  {
    World w = BaseWorld();
    w.files["/b/DIR-LIST"] = ToBytes("an old list\r\n");
    Step s = Choose('3', "BETA");
    s.drive = 'B';
    list.push_back({"read-only folder for the list file", OtherChange("list file", w, s, ListOnFolder),
                    [](ProofRig& r) { r.fs.SetReadOnly("/b"); }, "write-protected"});
  }
  return list;
}

TEST_F(Faults, AReadOnlyFullOrMissingDiskChangesNothingAndSaysSo) {
  for (const Environment& e : Environments()) {
    SCOPED_TRACE(e.name);
    const Scenario& s = e.scenario;
    const Outcome clean = RunPlan(s.world, s.op);
    ASSERT_EQ(clean.ending, "");
    const Outcome o = RunPlan(s.world, s.op, e.fault);
    ASSERT_EQ(o.ending, "");
    const Segment& op = o.segments[1];
    const std::string expected = StateOf(s, e.madeAfterAll ? clean.files : s.world.files);
    EXPECT_EQ(StateOf(s, WithDisksBack(s, op.filesAtEnd)), expected);
    if (!s.catalogueOp) {
      EXPECT_EQ(CatalogueOf(s, o.files), CatalogueOf(s, s.world.files));
    }
    if (e.message) {
      bool shown = false;
      for (const std::string& row : op.failures) shown = shown || row.find(e.message) != std::string::npos;
      EXPECT_TRUE(shown) << "expected \"" << e.message << "\" among:\n" << Join(op.failures);
    } else {
      EXPECT_EQ(Join(op.failures), "");
      // The prompt names the missing data disk; where the operation itself asks for it, once more.
      EXPECT_GT(op.dataDiskPrompts, e.madeAfterAll ? 0 : clean.segments[1].dataDiskPrompts)
          << "the data-disk prompt was not shown";
    }
    ExpectRestart(s, WithDisksBack(s, o.files));
  }
}

// A commit cut off with its journal written, met by a start from a read-only folder: it cannot
// be finished, so the program stops at start-up naming the file and changes nothing.
TEST_F(Faults, AHalfDoneCommitThatCannotBeFinishedStopsTheStartUp) {
  const Scenario s = CatalogueChange("add", BaseWorld(), ReadDisk(Disks().delta, "DELTA"));
  const Outcome clean = RunPlan(s.world, s.op, {}, true);
  ASSERT_EQ(clean.ending, "");
  int tried = 0;
  for (const Files& f : clean.snapshots) {
    if (!ReadCatalogueFiles(f, 'C', s.world).journal) continue;
    ++tried;
    World w = s.world;
    w.files = f;
    const Outcome o = RunPlan(w, {}, [](ProofRig& r) { r.fs.SetReadOnly("/c"); });
    EXPECT_EQ(o.ending, "stopped: QZ9.dt2: an interrupted change to the catalog cannot be finished (QZ9.dtj remains)");
    EXPECT_EQ(WithoutLockFile(o.files), WithoutLockFile(f));
    ExpectRestart(s, f);
  }
  EXPECT_GT(tried, 0);
}

// Every write of the operation fails in turn (and then every write of the purge after it).
TEST_F(Faults, EveryWriteFailsInTurn) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.name);
    std::vector<Step> plan = s.op;
    if (s.catalogueOp) plan.push_back(Purge());
    const Outcome clean = RunPlan(s.world, plan);
    ASSERT_EQ(clean.ending, "");
    const std::string oldState = StateOf(s, s.world.files);
    const std::string newState = StateOf(s, clean.segments[1].filesAtEnd);
    ASSERT_NE(oldState, newState) << "the operation changed nothing";
    ASSERT_TRUE(clean.segments[1].failures.empty()) << Join(clean.segments[1].failures);
    const std::set<std::string> allowed = AllowedStates(s, RunPlan(s.world, s.op, {}, true).snapshots);

    Tally tally;
    for (int n = 1; n < 1000; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " fails");
      const Outcome o = RunPlan(s.world, plan, [n](ProofRig& r) { r.fs.FailAfter(n); });
      if (o.mutations < n) break;
      ++tally.failedWrites;
      ASSERT_EQ(o.ending, "");
      const Segment& op = o.segments[1];
      const std::string afterOp = StateOf(s, op.filesAtEnd);
      ASSERT_TRUE(allowed.count(afterOp)) << "neither the old nor the new state:\n" << afterOp;
      if (afterOp != newState) {
        EXPECT_TRUE(Reported(op, clean.segments[1])) << "a change that was not made went unreported";
      } else if (!op.failures.empty()) {
        if (s.knownFalseAlarm.empty())
          ADD_FAILURE() << "a change that was made was reported as failed:\n" << Join(op.failures);
        else
          ++tally.falseAlarms;
      }
      if (!s.catalogueOp) {
        EXPECT_EQ(CatalogueOf(s, o.files), CatalogueOf(s, s.world.files)) << "the catalogue changed";
      } else {
        // The purge that follows works from what the program holds in memory: it must
        // give what a purge after a fresh start over the same files gives.
        const Segment& purge = o.segments[2];
        const Outcome reference = RunPlan([&] {
          World w = s.world;
          w.files = op.filesAtEnd;
          return w;
        }(), {Purge()});
        ASSERT_EQ(reference.ending, "");
        const std::string purged = StateOf(s, reference.files);
        const std::string afterPurge = StateOf(s, purge.filesAtEnd);
        if (purged == afterOp) {
          // A purge of a purged catalogue rewrites the same bytes: made or not, nothing tells.
          EXPECT_EQ(afterPurge, afterOp);
        } else if (afterPurge == purged) {
          EXPECT_EQ(Join(purge.failures), "") << "a purge that was made was reported as failed";
        } else {
          EXPECT_EQ(afterPurge, afterOp) << "the purge after the fault left neither its old nor its new state";
          EXPECT_TRUE(Reported(purge, clean.segments[2])) << "a purge that was not made went unreported";
        }
      }
      ExpectRestart(s, o.files);
    }
    EXPECT_GT(tally.failedWrites, 0);
    Print(s.name, tally);
  }
}

// The process dies between any two writes: the restart finds the old or the new state.
TEST_F(Faults, AKillBetweenAnyTwoWritesLeavesTheOldOrTheNewState) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.name);
    const Outcome clean = RunPlan(s.world, s.op, {}, true);
    ASSERT_EQ(clean.ending, "");
    const std::string oldState = StateOf(s, s.world.files);
    const std::string newState = StateOf(s, clean.files);
    const std::set<std::string> allowed = AllowedStates(s, clean.snapshots);

    Tally tally;
    std::set<int> shapes;
    std::vector<Files> kills = {s.world.files};
    kills.insert(kills.end(), clean.snapshots.begin(), clean.snapshots.end());
    for (std::size_t k = 0; k < kills.size(); ++k) {
      SCOPED_TRACE("killed after write " + std::to_string(k));
      ++tally.kills;
      const std::string found = ExpectRestart(s, kills[k]);
      EXPECT_TRUE(allowed.count(found)) << "neither the old nor the new state:\n" << found;
      tally.oldStates += found == oldState;
      tally.newStates += found == newState;
      if (!s.catalogueOp) {
        EXPECT_EQ(CatalogueOf(s, kills[k]), CatalogueOf(s, s.world.files));
        continue;
      }
      // Killed again while the start-up finishes the half-done commit: the next start
      // still comes to the same catalogue.
      // Once for each set of leftover files: a diskette's commit copies in many writes.
      const CatalogueFiles left = ReadCatalogueFiles(kills[k], s.dataDrive, s.world);
      const int shape = (left.pendingDta ? 1 : 0) | (left.pendingDt2 ? 2 : 0) | (left.marker ? 4 : 0) |
                        (left.journal ? 8 : 0) | (left.journal && left.dt2 != ReadCatalogueFiles(s.world.files, s.dataDrive, s.world).dt2 ? 16 : 0);
      if (!shape || !shapes.insert(shape).second) continue;
      World w = s.world;
      w.files = kills[k];
      const Outcome recovery = RunPlan(w, {}, {}, true);
      ASSERT_EQ(recovery.ending, "");
      for (std::size_t j = 0; j + 1 < recovery.snapshots.size(); ++j) {
        SCOPED_TRACE("and again after write " + std::to_string(j + 1) + " of the recovery");
        ++tally.recoveryKills;
        EXPECT_EQ(ExpectRestart(s, recovery.snapshots[j]), found);
      }
    }
    EXPECT_GT(tally.oldStates, 0);
    EXPECT_GT(tally.newStates, 0);
    Print(s.name, tally);
  }
}

}  // namespace
}  // namespace qz9::test
