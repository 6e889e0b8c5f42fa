// The collection file in the catalogue's commit on a real folder: the rows written between
// the records and the index, a kill at every step of the commit (each write of the catalogue's
// files, and inside the SQLite transaction) followed by a restart, the pruning of disks the
// index no longer holds, catalogue files byte for byte those of a run without it, and a
// refresh of two disks killed at every step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/context.h"
#include "import/importer.h"
#include "host/host_test_support.h"
#include "params/params.h"
#include "platform/drives.h"
#include "platform/host/posix_fs.h"
#include "reader/reader.h"
#include "store/store.h"
#include "support/disk_images.h"
#include "testing/memory_machine.h"
#include "testing/test_context.h"

namespace qz9 {
namespace {

// A real folder whose every mutation is counted; the killAt-th ends the process at once, as
// SIGKILL would, before it happens.
class KillingFs : public PosixFs {
 public:
  int killAt = 0;
  int count = 0;
  bool ReplaceAtomically(const std::string& path, const Bytes& bytes) override { return Tick() && PosixFs::ReplaceAtomically(path, bytes); }
  bool WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) override {
    return Tick() && PosixFs::WriteAt(path, offset, bytes);
  }
  bool Rename(const std::string& from, const std::string& to) override { return Tick() && PosixFs::Rename(from, to); }
  bool Remove(const std::string& path) override { return Tick() && PosixFs::Remove(path); }

 private:
  bool Tick() {
    if (++count == killAt) ::raise(SIGKILL);
    return true;
  }
};

// One program over the folder: drive C is the folder, the catalogue C:QZ9.
struct Program1 {
  explicit Program1(const std::string& folder) {
    drives.MapFolder('C', folder);
    drives.SetCurrent('C');
    FillBuiltInParameters(p.ParameterTable);
    p.ParameterTable.entry[Entry::DataDrive] = "C:";
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    p.catalog.batchLocking = true;
    // A folder without the catalogue's files starts a new one, as qz9-read's start-up does.
    p.catalog.StartNewCatalog = fs.Stat(folder + "/QZ9.dt2") != HostFs::Kind::File;
  }
  MemoryMachine mm;
  KillingFs fs;
  Drives drives{fs, 3};
  Machine machine{mm.display, mm.keyboard, mm.speaker, mm.clock, mm.printer, mm.launcher, drives, mm.options};
  Context p{machine};
};

EntryList Listing(const std::vector<std::string>& names) {
  EntryList list;
  for (const std::string& n : names) {
    DirectoryEntry& e = list.rows[static_cast<std::size_t>(++list.count)];
    e.name = n;
    e.date = "03-04-91";
    e.size = std::to_string(100 + list.count);
  }
  return list;
}

std::vector<DeepRow> Rows(const std::vector<std::string>& paths) {
  std::vector<DeepRow> rows;
  for (const std::string& path : paths) {
    DeepRow r;
    r.path = path;
    r.size = path.size();
    r.time = "1991-03-04T05:06:08";
    r.sha256 = std::string(64, '0');
    rows.push_back(r);
  }
  return rows;
}

void Change(Context& p, const std::string& name, const std::vector<DeepRow>& rows) {
  CollectionChange c;
  c.name8 = Fit(name, 8);
  c.disk.image.path = "/images/" + name + ".IMG";
  c.rows = rows;
  p.catalog.collectionChange = std::move(c);
}

// The paths of every disk's current rows, as a program reading the catalogue now sees them.
std::map<std::string, std::vector<std::string>> Current(const std::string& folder) {
  Program1 reader(folder);
  Context& p = reader.p;
  CatalogHold hold = HoldCatalog(p, LockMode::Exclusive);
  std::map<std::string, std::vector<std::string>> out;
  std::optional<Bytes> index = p.machine.drives.ReadFile(IndexFileName(p));
  std::optional<Bytes> records = p.machine.drives.ReadFile(RecordFileName(p));
  if (!index || !records) return out;
  IndexParse parsed = ParseIndexFile(*index);
  CollectionFile* file = OpenCollection(p, false);
  if (!file) return out;
  for (const CollectionRow& r : file->CurrentRows(DiskFingerprints(parsed.index, *records)))
    out[r.disk].push_back(r.row.path);
  return out;
}

std::string Sql(const std::string& db, const std::string& statement) {
  return test::RunTool("sqlite3 -batch " + test::ShellQuote(db) + " " + test::ShellQuote(statement)).output;
}

using Rowset = std::map<std::string, std::vector<std::string>>;

// The two disks every case starts from, their rows written by their adds.
void Start(const std::string& folder) {
  Program1 one(folder);
  Change(one.p, "ONE", Rows({"A.TXT", "SUB", "SUB\\B.TXT"}));
  ASSERT_EQ(AddDisk(one.p, DiskIndexText("ONE", "", 0), Listing({"A       .TXT", "SUB         "})).outcome,
            ChangeResult::Outcome::Done);
  Change(one.p, "TWO", Rows({"C.TXT"}));
  ASSERT_EQ(AddDisk(one.p, DiskIndexText("TWO", "", 0), Listing({"C       .TXT"})).outcome, ChangeResult::Outcome::Done);
}

// A change of the catalogue with the rows of its disk.
struct Operation {
  const char* what;
  bool add;  // else an update of a disk the start holds
  bool fresh;  // into a new catalogue, without the start's two disks
  std::string name;
  std::vector<std::string> listing;
  std::vector<std::string> rows;
  Rowset before, after;  // the current rows of the old and the new state

