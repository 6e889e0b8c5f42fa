// qz9-import as a user runs it: a folder of images made by mkfs.fat and mtools, the catalogue
// it writes compared byte for byte with the one qz9-read's option 1 writes for the same disks,
// a second run, the update, exit codes, kills at random moments and two runs at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "catalog_files.h"
#include "session.h"

namespace qz9::e2e {
namespace {

// Generates disk images in a workspace, runs qz9-import on them through a shell or a terminal, and
// judges the run by its output lines, its exit status and the catalogue bytes it leaves. Prepare
// has to come before a successful run, since it places the parameter file in the folder RunImport
// then works in. CatalogueIn loads the result as two strings, which are compared with a reference:
// either a qz9-read session driven key by key, or an undisturbed import into a sibling folder.
// Where a run is killed midway, DisksOf takes the catalogue apart, so that single disks can be
// compared before the set is complete.
const std::string Import = std::string(QZ9_PROGRAM_DIR) + "/qz9-import";
// The sequence xterm-like terminals send for Ctrl-End; typed at the disk name prompt just before
// the name itself.
constexpr const char* CtrlEnd = "\x1b[1;5F";

// File i holds the tag and i * 100 x's, so sizes differ within a disk and contents differ between
// tags: Files("g", 3) gives F1.TXT, F2.TXT and F3.TXT of 101, 201 and 301 bytes.
std::vector<ImageFile> Files(const std::string& tag, int n) {
  std::vector<ImageFile> files;
  for (int i = 1; i <= n; ++i) files.push_back({"F" + std::to_string(i) + ".TXT", tag + std::string(i * 100, 'x')});
  return files;
}

// One image and the name the import is expected to report for it; the name is an expectation, not
// an input to the import.
struct Disk {
  std::string file;  // in images/
  ImageLayout layout;
  std::string name;  // the name the rules give it
};

// Labelled and unlabelled disks of the four kinds, a label two disks share, a subdirectory.
std::vector<Disk> Collection() {
  // The order matters: the tests pair these entries by index with the lines the import prints.
  // GAMES goes to disk01, so disk03 with the same label becomes GAMES-2, and disk02 without a
  // label takes its file name in capitals. Moving an entry or renaming a file can change the
  // expected names.
  return {
      {"disk01.img", {360, "GAMES", Files("g", 3), {"SAVES"}}, "GAMES"},
      {"disk02.img", {180, "", Files("u", 2), {}}, "DISK02"},
      {"disk03.img", {160, "GAMES", Files("h", 1), {}}, "GAMES-2"},
      {"disk10.img", {320, "UTILS", Files("t", 4), {}}, "UTILS"},
  };
}

// A catalogue folder with the shipped parameter file; the images beside it.
void Prepare(Workspace& ws, const std::string& at) { ws.PlaceParameterFile(at + "/c"); }

// Runs in at/c, so with a one-level name such as "imp" the path ../../images leads to images/ at
// the workspace root. The args go to the shell unquoted, which lets callers pass several arguments
// and redirections in one string; a path with spaces would need its own quoting.
CommandResult RunImport(Workspace& ws, const std::string& at, const std::string& args) {
  return RunCommand("cd " + ShellQuote(ws.PathOf(at + "/c")) + " && " + ShellQuote(Import) + " " + args);
}

// What sqlite3 answers about the collection file of a catalogue folder; nothing when there
// is none (a run killed before its first disk's rows), which sqlite3 would make empty, or
// when it has no tables yet (a run killed between making the file and committing its tables).
std::string Sql(Workspace& ws, const std::string& at, const std::string& query) {
  if (!ws.Exists(at + "/c/QZ9.db")) return "";
  const std::string sqlite = "sqlite3 -batch " + ShellQuote(ws.PathOf(at + "/c/QZ9.db")) + " ";
  const CommandResult tables = RunCommand(sqlite + ShellQuote("SELECT count(*) FROM sqlite_master WHERE name = 'disks'"));
  EXPECT_EQ(tables.status, 0) << tables.output;
  if (tables.output == "0\n") return "";
  const CommandResult r = RunCommand(sqlite + ShellQuote(query));
  EXPECT_EQ(r.status, 0) << r.output;  // an error never passes for rows
  return r.output;
}

// Both files as raw bytes. The defaulted comparison covers the two members, so equality means byte
// for byte in index and records.
struct Catalogue {
  std::string index;
  std::string records;
  bool operator==(const Catalogue&) const = default;
};

// A file that is not found leaves its member empty, so two folders without a catalogue compare
// equal. A test that could meet that case must first check that its reference is not empty.
Catalogue CatalogueIn(Workspace& ws, const std::string& folder) {
  Catalogue c;
  if (std::string i = ws.Find(folder, "QZ9.DT2"); !i.empty()) c.index = ws.ReadFile(i);
  if (std::string r = ws.Find(folder, "QZ9.DTA"); !r.empty()) c.records = ws.ReadFile(r);
  return c;
}

// Option 1 of qz9-read over the disks in drive A's changer, each named as given.
void AddThroughOption1(Workspace& ws, const std::string& at, const std::vector<std::string>& images,
                       const std::vector<std::string>& names, int dos) {
  std::vector<std::string> args;
  // Repeating --drive A= with one image each loads the disks in the order in which the names are
  // typed below.
  for (const std::string& image : images) args.insert(args.end(), {"--drive", "A=" + image});
  args.insert(args.end(), {"--dos", std::to_string(dos)});
  RunOptions options = ProgramIn(ws, args);
  // Overwrites an argument by position so that drive C is at/c. This depends on the order in which
  // ProgramIn builds its list; a change there has to be followed here and in the update test.
  options.args[3] = "C=" + ws.PathOf(at + "/c");
  Terminal t(options);
  ReachMenu(t, dos);
  // A failed ASSERT inside a helper returns from that helper alone, so the failure flag is checked
  // after each one, and callers of this function check it again.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  t.Type("1");
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
    t.Type("a");
    // A 9-sector disk under DOS 1 shows its warning and a pause first.
    ASSERT_TRUE(t.WaitFor([&] {
      return t.ScreenText().find("Name or Number of disk being read:") != std::string::npos ||
             t.ScreenText().find(PauseText) != std::string::npos;
    })) << t.Describe();
    // The pause comes before the name prompt, so it is dismissed first; a disk without the warning
    // goes straight on.
    if (t.ScreenText().find(PauseText) != std::string::npos) t.Type(Enter);
    ASSERT_TRUE(t.WaitForText(10, 20, "Name or Number of disk being read:")) << t.Describe();
    t.Settle();
    t.Type(CtrlEnd);
    t.Type(names[i] + "\r");
    // The data disk is asked for on the first add of the session and not again; waiting for it on
    // a later disk would run into the time limit.
    if (i == 0) {
      ASSERT_TRUE(t.WaitForText(25, 15, DataDiskPrompt)) << t.Describe();
      t.Type(Enter);
    }
    ConfirmAdd(t);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
    // Typed once the drive prompt is back, so that the next "a" reads the following image and not
    // the same one again.
    t.Type(CtrlF4);
  }
  EscThenQuit(t);
}

// The parameter is the DOS version, given to both programs so that they read the disks under the
// same rules.
class ImportCollection : public ::testing::TestWithParam<int> {};

TEST_P(ImportCollection, TheCatalogueEqualsOption1sAndASecondRunChangesNoByte) {
  const int dos = GetParam();
  Workspace ws;
  std::vector<std::string> images, names, expected;
  for (const Disk& d : Collection()) {
    images.push_back(ws.MakeImage("images/" + d.file, d.layout));
    names.push_back(d.name);
  }
  ws.WriteFile("images/notes.txt", "not an image");
  ws.WriteFile("images/zz-flux.img", std::string("SCP\x18", 4) + std::string(1000, '\0'));
  Prepare(ws, "imp");
  Prepare(ws, "read");

  CommandResult first = RunImport(ws, "imp", "--dos " + std::to_string(dos) + " ../../images 2>/dev/null");
  EXPECT_EQ(first.status, 1) << first.output;  // the flux image is skipped
  std::vector<std::string> lines;
  const std::vector<std::string> entries = {"5", "3", "2", "5"};
  for (std::size_t i = 0; i < names.size(); ++i)
    lines.push_back("added " + names[i] + " ../../images/" + Collection()[i].file + " " + entries[i] + " entries");
  lines.insert(lines.end(), {
                                "skipped ../../images/zz-flux.img: a flux image (SCP): convert it to a sector image first",
                                "5 images: 4 added, 0 updated, 0 unchanged, 1 skipped, 0 refused, 1 passed over",
                            });
  EXPECT_EQ(Lines(first.output), lines);

  AddThroughOption1(ws, "read", images, names, dos);
  ASSERT_FALSE(HasFatalFailure());
  const Catalogue imported = CatalogueIn(ws, "imp/c"), read = CatalogueIn(ws, "read/c");
  ASSERT_FALSE(read.index.empty());
  EXPECT_EQ(imported.index, read.index);
  EXPECT_EQ(imported.records, read.records);
  // Option 1 from an image drive writes the collection file's rows as the import does.
  auto rows = [&ws](const std::string& at, const std::string& query) { return Sql(ws, at, query); };
  const char* files = "SELECT * FROM files ORDER BY disk, rowid";
  const char* disks = "SELECT name, listing, label, kind, image, format, image_size, image_mtime, sha256, sha1, md5, crc32 "
                      "FROM disks ORDER BY name";
  EXPECT_NE(rows("imp", files), "");
  EXPECT_EQ(rows("read", files), rows("imp", files));
  EXPECT_EQ(rows("read", disks), rows("imp", disks));

  CommandResult second = RunImport(ws, "imp", "--dos " + std::to_string(dos) + " ../../images 2>/dev/null");
  EXPECT_EQ(Lines(second.output).back(),
            "5 images: 0 added, 0 updated, 4 unchanged, 1 skipped, 0 refused, 1 passed over");
  EXPECT_EQ(CatalogueIn(ws, "imp/c"), imported);
}

// The suffix makes the test names end in Dos2 and Dos1; GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Dos, ImportCollection, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return "Dos" + std::to_string(p.param); });

// The same disks packed as the archives of old diskettes hold them (a zip of two, a gzipped
// image, an ImageDisk copy made by dsktrans, a tar): the catalogue equals the raw images' one.
TEST(Import, ArchivesAndContainersGiveTheCatalogueOfTheRawImages) {
  if (RunCommand("command -v dsktrans zip tar gzip").status != 0) GTEST_SKIP() << "dsktrans, zip, tar or gzip missing";
  Workspace ws;
  const std::vector<Disk> disks = Collection();
  for (const Disk& d : disks) ws.MakeImage("raw/" + d.file, d.layout);
  const std::string raw = ws.PathOf("raw"), packed = ws.PathOf("packed");
  // The prefixes a-, b- and c- keep the packed disks in the order of the raw ones, so the shared
  // label again gives GAMES to disk01 and GAMES-2 to disk03. Other archive names could swap the
  // two and make the catalogues differ.
  const std::string made = RunCommand(
      "mkdir -p " + ShellQuote(packed) + " && cd " + ShellQuote(raw) +
      " && zip -q " + ShellQuote(packed + "/a-pair.zip") + " disk01.img disk02.img" +
      " && gzip -c disk03.img > " + ShellQuote(packed + "/b-disk03.img.gz") +
      " && dsktrans -otype imd disk10.img " + ShellQuote(packed + "/c-disk10.imd") + " > /dev/null 2>&1").output;
  // The commands are chained with &&, so the file made by the last one shows that the earlier ones
  // succeeded too.
  ASSERT_TRUE(std::filesystem::exists(packed + "/c-disk10.imd")) << made;
  Prepare(ws, "imp");
  Prepare(ws, "raw");
  CommandResult plain = RunImport(ws, "raw", "../../raw");
  ASSERT_EQ(plain.status, 0) << plain.output;
  CommandResult first = RunImport(ws, "imp", "../../packed");
  EXPECT_EQ(first.status, 0) << first.output;
  // A disk inside a zip is reported as archive/member and named after the member: disk02.img in
  // a-pair.zip becomes DISK02. A gzipped image has no member part in its path.
  EXPECT_EQ(Lines(first.output), (std::vector<std::string>{
                                     "added GAMES ../../packed/a-pair.zip/disk01.img 5 entries",
                                     "added DISK02 ../../packed/a-pair.zip/disk02.img 3 entries",
                                     "added GAMES-2 ../../packed/b-disk03.img.gz 2 entries",
                                     "added UTILS ../../packed/c-disk10.imd 5 entries",
                                     "4 images: 4 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over",
                                 }));
  EXPECT_EQ(CatalogueIn(ws, "imp/c"), CatalogueIn(ws, "raw/c"));

  // A tar of the raw images is read as the same disks: nothing changes.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(raw) + " && tar cf " + ShellQuote(ws.PathOf("all.tar")) + " *.img").status, 0);
  CommandResult again = RunImport(ws, "imp", "../../all.tar");
  // The disks now come from another path and another container, yet count as unchanged: where an
  // image was read from does not make it a new disk.
  EXPECT_EQ(Lines(again.output).back(), "4 images: 0 added, 0 updated, 4 unchanged, 0 skipped, 0 refused, 0 passed over");
  EXPECT_EQ(CatalogueIn(ws, "imp/c"), CatalogueIn(ws, "raw/c"));
}

TEST(Import, UpdateMergesAsOption1sChoice2) {
  Workspace ws;
  std::vector<std::string> images;
  for (const Disk& d : Collection()) images.push_back(ws.MakeImage("images/" + d.file, d.layout));
  Prepare(ws, "imp");
  ASSERT_EQ(RunImport(ws, "imp", "--no-descriptions ../../images").status, 0);
  // The same catalogue for qz9-read, then one disk changes: a file gone, one new, one grown.
  ws.WriteFile("read/c/QZ9-PGM.DTA", ws.ReadFile("imp/c/QZ9-PGM.DTA"));
  // The copies are taken before the update below, so both programs start from the same catalogue
  // and meet the same changed image.
  ws.WriteFile("read/c/QZ9.dt2", CatalogueIn(ws, "imp/c").index);
  ws.WriteFile("read/c/QZ9.dta", CatalogueIn(ws, "imp/c").records);
  const std::string changed = ws.PathOf("images/disk02.img");
  ASSERT_EQ(RunCommand("mdel -i " + ShellQuote(changed) + " ::F1.TXT && echo new > " + ShellQuote(ws.PathOf("n.txt")) +
                       " && mcopy -i " + ShellQuote(changed) + " " + ShellQuote(ws.PathOf("n.txt")) + " ::NEW.TXT")
                .status,
            0);

  CommandResult update = RunImport(ws, "imp", "--update ../../images/disk02.img");
  EXPECT_EQ(update.status, 0) << update.output;
  // +1 is NEW.TXT and -1 is F1.TXT; F2.TXT was not touched and is in neither count.
  EXPECT_EQ(Lines(update.output),
            (std::vector<std::string>{"updated DISK02 ../../images/disk02.img +1 -1",
                                      "1 image: 0 added, 1 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over"}));

  RunOptions options = ProgramIn(ws, {"--drive", "A=" + changed});
  options.args[3] = "C=" + ws.PathOf("read/c");
  Terminal t(options);
  ReachMenu(t);
  t.Type("1");
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  t.Type("a");
  ASSERT_TRUE(t.WaitForText(10, 20, "Name or Number of disk being read:")) << t.Describe();
  t.Settle();
  t.Type(CtrlEnd);
  // Typing the name already in the catalogue is what brings up the choice; another name would add
  // a second disk instead of merging.
  t.Type("DISK02\r");
  ASSERT_TRUE(t.WaitForText(10, 27, "Name already used.")) << t.Describe();
  t.Type("2");
  ASSERT_TRUE(t.WaitForText(25, 29, "press")) << t.Describe();
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  EscThenQuit(t);
  EXPECT_EQ(CatalogueIn(ws, "imp/c"), CatalogueIn(ws, "read/c"));
}

TEST(Import, UpdateMergesIntoTheDiskTheCollectionFileSaysWasReadFromTheImage) {
  Workspace ws;
  for (const Disk& d : Collection()) ws.MakeImage("images/" + d.file, d.layout);
  Prepare(ws, "imp");
  ASSERT_EQ(RunImport(ws, "imp", "../../images").status, 0);
  // disk03 (GAMES-2) changes; disk01 (GAMES) has the same label.
  const std::string changed = ws.PathOf("images/disk03.img");
  ASSERT_EQ(RunCommand("echo new > " + ShellQuote(ws.PathOf("n.txt")) + " && mcopy -i " + ShellQuote(changed) + " " +
                       ShellQuote(ws.PathOf("n.txt")) + " ::NEW.TXT")
                .status,
            0);
  const std::string gamesBefore = Sql(ws, "imp", "SELECT listing FROM disks WHERE name = 'GAMES';");
  CommandResult update = RunImport(ws, "imp", "--update ../../images");
  EXPECT_EQ(update.status, 0) << update.output;
  const std::vector<std::string> lines = Lines(update.output);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "unchanged GAMES ../../images/disk01.img"), lines.end()) << update.output;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "updated GAMES-2 ../../images/disk03.img +1 -0"), lines.end())
      << update.output;
  EXPECT_EQ(Sql(ws, "imp", "SELECT listing FROM disks WHERE name = 'GAMES';"), gamesBefore);
  // Run again: nothing changes.
  const Catalogue after = CatalogueIn(ws, "imp/c");
  EXPECT_EQ(Lines(RunImport(ws, "imp", "--update ../../images").output).back(),
            "4 images: 0 added, 0 updated, 4 unchanged, 0 skipped, 0 refused, 0 passed over");
  EXPECT_EQ(CatalogueIn(ws, "imp/c"), after);
}

