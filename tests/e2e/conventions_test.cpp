// What the five programs agree on, run as a user runs them: the exit status of the same
// situation (0 done, 1 nothing found or some items failed, 2 bad usage, no catalogue or no
// terminal where one is needed), --version, and the --format forms of the batch forms, whose
// CSV and JSON lines python's csv and json modules read.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "workspace.h"

namespace qz9::e2e {
namespace {

// A workspace with two folders: "cat/c" holds a catalogue of one disk (HELLO, README.TXT),
// made by qz9-import from an image made by mkfs.fat and mtools; "none/c" holds only the
// parameter file, "damaged/c" a parameter file of one line.
class Conventions : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.MakeImage("images/hello.img", {360, "HELLO", {{"README.TXT", "hello\r\n"}}, {}});
    ws.WriteFile("images/notes.img", std::string(1000, 'x'));  // no diskette of a known kind
    for (const char* folder : {"cat/c", "none/c"}) {
      ws.Folder(folder);
      ws.PlaceParameterFile(folder);
    }
    ws.Folder("damaged/c");
    ws.WriteFile("damaged/c/QZ9-PGM.DTA", "\"QZ9-READ\"\r\n\x1a");
    CommandResult made = In("cat", "qz9-import ../../images/hello.img");
    ASSERT_EQ(made.status, 0) << made.output;
  }
  // The command in the folder, without a terminal (standard input from /dev/null), and what
  // its output is given to.
  CommandResult In(const std::string& folder, const std::string& command, const std::string& then = "") {
    return RunCommand("cd " + ShellQuote(ws.PathOf(folder + "/c")) + " && " + ShellQuote(QZ9_PROGRAM_DIR) + "/" +
                      command + " < /dev/null" + then);
  }
  Workspace ws;
};

