// Whole import runs over a machine in memory: the parameter file on drive C, images made by
// mkfs.fat and mtools in /images, a file store that can be killed at its n-th write.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"
#include "store/store.h"
#include "import/importer.h"
#include "app/context.h"
#include "support/disk_images.h"
#include "testing/memory_machine.h"
#include "testing/test_context.h"

namespace qz9::test {

// Thrown where the process would have died: before the write it was killed at.
struct ImportKilled : std::runtime_error {
  ImportKilled() : std::runtime_error("killed") {}
};

// The memory store, with a kill before its n-th changing call (0: never).
class KillableFs : public HostFs {
 public:
  // The wrapped store is held by reference and must outlive this object; in ImportRig it belongs
  // to mm, which is declared first.
  explicit KillableFs(MemoryFs& fs) : fs_(fs) {}
  // Reads, listings, locks and Writable pass through uncounted, so the number of a write depends
  // only on the changing calls made before it.
  Kind Stat(const std::string& path) override { return fs_.Stat(path); }
  std::optional<std::vector<std::string>> List(const std::string& dir) override { return fs_.List(dir); }
  std::optional<Bytes> Read(const std::string& path) override { return fs_.Read(path); }
  std::optional<Bytes> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) override {
    return fs_.ReadAt(path, offset, count);
  }
  bool ReplaceAtomically(const std::string& path, const Bytes& bytes) override {
    // Counting comes before the forwarded call, so a kill leaves the store as the previous change
    // left it: the write at which the run dies has no effect at all, rather than a partial one.
    Change();
    return fs_.ReplaceAtomically(path, bytes);
  }
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override {
    Change();
    return fs_.WriteAt(path, offset, bytes);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    Change();
    return fs_.Rename(from, to);
  }
  bool Remove(const std::string& path) override {
    Change();
    return fs_.Remove(path);
  }
  bool Writable(const std::string& path) override { return fs_.Writable(path); }
  std::unique_ptr<FileLock> Lock(const std::string& path, LockMode mode, int waitMs,
                                 std::string* refusal = nullptr) override {
    return fs_.Lock(path, mode, waitMs, refusal);
  }

  // Compared with the running total in changes, not with a count per run. To kill the n-th write
  // of the next run, a test sets this to changes + n.
  int killAt = 0;
  // Lives as long as the rig and is not reset by Import. The recovery inside Index() goes through
  // the same store, so writes made there count too.
  int changes = 0;

 private:
  void Change() {
    ++changes;
    // The equality fires once: with killAt = 5 the fifth changing call throws and a sixth would go
    // through, so a later run on the same store is not stopped again.
    if (killAt > 0 && changes == killAt) throw ImportKilled();
  }
  MemoryFs& fs_;
};

// What one run left behind. status keeps -1 when the run was killed, because ImportImages then
// returned no value; out and err still hold the text written up to that moment.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  bool killed = false;
};

// A machine whose store outlives a single run: each Import builds its own Context over the same
// members, so a second call finds what the first left in the files, as a new process would.
// Between calls, tests change images and catalogue files through fs(), PutImage and PutFile.
class ImportRig {
 public:
  // The DOS version goes to both the memory machine and the drives, so the two agree; a test
  // passes 1 to get the behaviour of the first DOS.
  explicit ImportRig(int dosVersion = 2);
  MemoryFs& fs() { return mm.fs; }
  // An image made by the tools, placed at /images/<name>.
  void PutImage(const std::string& name, const DiskLayout& layout);
  // Writes to the memory store itself, past KillableFs, so preparing a rig does not shift the
  // numbers of the writes.
  void PutFile(const std::string& path, const Bytes& bytes) { mm.fs.Put(path, bytes); }
  // One run of qz9-import over paths (default /images) with the batch start-up.
  RunResult Import(ImportRequest request);
  RunResult Import(std::vector<std::string> paths = {"/images"}) {
    ImportRequest r;
    r.paths = std::move(paths);
    return Import(r);
  }
  // The catalogue's files as the next start finds them (an interrupted commit finished).
  std::string Index();
  std::string Records();
  // Every file of drive C but the lock file.
  std::map<std::string, Bytes> Files();

  // Borrowed, not owned: the object must stay alive until Import returns.
  Progress* progress = nullptr;  // given to the run when set
  // The order of these members matters, because they are initialised as declared: killable binds
  // mm.fs, drives is given killable, and machine is built from parts of mm and from drives. Moving
  // one up would use a member before it is constructed.
  MemoryMachine mm;
  KillableFs killable{mm.fs};
  Drives drives{killable, 2};
  Machine machine;
};

// Each disk's records by disk name (in record order), read with the index's ranges; fails
// the test when a record in use belongs to no disk of the index or the end marker is missing.
std::map<std::string, std::vector<std::string>> WholeDisks(const std::string& index, const std::string& records);

