// qz9-find as a user meets it: on a catalogue qz9-read made of the demo diskettes, the count
// at every typed key, a found file's disk and the way out; from the command line, its lines
// judged by Python's csv module and jq, and its statuses; a catalogue another program changes
// between two searches, never seen half-written.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

const std::string FindProgram = std::string(QZ9_PROGRAM_DIR) + "/qz9-find";

// Row 23 of the screen holds the count or the query's fault; row 3 the query it is for.
bool CountIs(Terminal& t, const std::string& text) {
  const bool shown = t.WaitFor([&] { return t.ScreenRow(23) == text; });
  EXPECT_TRUE(shown) << "row 23 is not \"" << text << "\"\n" << t.Describe();
  return shown;
}
bool CountIs(Terminal& t, const std::string& query, const std::string& text) {
  const bool shown = t.WaitFor([&] { return t.ScreenRow(3) == "    Find: " + query && t.ScreenRow(23) == text; });
  EXPECT_TRUE(shown) << "row 23 is not \"" << text << "\" for " << query << "\n" << t.Describe();
  return shown;
}

// The advisory lock another program of the system takes on the catalogue.
class OtherProgramsLock {
 public:
  explicit OtherProgramsLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) ADD_FAILURE() << "cannot lock " << path;
  }
  ~OtherProgramsLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  OtherProgramsLock(const OtherProgramsLock&) = delete;
  OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

 private:
  int fd_;
};

