// The catalogue store through the real program: two copies of qz9-read on one catalogue, a
// start-up that meets a commit another live program holds, and a catalogue of 1,200 disks.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"
#include "support/journal_text.h"

namespace qz9::e2e {
namespace {

const std::string DoubleSided = " Double-Sided 9-sect";

std::string ImageOf(Workspace& ws, const std::string& name, const std::vector<ImageFile>& files) {
  return ws.MakeImage(name + ".img", ImageLayout{360, name, files, {}});
}

// The index lines and records of a catalogue read back without the program: each disk's
// name and range, and the records.
struct Catalogue {
  int recordCount = 0;
  std::vector<std::pair<std::string, std::pair<int, int>>> disks;
  std::vector<std::string> records;  // 82 bytes each
};

Catalogue ReadBack(const std::string& index, const std::string& records) {
  Catalogue c;
  std::size_t pos = 0;
  auto line = [&] {
    std::size_t end = index.find("\r\n", pos);
    std::string l = index.substr(pos, end - pos);
    pos = end + 2;
    return l;
  };
  const int disks = std::stoi(line());
  c.recordCount = std::stoi(line());
  for (int i = 0; i < disks; ++i) {
    std::string l = line();  // "...48 characters..." in quotes
    c.disks.push_back({l.substr(1, 8), {std::stoi(l.substr(39, 5)), std::stoi(l.substr(44, 5))}});
  }
  for (std::size_t at = 0; at + 82 <= records.size(); at += 82) c.records.push_back(records.substr(at, 82));
  return c;
}

// Every disk's range holds its records and only them, the end marker follows the last record.
std::string Problems(const Catalogue& c) {
  std::string out;
  std::map<std::string, int> seen;
  for (const auto& [name, range] : c.disks) {
    for (int n = range.first; n <= range.second; ++n) {
      if (n < 1 || n > static_cast<int>(c.records.size())) {
        out += name + ": record " + std::to_string(n) + " is not in the file\n";
        break;
      }
      if (c.records[static_cast<std::size_t>(n - 1)].substr(12, 8) != name)
        out += name + ": record " + std::to_string(n) + " belongs to another disk\n";
      ++seen[name];
    }
  }
  if (static_cast<int>(c.records.size()) <= c.recordCount ||
      c.records[static_cast<std::size_t>(c.recordCount)] != EndMarker())
    out += "no end marker after record " + std::to_string(c.recordCount) + "\n";
  return out;
}

// Two copies, each reading its own diskette into the one catalogue, one after the other
// without leaving: the second copy's index was loaded before the first one's add.
TEST(StoreTwoPrograms, TwoCopiesEachAddADiskAndBothAreKept) {
  Workspace ws;
  ws.PlaceParameterFile("c");
  const std::string games = IndexLine("GAMES", DoubleSided, 354, 1, 1);
  ws.WriteFile("c/QZ9.dt2", IndexFile(1, {games}));
  ws.WriteFile("c/QZ9.dta", Record("GAMES", "GAMES", "Vol. Name", "", "05/04/86", " 0") + EndMarker());
  const std::string alpha = ImageOf(ws, "ALPHA", {{"A1.COM", "first"}});
  const std::string beta = ImageOf(ws, "BETA", {{"B1.COM", "second"}, {"B2.COM", "third"}});
  Terminal one(ProgramIn(ws, {"--drive", "A=" + alpha}));
  Terminal two(ProgramIn(ws, {"--drive", "A=" + beta}));
  ReachMenu(one);
  ReachMenu(two);

  one.Type("1");
  AddDisk(one, "a", "ALPHA");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  two.Type("1");
  AddDisk(two, "a", "BETA");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EscThenQuit(one);
  EscThenQuit(two);

  const Catalogue c = ReadBack(ws.ReadFile("c/QZ9.dt2"), ws.ReadFile("c/QZ9.dta"));
  EXPECT_EQ(Problems(c), "");
  ASSERT_EQ(c.disks.size(), 3u);
  EXPECT_EQ(c.disks[1].first, "ALPHA   ");
  EXPECT_EQ(c.disks[2].first, "BETA    ");
  EXPECT_EQ(c.recordCount, 1 + 2 + 3);
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta").substr(82, 2 * 82), LabelledDiskRecords(alpha, "ALPHA"));
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta").substr(3 * 82, 3 * 82), LabelledDiskRecords(beta, "BETA"));
}

// A program in the middle of its commit holds the exclusive lock (here flock(1) on the lock
// file) and has written its journal and a changed record. A start-up meanwhile leaves both
// alone and says the catalogue is in use; once the holder is gone (killed), Enter tries again
// and the start-up undoes the dead program's half-done change.
TEST(StoreTwoPrograms, AStartUpLeavesACommitAnotherProgramHoldsAlone) {
  Workspace ws;
  ws.PlaceParameterFile("c");
  const std::string index = IndexFile(2, {IndexLine("GAMES", DoubleSided, 354, 1, 2)});
  const std::string first = Record("GAMES", "GAMES", "Vol. Name", "", "05/04/86", " 0");
  const std::string second = Record("PACMAN  .EXE", "GAMES", "", "", "05/04/86", " 40000");
  const std::string records = first + second + EndMarker();
  // The journal of a change to record 2 and a new disk past the end, from the format: the old
  // length, the old and the new index (size and FNV-1a), one region of old bytes, the end line.
  const std::string journal =
      test::WithJournalEnd("QZ9 JOURNAL 1\r\n" + std::to_string(records.size()) + " " + test::JournalPrint(index) + " " +
                           test::JournalPrint(index + "new") + " 1\r\n82 164\r\n" + second + EndMarker());
  const std::string halfWritten =
      first + Record("PACMAN  .EXE", "GAMES", "ARCADE", "changed", "05/04/86", " 40000") +
      Record("NEW     .COM", "NEWDISK", "", "", "05/04/86", " 1") + EndMarker();
  ws.WriteFile("c/QZ9.dt2", index);
  ws.WriteFile("c/QZ9.dta", halfWritten);
  ws.WriteFile("c/QZ9.dtj", journal);
  ws.WriteFile("c/QZ9.lck", "");

  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Its own process group, so that the sleep goes with it; the lock held by flock alone.
    setpgid(0, 0);
    execlp("flock", "flock", "-x", "-o", ws.PathOf("c/QZ9.lck").c_str(), "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  // flock(1) has the lock once the lock file is held by someone else.
  ASSERT_EQ(RunCommand("for i in $(seq 600); do flock -n -x " + ShellQuote(ws.PathOf("c/QZ9.lck")) +
                       " true || exit 0; sleep 0.05; done; exit 1")
                .status,
            0);

  Terminal t(ProgramIn(ws));
  ASSERT_TRUE(t.WaitForText(25, 1, "The catalog is in use by another program.")) << t.Describe();
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta"), halfWritten);
  EXPECT_EQ(ws.ReadFile("c/QZ9.dtj"), journal);

  kill(-holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(t.WaitForKeyWait()) << t.Describe();
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, TitleScreen()));
  EXPECT_EQ(ws.ReadFile("c/QZ9.dta"), records);
  EXPECT_EQ(ws.ReadFile("c/QZ9.dt2"), index);
  EXPECT_FALSE(ws.Exists("c/QZ9.dtj"));
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
  QuitFromMenu(t);
}

// 1,200 disks of 9 records: 10,800 records, the last ranges past 10,000. qz9-read starts on
// it, option 6 pages through every name, option 4 deletes a disk, option 8 purges; the files
// fit together afterwards and the five-digit ranges fill their positions.
TEST(StoreLargeCatalogue, TwelveHundredDisksAndMoreThanTenThousandRecords) {
  Workspace ws;
  ws.PlaceParameterFile("c");
  constexpr int Disks = 1200, PerDisk = 9;
  auto name = [](int k) {
    char text[9];
    std::snprintf(text, sizeof text, "D%04d", k);
    return std::string(text);
  };
  std::vector<std::string> lines, texts;
  std::string records;
  for (int k = 1; k <= Disks; ++k) {
    lines.push_back(IndexLine(name(k), DoubleSided, 354, PerDisk * (k - 1) + 1, PerDisk * k));
    texts.push_back(lines.back().substr(1, 38));
    records += Record(name(k), name(k), "Vol. Name", "", "05/04/86", " 0");
    for (int f = 1; f < PerDisk; ++f)
      records += Record("FILE" + std::to_string(f) + "   .COM", name(k), "", "", "05/04/86", " 100");
  }
  records += EndMarker();
  ws.WriteFile("c/QZ9.dt2", IndexFile(Disks * PerDisk, lines));
  ws.WriteFile("c/QZ9.dta", records);
  // Written from the format by hand: disk 1112 starts at record 10,000.
  EXPECT_EQ(lines[1111], "\"D1112    Double-Sided 9-sect 354K free1000010008\"\r\n");

  Terminal t(ProgramIn(ws));
  ReachMenu(t);
  t.Type("6");
  ASSERT_TRUE(ExpectScreen(t, DiskNamesScreen({texts.begin(), texts.begin() + 36})));
  // 34 pages in all: the last one holds the last 12 names.
  for (int page = 2; page <= 33; ++page) {
    t.Type(Enter);
    ASSERT_TRUE(ExpectScreen(t, DiskNamesScreen({texts.begin() + (page - 1) * 36, texts.begin() + page * 36})))
        << "page " << page;
  }
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, DiskNamesScreen({texts.begin() + 33 * 36, texts.end()})));
  t.Type(Enter);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();