namespace {

Bytes ShippedParameterFile() {
  // Binary mode keeps the bytes as they are on disk. QZ9_SOURCE_DIR must be defined by the build,
  // and the file is read from the source tree, so the tests run with the parameter file of the
  // demo folder.
  std::ifstream in(std::string(QZ9_SOURCE_DIR) + "/demo/QZ9-PGM.DTA", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return ToBytes(bytes.str());
}

// What a memory stream caught; its buffer is final once the stream is closed.
std::string Captured(std::FILE* f, char*& buffer, std::size_t& size) {
  // The stream sets the caller's buffer and size when it is flushed or closed. Both are taken by
  // reference so that the lines below read the values after fclose, not the null pointer and zero
  // they began with.
  std::fclose(f);
  // The explicit size keeps any NUL bytes a run may have printed; building from the pointer alone
  // would stop at the first one.
  std::string text(buffer, size);
  // The memory of open_memstream comes from malloc and is the caller's to release, once the stream
  // is closed.
  std::free(buffer);
  return text;
}

}  // namespace

ImportRig::ImportRig(int dosVersion)
    : mm(true, dosVersion),
      drives(killable, dosVersion),
      machine{mm.display, mm.keyboard, mm.speaker, mm.clock, mm.printer, mm.launcher, drives, mm.options} {
  // Drive C is the folder /c of the store, which is why C:QZ9.DTA and paths such as /c/QZ9.dta in
  // the tests speak of the same catalogue.
  drives.MapFolder('C', "/c");
  drives.SetCurrent('C');
  mm.fs.AddDirectory("/images");
  // The one file on drive C before the first import; a run that adds nothing must leave it the
  // only one besides the lock file.
  mm.fs.Put("/c/QZ9-PGM.DTA", ShippedParameterFile());
}

// MakeImage needs the outside tools, so each test checks ToolsAvailable() and skips itself before
// it builds an image.
void ImportRig::PutImage(const std::string& name, const DiskLayout& layout) { mm.fs.Put("/images/" + name, MakeImage(layout)); }

// Start-up and import run in one go, with both outputs caught in memory. A start that is not ready
// ends with status 1 and its message on err; otherwise the status is that of ImportImages.
RunResult ImportRig::Import(ImportRequest request) {
  RunResult result;
  char* outBuffer = nullptr;
  char* errBuffer = nullptr;
  std::size_t outSize = 0, errSize = 0;
  // Both streams are opened outside the try block, so that a killed run still reaches the two
  // Captured calls, which close them and free their buffers.
  std::FILE* out = open_memstream(&outBuffer, &outSize);
  std::FILE* err = open_memstream(&errBuffer, &errSize);
  try {
    // The context and the start are local to the try block. When a kill is thrown they are
    // destroyed before the handler runs, and the next call begins with new ones: what carries over
    // is the machine and its store.
    Context p(machine);
    BatchStart start = StartBatchProgram(p, true, LockMode::Exclusive);
    if (start.outcome != BatchStart::Outcome::Ready) {
      std::fprintf(err, "%s\n", start.message.c_str());
      result.status = 1;
    } else {
      ImportOutput output;
      output.out = out;
      output.err = err;
      // No waiting for a lock that is held, so a test with a competing lock gets its answer at
      // once.
      output.lockWaitMs = 0;
      output.progress = progress;
      result.status = ImportImages(p, request, output);
    }
  } catch (const ImportKilled&) {
    result.killed = true;
  }
  result.out = Captured(out, outBuffer, outSize);
  result.err = Captured(err, errBuffer, errSize);
  return result;
}

// Builds a context of its own with the built-in parameters and the data file name QZ9, then lets
// RecoverCatalog finish what an interrupted run left. The call can therefore change the store. A
// missing index gives an empty string.
std::string ImportRig::Index() {
  Context p(machine);
  FillBuiltInParameters(p.ParameterTable);
  p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
  RecoverCatalog(p);
  auto bytes = drives.ReadFile("C:QZ9.DT2");
  return bytes ? ToString(*bytes) : std::string();
}

std::string ImportRig::Records() {
  // Called for its recovery, with the text dropped: the record file must not be read while a
  // commit is half done, or it would not match the index.
  Index();
  auto bytes = drives.ReadFile("C:QZ9.DTA");
  return bytes ? ToString(*bytes) : std::string();
}

// Takes the files as they lie, without the recovery that Index() does, so a comparison before and
// after a run is byte for byte and also shows a file added or removed.
std::map<std::string, Bytes> ImportRig::Files() {
  std::map<std::string, Bytes> files;
  for (const auto& [path, bytes] : mm.fs.files)
    if (path.rfind("/c/", 0) == 0 && path != "/c/QZ9.lck") files[path] = bytes;
  return files;
}

// The tests' check of the catalogue's invariants: each disk name occurs once, each record in use
// falls to a disk, and the end marker follows the last record. Names are cut or padded to eight
// characters, so callers look up "SECOND  " or use Fit(name, 8).
std::map<std::string, std::vector<std::string>> WholeDisks(const std::string& index, const std::string& records) {
  std::map<std::string, std::vector<std::string>> disks;
  if (index.empty()) {
    // With no index the record file may be empty or hold just its end marker, a backslash and
    // 0x1A; records that no index describes fail the test.
    EXPECT_TRUE(records.empty() || records.substr(0, 2) == "\\\x1A") << "records without an index";
    return disks;
  }
  IndexParse parsed = ParseIndexFile(ToBytes(index));
  EXPECT_EQ(parsed.outcome, IndexParse::Outcome::Ok) << parsed.error;
  const DiskIndex& x = parsed.index;
  // Records and disks are numbered from 1, hence the extra place; element 0 stays unused.
  std::vector<bool> owned(static_cast<std::size_t>(x.recordCount) + 1, false);
  for (int d = 1; d <= x.diskCount; ++d) {
    const DiskIndexEntry& e = x.entries[static_cast<std::size_t>(d)];
    const std::string name = Fit(e.text, 8);
    // This check must come before the next line, where operator[] creates the entry and would make
    // every disk look like a duplicate. A disk without records still ends up in the result, with
    // an empty list.
    EXPECT_EQ(disks.count(name), 0u) << "disk " << name << " twice";
    std::vector<std::string>& list = disks[name];
    // The range is also cut at 1 and at recordCount, so a wrong entry in the index leaves records
    // unowned, to be reported below, instead of reaching beyond the counted records.
    for (int n = e.firstRecord; n >= 1 && n <= e.lastRecord && n <= x.recordCount; ++n) {
      // Record n starts at (n - 1) * RecordSize. A record has 82 bytes, 80 of fields and a line
      // end, so record 3 starts at byte 164.
      std::string r = records.substr(static_cast<std::size_t>(n - 1) * RecordSize, RecordSize);
      // A range may span records of other disks, so the name in bytes 12 to 19 decides. After the
      // merge in the update test WORK runs from 1 to 6, while records 4 and 5 belong to OTHER.
      // Deleted records carry slashes there and match no name.
      if (r.substr(12, 8) != name) continue;
      owned[static_cast<std::size_t>(n)] = true;
      list.push_back(r);
    }
  }
  for (int n = 1; n <= x.recordCount; ++n) {
    std::string r = records.substr(static_cast<std::size_t>(n - 1) * RecordSize, RecordSize);
    // A record that no disk claims is allowed if it is deleted; anything else is a record lost
    // from the index.
    EXPECT_TRUE(owned[static_cast<std::size_t>(n)] || r.substr(0, 80) == DeletedPattern)
        << "record " << n << " belongs to no disk: " << r.substr(0, 20);
  }
  EXPECT_EQ(records.substr(static_cast<std::size_t>(x.recordCount) * RecordSize, 2), "\\\x1A") << "no end marker";
  return disks;
}


namespace {

// One record as the format places its fields.
std::string Rec(const std::string& file12, const std::string& disk, const std::string& category,
                const std::string& description, const std::string& date, const std::string& size) {
  // Right-aligns the size in six places: " 5" becomes five spaces and a 5. The min keeps the
  // unsigned subtraction from wrapping when the text is longer than six characters.
  std::string sizeField = std::string(6 - std::min<std::size_t>(6, size.size()), ' ') + size;
  // The widths 12, 8, 10, 36, 8 and 6 add up to 80, and the line end makes 82. The category thus
  // starts at byte 20 and the description at byte 30, offsets that other tests use as plain
  // numbers.
  return Fit(file12, 12) + Fit(disk, 8) + Fit(category, 10) + Fit(description, 36) + Fit(date, 8) + sizeField + "\r\n";
}

// File i holds the tag and ten times i further characters, so Files("a", 3) gives sizes 11, 21 and
// 31. Tags of different length make disks of different sizes, which the tests use to tell disks
// apart; tags of equal length change the contents alone.
std::vector<DiskFile> Files(const std::string& tag, int n) {
  std::vector<DiskFile> files;
  for (int i = 1; i <= n; ++i) files.emplace_back("F" + std::to_string(i) + ".TXT", tag + std::string(i * 10, 'x'));
  return files;
}

// Three labelled disks; a labelled set keeps every add free of made-up volume-name rows.
void PutLabelledSet(ImportRig& rig) {
  // The label is an entry as well: ALPHA has it and three files, so 4; BETA has it, two files and
  // the folder SUB, so 4; GAMMA has it and four files, so 5.
  rig.PutImage("disk1.img", DiskLayout(360, "ALPHA", Files("a", 3)));
  rig.PutImage("disk2.img", DiskLayout(180, "BETA", Files("b", 2), {"SUB"}));
  // The 10 in the name checks the order of a folder: the runs expect it after disk2, by number,
  // where a plain text order would put it before.
  rig.PutImage("disk10.img", DiskLayout(320, "GAMMA", Files("c", 4)));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // On a last line without a line end, end is npos and the count becomes huge; substr cuts it at
    // the end of the text. A final line end adds no empty line, so back() is the last printed
    // line.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Importing the same folder twice must be idempotent: the second run recognises every disk by its
// contents and leaves the files of drive C byte for byte alone.
TEST(ImportRun, ASecondRunChangesNoByte) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  PutLabelledSet(rig);
  // A file that is no image does not spoil the status; it shows up as "1 passed over" and is not
  // among the 3 images.
  rig.PutFile("/images/notes.txt", ToBytes("not an image"));
  RunResult first = rig.Import();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Lines(first.out), (std::vector<std::string>{
                                  "added ALPHA /images/disk1.img 4 entries",
                                  "added BETA /images/disk2.img 4 entries",
                                  "added GAMMA /images/disk10.img 5 entries",
                                  "3 images: 3 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 1 passed over",
                              }));
  const auto files = rig.Files();
  RunResult second = rig.Import();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(Lines(second.out), (std::vector<std::string>{
                                   "unchanged ALPHA /images/disk1.img",
                                   "unchanged BETA /images/disk2.img",
                                   "unchanged GAMMA /images/disk10.img",
                                   "3 images: 0 added, 0 updated, 3 unchanged, 0 skipped, 0 refused, 1 passed over",
                               }));
  EXPECT_EQ(rig.Files(), files);
}

// Two members of one name in a zip (python's zipfile writes them, with a warning) are two
// diskettes: each added, the second shown with "#2"; a second run finds both unchanged.
TEST(ImportRun, TwoMembersOfOneNameInAnArchiveAreTwoDisks) {
  if (!ToolsAvailable() || RunTool("command -v python3").status != 0) GTEST_SKIP() << "mkfs.fat, mtools, python3 needed";
  TempDir dir;
  WriteBytes(dir.File("one.img"), MakeImage(DiskLayout(360, "ONE", Files("1", 1))));
  WriteBytes(dir.File("two.img"), MakeImage(DiskLayout(360, "TWO", Files("22", 2))));
  // Both files are stored under the member name disk.img. Their labels and numbers of files
  // differ, so the output shows which member became which disk.
  ASSERT_EQ(RunTool("cd " + ShellQuote(dir.Path()) +
                    " && python3 -W ignore -c \"import zipfile; z = zipfile.ZipFile('same.zip', 'w'); "
                    "z.write('one.img', 'disk.img'); z.write('two.img', 'disk.img'); z.close()\"")
                .status,
            0);
  ImportRig rig;
  rig.PutFile("/images/same.zip", ReadBytes(dir.File("same.zip")));
  RunResult first = rig.Import();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Lines(first.out), (std::vector<std::string>{
                                  "added ONE /images/same.zip/disk.img 2 entries",
                                  "added TWO /images/same.zip/disk.img#2 3 entries",
                                  "2 images: 2 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over",
                              }));
  RunResult second = rig.Import();
  EXPECT_EQ(Lines(second.out), (std::vector<std::string>{
                                   "unchanged ONE /images/same.zip/disk.img",
                                   "unchanged TWO /images/same.zip/disk.img#2",
                                   "2 images: 0 added, 0 updated, 2 unchanged, 0 skipped, 0 refused, 0 passed over",
                               }));
}