TEST(FindE2e, OnACatalogueMadeByDiskReadTheCountFollowsEveryKeyAndEnterShowsTheDisk) {
  Workspace ws;
  Demo demo(ws);
  {
    Terminal read(demo.Options());
    ReachMenu(read);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CatalogueUtilsAndLetters(read);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    QuitFromMenu(read);
  }
  RunOptions options = demo.Options();
  options.program = FindProgram;
  Terminal t(options);
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  EXPECT_TRUE(t.WaitForText(3, 5, "Find: "));
  // UTILS: its label and five entries; LETTERS: its label and three letters; and from the
  // collection file Disk Read wrote, the file inside UTILS's DOCS folder.
  ASSERT_TRUE(CountIs(t, "11 files found on 2 disks"));
  // F3: the records alone; F3 again: every row.
  t.Type("\x1bOR");
  ASSERT_TRUE(CountIs(t, "10 files found on 2 disks"));
  EXPECT_NE(t.ScreenRow(24).find("F3 every file"), std::string::npos) << t.Describe();
  t.Type("\x1bOR");
  ASSERT_TRUE(CountIs(t, "11 files found on 2 disks"));
  t.Type("o");
  // COPYALL.BAT, DOCS, EDIT.DOC, SORT.DOC, MOTHER.LTR, the labels by their "Vol. Name", and
  // DOCS\INSIDE.TXT by its path.
  ASSERT_TRUE(CountIs(t, "8 files found on 2 disks"));
  t.Type("c");
  ASSERT_TRUE(CountIs(t, "4 files found on 1 disk"));
  t.Type("s");
  ASSERT_TRUE(CountIs(t, "2 files found on 1 disk"));
  EXPECT_EQ(t.TextAt(5, 1, 12), "DOCS        ");
  // The deeper row as a record would show it: what holds it as its description.
  EXPECT_EQ(t.TextAt(6, 1, 41), "INSIDE  .TXT UTILS               in DOCS\\");
  t.Type("\x7f\x7f\x7f");
  ASSERT_TRUE(CountIs(t, "11 files found on 2 disks"));
  t.Type("*.ltr");
  ASSERT_TRUE(CountIs(t, "3 files found on 1 disk"));
  // BANK, CLUB, MOTHER: the bar on CLUB.
  t.Type(Down);
  ASSERT_TRUE(t.WaitFor([&] { return t.PcBackground(6, 1) == 7; })) << t.Describe();
  EXPECT_EQ(t.PcBackground(5, 1), 1);
  t.Type(Enter);
  // The disk as option 5 shows it: the heading, the label row, then the letters in the
  // order they were added; the found one highlighted.
  ASSERT_TRUE(t.WaitForText(1, 30, "Contents of LETTERS")) << t.Describe();
  const std::string records = LabelledDiskRecords(demo.Image("letters-160.img"), "LETTERS");
  for (int i = 0; i < 4; ++i) {
    const std::string r = records.substr(static_cast<std::size_t>(i) * 82, 82);
    const std::string line = r.substr(0, 12) + "  " + r.substr(20, 10) + "  " + r.substr(30, 36) + "  " +
                             r.substr(66, 8) + "  " + r.substr(74, 6);
    EXPECT_EQ(t.TextAt(3 + i, 1, 80), line) << t.Describe();
  }
  EXPECT_EQ(t.TextAt(5, 1, 12), "CLUB    .LTR");
  for (int column : {1, 40, 80}) {
    EXPECT_EQ(t.PcBackground(5, column), 7) << column;
    EXPECT_EQ(t.PcForeground(5, column), 1) << column;
    EXPECT_EQ(t.PcBackground(4, column), 1) << column;
  }
  EXPECT_TRUE(t.WaitForText(25, 29, PauseText));
  t.Type(Enter);
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  ASSERT_TRUE(CountIs(t, "3 files found on 1 disk"));
  EXPECT_EQ(t.PcBackground(6, 1), 7);  // the bar where it was
  TypeEsc(t);
  ASSERT_TRUE(CountIs(t, "11 files found on 2 disks"));
  EXPECT_EQ(t.ScreenRow(3), "    Find:");
  // Enter on a deeper row: its disk, the bar on the root row that holds it.
  t.Type("inside");
  ASSERT_TRUE(CountIs(t, "1 file found on 1 disk"));
  t.Type(Enter);
  ASSERT_TRUE(t.WaitForText(1, 30, "Contents of UTILS")) << t.Describe();
  int highlighted = 0;
  for (int row = 3; row <= 22; ++row)
    if (t.PcBackground(row, 1) == 7) highlighted = row;
  ASSERT_NE(highlighted, 0) << t.Describe();
  EXPECT_EQ(t.TextAt(highlighted, 1, 12), "DOCS        ") << t.Describe();
  EXPECT_TRUE(t.WaitForText(25, 29, PauseText));
  t.Type(Enter);
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  TypeEsc(t);
  ASSERT_TRUE(CountIs(t, "11 files found on 2 disks"));
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  EXPECT_TRUE(WIFEXITED(t.WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 0);
  ExpectTerminalRestored(t);
}

// A catalogue of two disks with categories and descriptions, PC characters among them.
class FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.Folder("c");
    ws.PlaceParameterFile("c");
    records = {Record("UTILS", "UTILS", "Vol. Name ", "Tools, \"old\" ones", "01/02/86", "0"),
               Record("COMMAND .COM", "UTILS", "System", "The shell", "03/08/83", "17792"),
               Record("WS      .COM", "UTILS", "Editor", "WordStar word processor", "06/14/87", "45000"),
               Record("WSINSTAL.EXE", "UTILS", "Editor", "WordStar installation", "06/01/87", "30000"),
               Record("GAMES", "GAMES", "Vol. Name ", "", "05/04/84", "0"),
               Record("CAF\x90    .TXT", "GAMES", "Caf\x82", "Menu", "02/31/87", "1424K"),
               Record("WS      .BAK", "GAMES", "", "old WordStar", "06/14/86", "45000")};
    Write(records, {IndexLine("UTILS", " Double-Sided 9-sect", 300, 1, 4), IndexLine("GAMES", " Single-Sided 9-sect", 12, 5, 7)});
  }
  // The catalogue's two files, each written whole beside its place and renamed over it, as
  // the system's commit puts them.
  void Write(const std::vector<std::string>& recs, const std::vector<std::string>& lines) {
    std::string dta;
    for (const std::string& r : recs) dta += r;
    dta += EndMarker();
    ws.WriteFile("c/QZ9.dt$", dta);
    ws.WriteFile("c/QZ9.di$", IndexFile(static_cast<int>(recs.size()), lines));
    ASSERT_EQ(std::rename(ws.PathOf("c/QZ9.dt$").c_str(), ws.PathOf("c/QZ9.dta").c_str()), 0);
    ASSERT_EQ(std::rename(ws.PathOf("c/QZ9.di$").c_str(), ws.PathOf("c/QZ9.dt2").c_str()), 0);
  }
  std::string Command(const std::string& arguments) {
    return ShellQuote(FindProgram) + " --current C --drive C=" + ShellQuote(ws.PathOf("c")) + " " + arguments;
  }
  // The batch form: standard output into a file, standard error apart.
  CommandResult Batch(const std::string& arguments, std::string* err = nullptr) {
    CommandResult r = RunCommand(Command(arguments) + " > " + ShellQuote(ws.PathOf("out")) + " 2> " +
                                 ShellQuote(ws.PathOf("err")));
    r.output = ws.ReadFile("out");
    if (err) *err = ws.ReadFile("err");
    return r;
  }
  RunOptions Screen() {
    RunOptions o;
    o.program = FindProgram;
    o.workDir = ws.Root();
    o.args = {"--current", "C", "--drive", "C=" + ws.PathOf("c")};
    return o;
  }

  Workspace ws;
  std::vector<std::string> records;
};