  ChangeResult Run(Context& p) const {
    Change(p, name, Rows(rows));
    return add ? AddDisk(p, DiskIndexText(name, "", 0), Listing(listing))
               : UpdateDisk(p, DiskIndexText(name, "", 0), Listing(listing));
  }
  // What the import does for a disk it finds already as it is: the rows alone.
  std::string RowsAlone(Context& p) const {
    CollectionChange c;
    c.name8 = Fit(name, 8);
    c.disk.image.path = "/images/" + name + ".IMG";
    c.rows = Rows(rows);
    return WriteCollectionRows(p, std::move(c));
  }
};

const Rowset StartRows = {{"ONE", {"A.TXT", "SUB", "SUB\\B.TXT"}}, {"TWO", {"C.TXT"}}};

std::vector<Operation> Operations() {
  Rowset added = StartRows;
  added["THREE"] = {"D.TXT", "D.ZIP", "D.ZIP\\E.TXT"};
  Rowset updated = StartRows;
  updated["ONE"] = {"A.TXT", "NEW.TXT", "SUB"};
  return {
      {"an add into a new catalogue", true, true, "FIRST", {"F       .TXT"}, {"F.TXT", "SUB", "SUB\\G.TXT"}, {},
       {{"FIRST", {"F.TXT", "SUB", "SUB\\G.TXT"}}}},
      {"an add", true, false, "THREE", {"D       .TXT", "D       .ZIP"}, {"D.TXT", "D.ZIP", "D.ZIP\\E.TXT"}, StartRows, added},
      {"an update", false, false, "ONE", {"A       .TXT", "NEW     .TXT", "SUB         "}, {"A.TXT", "NEW.TXT", "SUB"}, StartRows,
       updated},
  };
}

class CollectionCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::RunTool("command -v sqlite3").status != 0) GTEST_SKIP() << "sqlite3 is not installed";
  }
};

TEST_F(CollectionCommit, TheRowsOfAnAddAndAnUpdateCountAndTheCatalogueFilesAreThoseOfARunWithoutThem) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.what);
    test::TempFolder with, without;
    if (!op.fresh) Start(with.path.string());
    EXPECT_EQ(Current(with.path.string()), op.before);
    {
      Program1 one(with.path.string());
      ASSERT_EQ(op.Run(one.p).outcome, ChangeResult::Outcome::Done);
      EXPECT_EQ(one.p.catalog.collectionProblem, "");
    }
    EXPECT_EQ(Current(with.path.string()), op.after);
    const std::string db = with.Path("QZ9.db");
    EXPECT_EQ(Sql(db, "PRAGMA journal_mode"), "wal\n");
    // The same changes with no collection file at all.
    {
      Program1 plain(without.path.string());
      if (!op.fresh) {
        ASSERT_EQ(AddDisk(plain.p, DiskIndexText("ONE", "", 0), Listing({"A       .TXT", "SUB         "})).outcome,
                  ChangeResult::Outcome::Done);
        ASSERT_EQ(AddDisk(plain.p, DiskIndexText("TWO", "", 0), Listing({"C       .TXT"})).outcome, ChangeResult::Outcome::Done);
      }
      op.Run(plain.p);
    }
    for (const char* name : {"QZ9.dta", "QZ9.dt2"})
      EXPECT_EQ(test::ReadHostFile(with.Path(name)), test::ReadHostFile(without.Path(name))) << name;
  }
}