// The progress line's clock runs from the start of the run: an archive met on the way adds its
// images to the total and leaves the clock be. The clock here goes on by one second each time
// it is read.
TEST(ImportRun, TheProgressClockRunsFromTheStartOfTheRun) {
  if (!ToolsAvailable() || RunTool("command -v zip").status != 0) GTEST_SKIP() << "mkfs.fat, mtools, zip needed";
  ImportRig rig;
  TempDir dir;
  WriteBytes(dir.File("x.img"), MakeImage(DiskLayout(360, "XDISK", Files("1", 1))));
  WriteBytes(dir.File("y.img"), MakeImage(DiskLayout(360, "YDISK", Files("22", 1))));
  // The folder shows three things to read: a.img, b.zip and c.img. Opening the archive replaces
  // its one place by its two members, so the total goes from 3 to 4 after the first image is done.
  ASSERT_EQ(RunTool("cd " + ShellQuote(dir.Path()) + " && zip -q b.zip x.img y.img").status, 0);
  rig.PutImage("a.img", DiskLayout(360, "ADISK", Files("333", 1)));
  rig.PutFile("/images/b.zip", ReadBytes(dir.File("b.zip")));
  rig.PutImage("c.img", DiskLayout(360, "CDISK", Files("4444", 1)));
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* line = open_memstream(&buffer, &size);
  double now = 0;
  // Readings come out as 1, 2, 3 and so on, without real time passing. If the clock were set anew
  // at the archive, a later elapsed time would fall back and the comparison at the end would fail.
  Progress progress(line, 200, 0, [&] { return now += 1; });
  rig.progress = &progress;
  RunResult run = rig.Import();
  EXPECT_EQ(run.status, 0) << run.err;
  std::fclose(line);
  // Read after fclose on purpose, as in Captured: before that the buffer and size may not be up to
  // date.
  const std::string shown(buffer, size);
  std::free(buffer);
  // Each line: "DONE/TOTAL PATH  M:SS elapsed  RATE/s  M:SS left".
  std::vector<std::string> heads;
  std::vector<int> elapsed;
  // Each redraw begins with a carriage return and its text ends at the next escape character. The
  // loop walks from one carriage return to the next.
  for (std::size_t at = shown.find('\r'); at != std::string::npos; at = shown.find('\r', at + 1)) {
    const std::string text = shown.substr(at + 1, shown.find('\x1b', at) - at - 1);
    const std::size_t clock = text.find(" elapsed");
    // A redraw without an elapsed time is no progress line and is left out of both lists.
    if (clock == std::string::npos) continue;
    heads.push_back(text.substr(0, text.find(' ')));
    // Cuts out the word just before " elapsed": rfind gives the space in front of it, and the
    // difference of the two positions, less one, is its length.
    const std::string mss = text.substr(text.rfind(' ', clock - 1) + 1, clock - text.rfind(' ', clock - 1) - 1);
    // Minutes times 60 plus seconds, so 1:05 becomes 65 and the times can be compared as numbers.
    elapsed.push_back(std::stoi(mss.substr(0, mss.find(':'))) * 60 + std::stoi(mss.substr(mss.find(':') + 1)));
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"0/3", "1/4", "2/4", "3/4"}));
  // Fixes the number of lines first; with fewer than two times the loop below would compare
  // nothing and pass.
  ASSERT_EQ(elapsed.size(), 4u);
  for (std::size_t i = 1; i < elapsed.size(); ++i) EXPECT_GT(elapsed[i], elapsed[i - 1]) << shown;
}

