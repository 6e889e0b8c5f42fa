// What the Sort and Print program writes, against goldens written from the formats: CSV,
// JSON lines, the text report (in a file and on standard output), the record-file copy; the
// CSV and JSON lines read back by Python; the report's pages; the HTML page's escaping.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sort/export.h"
#include "sort/report.h"
#include "sort/sort_batch.h"
#include "sort/sort_fixture.h"

namespace qz9 {
namespace {

using sort_test::CatalogMachine;
using sort_test::Rec;
using test::FirstDifference;
using test::Golden;
using test::ToBytes;
using test::ToString;

// Checks the bytes the program produces, first through whole runs compared with golden files and
// then by calling the formatting functions directly. A report is built in steps: the body lines
// are made from the records in the given order, the pages add headings, and the lines are then
// turned into PC bytes for a file or UTF-8 for standard output. The export formats share one
// conversion of a record into clean fields, while the record copy passes bytes through untouched.
// This helper runs the batch form on a machine in memory; the printer test goes through the
// interactive form instead.
BatchResult Batch(CatalogMachine& m, const std::vector<std::string>& args) {
  OptionsParse parse = ParseOptions(args, SortProgramInfo());
  EXPECT_EQ(parse.outcome, OptionsParse::Outcome::Run) << parse.message;
  Context p(m.machine);
  return RunSortBatch(p, ReadBatchRequest(parse));
}

TEST(SortFiles, EachFormatMatchesItsGolden) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  // The two disk reports have the same content in two encodings: without a file name the text goes
  // out for a terminal, with one it is written as the PC stored it.
  const std::vector<Case> cases = {
      {{"--format", "csv"}, "sort_by_name.csv"},
      {{"--by", "name", "--format", "jsonl"}, "sort_by_name.jsonl"},
      {{"--by", "disk"}, "sort_by_disk.utf8.txt"},                     // standard output: UTF-8, LF
      {{"--by", "disk", "--output", "/c/R.TXT"}, "sort_by_disk.txt"},  // a file: PC bytes, CR LF
      {{"--format", "records", "--output", "/c/COPY.DTA"}, "sort_records_copy.dta"},
      {{"--format", "records", "--by", "size", "--disks", "GAMES"}, "sort_records_copy.dta"},  // no sort, no selection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    CatalogMachine m;
    m.PutFixture();
    BatchResult r = Batch(m, c.args);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    Bytes written = r.output;
    // The bytes are looked for where the arguments sent them, so a case that uses --output must
    // give it last, with its file name behind it. The length is tested first because size() - 2
    // would wrap round on a shorter list.
    if (c.args.size() >= 2 && c.args[c.args.size() - 2] == "--output") {
      EXPECT_TRUE(r.output.empty());
      written = m.mm.fs.files[c.args.back()];
    }
    // The result is an empty text when both are equal, otherwise it tells where they part.
    EXPECT_EQ(FirstDifference(Golden(c.golden), written), "");
  }
}

TEST(SortFiles, CsvAndJsonLinesReadBackInPython) {
  // Python is a tool of the test, not of the program, so a machine without it skips the test
  // rather than failing it.
  if (std::system("python3 -c 'import csv, json' > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  CatalogMachine m;
  m.PutFixture();
  BatchResult csv = Batch(m, {"--format", "csv"});
  BatchResult jsonl = Batch(m, {"--format", "jsonl"});
  ASSERT_EQ(csv.status, 0);
  ASSERT_EQ(jsonl.status, 0);
  // The process number keeps test runs that go on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("qz9-sort-read-back-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto put = [&](const std::string& name, const Bytes& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Python opens it. Binary mode keeps the line ends as they are.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  };
  const std::string command = "python3 " + std::string(QZ9_SOURCE_DIR) + "/tests/sort/read_back.py " +
                              put("c.csv", csv.output) + " " + put("c.jsonl", jsonl.output) + " " +
                              put("r.dta", Golden("sort_fixture.dta")) + " " +
                              std::to_string(sort_test::FixtureRecordCount) + " > " + (dir / "out").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(dir / "out");
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The folder goes before the checks, as the text needed for a failure message has already been
  // read.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(said, "read back: 9 records\n");
}

TEST(SortFiles, ThePrinterGetsTheReportBetweenItsCodes) {
  CatalogMachine m;
  m.PutFixture();
  SortProgram p(m.machine);
  // The table is filled before single entries are set, so that the values below stand.
  FillBuiltInParameters(p.ParameterTable);
  p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
  // Printer codes are stored as BASIC text: CHR$(27) "M" stands for the escape byte followed by
  // the letter M.
  p.ParameterTable.entry[Entry::Compressed15] = "CHR$(15)";
  p.ParameterTable.entry[Entry::Compressed12] = "CHR$(27) \"M\"";
  p.ParameterTable.entry[Entry::Pitch10] = "CHR$(27) \"P\"";
  p.ParameterTable.entry[Entry::Lines8] = "CHR$(27) \"0\"";
  p.ParameterTable.entry[Entry::Lines6] = "CHR$(27) \"2\"";
  p.form.selection.by = SortKey::Disk;
  p.form.output = OutputTo::Printer;
  RunForm(p);
  EXPECT_EQ(FirstDifference(Golden("sort_by_disk.prn"), ToBytes(m.mm.printer.output)), "");
  // A printer left open would show that the job was never finished.
  EXPECT_FALSE(m.mm.printer.open);
  EXPECT_EQ(p.message, "Printed: 9 records.");
}

// The report of n records on one disk, sorted by name: pages of 60 lines under their heading.
TEST(SortReport, PagesOfSixtyLinesEachUnderItsHeading) {
  std::vector<CatalogRecord> records;
  std::vector<int> order;
  for (int i = 0; i < 130; ++i) {
    // Starting at 1000 keeps the numbers at four digits, so the names F1000 to F1129 are 12
    // characters wide and already in order.
    std::string n = std::to_string(1000 + i);
    records.push_back(Rec("F" + n + "   .COM", "DISK", "", "file " + n, "01/01/87", "10"));
    order.push_back(i);
  }
  Selection s;
  std::vector<std::string> body = ReportBody(records, order, s.by);
  ASSERT_EQ(body.size(), 132u);  // 130 record lines, the empty line, the totals
  EXPECT_EQ(body[130], "");
  EXPECT_EQ(body[131], "130 files, 1300 bytes on 1 disks");
  std::vector<std::string> lines = ReportPages(body, s, "12-22-1986");
  // 132 body lines fill pages of 60, 60 and 12, and each page has three heading lines: 141 in all.
  ASSERT_EQ(lines.size(), 132u + 3 * 3);
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    // A full page is 60 body lines and 3 heading lines, so the titles stand at 0, 63 and 126.
    const std::size_t at = static_cast<std::size_t>(page) * 63;
    const std::string title = lines[at];
    // The form feed is the first character of the next page's title and not a line of its own,
    // which is why that title is one longer than 85 below.
    const std::string expectedStart = (page == 0 ? "" : "\f") + std::string("KORAVEL FILE CATALOG  by file name");
    EXPECT_EQ(title.substr(0, expectedStart.size()), expectedStart);
    const std::string right = "12-22-1986  Page " + std::to_string(page + 1);
    EXPECT_EQ(title.size(), 85u + (page == 0 ? 0 : 1));
    EXPECT_EQ(title.substr(title.size() - right.size()), right);
    EXPECT_EQ(lines[at + 1].substr(0, 22), "File name    Disk     ");
    EXPECT_EQ(lines[at + 2], std::string(85, '='));
    EXPECT_EQ(lines[at + 3], body[static_cast<std::size_t>(page) * 60]);
  }
  // No form feed anywhere else, and every record line is 85 characters.
  int formFeeds = 0;
  for (const std::string& line : lines) formFeeds += static_cast<int>(std::count(line.begin(), line.end(), '\f'));
  // One between each two of the three pages; a feed before the first or after the last would waste
  // a sheet.
  EXPECT_EQ(formFeeds, 2);
  for (std::size_t i = 0; i < 130; ++i) EXPECT_EQ(body[i].size(), 85u);

  const std::string text = ToString(ReportFileBytes(lines));
  // One line end for each line, the last one included.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 141);
  EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::string utf8 = ReportUtf8(lines);
  EXPECT_EQ(utf8.find('\r'), std::string::npos);
  EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '\f'), 2);
}

