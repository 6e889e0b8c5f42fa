// The parameter file: its byte format, the two reading rules, damaged files, load and save.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "params/params.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::FirstDifference;
using test::ToBytes;
using test::ToString;

const std::string Q = "\"";

// A parameter file written line by line from its values, independently of the program.
std::string FileText(const std::vector<std::string>& values) {
  std::string text;
  // Quotes inside a value are written as they are, without any escape, so a printer code such as
  // CHR$(27) "M" ends its line with two quotes.
  for (const std::string& v : values) text += Q + v + Q + "\r\n";
  return text + "\x1A";
}

std::vector<std::string> DemoValues() {
  std::vector<std::string> v = {"QZ9-READ", "QZ9-CAT", "QZ9-SORT", "QZ9-FIND", "QZ9", "DIR-LIST",
                                "CHR$(15)", "CHR$(27) " + Q + "M" + Q, "CHR$(27) " + Q + "P" + Q,
                                "CHR$(27) " + Q + "0" + Q, "CHR$(27) " + Q + "2" + Q, "", "", " 7", " 1", "14"};
  // The list above holds the 16 entries; resizing adds the 32 extra strings as empty values.
  v.resize(48);
  return v;
}

// Turns the 0-based list into the table's 1-based arrays: values[0] becomes entry[1], values[16]
// becomes extra[1] and values[47] becomes extra[32]. The list must hold at least 48 values.
ParameterTable TableOf(const std::vector<std::string>& values) {
  ParameterTable t;
  for (int n = 1; n <= 16; ++n) t.entry[n] = values[n - 1];
  for (int n = 1; n <= 32; ++n) t.extra[n] = values[16 + n - 1];
  return t;
}

// Compares the 48 stored values and nothing else in the table, so defaultFile needs its own check.
// EXPECT lets the loop go on, and one run reports every value that differs.
void ExpectSameValues(const ParameterTable& expected, const ParameterTable& actual) {
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(expected.entry[n], actual.entry[n]) << "entry " << n;
  for (int n = 1; n <= 32; ++n) EXPECT_EQ(expected.extra[n], actual.extra[n]) << "extra string " << n;
}