// An archive's files that are no diskette image (a readme, a zip inside the zip) are passed
// over and counted as a folder's are; a zip holding only a zip of an image says that the
// inner archive is not read.
TEST(ImportRun, AnArchivesOtherFilesArePassedOverAndCounted) {
  if (!ToolsAvailable() || RunTool("command -v zip").status != 0) GTEST_SKIP() << "mkfs.fat, mtools, zip needed";
  TempDir dir;
  WriteBytes(dir.File("disk.img"), MakeImage(DiskLayout(360, "INNER", Files("1", 1))));
  WriteBytes(dir.File("readme.txt"), ToBytes("read me"));
  // mixed.zip holds an image and two other files, nested.zip just an archive, none.zip just a
  // text.
  ASSERT_EQ(RunTool("cd " + ShellQuote(dir.Path()) + " && zip -q inner.zip disk.img && zip -q mixed.zip disk.img readme.txt inner.zip"
                    " && zip -q nested.zip inner.zip && zip -q none.zip readme.txt")
                .status,
            0);
  ImportRig rig;
  for (const char* name : {"mixed.zip", "nested.zip", "none.zip"})
    rig.PutFile(std::string("/images/") + name, ReadBytes(dir.File(name)));
  // The fifth file passed over: mixed.zip accounts for two, nested.zip and none.zip for one each,
  // and this one lies in the folder. An archive without an image counts as one skipped image, so
  // the total is 3.
  rig.PutFile("/images/notes.txt", ToBytes("a folder's own file"));
  RunResult run = rig.Import();
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "added INNER /images/mixed.zip/disk.img 2 entries",
                                "skipped /images/nested.zip: nested.zip: the archive holds no diskette image (inner.zip "
                                "inside it is an archive, not read inside another: unpack it first)",
                                "skipped /images/none.zip: none.zip: the archive holds no diskette image",
                                "3 images: 1 added, 0 updated, 0 unchanged, 2 skipped, 0 refused, 5 passed over",
                            }));
}

// One rule for a damaged layout, the one a write goes by: a 2.88M image whose parameter block
// claims 255 FATs is skipped as damaged, never added as an empty disk; an 8 GiB sparse member
// of a tar is refused by its size, as a file of that size is.
TEST(ImportRun, ADamagedLayoutAndAnOversizedMemberAreSaidSo) {
  if (!ToolsAvailable() || RunTool("command -v tar && command -v truncate").status != 0)
    GTEST_SKIP() << "mkfs.fat, mtools, tar needed";
  ImportRig rig;
  Bytes many = MakeImage(DiskLayout(2880, "MANYFATS", Files("1", 1)));
  // Offset 0x10 of the boot sector is the number of FATs, normally 2. The rest of the image stays
  // sound, so this byte alone must lead to the skip.
  many[0x10] = 255;
  rig.PutFile("/images/a-manyfats.img", many);
  TempDir dir;
  // Stored as a sparse file, the 8 GiB of zeros take next to no room in the archive, so the test
  // can load it into memory while the member still claims its full size.
  ASSERT_EQ(RunTool("cd " + ShellQuote(dir.Path()) + " && truncate -s 8G big.img && tar --sparse -cf b-sparse.tar big.img")
                .status,
            0);
  rig.PutFile("/images/b-sparse.tar", ReadBytes(dir.File("b-sparse.tar")));
  RunResult run = rig.Import();
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "skipped /images/a-manyfats.img: its layout is damaged (a FAT count of 255)",
                                "skipped /images/b-sparse.tar/big.img: big.img: it unpacks to more than 4 MB, more than "
                                "any diskette holds.",
                                "2 images: 0 added, 0 updated, 0 unchanged, 2 skipped, 0 refused, 0 passed over",
                            }));
}

// Images are taken in the order of their file names, which decides who gets which name. By a06 the
// name GAMES-2 belongs to a02, so its label is cut to six characters and becomes GAMES--2;
// games.img comes last and finds GAMES and GAMES-2 taken, so it becomes GAMES-3.
TEST(ImportRun, NamesThatClashTakeTheNextFreeNameOfTheSeries) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  // Each disk differs from the others by one file's size; the label or file name gives the name.
  std::vector<std::pair<std::string, DiskLayout>> images = {
      {"a01.img", DiskLayout(360, "GAMES", Files("1", 1))},
      {"a02.img", DiskLayout(360, "GAMES", Files("22", 1))},
      {"a03.img", DiskLayout(360, "", Files("333", 1))},          // file name A03
      {"games.img", DiskLayout(360, "", Files("4444", 1))},       // file name GAMES: GAMES-3
      {"a05.img", DiskLayout(360, "GAMES", Files("1", 1))},       // the same as a01: unchanged
      {"a06.img", DiskLayout(360, "GAMES-2", Files("55555", 1))}, // GAMES-2 is taken: GAMES--2
  };
  // Ten disks of one label, with file sizes from 11 to 20, so no two are equal. The base gives way
  // to the number to stay within eight characters: LONGNA-9 is followed by LONGN-10. Numbering the
  // files from 11 to 20 keeps them in order.
  for (int i = 1; i <= 10; ++i)
    images.push_back({"b" + std::to_string(i + 10) + ".img", DiskLayout(360, "LONGNAME", Files(std::string(i, 'q'), 1))});
  for (const auto& [name, layout] : images) rig.PutImage(name, layout);
  RunResult run = rig.Import();
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {
      "added GAMES /images/a01.img 2 entries",     "added GAMES-2 /images/a02.img 2 entries",
      "added A03 /images/a03.img 2 entries",       "unchanged GAMES /images/a05.img",
      "added GAMES--2 /images/a06.img 2 entries",  "added LONGNAME /images/b11.img 2 entries",
      "added LONGNA-2 /images/b12.img 2 entries",  "added LONGNA-3 /images/b13.img 2 entries",
      "added LONGNA-4 /images/b14.img 2 entries",  "added LONGNA-5 /images/b15.img 2 entries",
      "added LONGNA-6 /images/b16.img 2 entries",  "added LONGNA-7 /images/b17.img 2 entries",
      "added LONGNA-8 /images/b18.img 2 entries",  "added LONGNA-9 /images/b19.img 2 entries",
      "added LONGN-10 /images/b20.img 2 entries",  "added GAMES-3 /images/games.img 2 entries",
      "16 images: 15 added, 0 updated, 1 unchanged, 0 skipped, 0 refused, 0 passed over",
  };
  EXPECT_EQ(Lines(run.out), expected);
  // Run again: every disk finds its equal, whichever name of the series it has.
  RunResult again = rig.Import();
  EXPECT_EQ(Lines(again.out).back(), "16 images: 0 added, 0 updated, 16 unchanged, 0 skipped, 0 refused, 0 passed over");

  // --name file: the file names, where a03 is unchanged and the others are new.
  ImportRequest byFile;
  // The output follows the order of the request here, not that of the names. The contents of a01
  // are already catalogued as GAMES, but a disk is looked for under its own name series, so A01 is
  // added.
  byFile.paths = {"/images/a03.img", "/images/a01.img"};
  byFile.naming.nameFromFile = true;
  RunResult named = rig.Import(byFile);
  EXPECT_EQ(Lines(named.out), (std::vector<std::string>{
                                  "unchanged A03 /images/a03.img",
                                  "added A01 /images/a01.img 2 entries",
                                  "2 images: 1 added, 0 updated, 1 unchanged, 0 skipped, 0 refused, 0 passed over",
                              }));
}