TEST_F(CollectionCommit, AKillAtEveryStepShowsNoRowTheIndexDoesNotHoldAndTheNextRunBringsItLevel) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.what);
    // The commit's writes, counted on a run that is not killed.
    int writes = 0;
    {
      test::TempFolder dir;
      if (!op.fresh) Start(dir.path.string());
      Program1 one(dir.path.string());
      one.fs.count = 0;
      ASSERT_EQ(op.Run(one.p).outcome, ChangeResult::Outcome::Done);
      writes = one.fs.count;
    }
    ASSERT_GE(writes, 3);
    // Kill point 0: inside the SQLite transaction, when it is about to commit.
    for (int kill = 0; kill <= writes; ++kill) {
      SCOPED_TRACE("kill at " + std::to_string(kill));
      test::TempFolder dir;
      if (!op.fresh) Start(dir.path.string());
      const std::string before = test::ReadHostFile(dir.Path("QZ9.dt2"));
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Program1 dying(dir.path.string());
        if (kill == 0) {
          sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3* db, char**, const sqlite3_api_routines*) {
            sqlite3_commit_hook(db, [](void*) { ::raise(SIGKILL); return 0; }, nullptr);
            return SQLITE_OK;
          }));
        }
        dying.fs.count = 0;
        dying.fs.killAt = kill;
        op.Run(dying.p);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      // The restart finishes or undoes the commit and prunes; what it sees is the old state or
      // the new one, with no row of a disk the index does not hold.
      const Rowset seen = Current(dir.path.string());
      const bool old = test::ReadHostFile(dir.Path("QZ9.dt2")) == before;
      const Rowset& state = old ? op.before : op.after;
      for (const auto& [disk, paths] : seen) {
        ASSERT_TRUE(state.count(disk)) << disk;
        EXPECT_EQ(paths, state.at(disk)) << disk;
      }
      std::string held;
      for (const auto& [disk, paths] : state) held += (held.empty() ? "'" : ", '") + disk + "'";
      // (A kill before the first SQLite transaction leaves no collection file at all.)
      if (std::filesystem::exists(dir.Path("QZ9.db"))) {
        EXPECT_EQ(Sql(dir.Path("QZ9.db"), "SELECT name FROM disks WHERE name NOT IN (" + held + ")"), "")
            << "disk rows the index does not hold";
      }
      // The next run makes the change, or, finding it made, writes the disk's rows alone.
      {
        Program1 again(dir.path.string());
        const ChangeResult r = op.Run(again.p);
        if (r.outcome != ChangeResult::Outcome::Done) {
          EXPECT_FALSE(old) << r.message;
          EXPECT_FALSE(again.p.catalog.collectionChange) << "a change not made keeps no rows for a later one";
          EXPECT_EQ(op.RowsAlone(again.p), "");
        }
      }
      EXPECT_EQ(Current(dir.path.string()), op.after);
    }
  }
}

// qz9-import --refresh of disks whose rows went stale (a record's size changed behind the
// collection file's back): the next run over the folder as it is now.
int Refresh(Context& p) {
  ImportRequest request;
  request.refresh = true;
  ImportOutput output;
  output.out = std::tmpfile();
  output.err = std::tmpfile();
  const int status = ImportImages(p, request, output);
  std::fclose(output.out);
  std::fclose(output.err);
  return status;
}

// The records of the disk named name8, by its range in the index.
std::string DiskRecordsNow(const std::string& folder, const std::string& name8) {
  const std::string records = test::ReadHostFile(folder + "/QZ9.dta");
  IndexParse index = ParseIndexFile(test::ToBytes(test::ReadHostFile(folder + "/QZ9.dt2")));
  for (int i = 1; i <= index.index.diskCount; ++i) {
    const DiskIndexEntry& e = index.index.entries[static_cast<std::size_t>(i)];
    if (Fit(e.text, 8) != name8) continue;
    const std::size_t from = static_cast<std::size_t>(e.firstRecord - 1) * RecordSize;
    return records.substr(from, static_cast<std::size_t>(e.lastRecord - e.firstRecord + 1) * RecordSize);
  }
  return "";
}