TEST(Import, ExitCodes) {
  Workspace ws;
  ws.MakeImage("images/a.img", {360, "A", Files("a", 1), {}});
  Prepare(ws, "imp");
  const struct {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"../../images", 0, "1 image: 1 added"},
      {"../../images/a.img ../../nothing.img", 1, "skipped ../../nothing.img: no such file or folder"},
      {"--frobnicate ../../images", 2, "unknown option '--frobnicate'"},
      {"", 2, "no PATH given"},
      {"--name title ../../images", 2, "--name wants label or file"},
      {"../../images --update", 2, "options go before the PATHs"},
      {"--help", 0, "Usage: qz9-import [OPTION]... PATH..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CommandResult r = RunImport(ws, "imp", c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // A folder without the parameter file takes the default one installed with the programs
  // (the source tree's, for a build tree), says so once, and makes the catalogue.
  ws.Folder("bare/c");
  CommandResult bare = RunImport(ws, "bare", "../../images");
  EXPECT_EQ(bare.status, 0) << bare.output;
  const std::string note = "the default parameter file " + std::filesystem::canonical(QZ9_SOURCE_DIR "/demo/QZ9-PGM.DTA").string();
  EXPECT_NE(bare.output.find(note), std::string::npos) << bare.output;
  EXPECT_EQ(bare.output.find(note), bare.output.rfind(note)) << bare.output;
  EXPECT_TRUE(std::filesystem::exists(ws.PathOf("bare/c/QZ9.dt2")));
  EXPECT_FALSE(std::filesystem::exists(ws.PathOf("bare/c/QZ9-PGM.DTA")));
}

// The link images/again points to its own parent, so following it blindly would descend through
// again/again without end. The repeat is reported but is no error: the status stays 0 and one
// image is counted.
TEST(Import, AFolderLinkingBackToItselfIsReadOnce) {
  Workspace ws;
  ws.MakeImage("images/a.img", {360, "A", Files("a", 1), {}});
  std::filesystem::create_directory_symlink(ws.PathOf("images"), ws.PathOf("images/again"));
  Prepare(ws, "imp");
  CommandResult r = RunImport(ws, "imp", "../../images");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("added A ../../images/a.img 2 entries"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("../../images/again: a folder met again"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 image: 1 added"), std::string::npos) << r.output;
}

// Many small disks, all labelled so that every add is the same whatever came before.
std::vector<std::string> ManyDisks(Workspace& ws, int n) {
  std::vector<std::string> images;
  for (int i = 1; i <= n; ++i) {
    // Three digits with leading zeros make name order equal to number order up to 999, and the
    // label matches the file name.
    char label[16];
    std::snprintf(label, sizeof label, "D%03d", i);
    // Disks hold 1 to 3 files in turn: D001 has 2, D002 has 3, D003 has 1.
    images.push_back(ws.MakeImage("images/" + std::string(label) + ".img", {160, label, Files(label, 1 + i % 3), {}}));
  }
  return images;
}

// Each disk's records by name, through the index's ranges; empty when a record in use belongs
// to no disk of the index (a half-added disk).
std::map<std::string, std::string> DisksOf(const Catalogue& c, bool& whole) {
  // The second index line gives the number of records in use and the entries follow. After its
  // first character, an entry has the name in columns 0-7 and its first and last record numbers in
  // columns 38-42 and 43-47. Records are 82 bytes, counted from 1, so record 3 starts at byte 164.
  // An empty index counts as whole, since a run may be killed before its first disk is in.
  std::map<std::string, std::string> disks;
  whole = true;
  if (c.index.empty()) return disks;
  std::vector<std::string> lines = Lines(c.index);
  int records = std::stoi(lines.at(1));
  // One element more than there are records, so that record numbers index it directly; element 0
  // stays unused.
  std::vector<bool> owned(static_cast<std::size_t>(records) + 1);
  for (std::size_t l = 2; l < lines.size() && lines[l].size() >= 50; ++l) {
    const std::string entry = lines[l].substr(1, 48);
    const std::string name = entry.substr(0, 8);
    const int first = std::stoi(entry.substr(38, 5)), last = std::stoi(entry.substr(43, 5));
    for (int n = first; n <= last && n <= records; ++n) {
      const std::string r = c.records.substr(static_cast<std::size_t>(n - 1) * 82, 82);
      // A range may span records of other disks; the name in bytes 12-19 of the record decides
      // whose it is.
      if (r.substr(12, 8) != name) continue;
      owned[static_cast<std::size_t>(n)] = true;
      disks[name] += r;
    }
  }
  for (int n = 1; n <= records; ++n) whole = whole && owned[static_cast<std::size_t>(n)];
  // The end mark, a backslash and Ctrl-Z, must stand right after the last record in use: with 10
  // records, at byte 820. This ties the count in the index to the contents of the records file.
  whole = whole && c.records.substr(static_cast<std::size_t>(records) * 82, 2) == "\\\x1A";
  return disks;
}

TEST(Import, AKillAtARandomMomentLeavesWholeDisksAndTheNextRunFinishesTheSet) {
  Workspace ws;
  ManyDisks(ws, 40);
  Prepare(ws, "clean");
  ASSERT_EQ(RunImport(ws, "clean", "../../images").status, 0);
  const Catalogue reference = CatalogueIn(ws, "clean/c");
  bool whole = false;
  const auto referenceDisks = DisksOf(reference, whole);
  ASSERT_TRUE(whole);
  std::mt19937 random(20261225);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string at = "kill" + std::to_string(round);
    Prepare(ws, at);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(ws.PathOf(at + "/c").c_str()) != 0) _exit(127);
      freopen("/dev/null", "w", stdout);
      execl(Import.c_str(), Import.c_str(), "../../images", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 150000)(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // What the next start finds: an interrupted commit is finished or rolled back by it.
    CommandResult look = RunImport(ws, at, "--dry-run ../../images");
    EXPECT_EQ(look.status, 0) << look.output;
    const auto disks = DisksOf(CatalogueIn(ws, at + "/c"), whole);
    EXPECT_TRUE(whole);
    for (const auto& [name, records] : disks) EXPECT_EQ(records, referenceDisks.at(name)) << name;
    // The collection file shows no disk the index does not hold, and a disk's rows count only
    // where they are the rows of its records: its listing, sha256sum over bytes 0-11 and
    // 66-79 of each of its records now, calls them current only when they are the reference's.
    std::set<std::string> held;
    for (const auto& [name, records] : disks) {
      std::string slices;
      for (std::size_t r = 0; r + 82 <= records.size(); r += 82) slices += records.substr(r, 12) + records.substr(r + 66, 14);
      ws.WriteFile("slices", slices);
      std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
      held.insert(trimmed);
      const std::string fingerprint = RunCommand("sha256sum " + ShellQuote(ws.PathOf("slices"))).output.substr(0, 64);
      const std::string current = "SELECT path FROM files WHERE disk = '" + trimmed +
                                  "' AND (SELECT listing FROM disks WHERE name = '" + trimmed + "') = '" + fingerprint +
                                  "' ORDER BY rowid";
      const std::string rows = Sql(ws, at, current);
      if (!rows.empty()) {
        EXPECT_EQ(rows, Sql(ws, "clean", current)) << name;
      }
    }
    for (const std::string& name : Lines(Sql(ws, at, "SELECT name FROM disks")))
      EXPECT_TRUE(held.count(name)) << name << " has rows but is not in the index";
    EXPECT_EQ(RunImport(ws, at, "../../images").status, 0);
    EXPECT_EQ(CatalogueIn(ws, at + "/c"), reference);
    // The next run brings the collection file level.
    const char* all = "SELECT d.name, d.listing, f.path, f.sha256 FROM disks d JOIN files f ON f.disk = d.name ORDER BY 1, f.rowid";
    EXPECT_EQ(Sql(ws, at, all), Sql(ws, "clean", all));
  }
}

TEST(Import, TwoRunsAtOnceAddEveryDiskOnce) {
  Workspace ws;
  ManyDisks(ws, 30);
  Prepare(ws, "clean");
  ASSERT_EQ(RunImport(ws, "clean", "../../images").status, 0);
  Prepare(ws, "both");
  const std::string command = "cd " + ShellQuote(ws.PathOf("both/c")) + " && " + ShellQuote(Import) + " ../../images";
  // Each redirection follows the cd in its own subshell, so the two text files land in both/c. The
  // wait holds the shell until both runs have ended and their output is complete.
  CommandResult r = RunCommand("(" + command + " > one.txt) & (" + command + " > two.txt) & wait");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(CatalogueIn(ws, "both/c"), CatalogueIn(ws, "clean/c"));
  // Between them the two runs added each disk once.
  const std::string one = ws.ReadFile("both/c/one.txt"), two = ws.ReadFile("both/c/two.txt");
  int added = 0;
  for (const std::string& text : {one, two})
    for (const std::string& line : Lines(text)) added += line.rfind("added ", 0) == 0 ? 1 : 0;
  // A disk added by both runs would push the sum above 30, one added by neither would leave it
  // below; how the disks are shared out between the runs does not matter.
  EXPECT_EQ(added, 30) << one << two;
}

TEST(Import, TheProgressLineIsOnATerminalOnlyAndGoesAway) {
  Workspace ws;
  ManyDisks(ws, 12);
  Prepare(ws, "imp");
  RunOptions options;
  options.program = Import;
  options.workDir = ws.PathOf("imp/c");
  options.args = {"../../images"};
  Terminal t(options);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 0);
  // The progress was drawn ("n/12 ...") and every line after it stands alone.
  EXPECT_NE(t.Transcript().find("/12 "), std::string::npos);
  EXPECT_NE(t.Transcript().find(" elapsed "), std::string::npos);
  // The 12 added lines fill rows 1 to 12 and the summary row 13. Leftovers of the progress line
  // would show up in these rows or in row 14. D001 has 2 files, hence 3 entries.
  EXPECT_EQ(t.ScreenRow(1), "added D001 ../../images/D001.img 3 entries");
  EXPECT_EQ(t.ScreenRow(13), "12 images: 12 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over");
  EXPECT_EQ(t.ScreenRow(14), "");
  // Not a terminal: nothing on standard error.
  CommandResult quiet = RunImport(ws, "imp", "../../images 2>&1 >/dev/null");
  // Redirections apply from left to right: standard error goes to the captured output first, then
  // standard output is dropped. The other order would discard both and prove nothing.
  EXPECT_EQ(quiet.output, "");
}

TEST(Import, CtrlCDuringTheProgressLineLeavesTheTerminalSane) {
  Workspace ws;
  ManyDisks(ws, 60);
  Prepare(ws, "imp");
  RunOptions options;
  options.program = Import;
  options.workDir = ws.PathOf("imp/c");
  options.args = {"../../images"};
  Terminal t(options);
  // Looks in the transcript and not on the screen, because the progress line may already have been
  // wiped again.
  ASSERT_TRUE(t.WaitFor([&] { return t.Transcript().find(" elapsed ") != std::string::npos; })) << t.Describe();
  t.Type(CtrlC);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  // The run may end normally before the key takes effect, so a plain exit with 0 is accepted
  // beside death by a signal.
  EXPECT_TRUE(WIFSIGNALED(t.WaitStatus()) || WEXITSTATUS(t.WaitStatus()) == 0) << t.WaitStatus();
  // The progress line is taken away; the terminal's modes are as the program found them.
  EXPECT_EQ(t.ScreenRow(t.Cursor().first), "") << t.Describe();
  const termios modes = t.Modes();
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(t.CursorVisible());
  // Whatever was added is whole, and the next run finishes the set.
  CommandResult next = RunImport(ws, "imp", "../../images");
  EXPECT_EQ(next.status, 0) << next.output;
  // Only the total is compared, since the split between added and unchanged depends on how far the
  // interrupted run came.
  EXPECT_NE(next.output.find("60 images: "), std::string::npos) << next.output;
}

// Here the disks are still to be added, whereas the similar check after the terminal run finds
// them already in the catalogue.
TEST(Import, NothingOfTheProgressWithoutATerminal) {
  Workspace ws;
  ManyDisks(ws, 2);
  Prepare(ws, "imp");
  // Not a terminal: nothing on standard error.
  CommandResult quiet = RunImport(ws, "imp", "../../images 2>&1 >/dev/null");
  EXPECT_EQ(quiet.output, "");
}

}  // namespace
}  // namespace qz9::e2e