// One file is kept with a new size, one disappears and one is new. The merge must reuse the kept
// record, mark the missing one deleted in its place and append the new one, without moving the
// records of the other disk.
TEST(ImportRun, UpdateMergesTheChangedDiskIntoItsRecords) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  rig.PutImage("old.img", DiskLayout(360, "WORK", {DiskFile("KEEP.TXT", "same"), DiskFile("GONE.TXT", "old")}));
  rig.PutImage("other.img", DiskLayout(360, "OTHER", Files("o", 1)));
  ASSERT_EQ(rig.Import().status, 0);
  // A category and description given since (bytes 20 to 65 of KEEP.TXT's record) must survive.
  std::string records = rig.Records();
  const std::size_t keep = records.find("KEEP    .TXT");
  ASSERT_NE(keep, std::string::npos);
  // Starts after the name and the disk, 12 + 8 = 20, and covers the category and the description,
  // 10 + 36 = 46, so the record keeps its length.
  records.replace(keep + 20, 46, Fit("TEXTS", 10) + Fit("Kept through the merge", 36));
  // Must use the spelling the run gave the file. Under another mix of upper and lower case the
  // store would hold two files, and the next run would refuse the catalogue as ambiguous.
  rig.fs().Put("/c/QZ9.dta", ToBytes(records));

  rig.fs().files.erase("/images/old.img");
  rig.fs().files.erase("/images/other.img");
  // KEEP.TXT grows from 4 to 5 bytes. A changed file counts neither as added nor as removed, so
  // the expected "+1 -1" stands for NEW.TXT and GONE.TXT.
  rig.PutImage("new.img", DiskLayout(360, "WORK", {DiskFile("KEEP.TXT", "same!"), DiskFile("NEW.TXT", "new")}));
  ImportRequest update;
  update.paths = {"/images/new.img"};
  update.naming.update = true;
  RunResult run = rig.Import(update);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "updated WORK /images/new.img +1 -1",
                                "1 image: 0 added, 1 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over",
                            }));
  const std::string after = rig.Records();
  // Records: WORK's label, GONE (deleted), KEEP, OTHER's two, NEW appended, end marker.
  ASSERT_EQ(after.size(), 7u * RecordSize);
  // GONE.TXT keeps its place as 80 slashes. Taking the record out would shift all later ones and
  // break the ranges the index holds.
  EXPECT_EQ(after.substr(1 * RecordSize, RecordSize), std::string(80, '/') + "\r\n");
  // The size comes from the new image, while category and description stay as the user gave them.
  EXPECT_EQ(after.substr(2 * RecordSize, RecordSize),
            Rec("KEEP    .TXT", "WORK", "TEXTS", "Kept through the merge", "05/04/86", " 5"));
  EXPECT_EQ(after.substr(5 * RecordSize, RecordSize), Rec("NEW     .TXT", "WORK", "", "", "05/04/86", " 3"));
  EXPECT_EQ(after.substr(6 * RecordSize, 2), "\\\x1A");
  const std::string index = rig.Index();
  EXPECT_NE(index.find("\"WORK     Double-Sided 9-sect"), std::string::npos) << index;
  // The range of WORK now ends at the appended record 6 and so encloses the two records of OTHER.
  EXPECT_NE(index.find("    1    6\"\r\n"), std::string::npos) << index;
  // Called for its own checks; the result is not needed.
  WholeDisks(rig.Index(), after);

  // Without --update the changed disk is another disk: WORK-2.
  rig.PutImage("newer.img", DiskLayout(360, "WORK", Files("n", 1)));
  RunResult plain = rig.Import({"/images/newer.img"});
  EXPECT_EQ(Lines(plain.out).front(), "added WORK-2 /images/newer.img 2 entries");
}

// With update on, a disk must first be matched with its equal anywhere in the name series. Going
// by the first name alone, disk-2 would be merged into the records of disk-1.
TEST(ImportRun, UpdateMergesIntoTheDiskOfTheSeriesThatIsThisImage) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  // Two labels that give one name (DOS33DIS), and one label on two different disks.
  struct Case {
    std::string label1, label2, name1, name2;
  };
  // Names have at most eight characters, so both DOS33DISK labels give DOS33DIS, and the second is
  // shortened to DOS33D-2. GAMES2 leaves room for the suffix as it is.
  for (const Case& c : {Case{"DOS33DISK1", "DOS33DISK2", "DOS33DIS", "DOS33D-2"}, Case{"GAMES2", "GAMES2", "GAMES2", "GAMES2-2"}}) {
    SCOPED_TRACE(c.label1 + " " + c.label2);
    ImportRig rig;
    rig.PutImage("disk-1.img", DiskLayout(720, c.label1, Files("a", 3)));
    rig.PutImage("disk-2.img", DiskLayout(720, c.label2, Files("b", 5)));
    RunResult first = rig.Import();
    ASSERT_EQ(Lines(first.out), (std::vector<std::string>{
                                    "added " + c.name1 + " /images/disk-1.img 4 entries",
                                    "added " + c.name2 + " /images/disk-2.img 6 entries",
                                    "2 images: 2 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over",
                                }));
    const auto files = rig.Files();
    const std::vector<std::string> unchanged = {
        "unchanged " + c.name1 + " /images/disk-1.img",
        "unchanged " + c.name2 + " /images/disk-2.img",
        "2 images: 0 added, 0 updated, 2 unchanged, 0 skipped, 0 refused, 0 passed over",
    };
    ImportRequest update;
    update.paths = {"/images"};
    update.naming.update = true;
    ImportRequest dry = update;
    dry.dryRun = true;
    // The dry run goes first, against the untouched catalogue. The update runs twice to show that
    // the first left nothing behind that the second would take for a change.
    for (const ImportRequest& request : {dry, update, update}) {
      RunResult run = rig.Import(request);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(Lines(run.out), unchanged);
      EXPECT_EQ(rig.Files(), files);
    }
    // The second disk changed: a labelled one merges into its own disk; the merge leaves the
    // first disk's records as they were, and the next run finds both unchanged.
    if (c.label1 == c.label2) continue;
    const auto before = WholeDisks(rig.Index(), rig.Records());
    std::vector<DiskFile> more = Files("b", 5);
    more.emplace_back("NEW.TXT", "new");
    // Replaces the image under the same path: the five files are as before and one is new, so the
    // expected change is +1 -0.
    rig.PutImage("disk-2.img", DiskLayout(720, c.label2, more));
    RunResult merged = rig.Import(update);
    EXPECT_EQ(Lines(merged.out).at(1), "updated " + c.name2 + " /images/disk-2.img +1 -0");
    const auto after = WholeDisks(rig.Index(), rig.Records());
    // Comparing the whole list of records shows that the merge touched none of the other disk in
    // the series.
    EXPECT_EQ(after.at(Fit(c.name1, 8)), before.at(Fit(c.name1, 8)));
    EXPECT_EQ(after.at(Fit(c.name2, 8)).size(), before.at(Fit(c.name2, 8)).size() + 1);
    const auto changed = rig.Files();
    EXPECT_EQ(Lines(rig.Import(update).out), unchanged);
    EXPECT_EQ(rig.Files(), changed);
  }
}