TEST(ParameterFile, ShippedDemoFileIsTheDefaultTable) {
  // Binary mode keeps the line ends and the end byte as they are on disk. A file that cannot be
  // opened yields no bytes and fails the comparison below.
  std::ifstream in(std::string(QZ9_SOURCE_DIR) + "/demo/QZ9-PGM.DTA", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  Bytes shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("", FirstDifference(ToBytes(FileText(DemoValues())), shipped));
  ParameterParse parse = ParseParameterFile(shipped);
  ASSERT_TRUE(parse.table) << parse.error;
  ExpectSameValues(TableOf(DemoValues()), *parse.table);
}

TEST(ParameterFile, WrittenFileReadsBackUnchanged) {
  // Collects the bytes an extra string can carry. The quote would end the value, CR and LF would
  // disturb the line, and 26 is the end byte of the file.
  std::string highBytes;
  for (int b = 1; b < 256; ++b)
    if (b != '"' && b != '\n' && b != '\r' && b != 26) highBytes += static_cast<char>(b);
  struct Case {
    const char* name;
    std::vector<std::string> printerCodes;  // entries 7 to 11
  };
  const std::vector<Case> cases = {
      {"Epson/IBM", {"CHR$(15)", "CHR$(27) \"M\"", "CHR$(27) \"P\"", "CHR$(27) \"0\"", "CHR$(27) \"2\""}},
      {"IDS", {"CHR$(31)", "CHR$(30)", "CHR$(29)", "CHR$(27) \"B,6,$\"", "CHR$(27) \"B,8,$\""}},
      {"Okidata", {"CHR$(30)", "CHR$(29)", "CHR$(28)", "CHR$(27) CHR$(56)", "CHR$(27) CHR$(54)"}},
      {"empty codes", {"", "", "", "", ""}},
      {"blanks at both ends", {" CHR$(15)", "CHR$(27) ", "  ", " \"x\" ", "\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> values = DemoValues();
    // Entries 7 to 11 sit at indexes 6 to 10. The last case includes a value that is a single
    // quote, which makes a line of three quotes and must still read back as one.
    for (int i = 0; i < 5; ++i) values[6 + i] = c.printerCodes[i];
    values[11] = "B:";
    values[4] = "";
    // Every third extra string is left empty and the others contain a comma, which shows that a
    // comma does not split a value.
    for (int n = 1; n <= 32; ++n) values[15 + n] = n % 3 ? "extra " + std::to_string(n) + ", kept" : "";
    // This has to follow the loop, which has just put "extra 32, kept" in the same place.
    values[47] = highBytes;
    Bytes expected = ToBytes(FileText(values));
    EXPECT_EQ("", FirstDifference(expected, FormatParameterFile(TableOf(values))));
    ParameterParse parse = ParseParameterFile(expected);
    ASSERT_TRUE(parse.table) << parse.error;
    ExpectSameValues(TableOf(values), *parse.table);
  }
}

TEST(ParameterFile, ReadingRules) {
  struct Case {
    int line;
    std::string text;      // the line without its line end
    std::string expected;  // the value read
  };
  const std::vector<Case> cases = {
      {1, "\"ABC\"", "ABC"},
      {1, "\"ABC\"rest, ignored", "ABC"},
      {2, "\"A\"B\"", "A"},             // a value stops at the next quote
      {7, "\"A\"B\"", "A\"B"},          // a printer code is the whole line less its quotes
      {8, "\"CHR$(27) \"M\"\"", "CHR$(27) \"M\""},
      {9, "\"\"", ""},
      {10, "\" CHR$(27) \"", " CHR$(27) "},
      {12, "\"\"", ""},
      {20, "\"a, b\"", "a, b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
    std::string text;
    // The other 47 lines are valid empty values, so the line under test alone decides the result.
    for (int n = 1; n <= 48; ++n) text += (n == c.line ? c.text : Q + Q) + "\r\n";
    ParameterParse parse = ParseParameterFile(ToBytes(text + "\x1A"));
    ASSERT_TRUE(parse.table) << parse.error;
    EXPECT_EQ(c.expected, c.line <= 16 ? parse.table->entry[c.line] : parse.table->extra[c.line - 16]);
  }
}

TEST(ParameterFile, EndsAtEndByteAndToleratesMissingOne) {
  std::string text = FileText(DemoValues());
  std::string noEndByte = text.substr(0, text.size() - 1);
  ASSERT_TRUE(ParseParameterFile(ToBytes(noEndByte)).table);
  // Whatever follows the end byte is not part of the file.
  ParameterParse parse = ParseParameterFile(ToBytes(text + "\"junk\"\r\n"));
  ASSERT_TRUE(parse.table);
  EXPECT_EQ("", parse.table->extra[32]);
}

TEST(ParameterFile, DamagedFilesNameTheLine) {
  std::vector<std::string> lines(48, Q + Q);
  auto join = [](const std::vector<std::string>& ls) {
    std::string t;
    for (const std::string& l : ls) t += l + "\r\n";
    return t + "\x1A";
  };
  // Returns a file that is valid except for one line, given by its 1-based number.
  auto with = [&](int line, const std::string& text) {
    std::vector<std::string> ls = lines;
    ls[line - 1] = text;
    return join(ls);
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty file", "", "line 1 is missing"},
      {"47 lines", join(std::vector<std::string>(47, Q + Q)), "line 48 is missing"},
      {"end byte early", join(std::vector<std::string>(20, Q + Q)) + join(std::vector<std::string>(28, Q + Q)),
       "line 21 is missing"},
      {"entry without quotes", with(12, "C:"), "line 12 "},
      {"entry without closing quote", with(3, "\"QZ9-SORT"), "line 3 "},
      {"printer code without closing quote", with(9, "\"CHR$(27)"), "line 9 "},
      {"printer code of one quote", with(11, Q), "line 11 "},
      {"extra string without quotes", with(48, "x"), "line 48 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterParse parse = ParseParameterFile(ToBytes(c.bytes));
    // A damaged file gives no table at all, not one filled up to the bad line.
    EXPECT_FALSE(parse.table);
    EXPECT_NE(std::string::npos, parse.error.find(c.error)) << parse.error;
  }
}

TEST(ParameterFile, ColourNumbers) {
  struct Case {
    const char* text;
    int expected;
  };
  // Reading stops at the first character that does not fit, so "3x" gives 3 and "x" gives 0.
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3, and 99999 is held at 32767.
  const std::vector<Case> cases = {
      {" 7", 7}, {"14", 14}, {"", 0},    {"  ", 0},   {"x", 0},      {"3x", 3},      {"-2", -2},
      {"2.5", 3}, {"2.4", 2}, {"-2.5", -3}, {"+4", 4}, {".5", 1}, {"99999", 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, ColourNumber(c.text));
  }
}

class ParameterFileOnDrives : public ::testing::Test {
 protected:
  // Drive B exists but starts empty, so a test can tell a missing file from a missing drive. The
  // tests keep the files of the current drive under /c.
  void SetUp() override {
    t.fs().AddDirectory("/b");
    t.mm.drives.MapFolder('B', "/b");
  }
  test::TestProgram t;
  Program& p = t.p;
};

TEST_F(ParameterFileOnDrives, LoadsFromTheCurrentDrive) {
  t.fs().Put("/c/QZ9-PGM.DTA", FileText(DemoValues()));
  LoadParameterFile(p);
  ExpectSameValues(TableOf(DemoValues()), p.ParameterTable);
  EXPECT_TRUE(t.keys().keys.empty());
  // No key was scripted, so a question about the drive would have shown up here.
  EXPECT_EQ(0, t.keys().exhausted);
}

TEST_F(ParameterFileOnDrives, AsksForTheDriveUntilTheFileOpens) {
  std::vector<std::string> values = DemoValues();
  values[11] = "A:";  // the program drive stored in the file
  // The name is stored in lower case to show that the file is found whatever its case.
  t.fs().Put("/b/qz9-pgm.dta", FileText(values));
  t.keys().Type("\r");  // Enter alone: the same drive again
  t.keys().Type("x");   // a drive that is not there
  t.keys().Type("b");
  LoadParameterFile(p);
  // Row 12 ends up with the last question and its answer alone, so the earlier tries have been
  // cleared. The typed b is shown as B.
  EXPECT_EQ("Enter drive containing QZ9-PGM.DTA: B", test::RowText(p, 12).substr(19));
  EXPECT_EQ(19, static_cast<int>(test::RowText(p, 12).find("Enter")));
  EXPECT_TRUE(t.keys().keys.empty());
  // The stored program drive wins over the one typed at the prompt.
  EXPECT_EQ("A:", p.ParameterTable.entry[Entry::ProgramDrive]);
  EXPECT_EQ("QZ9-SORT", p.ParameterTable.entry[Entry::SortProgram]);
}

TEST_F(ParameterFileOnDrives, DamagedFileIsFatalAndChangesNothing) {
  std::string damaged = FileText(std::vector<std::string>(40, ""));
  t.fs().Put("/c/QZ9-PGM.DTA", damaged);
  ParameterTable before = p.ParameterTable;
  try {
    LoadParameterFile(p);
    FAIL() << "a damaged file was accepted";
  } catch (const FatalCalled& e) {
    std::string text = e.what();
    EXPECT_NE(std::string::npos, text.find("QZ9-PGM.DTA")) << text;
    EXPECT_NE(std::string::npos, text.find("line 41")) << text;
  }
  // The table must be untouched, even though 40 lines could have been read.
  ExpectSameValues(before, p.ParameterTable);
  EXPECT_EQ(0, t.fs().Mutations());
  EXPECT_EQ(damaged, ToString(t.fs().files["/c/QZ9-PGM.DTA"]));
}

TEST_F(ParameterFileOnDrives, SaveReplacesTheExistingFile) {
  t.fs().Put("/c/qz9-pgm.dta", FileText(DemoValues()));
  LoadParameterFile(p);
  p.ParameterTable.entry[Entry::Compressed15] = "CHR$(30)";
  p.ParameterTable.extra[5] = "kept";
  SaveParameterFile(p);
  std::vector<std::string> expected = DemoValues();
  expected[6] = "CHR$(30)";
  // Index 20 is extra string 5, since the extra strings start at index 16.
  expected[20] = "kept";
  EXPECT_EQ("", FirstDifference(ToBytes(FileText(expected)), t.fs().files["/c/qz9-pgm.dta"]));
  // The save must write under the existing lower-case name; a second file in upper case would make
  // the count 2.
  EXPECT_EQ(1u, t.fs().files.size());
  EXPECT_EQ("Saving...", test::RowText(p, 12).substr(29));
  EXPECT_EQ(29, static_cast<int>(test::RowText(p, 12).find("Saving")));
}

TEST_F(ParameterFileOnDrives, SaveAsksForTheDriveOfAnExistingFile) {
  t.fs().Put("/b/QZ9-PGM.DTA", FileText(DemoValues()));
  // The table is filled by hand and no load takes place, so the save itself has to discover that
  // the current drive has no file.
  p.ParameterTable = TableOf(DemoValues());
  p.ParameterTable.entry[Entry::ReadProgram] = "NEWREAD";
  t.keys().Type("b");
  SaveParameterFile(p);
  EXPECT_EQ("B:", p.ParameterTable.entry[Entry::ProgramDrive]);
  EXPECT_FALSE(t.fs().files.count("/c/QZ9-PGM.DTA"));
  ParameterParse parse = ParseParameterFile(t.fs().files["/b/QZ9-PGM.DTA"]);
  ASSERT_TRUE(parse.table);
  EXPECT_EQ("NEWREAD", parse.table->entry[1]);
  // The answered drive must enter the table before the bytes are written, or the file would keep
  // the old program drive.
  EXPECT_EQ("B:", parse.table->entry[12]);
}

TEST_F(ParameterFileOnDrives, FailedSaveIsReportedAndLeavesTheFile) {
  std::string old = FileText(DemoValues());
  t.fs().Put("/c/QZ9-PGM.DTA", old);
  t.fs().SetReadOnly("/c");
  p.ParameterTable = TableOf(DemoValues());
  p.ParameterTable.entry[Entry::ReadProgram] = "NEWREAD";
  t.keys().Type("\r");  // the pause after the message
  SaveParameterFile(p);
  EXPECT_EQ(old, ToString(t.fs().files["/c/QZ9-PGM.DTA"]));
  EXPECT_NE(std::string::npos, test::PageText(p).find("could not be written")) << test::PageText(p);
  EXPECT_NE(std::string::npos, test::RowText(p, 25).find("to continue"));
  EXPECT_TRUE(t.keys().keys.empty());
}

// A folder without the parameter file: the default installed with the programs, where there
// is one. qz9-read asks for the drive, and Esc there takes the default; a companion's screen
// and the batch forms take it at once and say so in one note.
TEST_F(ParameterFileOnDrives, WithoutTheFileTheInstalledDefaultIsTaken) {
  std::vector<std::string> values = DemoValues();
  // This name differs from the one in the demo values, so entry 1 shows which file was read.
  values[0] = "DEFREAD";
  // Asking and Companion both call LoadParameterFile, with true and false as its second argument;
  // Batch calls LoadParameterFileQuietly, which returns its fault as text.
  enum class Form { Asking, Companion, Batch };
  const struct {
    const char* name;
    bool installed;  // the default file is there
    Form form;
    std::string keys;
    std::string taken;  // entry 1 taken, "" when the load fails
    int notes;
    std::string missing;  // the file the note names
  } cases[] = {
      {"qz9-read: Esc takes the default", true, Form::Asking, "\x1b", "DEFREAD", 1, "QZ9-PGM.DTA"},
      {"qz9-read: a drive first, then Esc", true, Form::Asking, "b\x1b", "DEFREAD", 1, "B:QZ9-PGM.DTA"},
      {"companion: the default at once, said once", true, Form::Companion, "", "DEFREAD", 1, "QZ9-PGM.DTA"},
      {"batch: the default, said once", true, Form::Batch, "", "DEFREAD", 1, "QZ9-PGM.DTA"},
      {"batch: no default either", false, Form::Batch, "", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestProgram fresh;
    fresh.fs().AddDirectory("/usr/share/koravel");
    fresh.fs().AddDirectory("/b");
    // B is mapped without a file in it. In the second case the load looks there and fails, Esc
    // then takes the default, and the note names B:QZ9-PGM.DTA, the last place tried.
    fresh.mm.drives.MapFolder('B', "/b");
    if (c.installed) {
      fresh.fs().Put("/usr/share/koravel/QZ9-PGM.DTA", FileText(values));
      fresh.mm.launcher.defaultParameterFile = "/usr/share/koravel/QZ9-PGM.DTA";
    }
    Program& q = fresh.p;
    fresh.keys().Type(c.keys);
    std::string fault;
    if (c.form == Form::Batch)
      fault = LoadParameterFileQuietly(q.console, q.ParameterTable);
    else
      LoadParameterFile(q, c.form == Form::Asking);
    EXPECT_TRUE(fresh.keys().keys.empty());
    EXPECT_EQ(c.notes, static_cast<int>(fresh.mm.launcher.notes.size()));
    if (c.taken.empty()) {
      EXPECT_EQ("QZ9-PGM.DTA: the parameter file is not there", fault);
      // Without a file there is no table to check, so the remaining checks apply only where the
      // default was taken.
      continue;
    }
    EXPECT_EQ("", fault);
    EXPECT_EQ(c.taken, q.ParameterTable.entry[Entry::ReadProgram]);
    // The table remembers the path of the default it came from.
    EXPECT_EQ("/usr/share/koravel/QZ9-PGM.DTA", q.ParameterTable.defaultFile);
    ASSERT_EQ(1u, fresh.mm.launcher.notes.size());
    EXPECT_EQ(c.missing + " is not on the program drive: the default parameter file /usr/share/koravel/QZ9-PGM.DTA is used",
              fresh.mm.launcher.notes[0]);
    if (c.form == Form::Asking) {
      EXPECT_NE(std::string::npos, test::PageText(q).find("Esc: the default parameter file")) << test::PageText(q);
    }
    // Taking the default only reads it; no copy is put on the program drive.
    EXPECT_EQ(0, fresh.fs().Mutations());
  }
}

// Without an installed default, Esc at the drive prompt asks again as before, in qz9-read
// and in a companion alike.
TEST_F(ParameterFileOnDrives, WithoutADefaultEscAsksAgain) {
  t.fs().Put("/b/QZ9-PGM.DTA", FileText(DemoValues()));
  for (bool asking : {true, false}) {
    SCOPED_TRACE(asking ? "qz9-read" : "companion");
    // Both rounds share one program. Clearing the drive puts the second round back at the start of
    // the first, and clearing the sort program makes the check below prove a new load.
    p.ParameterTable.entry[Entry::ProgramDrive].clear();
    p.ParameterTable.entry[Entry::SortProgram].clear();
    // Had Esc ended the question, the b would be left over and the key check would fail.
    t.keys().Type("\x1b");
    t.keys().Type("b");
    LoadParameterFile(p, asking);
    EXPECT_TRUE(t.keys().keys.empty());
    EXPECT_EQ("QZ9-SORT", p.ParameterTable.entry[Entry::SortProgram]);
    EXPECT_EQ(std::string::npos, test::PageText(p).find("Esc: the default")) << test::PageText(p);
    EXPECT_TRUE(t.mm.launcher.notes.empty());
  }
}

// A save after the default was taken writes a new file on the drive the user names (the
// default itself is never written), and later saves replace that file.
TEST_F(ParameterFileOnDrives, SaveAfterTheDefaultWritesWhereTheUserAsks) {
  t.fs().AddDirectory("/usr/share/koravel");
  const std::string installed = FileText(DemoValues());
  t.fs().Put("/usr/share/koravel/QZ9-PGM.DTA", installed);
  t.mm.launcher.defaultParameterFile = "/usr/share/koravel/QZ9-PGM.DTA";
  // This Esc takes the default during the load; the b typed further down answers the question of
  // the save.
  t.keys().Type("\x1b");
  LoadParameterFile(p);
  p.ParameterTable.entry[Entry::ReadProgram] = "NEWREAD";
  t.keys().Type("b");
  SaveParameterFile(p);
  EXPECT_NE(std::string::npos, test::PageText(p).find("Saving...")) << test::PageText(p);
  ParameterParse parse = ParseParameterFile(t.fs().files["/b/QZ9-PGM.DTA"]);
  ASSERT_TRUE(parse.table);
  EXPECT_EQ("NEWREAD", parse.table->entry[1]);
  EXPECT_EQ("B:", parse.table->entry[12]);
  EXPECT_EQ(installed, ToString(t.fs().files["/usr/share/koravel/QZ9-PGM.DTA"]));
  EXPECT_FALSE(t.fs().files.count("/c/QZ9-PGM.DTA"));
  // Once a file of the user's own is written, the table no longer counts as coming from the
  // default, which is why the next save does not ask.
  EXPECT_EQ("", p.ParameterTable.defaultFile);
  // The next save replaces it without a question.
  p.ParameterTable.entry[Entry::ReadProgram] = "NEWER";
  SaveParameterFile(p);
  EXPECT_TRUE(t.keys().keys.empty());
  EXPECT_EQ("NEWER", ParseParameterFile(t.fs().files["/b/QZ9-PGM.DTA"]).table->entry[1]);
  // Esc at the drive question saves nothing.
  p.ParameterTable.defaultFile = "/usr/share/koravel/QZ9-PGM.DTA";
  // The file from the earlier saves is removed so that its absence after Esc proves that nothing
  // was written.
  t.fs().files.erase("/b/QZ9-PGM.DTA");
  t.keys().Type("\x1b");
  SaveParameterFile(p);
  EXPECT_FALSE(t.fs().files.count("/b/QZ9-PGM.DTA"));
  EXPECT_EQ(installed, ToString(t.fs().files["/usr/share/koravel/QZ9-PGM.DTA"]));
}

}  // namespace
}  // namespace qz9