// Each disk's refresh is a commit of its own: a kill in the second disk's commit finishes or
// undoes that commit alone, and the first disk stays refreshed.
TEST(CollectionRefresh, AKillInTheSecondDisksCommitKeepsTheFirstDisksRefresh) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  test::TempFolder images;
  test::WriteBytes(images.Path("one.img"), test::MakeImage(test::DiskLayout(360, "ONE", {{"A.TXT", "alpha"}, {"B.TXT", "beta"}})));
  test::WriteBytes(images.Path("two.img"), test::MakeImage(test::DiskLayout(360, "TWO", {{"C.TXT", "gamma"}})));
  // The stale start: both disks imported, then the size of each one's file records changed.
  auto start = [&](const std::string& folder, bool twoStale) {
    Program1 one(folder);
    ImportRequest request;
    request.paths = {images.path.string()};
    ImportOutput output;
    output.out = std::tmpfile();
    output.err = std::tmpfile();
    ASSERT_EQ(ImportImages(one.p, request, output), 0);
    std::fclose(output.out);
    std::fclose(output.err);
    std::string records = test::ReadHostFile(folder + "/QZ9.dta");
    for (const char* file : {"A       .TXT", twoStale ? "C       .TXT" : nullptr}) {
      if (!file) continue;
      const std::size_t at = records.find(file);
      ASSERT_NE(at, std::string::npos);
      records.replace(at - at % RecordSize + 74, 6, "  9999");
    }
    test::WriteHostFile(folder + "/QZ9.dta", records);
  };
  // The writes of one disk's refresh, and both disks as refreshed, from runs not killed.
  int firstWrites = 0;
  {
    test::TempFolder dir;
    start(dir.path.string(), false);
    Program1 one(dir.path.string());
    one.fs.count = 0;
    ASSERT_EQ(Refresh(one.p), 0);
    firstWrites = one.fs.count;
  }
  std::string refreshedOne, refreshedTwo, staleOne, staleTwo;
  int writes = 0;
  {
    test::TempFolder dir;
    start(dir.path.string(), true);
    staleOne = DiskRecordsNow(dir.path.string(), "ONE     ");
    staleTwo = DiskRecordsNow(dir.path.string(), "TWO     ");
    Program1 one(dir.path.string());
    one.fs.count = 0;
    ASSERT_EQ(Refresh(one.p), 0);
    writes = one.fs.count;
    refreshedOne = DiskRecordsNow(dir.path.string(), "ONE     ");
    refreshedTwo = DiskRecordsNow(dir.path.string(), "TWO     ");
  }
  ASSERT_NE(staleOne, refreshedOne);
  ASSERT_NE(staleTwo, refreshedTwo);
  ASSERT_GT(firstWrites, 1);
  ASSERT_GT(writes, firstWrites);
  for (int kill = 1; kill <= writes; ++kill) {
    SCOPED_TRACE("kill at " + std::to_string(kill));
    test::TempFolder dir;
    start(dir.path.string(), true);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Program1 dying(dir.path.string());
      dying.fs.count = 0;
      dying.fs.killAt = kill;
      Refresh(dying.p);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The restart finishes or undoes the interrupted commit.
    {
      Program1 restart(dir.path.string());
      RecoverCatalog(restart.p);
      EXPECT_EQ(CatalogFilesFault(restart.p, *ReadCheckedIndex(restart.p, test::ToBytes(test::ReadHostFile(dir.Path("QZ9.dt2"))))), "");
    }
    const std::string one = DiskRecordsNow(dir.path.string(), "ONE     ");
    const std::string two = DiskRecordsNow(dir.path.string(), "TWO     ");
    if (kill > firstWrites) {
      EXPECT_EQ(one, refreshedOne) << "the first disk's committed refresh was undone";
    } else {
      EXPECT_TRUE(one == staleOne || one == refreshedOne);
    }
    EXPECT_TRUE(two == staleTwo || two == refreshedTwo);
  }
}

}  // namespace
}  // namespace qz9