TEST(SortReport, AnEmptySelectionGivesTheTotalsAlone) {
  std::vector<std::string> body = ReportBody({}, {}, SortKey::Disk);
  EXPECT_EQ(body, (std::vector<std::string>{"", "0 files, 0 bytes on 0 disks"}));
  std::vector<std::string> lines = ReportPages(body, Selection{}, "12-22-1986");
  // Three heading lines and the two body lines: even an empty report gets its page.
  EXPECT_EQ(lines.size(), 5u);
}

TEST(SortReport, HeadingWordsAndTheirCut) {
  Selection s;
  s.by = SortKey::Extension;
  s.disks = "A*";
  s.category = "GAMES";
  s.duplicates = true;
  EXPECT_EQ(SelectionWords(s), "by extension, disks A*, category GAMES, on more than one disk");
  // Too long for the line: the words are cut, the date and page stay whole at the right.
  const std::string line = TitleLine(s, "12-22-1986", 1234, 85);
  EXPECT_EQ(line.size(), 85u);
  EXPECT_EQ(line.substr(line.size() - 23), "  12-22-1986  Page 1234");
  EXPECT_EQ(line.substr(0, 36), "KORAVEL FILE CATALOG  by extension, ");
  // Page number 0 leaves the page out, and the date alone moves to the right edge.
  EXPECT_EQ(TitleLine(Selection{}, "12-22-1986", 0, 80),
            "KORAVEL FILE CATALOG  by file name, all disks, all categories" + std::string(9, ' ') + "12-22-1986");
}