// The report's record line of a record, as UTF-8.
std::string Line(const std::string& r) {
  std::string pc = r.substr(0, 12) + " " + r.substr(12, 8) + " " + r.substr(20, 10) + " " + r.substr(30, 36) + " " +
                   r.substr(66, 8) + " " + r.substr(74, 6);
  std::string out;
  for (char c : pc) {
    if (c == '\x90') out += "\xC3\x89";       // É
    else if (c == '\x82') out += "\xC3\xA9";  // é
    else out += c;
  }
  return out + "\n";
}

TEST_F(FindFiles, BatchLinesAndStatuses) {
  struct Case {
    std::string arguments;
    int status;
    std::vector<int> found;  // the records, in the order printed
  };
  const Case cases[] = {
      {"'ws*'", 0, {6, 2, 3}},
      {"ws -- -bak", 0, {2, 3}},
      {"ws -bak", 0, {2, 3}},
      {"-- -ws", 0, {5, 1, 4, 0}},
      {"word processor", 0, {2}},
      {"'\"processor word\"'", 1, {}},
      {"'cat:vol*'", 0, {4, 0}},
      {"'size>=1M'", 0, {5}},
      {"'date=1987-06'", 0, {2, 3}},
      {"caf\xC3\xA9", 0, {5}},   // é as the terminal types it
      {"CAF\xC3\x89.TXT", 0, {5}},
      {"nothing", 1, {}},
      {"''", 0, {5, 1, 4, 0, 6, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CommandResult r = Batch(c.arguments);
    EXPECT_EQ(r.status, c.status);
    std::string expected;
    for (int i : c.found) expected += Line(records[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.output, expected);
  }
}

TEST_F(FindFiles, BadUsageAndQueriesThatCannotBeReadAreStatusTwo) {
  struct Case {
    std::string arguments;
    std::string err;
  };
  const Case cases[] = {
      {"-install", "qz9-find: unexpected argument '-install' (see --help)\n"},
      {"--format html ws", "qz9-find: --format wants text, csv or jsonl, not 'html'\n"},
      {"'size>99999999999999999999'", "qz9-find: size>99999999999999999999: that size is too large.\n"},
      {"'size>x'", "qz9-find: size>x: a size is a number of bytes, or of K or M (size>100K).\n"},
      {"'date>1987-13-40'",
       "qz9-find: date>1987-13-40: not a date (write 1987, 1987-06 or 1987-06-14).\n"},
      {"'\"word'", "qz9-find: A quote is not closed: end the phrase with \".\n"},
      {"'\xE2\x82\xAC'", "qz9-find: The character \xE2\x82\xAC is not in the PC character set.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string err;
    CommandResult r = Batch(c.arguments, &err);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(r.output, "");
  }
  CommandResult help = RunCommand(ShellQuote(FindProgram) + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: qz9-find"), std::string::npos);
  // Without a catalogue.
  std::remove(ws.PathOf("c/QZ9.dt2").c_str());
  std::string err;
  EXPECT_EQ(Batch("ws", &err).status, 2);
  EXPECT_EQ(err, "qz9-find: QZ9.dt2: no catalog here\n");
}

TEST_F(FindFiles, CsvAndJsonLinesAsPythonAndJqReadThem) {
  CommandResult r = Batch("--format csv 'ws*' -bak");
  ASSERT_EQ(r.status, 0);
  ws.WriteFile("found.csv", r.output);
  CommandResult csv = RunCommand("python3 -c 'import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline=\"\", "
                                 "encoding=\"utf-8\")): print(\"|\".join(row))' " +
                                 ShellQuote(ws.PathOf("found.csv")));
  // Without a collection file its columns are there, empty.
  EXPECT_EQ(csv.output, "name|disk|category|description|date|size|kind|path|long_name|sha256|image\n"
                        "WS.COM|UTILS|Editor|WordStar word processor|1987-06-14|45000|file||||\n"
                        "WSINSTAL.EXE|UTILS|Editor|WordStar installation|1987-06-01|30000|file||||\n");
  r = Batch("--format csv --all-catalogs 'cat:vol*' caf\xC3\xA9 -- -nothing");
  EXPECT_EQ(r.status, 1);
  r = Batch("--format csv --all-catalogs 'cat:vol*'");
  ws.WriteFile("labels.csv", r.output);
  csv = RunCommand("python3 -c 'import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline=\"\", "
                   "encoding=\"utf-8\")): print(\"|\".join(row))' " + ShellQuote(ws.PathOf("labels.csv")));
  EXPECT_EQ(csv.output, "catalog|name|disk|category|description|date|size|kind|path|long_name|sha256|image\n"
                        "QZ9|GAMES|GAMES|Vol. Name||1984-05-04|0|label||||\n"
                        "QZ9|UTILS|UTILS|Vol. Name|Tools, \"old\" ones|1986-01-02|0|label||||\n");

  r = Batch("--format jsonl 'c*'");
  ASSERT_EQ(r.status, 0);
  ws.WriteFile("found.jsonl", r.output);
  CommandResult jq = RunCommand("jq -r '[.name, .disk, .category, .description, (.date // \"null\"), "
                                "(.size | tostring), (.size | type), .kind] | join(\"|\")' " +
                                ShellQuote(ws.PathOf("found.jsonl")));
  EXPECT_EQ(jq.status, 0) << jq.output;
  EXPECT_EQ(jq.output, "CAF\xC3\x89.TXT|GAMES|Caf\xC3\xA9|Menu|null|1424K|string|file\n"
                       "COMMAND.COM|UTILS|System|The shell|1983-03-08|17792|number|file\n");
}

TEST_F(FindFiles, CsvCellsThatASpreadsheetWouldRunAreGuardedUnlessRaw) {
  records = {Record("+PLUS   .COM", "EVIL", "", "=HYPERLINK(\"http://x\",\"Click\")", "01/02/86", "10"),
             Record("-MINUS  .COM", "EVIL", "@SUM", "=cmd|' /C calc'!A0", "01/02/86", "20"),
             Record("PLAIN   .COM", "EVIL", "", "a=b", "01/02/86", "30")};
  Write(records, {IndexLine("EVIL", " Double-Sided 9-sect", 300, 1, 3)});
  const std::string read = "python3 -c 'import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline=\"\", "
                           "encoding=\"utf-8\")): print(\"|\".join(row[:4]))' " + ShellQuote(ws.PathOf("found.csv"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--format csv disk:evil", "name|disk|category|description\n"
                                 "'+PLUS.COM|EVIL||'=HYPERLINK(\"http://x\",\"Click\")\n"
                                 "'-MINUS.COM|EVIL|'@SUM|'=cmd|' /C calc'!A0\n"
                                 "PLAIN.COM|EVIL||a=b\n"},
      {"--format csv --csv-raw disk:evil", "name|disk|category|description\n"
                                           "+PLUS.COM|EVIL||=HYPERLINK(\"http://x\",\"Click\")\n"
                                           "-MINUS.COM|EVIL|@SUM|=cmd|' /C calc'!A0\n"
                                           "PLAIN.COM|EVIL||a=b\n"},
  };
  for (const auto& [arguments, rows] : cases) {
    SCOPED_TRACE(arguments);
    CommandResult r = Batch(arguments);
    ASSERT_EQ(r.status, 0);
    ws.WriteFile("found.csv", r.output);
    EXPECT_EQ(RunCommand(read).output, rows);
  }
}

TEST_F(FindFiles, ACatalogueChangedByAnotherProgramIsSeenAtTheNextSearchNeverHalfWritten) {
  Terminal t(Screen());
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  t.Type("old");
  ASSERT_TRUE(CountIs(t, "2 files found on 2 disks"));  // "old" ones, old WordStar
  // Another program changes one description, the files staying the same size.
  records[6] = Record("WS      .BAK", "GAMES", "", "new WordStar", "06/14/86", "45000");
  {
    OtherProgramsLock lock(ws.PathOf("c/QZ9.lck"));
    Write(records, {IndexLine("UTILS", " Double-Sided 9-sect", 300, 1, 4),
                    IndexLine("GAMES", " Single-Sided 9-sect", 12, 5, 7)});
  }
  t.Type(" ");
  ASSERT_TRUE(CountIs(t, "1 file found on 1 disk"));
  t.Type("\x7f\x7f\x7f\x7f" "new");
  ASSERT_TRUE(CountIs(t, "new", "1 file found on 1 disk"));
  EXPECT_EQ(t.TextAt(5, 1, 12), "WS      .BAK");

  // While the other program writes the record file in place, bit by bit, under its lock,
  // the next search waits for it, and finds what the whole new file holds.
  records.push_back(Record("NEWS    .TXT", "GAMES", "", "", "", "10"));
  std::string dta;
  for (const std::string& r : records) dta += r;
  dta += EndMarker();
  {
    OtherProgramsLock lock(ws.PathOf("c/QZ9.lck"));
    ws.WriteFile("c/QZ9.dta", dta.substr(0, 82 * 3 + 17));
    t.Type(" ");
    t.Pump(1000);
    EXPECT_EQ(t.ScreenRow(23), "1 file found on 1 disk");  // not yet searched again
    ws.WriteFile("c/QZ9.dta", dta);
    ws.WriteFile("c/QZ9.dt2", IndexFile(static_cast<int>(records.size()),
                                        {IndexLine("UTILS", " Double-Sided 9-sect", 300, 1, 4),
                                         IndexLine("GAMES", " Single-Sided 9-sect", 12, 5, 8)}));
  }
  ASSERT_TRUE(CountIs(t, "2 files found on 1 disk"));  // "new" WordStar, NEWS.TXT
  TypeEsc(t);
  ASSERT_TRUE(CountIs(t, "8 files found on 2 disks"));
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
  EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 0);
}

// The command run with the folder as read-only media: a read-only bind mount of its own in a
// mount namespace for the superuser (whom permissions do not bind), the folder's write
// permission taken away for anyone else. Empty when neither can be had here.
std::string OnReadOnlyMedia(const std::string& folder, const std::string& command) {
  if (::geteuid() != 0) return "chmod a-w " + ShellQuote(folder) + " && " + command;
  if (RunCommand("unshare -m true 2>/dev/null").status != 0) return "";
  return "unshare -m sh -c " +
         ShellQuote("mount --bind -o ro " + ShellQuote(folder) + " " + ShellQuote(folder) + " && " + command);
}

TEST_F(FindFiles, OnReadOnlyMediaReadersGoOnAndAChangeSaysWhyItCannot) {
  const std::string folder = ws.PathOf("c");
  const std::string find = OnReadOnlyMedia(folder, Command("'ws*' 2>" + ShellQuote(ws.PathOf("err"))));
  if (find.empty()) GTEST_SKIP() << "skipped: no read-only mount can be made here (unshare -m fails)";
  ASSERT_FALSE(ws.Exists("c/QZ9.lck"));  // no lock file, and none can be made
  CommandResult found = RunCommand(find);
  RunCommand("chmod u+w " + ShellQuote(folder));
  EXPECT_EQ(found.status, 0) << ws.ReadFile("err");
  EXPECT_EQ(found.output, Line(records[6]) + Line(records[2]) + Line(records[3]));
  EXPECT_EQ(ws.ReadFile("err"), "");

  // A change names the lock file and the real reason.
  ws.Folder("images");
  const std::string import = ShellQuote(std::string(QZ9_PROGRAM_DIR) + "/qz9-import") + " --current C --drive C=" +
                             ShellQuote(folder) + " " + ShellQuote(ws.PathOf("images")) + " 2>&1";
  CommandResult refused = RunCommand(OnReadOnlyMedia(folder, import));
  RunCommand("chmod u+w " + ShellQuote(folder));
  EXPECT_EQ(refused.status, 2);  // a catalogue that cannot be used, as in every program
  EXPECT_EQ(refused.output.rfind("qz9-import: QZ9.lck cannot be created (", 0), 0u) << refused.output;
  EXPECT_NE(refused.output.find(::geteuid() == 0 ? "Read-only file system" : "Permission denied"), std::string::npos)
      << refused.output;
  EXPECT_FALSE(ws.Exists("c/QZ9.lck"));
}

TEST_F(FindFiles, ALockFileThatIsNoFileIsNamedWithWhatStandsThere) {
  ws.Folder("outside");
  ws.WriteFile("outside/QZ9.lck", "");
  struct Case {
    const char* what;
    std::string make;  // shell words that put it at c/QZ9.lck
    std::string said;
  };
  const std::string lock = ShellQuote(ws.PathOf("c/QZ9.lck"));
  const Case cases[] = {
      {"a folder", "mkdir " + lock, "QZ9.lck is a folder, not a lock file: remove it"},
      {"a FIFO", "mkfifo " + lock, "QZ9.lck is not a regular file: remove it"},
      {"a link out of the folder", "ln -s " + ShellQuote(ws.PathOf("outside/QZ9.lck")) + " " + lock,
       "QZ9.lck is a link that leads out of its folder: remove it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunCommand("rm -rf " + lock + " && " + c.make).status, 0);
    std::string err;
    CommandResult r = Batch("'ws*'", &err);
    EXPECT_EQ(err, "qz9-find: " + c.said + "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "");
  }
  RunCommand("rm -rf " + lock);
}

// Something other than a file at the journal's name: a change names it (not the record file)
// and changes nothing; readers go on.
TEST_F(FindFiles, AJournalNameThatIsNoFileIsNamedByAChangeAndReadersGoOn) {
  ws.Folder("outside");
  ws.WriteFile("outside/QZ9.dtj", "");
  ws.MakeImage("images/new.img", ImageLayout{360, "NEWDISK", {{"NEW.TXT", "new"}}, {}});
  const std::string journal = ShellQuote(ws.PathOf("c/QZ9.dtj"));
  struct Case {
    const char* what;
    std::string make;
    std::string said;
  };
  const Case cases[] = {
      {"a folder", "mkdir " + journal, "QZ9.dtj is a folder, not a journal: remove it"},
      {"a FIFO", "mkfifo " + journal, "QZ9.dtj is not a regular file, not a journal: remove it"},
      {"a link out of the folder", "ln -s " + ShellQuote(ws.PathOf("outside/QZ9.dtj")) + " " + journal,
       "QZ9.dtj is a link that leads out of its folder, not a journal: remove it"},
  };
  const std::string dta = ws.ReadFile("c/QZ9.dta"), dt2 = ws.ReadFile("c/QZ9.dt2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunCommand("rm -rf " + journal + " && " + c.make).status, 0);
    CommandResult change = RunCommand(ShellQuote(std::string(QZ9_PROGRAM_DIR) + "/qz9-import") + " --current C --drive C=" +
                                      ShellQuote(ws.PathOf("c")) + " " + ShellQuote(ws.PathOf("images")) + " 2>&1");
    EXPECT_NE(change.output.find(c.said), std::string::npos) << change.output;
    EXPECT_EQ(change.output.find("QZ9.dta cannot be written"), std::string::npos) << change.output;
    EXPECT_EQ(ws.ReadFile("c/QZ9.dta"), dta);
    EXPECT_EQ(ws.ReadFile("c/QZ9.dt2"), dt2);
    std::string err;
    CommandResult read = Batch("'ws*'", &err);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(read.output, Line(records[6]) + Line(records[2]) + Line(records[3]));
  }
  RunCommand("rm -rf " + journal);
}

TEST_F(FindFiles, DamagedAndEmptyCataloguesGiveAMessageOrNothing) {
  // Seven records of arbitrary bytes (no line feed among them), each ended by CR LF.
  std::string noise;
  for (int i = 0; i < 82 * 7; ++i) {
    const int b = (i * 131 + 7) % 256;
    noise += i % 82 == 80 ? '\r' : i % 82 == 81 ? '\n' : static_cast<char>(b == '\n' ? 'n' : b);
  }
  ws.WriteFile("c/QZ9.dta", noise + EndMarker());
  CommandResult r = Batch("'*.*' 'size>0' 'date>1900' -zz");
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
  r = Batch("''");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 7);
  // Records past what the index counts, without the end marker after them.
  ws.WriteFile("c/QZ9.dta", noise + noise + EndMarker());
  std::string err;
  r = Batch("''", &err);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(err, "qz9-find: QZ9.dta: the record file does not fit the index QZ9.dt2: record 8 is not the end "
                 "marker after the 7 records the index counts\n");
  EXPECT_EQ(r.output, "");
  ws.WriteFile("c/QZ9.dta", "");
  ws.WriteFile("c/QZ9.dt2", IndexFile(0, {}));
  r = Batch("''");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "");
}

}  // namespace
}  // namespace qz9::e2e