// Without a readable index the records have no owner. Starting a new catalogue would overwrite
// them, so the run has to stop before it writes.
TEST(ImportRun, ARecordFileWithoutItsIndexIsRefusedAndNothingChanges) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  // The empty string stands for no index at all; the other text is an index whose counts cannot be
  // read.
  for (const char* index : {"", "x\r\n"}) {
    SCOPED_TRACE(*index ? "index counts unreadable" : "no index");
    ImportRig rig;
    rig.PutImage("one.img", DiskLayout(360, "ONE", Files("1", 2)));
    rig.PutImage("two.img", DiskLayout(360, "TWO", Files("2", 2)));
    ASSERT_EQ(rig.Import().status, 0);
    rig.fs().Remove("/c/QZ9.dt2");
    if (*index) rig.PutFile("/c/QZ9.dt2", ToBytes(index));
    rig.fs().files.erase("/images/one.img");
    // Gives the run a disk it would have to add, so unchanged files prove the refusal and not a
    // lack of work.
    rig.PutImage("three.img", DiskLayout(360, "THREE", Files("3", 2)));
    const auto files = rig.Files();
    RunResult run = rig.Import();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "QZ9.dta holds records but its index QZ9.dt2 is missing or unreadable: no new catalog is started "
              "over it (restore the index, or move the record file away)\n");
    // Not even a summary line is printed: the run ends before it reports on images.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(rig.Files(), files);
  }
}

TEST(ImportRun, ACatalogueFileSpeltTwoWaysIsAmbiguousAndNothingChanges) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  // Each differs from a file of the catalogue in upper and lower case alone. The memory store
  // keeps both spellings apart, so the run cannot know which of them is meant.
  for (const char* stray : {"/c/Qz9.Dt2", "/c/qz9.DTA", "/c/QZ9.LCK"}) {
    SCOPED_TRACE(stray);
    ImportRig rig;
    rig.PutImage("one.img", DiskLayout(360, "ONE", Files("1", 2)));
    ASSERT_EQ(rig.Import().status, 0);
    rig.PutImage("two.img", DiskLayout(360, "TWO", Files("2", 2)));
    rig.PutFile(stray, ToBytes("a stray file"));
    // The whole store is compared here, not Files(), because the lock file is one of the cases and
    // Files() leaves out /c/QZ9.lck.
    const auto files = rig.fs().files;
    RunResult run = rig.Import();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(" is spelt two ways in its folder ("), std::string::npos) << run.err;
    // Skips "/c/", since the message gives the bare file name.
    EXPECT_NE(run.err.find(stray + 3), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(rig.fs().files, files);
  }
}

TEST(ImportRun, ControlBytesOfFileNamesAreShownEscaped) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  // Holds terminal sequences: ESC ] 2 up to BEL sets a window title and ESC [2J clears the screen.
  // Printed raw, a file name could act on the terminal.
  const std::string evil = "x\x1b]2;OWNED\x07\x1b[2Jy";
  rig.PutImage(evil + ".img", DiskLayout(360, "EVIL", Files("e", 1)));
  rig.PutFile("/images/" + evil + "-bad.img", ToBytes("HXCPICFE" + std::string(600, '\0')));
  // The doubled backslashes are meant: the output has to contain the four visible characters \x1b,
  // not the byte.
  const std::string shown = "x\\x1b]2;OWNED\\x07\\x1b[2Jy";
  RunResult run = rig.Import();
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "skipped /images/" + shown + "-bad.img: a flux image (HFE): convert it to a sector image first",
                                "added EVIL /images/" + shown + ".img 2 entries",
                                "2 images: 1 added, 0 updated, 0 unchanged, 1 skipped, 0 refused, 0 passed over",
                            }));
  ImportRequest csv;
  csv.paths = {"/images"};
  csv.format = ImportFormat::Csv;
  // A dry run suffices for checking how paths look in the table and leaves the catalogue of the
  // first run alone.
  csv.dryRun = true;
  RunResult table = rig.Import(csv);
  EXPECT_NE(table.out.find("/images/" + shown + ".img"), std::string::npos) << table.out;
  // The progress line of a terminal, and a message with the path.
  EXPECT_EQ(Progress::Text(1, 2, "/images/" + evil + ".img", 1.0, 200).find('\x1b'), std::string::npos);
  for (const RunResult& r : {run, table}) {
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
  }
}

TEST(ImportRun, ARawImageCutShortIsAddedAndSaid) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  Bytes whole = MakeImage(DiskLayout(360, "CUT", Files("c", 2)));
  // What a catalogue needs lies at the front of the image: boot sector, FATs and directory end far
  // below 100000 bytes. The missing part is file contents, so the disk is added and the shortfall
  // goes to err as a note, with the status still 0.
  rig.PutFile("/images/cut.img", Bytes(whole.begin(), whole.begin() + 100000));  // the directory is whole
  rig.PutImage("whole.img", DiskLayout(360, "WHOLE", Files("w", 2)));
  RunResult run = rig.Import();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "added CUT /images/cut.img 3 entries",
                                "added WHOLE /images/whole.img 3 entries",
                                "2 images: 2 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over",
                            }));
  EXPECT_EQ(run.err, "qz9-import: /images/cut.img is cut short (100000 of the 368640 bytes of its kind)\n");
}

TEST(ImportRun, AnUpdateFromAnImageOfNoEntriesOverADiskThatHoldsSomeIsRefused) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  // Without a label the disk takes its name from the file, BLANK, and the image formatted again
  // has no entry whatever. A label would count as one.
  rig.PutImage("blank.img", DiskLayout(360, "", Files("b", 2)));
  ASSERT_EQ(rig.Import().status, 0);
  rig.PutImage("blank.img", DiskLayout(360, "", {}));  // the same diskette, formatted again
  const auto files = rig.Files();
  ImportRequest update;
  update.paths = {"/images"};
  update.naming.update = true;
  RunResult run = rig.Import(update);
  // The refusal makes the status 1, and the catalogue keeps the entries: an empty image could as
  // well be the wrong diskette.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.out).front(), "refused /images/blank.img: the image holds no entries: the update would mark "
                                    "every entry of BLANK deleted (update it with qz9-read, which asks)");
  EXPECT_EQ(rig.Files(), files);
}