TEST(SortReport, ControlCodesInRecordsBecomeBlanks) {
  // The literals are split because a hex escape takes in each hex digit that follows: unsplit, the
  // B would become part of the code.
  CatalogRecord r = Rec("A\x0c" "B     .COM", "D\r\nX", "\x1b" "E", "line\x1a" "end", "01/01/87", "1");
  const std::string line = ReportLine(r);
  EXPECT_EQ(line.substr(0, 12), "A B     .COM");
  // CR and LF become a blank each, so a field keeps its width and the columns behind it stay in
  // line.
  EXPECT_EQ(line.substr(13, 8), "D  X    ");
  for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 32);
  EXPECT_EQ(line.size(), 85u);
  // The viewer's line keeps 31 characters of the description.
  EXPECT_EQ(ReportLine(r, ViewerDescriptionWidth).size(), 80u);
}

TEST(FieldsOf, NamesDatesSizesAndPcCharacters) {
  // February has no 31st day, so the date is left empty rather than exported as something a reader
  // would reject.
  ExportFields f = FieldsOf(Rec("COMMAND .COM", "UTILS", "", "caf\x82 \x00\x01", "02/31/87", " 1424K"));
  EXPECT_EQ(f.name, "COMMAND.COM");
  EXPECT_EQ(f.disk, "UTILS");
  EXPECT_EQ(f.date, "");
  EXPECT_EQ(f.size, "1424K");
  EXPECT_EQ(f.kind, "file");
  // With a blank extension the point goes too.
  ExportFields g = FieldsOf(Rec("README  .   ", "D", "", "", "03/14/87", "     7"));
  EXPECT_EQ(g.name, "README");
  EXPECT_EQ(g.date, "1987-03-14");
  EXPECT_EQ(g.size, "7");
  // Without a point in the name nothing is joined, and the blank inside it stays.
  EXPECT_EQ(FieldsOf(Rec("SUB DIR", "D", "Subdir.")).name, "SUB DIR");
  // Just the padding before the point is dropped; leading blanks belong to the name.
  EXPECT_EQ(FieldsOf(Rec("  LEAD  .TXT", "D")).name, "  LEAD.TXT");
  // Bytes 0 and 255 and the control codes as the screen shows them; nothing below 32 is left.
  CatalogRecord raw = Rec("X       .BIN", "D");
  // The description begins at byte 30, behind name, disk and category (12 + 8 + 10). Codes 1 and
  // 13 turn into the signs the PC screen draws for them.
  raw.bytes[30] = '\x01';
  raw.bytes[31] = '\x0d';
  raw.bytes[32] = '\xff';
  raw.bytes[33] = '\0';
  raw.bytes[34] = 'Z';
  EXPECT_EQ(FieldsOf(raw).description, "\xe2\x98\xba\xe2\x99\xaa\xc2\xa0 Z");
}