  // Option 4: a disk early in the file, so that every later range moves down in the purge.
  t.Type("4");
  ASSERT_TRUE(t.WaitForText(10, 30, "Disk name:  D0001")) << t.Describe();
  t.Type("d0005\r");
  ASSERT_TRUE(t.WaitFor([&] {
    return t.ScreenText().find("Delete files already in the catalog with the disk name of D0005") != std::string::npos;
  })) << t.Describe();
  t.Type("y");
  ASSERT_TRUE(BackAtMenu(t, 30000)) << t.Describe();
  t.Type("8");
  t.WaitForQuiet(500, 30000);
  ASSERT_TRUE(BackAtMenu(t, 30000)) << t.Describe();
  QuitFromMenu(t);

  const std::string index = ws.ReadFile("c/QZ9.dt2");
  const Catalogue c = ReadBack(index, ws.ReadFile("c/QZ9.dta"));
  EXPECT_EQ(Problems(c), "");
  EXPECT_EQ(c.disks.size(), static_cast<std::size_t>(Disks - 1));
  EXPECT_EQ(c.recordCount, (Disks - 1) * PerDisk);
  EXPECT_EQ(index.find("D0005"), std::string::npos);
  // After the purge disk 1113 starts at record 10,000.
  EXPECT_NE(index.find("\"D1113    Double-Sided 9-sect 354K free1000010008\"\r\n"), std::string::npos);
  EXPECT_EQ(c.records[static_cast<std::size_t>(c.recordCount) + 1], PurgeEndRecord());
}

}  // namespace
}  // namespace qz9::e2e