TEST(ImportRun, DescriptionsComeFromTheDiskUnlessTurnedOff) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  for (bool descriptions : {true, false}) {
    SCOPED_TRACE(descriptions ? "with descriptions" : "--no-descriptions");
    ImportRig rig;
    rig.PutImage("first.img", DiskLayout(360, "FIRST", Files("f", 1)));
    // No label: the made-up volume-name row takes FILE_ID.DIZ's first line.
    rig.PutImage("second.img", DiskLayout(360, "",
                                        {DiskFile("DESCRIPT.ION", "readme.txt The manual\r\nDATA Saved games\r\n"),
                                         DiskFile("FILE_ID.DIZ", "Games of 1986\r\nby someone\r\n"),
                                         DiskFile("README.TXT", "r"), DiskFile("OTHER.TXT", "o")},
                                        {"DATA"}));
    ImportRequest request;
    request.paths = {"/images/first.img", "/images/second.img"};
    request.naming.descriptions = descriptions;
    ASSERT_EQ(rig.Import(request).status, 0);
    std::map<std::string, std::string> described;
    auto disks = WholeDisks(rig.Index(), rig.Records());
    // The key is padded to eight characters. Bytes 0 to 11 of a record are the file name and bytes
    // 30 to 65 the description.
    for (const std::string& r : disks["SECOND  "])
      described[r.substr(0, 12)] = r.substr(30, 36);
    const std::string blank(36, ' ');
    // The made-up volume-name row carries the name of the disk in the file name field, padded to
    // 12.
    EXPECT_EQ(described["SECOND      "], descriptions ? Fit("Games of 1986", 36) : blank);
    // DESCRIPT.ION spells the name in lower case and still matches README.TXT. The line for DATA
    // shows that a folder can be described too.
    EXPECT_EQ(described["README  .TXT"], descriptions ? Fit("The manual", 36) : blank);
    EXPECT_EQ(described["DATA        "], descriptions ? Fit("Saved games", 36) : blank);
    // No line of DESCRIPT.ION names this file, so its description stays blank with the option on
    // as well.
    EXPECT_EQ(described["OTHER   .TXT"], blank);
    EXPECT_EQ(described["DESCRIPT.ION"], blank);
  }
}

TEST(ImportRun, BadImagesAreSkippedAndLeaveNothingBehind) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  Bytes whole = MakeImage(DiskLayout(360, "CUT", Files("c", 2)));
  // Six sectors, numbered 0 to 5. On a 360K disk the boot sector and two FATs of two sectors come
  // first, so the directory starts at sector 5 and runs on to 11; reading fails at sector 6, as
  // the message says.
  rig.PutFile("/images/a-cut.img", Bytes(whole.begin(), whole.begin() + 6 * 512));  // the directory's end is gone
  Bytes noKind = whole;
  noKind[512] = 0xF8;  // the first FAT's media byte names no diskette kind,
  // Bytes 11 and 12 hold the sector size of the parameter block. At zero the block cannot stand in
  // for the unknown media byte.
  noKind[11] = 0;      // and the boot sector has no usable parameter block
  noKind[12] = 0;
  rig.PutFile("/images/b-nokind.img", noKind);
  // The length 7 is given because the text contains NUL bytes: a string built from the literal
  // alone would end after the fourth byte.
  rig.PutFile("/images/c-flux.img", ToBytes(std::string("SCP\x18\x00\x00\x00", 7) + std::string(600, '\0')));
  rig.PutFile("/images/d-hfe.img", ToBytes("HXCPICFE" + std::string(600, '\0')));
  rig.PutFile("/images/e-empty.img", Bytes{});
  rig.fs().AddDirectory("/images/f-emptyfolder");
  // The empty folder gives no line and is not counted, while the missing path is: five files and
  // /nowhere.img make 6 images.
  RunResult run = rig.Import({"/images", "/nowhere.img"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "skipped /images/a-cut.img: cannot be read (sector 6: sector not found)",
                                "skipped /images/b-nokind.img: no diskette of a known kind",
                                "skipped /images/c-flux.img: a flux image (SCP): convert it to a sector image first",
                                "skipped /images/d-hfe.img: a flux image (HFE): convert it to a sector image first",
                                "skipped /images/e-empty.img: cannot be read (sector 1: sector not found)",
                                "skipped /nowhere.img: no such file or folder",
                                "6 images: 0 added, 0 updated, 0 unchanged, 6 skipped, 0 refused, 0 passed over",
                            }));
  // Skipped images must not start a catalogue: there is neither an index nor a record file
  // afterwards.
  EXPECT_TRUE(rig.Files().size() == 1 && rig.Files().count("/c/QZ9-PGM.DTA")) << "only the parameter file";

  // An empty folder alone: nothing to do, nothing wrong.
  RunResult empty = rig.Import({"/images/f-emptyfolder"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "0 images: 0 added, 0 updated, 0 unchanged, 0 skipped, 0 refused, 0 passed over\n");
}

// Builds a nearly full catalogue by hand and checks that a disk that does not fit is refused as a
// whole, while a later and smaller one can still get in.
TEST(ImportRun, AFullCatalogueRefusesTheRestAndStaysWhole) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  for (bool byDisks : {true, false}) {
    SCOPED_TRACE(byDisks ? "disks" : "records");
    ImportRig rig;
    // A catalogue one disk short of the limit, or with room for 4 more records.
    DiskIndex x;
    std::string records;
    const int disks = byDisks ? MaxDisks - 1 : 1;
    const int perDisk = byDisks ? 1 : MaxRecords - 4;
    for (int d = 1; d <= disks; ++d) {
      char name[16];
      std::snprintf(name, sizeof name, "D%05d", d);
      // recordCount is still the count before this disk, so the range starts one after it. With
      // one record per disk, disk 2 gets the range 2 to 2; the count is raised once its records
      // are written.
      x.entries[static_cast<std::size_t>(d)] = {Fit(name, 8) + " Double-Sided 9-sect" + FreeSpacePart(300),
                                                x.recordCount + 1, x.recordCount + perDisk};
      for (int k = 0; k < perDisk; ++k) records += Rec("F" + std::to_string(k) + ".TXT", name, "", "", "01/01/86", " 1");
      x.recordCount += perDisk;
    }
    x.diskCount = disks;
    // The end marker fills a whole record of spaces after its two characters, as the record file
    // of a real run ends.
    records += Rec("\\\x1A", "", "", "", "", "").substr(0, 80) + "\r\n";
    rig.fs().Put("/c/QZ9.DT2", FormatIndexFile(x));
    rig.fs().Put("/c/QZ9.DTA", ToBytes(records));
    // With room for 4 records, this disk leaves 1, the next needs 6 and is refused, and the last
    // takes the remaining one. With one free disk place, this disk takes it and both others are
    // refused, whatever their size.
    rig.PutImage("a.img", DiskLayout(360, "SMALL", Files("s", 2)));  // 3 records: fits
    rig.PutImage("b.img", DiskLayout(360, "BIG", Files("b", 5)));    // 6 records
    rig.PutImage("c.img", DiskLayout(360, "TINY", {}));              // 1 record
    RunResult run = rig.Import();
    EXPECT_EQ(run.status, 1);
    const std::string limits = "the catalog holds at most " + std::to_string(MaxDisks) + " disks and " +
                               std::to_string(MaxRecords) + " records";
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  "added SMALL /images/a.img 3 entries",
                                  "refused /images/b.img: " + limits,
                                  byDisks ? "refused /images/c.img: " + limits : "added TINY /images/c.img 1 entries",
                                  std::string("3 images: ") + (byDisks ? "1" : "2") +
                                      " added, 0 updated, 0 unchanged, 0 skipped, " + (byDisks ? "2" : "1") +
                                      " refused, 0 passed over",
                              }));
    auto whole = WholeDisks(rig.Index(), rig.Records());
    // Counts the disks in the files themselves, apart from what the output claims: one is added in
    // the first case, two in the second.
    EXPECT_EQ(static_cast<int>(whole.size()), disks + (byDisks ? 1 : 2));
  }
}