TEST(HtmlPage, NothingStoredBecomesMarkup) {
  std::vector<CatalogRecord> records = {
      Rec("EVIL    .HTM", "D<i>", "A&B", "</script><script>alert(1)</script>", "01/01/87", "1"),
      Rec("QUOTE   .TXT", "D<i>", "'\"", "<!-- \"x\" & 'y' \x82", "01/01/87", "2")};
  Selection s;
  s.disks = "<b>&";
  const std::string page = HtmlPage(records, {0, 1}, s, "12-22-1986");
  // Exactly the page's own three scripts (layout, data, code); no tag, comment or entity from
  // the records.
  std::size_t scripts = 0;
  // Counting the opening tags shows a stray one: the script text in the first record would make it
  // four.
  for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 3u);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<!-- "), std::string::npos);
  EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e"), std::string::npos);
  EXPECT_NE(page.find("disks &lt;b&gt;&amp;"), std::string::npos);
  EXPECT_NE(page.find("\"A\\u0026B\""), std::string::npos);
  // Inside the data quotation marks get a backslash and the apostrophe stays as it is, while the
  // PC byte 0x82 arrives as the UTF-8 for an accented e.
  EXPECT_NE(page.find("\\u003c!-- \\\"x\\\" \\u0026 'y' \xc3\xa9"), std::string::npos);
  EXPECT_NE(page.find("<title>KORAVEL file catalog, 12-22-1986</title>"), std::string::npos);
  EXPECT_NE(page.find("12-22-1986: 2 files on 1 disks"), std::string::npos);
  EXPECT_NE(page.find("2 of 2 files"), std::string::npos);
  // Nothing to fetch: no address of any kind.
  EXPECT_EQ(page.find("://"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(HtmlEscape("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
}

TEST(RecordCopy, RecordsAsStoredAndTheEndMarker) {
  CatalogRecord odd = Rec("ODD", "D");
  // The line end is stored the wrong way round on purpose, to show that the copy does not put it
  // right.
  odd.bytes[80] = '\n';
  odd.bytes[81] = '\r';
  const Bytes copy = RecordCopy({Rec("A", "D"), odd});
  ASSERT_EQ(copy.size(), 3u * 82);
  EXPECT_EQ(copy[80 + 82], '\n');  // exactly as stored
  // The end marker is a record of its own, 2 + 78 + 2 = 82 bytes, and begins at 164 behind the two
  // records.
  EXPECT_EQ(ToString(Bytes(copy.begin() + 164, copy.end())), "\\\x1a" + std::string(78, ' ') + "\r\n");
  // A copy of no records is still the end marker, not an empty file.
  EXPECT_EQ(RecordCopy({}).size(), 82u);
}

}  // namespace
}  // namespace qz9