TEST_F(Conventions, TheSameSituationIsTheSameExitStatusInEveryProgram) {
  const struct {
    const char* folder;
    const char* command;
    int status;
    const char* says;  // in standard output or standard error
  } cases[] = {
      // Done.
      {"cat", "qz9-find 'readme*'", 0, "README  .TXT HELLO"},
      {"cat", "qz9-sort --format csv", 0, "README.TXT,HELLO"},
      {"cat", "qz9-import ../../images/hello.img", 0, "unchanged HELLO"},
      // Nothing found, or some items failed.
      {"cat", "qz9-find 'nothing*'", 1, ""},
      {"cat", "qz9-import ../../images", 1, "skipped ../../images/notes.img"},
      {"cat", "qz9-sort --format csv --output /nonexistent/out.csv", 1, "does not exist; nothing was written"},
      // No catalogue.
      {"none", "qz9-find 'readme*'", 2, "no catalog here"},
      {"none", "qz9-sort --format csv", 2, "no catalog here"},
      {"damaged", "qz9-find 'readme*'", 2, "QZ9-PGM.DTA is damaged"},
      {"damaged", "qz9-sort --format csv", 2, "QZ9-PGM.DTA is damaged"},
      {"damaged", "qz9-import ../../images/hello.img", 2, "QZ9-PGM.DTA is damaged"},
      // No terminal for a screen form.
      {"cat", "qz9-read", 2, "the program needs a terminal"},
      {"cat", "qz9-cat", 2, "the program needs a terminal"},
      {"cat", "qz9-sort", 2, "the program needs a terminal"},
      {"cat", "qz9-find", 2, "the program needs a terminal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + ": " + c.command);
    CommandResult r = In(c.folder, c.command);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

TEST_F(Conventions, BadUsageIsTwoAndVersionIsZeroInEveryProgram) {
  for (const char* program : {"qz9-read", "qz9-cat", "qz9-sort", "qz9-find", "qz9-import"}) {
    SCOPED_TRACE(program);
    CommandResult bogus = In("cat", std::string(program) + " --bogus");
    EXPECT_EQ(bogus.status, 2) << bogus.output;
    EXPECT_NE(bogus.output.find("unknown option '--bogus'"), std::string::npos) << bogus.output;
    CommandResult version = In("cat", std::string(program) + " --version");
    EXPECT_EQ(version.status, 0) << version.output;
    EXPECT_EQ(version.output.rfind(std::string(program) + " (KORAVEL) ", 0), 0u) << version.output;
  }
  for (const char* command : {"qz9-sort --format yaml", "qz9-find --format yaml x", "qz9-import --format yaml ../../images"}) {
    SCOPED_TRACE(command);
    CommandResult r = In("cat", command);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("yaml"), std::string::npos) << r.output;
  }
}

// --format csv and jsonl of the three batch forms, read by python: the same keys where they
// tell the same things, and qz9-import's --json the same as its --format jsonl.
TEST_F(Conventions, TheFormatsOfTheBatchFormsAreCsvAndJsonLines) {
  const std::string readCsv =
      " 2>/dev/null | python3 -c 'import csv,sys; rows=list(csv.DictReader(sys.stdin)); "
      "print(len(rows), \",\".join(rows[0].keys()), rows[0][\"name\"])'";
  const std::string readJson =
      " 2>/dev/null | python3 -c 'import json,sys; rows=[json.loads(l) for l in sys.stdin]; "
      "print(len(rows), \",\".join(rows[0].keys()), rows[0].get(\"name\"))'";
  const struct {
    const char* command;
    const char* reader;  // "csv" or "json"
    const char* expected;
  } cases[] = {
      // qz9-find adds what the collection file knows of each row.
      {"qz9-find --format csv 'readme*'", "csv",
       "1 name,disk,category,description,date,size,kind,path,long_name,sha256,image README.TXT\n"},
      {"qz9-find --format jsonl 'readme*'", "json",
       "1 name,disk,category,description,date,size,kind,path,long_name,sha256,image README.TXT\n"},
      {"qz9-sort --format csv --by disk", "csv", "2 name,disk,category,description,date,size,kind HELLO\n"},
      {"qz9-sort --format jsonl --by disk", "json", "2 name,disk,category,description,date,size,kind HELLO\n"},
      {"qz9-import --format csv ../../images/hello.img", "csv",
       "1 status,name,path,entries,added,deleted,reason,sha256 HELLO\n"},
      {"qz9-import --format jsonl ../../images/hello.img", "json", "2 status,name,path,sha256 HELLO\n"},
      {"qz9-import --json ../../images/hello.img", "json", "2 status,name,path,sha256 HELLO\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CommandResult r = In("cat", c.command, std::string(c.reader) == "csv" ? readCsv : readJson);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, c.expected);
  }
  // The CSV form's summary goes to standard error, the table alone to standard output.
  CommandResult summary = In("cat", "qz9-import --format csv ../../images/hello.img", " 2>&1 >/dev/null");
  EXPECT_EQ(summary.output, "1 image: 0 added, 0 updated, 1 unchanged, 0 skipped, 0 refused, 0 passed over\n");
}

// The manual page of every program holds the one table of exit statuses, the same text.
TEST(ManualPages, EveryPageHasTheSameExitStatusTable) {
  const std::regex section(R"((^|\n)\.SH "EXIT STATUS"\n[\s\S]*?\n\.TE\n)");
  std::string first;
  for (const char* program : {"qz9-read", "qz9-cat", "qz9-sort", "qz9-find", "qz9-import"}) {
    SCOPED_TRACE(program);
    const std::string page = ReadHostFile(std::string(QZ9_SOURCE_DIR) + "/man/" + program + ".1");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, section));
    EXPECT_EQ(page.rfind("'\\\" t\n", 0), 0u) << "the table needs the tbl line first";
    if (first.empty()) first = found.str();
    EXPECT_EQ(found.str(), first);
  }
  EXPECT_NE(first.find("0\tT{"), std::string::npos);
  EXPECT_NE(first.find("1\tT{"), std::string::npos);
  EXPECT_NE(first.find("2\tT{"), std::string::npos);
}

}  // namespace
}  // namespace qz9::e2e