TEST(ImportRun, ADryRunReportsAndWritesNothing) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  PutLabelledSet(rig);
  rig.PutImage("disk11.img", DiskLayout(360, "ALPHA", Files("z", 1)));
  // Only the first image is really imported, so the dry run meets a catalogue that knows one of
  // the four disks.
  ASSERT_EQ(rig.Import({"/images/disk1.img"}).status, 0);
  const auto files = rig.Files();
  ImportRequest dry;
  dry.paths = {"/images"};
  dry.dryRun = true;
  RunResult run = rig.Import(dry);
  EXPECT_EQ(run.status, 0);
  // The dry run sees its own adds: disk11 is a second ALPHA.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "unchanged ALPHA /images/disk1.img",
                                "added BETA /images/disk2.img 4 entries",
                                "added GAMMA /images/disk10.img 5 entries",
                                "added ALPHA-2 /images/disk11.img 2 entries",
                                "4 images: 3 added, 0 updated, 1 unchanged, 0 skipped, 0 refused, 0 passed over",
                            }));
  // The adds the run reported were kept in memory; none of them may reach the files.
  EXPECT_EQ(rig.Files(), files);
}

TEST(ImportRun, JsonObjectsPerImageAndTheSummary) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  rig.PutImage("one.img", DiskLayout(360, "ONE", Files("1", 1)));
  // A second signature of the HFE format; it must be recognised like the HXCPICFE of the other
  // tests.
  rig.PutFile("/images/bad.img", ToBytes("HXCHFEV3" + std::string(600, '\0')));
  ImportRequest request;
  request.paths = {"/images"};
  request.format = ImportFormat::Jsonl;
  RunResult run = rig.Import(request);
  // The image's SHA-256 as sha256sum gives it.
  TempDir dir;
  // The image lives in the memory store, so it is written to a real folder for sha256sum. Only the
  // first 64 characters of the output are the hash; the file name follows.
  WriteBytes(dir.File("one.img"), *rig.mm.fs.Read("/images/one.img"));
  const std::string sha256 = RunTool("sha256sum " + ShellQuote(dir.File("one.img"))).output.substr(0, 64);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                R"({"status":"skipped","path":"/images/bad.img","reason":"a flux image (HFE): convert it to a sector image first","sha256":null})",
                                R"({"status":"added","name":"ONE","path":"/images/one.img","entries":2,"sha256":")" + sha256 + R"("})",
                                R"({"summary":{"images":2,"added":1,"updated":0,"unchanged":0,"skipped":1,"refused":0,"passed over":0}})",
                            }));
}

TEST(ImportRun, TheLockHeldByAnotherProgramStopsTheRun) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  ImportRig rig;
  PutLabelledSet(rig);
  ASSERT_EQ(rig.Import({"/images/disk1.img"}).status, 0);
  const auto files = rig.Files();
  // A shared lock is enough, as the run asks for an exclusive one. The handle stays in scope until
  // the end of the test, so the lock is held during the run.
  auto held = rig.fs().Lock("/c/QZ9.lck", LockMode::Shared, 0);
  ASSERT_TRUE(held);
  RunResult run = rig.Import();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("The catalog is in use by another program."), std::string::npos) << run.err << run.out;
  EXPECT_EQ(rig.Files(), files);
}

// The reference: each disk's records after a clean run of the whole set.
std::map<std::string, std::vector<std::string>> CleanRun(std::string& index, std::string& records, int& writes) {
  ImportRig rig;
  PutLabelledSet(rig);
  const int before = rig.killable.changes;
  EXPECT_EQ(rig.Import().status, 0);
  // Taken before Index(), whose recovery goes through the same counting store and could add to the
  // number.
  writes = rig.killable.changes - before;
  index = rig.Index();
  records = rig.Records();
  return WholeDisks(index, records);
}

// Walks through every point at which a run can die. After a kill and recovery each disk is there
// with all its records or not at all, and a further run must lead to the same files as an
// undisturbed one.
TEST(ImportRun, AKillAtEveryWriteLeavesWholeDisksAndTheNextRunFinishesTheSet) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  std::string index, records;
  int writes = 0;
  const auto reference = CleanRun(index, records, writes);
  // Guards the loop: with hardly any writes counted it would prove next to nothing.
  ASSERT_GT(writes, 3);
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    ImportRig rig;
    PutLabelledSet(rig);
    rig.killable.killAt = rig.killable.changes + n;
    // Up to the kill the run makes the same calls as the clean one, so each n up to writes is
    // reached; a run that is not killed means the count is wrong.
    ASSERT_TRUE(rig.Import().killed);
    rig.killable.killAt = 0;
    // The kill may have come before some disks were added, so only those present are compared. A
    // name unknown to the reference makes at() throw.
    for (const auto& [name, disk] : WholeDisks(rig.Index(), rig.Records())) EXPECT_EQ(disk, reference.at(name)) << name;
    RunResult next = rig.Import();
    EXPECT_EQ(next.status, 0) << next.err;
    // Compared as whole text, so the finished set also has the same order and record numbers as
    // the clean run.
    EXPECT_EQ(rig.Index(), index);
    EXPECT_EQ(rig.Records(), records);
  }
}

TEST(ImportRun, AWriteThatFailsRefusesThatDiskAndTheRestAreAdded) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  std::string index, records;
  int writes = 0;
  const auto reference = CleanRun(index, records, writes);
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    ImportRig rig;
    PutLabelledSet(rig);
    rig.fs().FailAfter(n);
    RunResult run = rig.Import();
    // Turned off before Index(), since the recovery may have to write.
    rig.fs().FailAfter(0);
    auto disks = WholeDisks(rig.Index(), rig.Records());
    for (const auto& [name, disk] : disks) EXPECT_EQ(disk, reference.at(name)) << name;
    // Not every failed write has to cost a disk, so a status of 0 is accepted here. If the status
    // is not 0, a disk must be reported as refused with the catalogue unchanged.
    if (run.status != 0) {
      EXPECT_NE(run.out.find("refused /images/"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find(": the catalog was not changed: "), std::string::npos) << run.out;
    }
    RunResult next = rig.Import();
    EXPECT_EQ(next.status, 0) << next.err;
    // Compared disk by disk, not as text: a disk refused in the first run is added after the
    // others in the second, so its record numbers may differ from the clean run while its records
    // are the same.
    EXPECT_EQ(WholeDisks(rig.Index(), rig.Records()), reference);
  }
}

TEST(ImportRun, UnderDos1ANineSectorDiskIsReadAsOption1ReadsIt) {
  if (!ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  // 52 files: under DOS 1 the fourth directory sector (entries 49 to 64) is not read.
  ImportRig rig(1);
  // A directory sector holds 16 entries of 32 bytes, so the three sectors that are read give 48 of
  // the 52 files, the number expected below.
  rig.PutImage("big.img", DiskLayout(180, "", Files("d", 52)));
  RunResult run = rig.Import();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).front(), "added BIG /images/big.img 48 entries");
  // The first DOS's free space: capacity less the space used.
  EXPECT_NE(rig.Index().find("\"BIG      Single-Sided 9-sect"), std::string::npos) << rig.Index();
}

}  // namespace
}  // namespace qz9::test
