// The batch form of Sort and Print: its options, its exit codes, and bad input (a short
// record file, bytes 0 and 255, no disk, patterns of stars, files it must not or cannot write).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalog_lock.h"
#include "sort/sort_batch.h"
#include "sort/sort_fixture.h"
#include "sort/sort_output.h"

namespace qz9 {
namespace {

using sort_test::CatalogMachine;
using sort_test::IndexText;
using sort_test::Rec;
using sort_test::RecordBytes;
using test::Golden;
using test::ToString;

// Runs the batch form from its arguments to its result: the options are parsed, turned into a
// request and run against a machine held in memory, which gives a status, error text and output
// bytes. Each call builds a new context, but the files belong to the machine, so several calls in
// one test see the same catalogue. Status 0 is success, 2 is bad usage or a catalogue that cannot
// be used, and 1 is a busy catalogue or an output that cannot be written. A refused request is not
// caught by the parser here; it travels as the request's error and comes out of the run.
BatchResult Batch(CatalogMachine& m, const std::vector<std::string>& args) {
  OptionsParse parse = ParseOptions(args, SortProgramInfo());
  EXPECT_EQ(parse.outcome, OptionsParse::Outcome::Run) << parse.message;
  Context p(m.machine);
  return RunSortBatch(p, ReadBatchRequest(parse));
}

TEST(SortBatch, AnyOwnOptionAsksForTheBatchForm) {
  auto batch = [](const std::vector<std::string>& args) { return IsBatchRun(ParseOptions(args, SortProgramInfo())); };
  EXPECT_FALSE(batch({}));
  // Options about the machine, such as the display, leave the choice of form alone; one of the
  // options in the loop below is enough to change it.
  EXPECT_FALSE(batch({"--mono", "--dos", "3"}));
  for (const char* option : {"--by=name", "--disks=A*", "--category=X", "--duplicates", "--format=csv", "--output=x"}) {
    SCOPED_TRACE(option);
    EXPECT_TRUE(batch({option}));
  }
}

TEST(SortBatch, OptionsAndTheirValues) {
  // Values are given both as a separate word and after an equals sign, and both ways must read the
  // same.
  BatchRequest r = ReadBatchRequest(ParseOptions(
      {"--by", "size", "--disks", "a*", "--category=caf\xc3\xa9", "--duplicates", "--format", "html", "--output", "o.htm"},
      SortProgramInfo()));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.selection.by, SortKey::Size);
  EXPECT_EQ(r.selection.disks, "a*");
  EXPECT_EQ(r.selection.category, "caf\x82");  // typed as UTF-8, matched as the PC byte
  EXPECT_TRUE(r.selection.duplicates);
  EXPECT_EQ(r.format, OutputFormat::Html);
  EXPECT_EQ(r.output, "o.htm");
  // The last of a repeated option counts.
  EXPECT_EQ(ReadBatchRequest(ParseOptions({"--by", "date", "--by", "extension"}, SortProgramInfo())).selection.by,
            SortKey::Extension);
}

TEST(SortBatch, BadUsageIsStatusTwoWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // These arguments pass the option parser, which checks just the shape; the values are refused
  // when the request is read. The euro sign has no byte in the PC character set, and a lone 0xff
  // is not UTF-8 at all. Both are repeated unchanged in the message.
  const std::vector<Case> cases = {
      {{"--by", "colour"}, "qz9-sort: --by wants name, disk, category, extension, date or size, not 'colour'"},
      {{"--format", "xml"}, "qz9-sort: --format wants text, csv, jsonl, html or records, not 'xml'"},
      {{"--disks", "\xe2\x82\xac*"}, "qz9-sort: --disks '\xe2\x82\xac*' holds a character the PC character set lacks"},
      {{"--category", "\xff"}, "qz9-sort: --category '\xff' holds a character the PC character set lacks"},
      {{"--output="}, "qz9-sort: --output wants a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    CatalogMachine m;
    // With a good catalogue in place, status 2 can come only from the option.
    m.PutFixture();
    BatchResult r = Batch(m, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, c.error + "\n");
    EXPECT_TRUE(r.output.empty());
  }
  // Unknown options and stray words are refused before the program runs.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--sort=name"}, {"catalog"}, {"--by"}}) {
    OptionsParse parse = ParseOptions(args, SortProgramInfo());
    EXPECT_EQ(parse.outcome, OptionsParse::Outcome::Error) << args[0];
  }
}

TEST(SortBatch, HelpNamesEveryOption) {
  OptionsParse parse = ParseOptions({"--help"}, SortProgramInfo());
  ASSERT_EQ(parse.outcome, OptionsParse::Outcome::Help);
  for (const char* option : {"--by", "--disks", "--category", "--duplicates", "--format", "--output", "--drive"})
    EXPECT_NE(parse.message.find(option), std::string::npos) << option;
}

TEST(SortBatch, ASelectionThatFindsNothingIsAnEmptyReport) {
  CatalogMachine m;
  m.PutFixture();
  BatchResult r = Batch(m, {"--disks", "NONE*"});
  EXPECT_EQ(r.status, 0);
  const std::string text = ToString(r.output);
  // The last 30 characters are the end of the heading's line, the empty line and the totals, with
  // bare line feeds because this is standard output.
  EXPECT_EQ(text.substr(text.size() - 30), "\n\n0 files, 0 bytes on 0 disks\n");
  BatchResult csv = Batch(m, {"--disks", "NONE*", "--format", "csv"});
  // A CSV with no records still carries its header row.
  EXPECT_EQ(ToString(csv.output), "name,disk,category,description,date,size,kind\r\n");
  // A run of stars matches like a single one, so the result equals the golden made without any
  // selection. That golden is in name order, which is also the default.
  BatchResult stars = Batch(m, {"--disks", "********", "--category", "********", "--format", "csv"});
  EXPECT_EQ(stars.status, 0);
  EXPECT_EQ(stars.output, Golden("sort_by_name.csv"));
}

TEST(SortBatch, CsvCellsThatASpreadsheetWouldRunAreGuardedUnlessRaw) {
  CatalogMachine m;
  // A cell that begins with +, = or @ gets an apostrophe in front; a=b does not, as its equals
  // sign is not the first character. The apostrophe goes inside the quotes that the cell's own
  // quotation marks call for.
  m.Put(RecordBytes({Rec("+PLUS   .COM", "EVIL", "", "=HYPERLINK(\"http://x\")", "01/02/86", "10"),
                     Rec("PLAIN   .COM", "EVIL", "@SUM", "a=b", "01/02/86", "20")}),
        IndexText(2, {{"EVIL", 1, 2}}));
  const std::string header = "name,disk,category,description,date,size,kind\r\n";
  EXPECT_EQ(ToString(Batch(m, {"--format", "csv"}).output),
            header + "'+PLUS.COM,EVIL,,\"'=HYPERLINK(\"\"http://x\"\")\",1986-01-02,10,file\r\n"
                     "PLAIN.COM,EVIL,'@SUM,a=b,1986-01-02,20,file\r\n");
  // The raw form drops the apostrophes and nothing else: quoting and doubled quotation marks stay,
  // since the file would not parse without them.
  EXPECT_EQ(ToString(Batch(m, {"--format", "csv", "--csv-raw"}).output),
            header + "+PLUS.COM,EVIL,,\"=HYPERLINK(\"\"http://x\"\")\",1986-01-02,10,file\r\n"
                     "PLAIN.COM,EVIL,@SUM,a=b,1986-01-02,20,file\r\n");
}

// Failures of the catalogue: status 2 (no catalogue that can be used, as every program says
// it), one line naming the file, nothing on standard output and no file written.
TEST(SortBatch, ACatalogueThatCannotBeReadIsStatusTwo) {
  const Bytes fixture = Golden("sort_fixture.dta");
  struct Case {
    const char* name;
    Bytes records;
    std::string index;  // "" for none
    std::string error;
  };
  // 5 * 82 + 40 is 450 bytes, five whole records and a part of the sixth, where the index calls
  // for 11 and an end marker. The case of no disk has no record file either, yet its message names
  // the index: the index is judged first.
  const std::vector<Case> cases = {
      {"record file shorter than recordCount", Bytes(fixture.begin(), fixture.begin() + 5 * 82 + 40),
       ToString(Golden("sort_fixture.dt2")),
       "qz9-sort: QZ9.dta: the record file does not fit the index QZ9.dt2: it ends before record 12, the end marker "
       "after the 11 records the index counts"},
      {"no record file", {}, ToString(Golden("sort_fixture.dt2")), "qz9-sort: QZ9.dta: the record file cannot be read"},
      {"a catalogue of no disk", {}, "0\r\n0\r\n\x1a", "qz9-sort: QZ9.dt2: the catalog holds no disks"},
      {"no index", fixture, "", "qz9-sort: QZ9.dt2: no catalog here"},
      {"a damaged index", fixture, "2\r\n11\r\n\"UTILS\"\r\n", "qz9-sort: QZ9.dt2: the index file is damaged: only 1 of 2 disk lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogMachine m;
    // An empty value means the file is not put there at all, which differs from a file of length
    // zero.
    if (!c.records.empty()) m.mm.fs.Put("/c/QZ9.dta", c.records);
    if (!c.index.empty()) m.mm.fs.Put("/c/QZ9.dt2", c.index);
    for (const char* format : {"text", "records"}) {
      BatchResult r = Batch(m, {"--format", format, "--output", "/c/OUT.TXT"});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.errors, c.error + "\n");
      // The catalogue has to be read before the output is opened, or a failed run would leave an
      // empty file behind.
      EXPECT_EQ(m.mm.fs.files.count("/c/OUT.TXT"), 0u);
      // The same failure without an output file: nothing may reach standard output, where a
      // following program could take it for a report.
      BatchResult out = Batch(m, {"--format", format});
      EXPECT_EQ(out.status, 2);
      EXPECT_TRUE(out.output.empty());
    }
  }
}

TEST(SortBatch, RecordsOfZerosAndOnesAreWrittenAsTheScreenShowsThem) {
  CatalogRecord zeros, ones;
  zeros.bytes.fill('\0');
  ones.bytes.fill('\xff');
  // The last two of the 82 bytes are the line end; they stay valid so that only the fields are
  // odd.
  zeros.bytes[80] = ones.bytes[80] = '\r';
  zeros.bytes[81] = ones.bytes[81] = '\n';
  CatalogMachine m;
  m.Put(RecordBytes({Rec("A       .COM", "DISK", "", "", "01/01/87", "1"), zeros, ones}), IndexText(3, {{"DISK", 1, 3}}));
  for (const char* format : {"text", "csv", "jsonl", "html", "records"}) {
    SCOPED_TRACE(format);
    // Sorting by date makes the run compare dates that are no dates, which must not stop it.
    BatchResult r = Batch(m, {"--format", format, "--by", "date"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_FALSE(r.output.empty());
  }
  // A blank (byte 0) is shown as one, byte 255 as the no-break space; no control byte is written.
  const std::string csv = ToString(Batch(m, {"--format", "csv"}).output);
  const std::string nbsp = "\xc2\xa0";
  // The lengths are the field widths of a record: name 12, disk 8, category 10, description 36.
  std::string nbsp12, nbsp8, nbsp10, nbsp36;
  for (int i = 0; i < 12; ++i) nbsp12 += nbsp;
  for (int i = 0; i < 8; ++i) nbsp8 += nbsp;
  for (int i = 0; i < 10; ++i) nbsp10 += nbsp;
  for (int i = 0; i < 36; ++i) nbsp36 += nbsp;
  // Names and disks made up wholly of blanks are kept at full width and quoted, so that a reader
  // does not trim them away.
  EXPECT_NE(csv.find("\"" + std::string(12, ' ') + "\",\"" + std::string(8, ' ') + "\""), std::string::npos) << csv;
  // The two commas at the end enclose the date: eight bytes of 255 are no date, so the cell is
  // left empty.
  EXPECT_NE(csv.find(nbsp12 + "," + nbsp8 + "," + nbsp10 + "," + nbsp36 + ",,"), std::string::npos) << csv;
  // Read as unsigned, or the UTF-8 bytes of the no-break space would be negative and fail the
  // test.
  for (unsigned char c : csv) EXPECT_TRUE(c >= 32 || c == '\r' || c == '\n');
  EXPECT_EQ(Batch(m, {"--output", "/c/R.TXT"}).status, 0);
  for (unsigned char c : ToString(m.mm.fs.files["/c/R.TXT"])) EXPECT_TRUE(c >= 32 || c == '\r' || c == '\n');
  // Three records and the end marker, 4 * 82 = 328 bytes; the copy is raw, so the control bytes
  // are kept here.
  EXPECT_EQ(Batch(m, {"--format", "records"}).output.size(), 4u * 82);
}

TEST(SortBatch, FilesThatMustNotOrCannotBeWritten) {
  struct Case {
    const char* name;
    std::string output;
    std::string error;
  };
  // The names are compared without regard to case, and the journal, the lock and the collection
  // file count as parts of the catalogue too. The last three cases are refused for where they
  // point, not for their names.
  const std::vector<Case> cases = {
      {"the record file", "/c/QZ9.dta", "qz9-sort: /c/QZ9.dta is a file of the catalog itself; nothing was written"},
      {"the index", "/c/QZ9.dt2", "qz9-sort: /c/QZ9.dt2 is a file of the catalog itself; nothing was written"},
      {"the index in another case", "/c/Qz9.Dt2", "qz9-sort: /c/Qz9.Dt2 is a file of the catalog itself; nothing was written"},
      {"the record file in capitals", "/c/QZ9.DTA", "qz9-sort: /c/QZ9.DTA is a file of the catalog itself; nothing was written"},
      {"the journal", "/c/qz9.DTJ", "qz9-sort: /c/qz9.DTJ is a file of the catalog itself; nothing was written"},
      {"the lock", "/c/Qz9.lck", "qz9-sort: /c/Qz9.lck is a file of the catalog itself; nothing was written"},
      {"the collection file", "/c/QZ9.DB", "qz9-sort: /c/QZ9.DB is a file of the catalog itself; nothing was written"},
      {"a missing folder", "/nowhere/OUT.CSV",
       "qz9-sort: /nowhere/OUT.CSV: the folder /nowhere does not exist; nothing was written"},
      {"a folder", "/c", "qz9-sort: /c is a folder; nothing was written"},
      {"a write-protected folder", "/ro/OUT.CSV",
       "qz9-sort: /ro/OUT.CSV cannot be written there (write-protected); nothing was written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* format : {"text", "csv", "jsonl", "html", "records"}) {
      CatalogMachine m;
      m.PutFixture();
      m.mm.fs.AddDirectory("/ro");
      m.mm.fs.SetReadOnly("/ro");
      // The lock file is there before the snapshot is taken, so that a run which locks the
      // catalogue does not show up as a change.
      m.mm.fs.Put("/c/QZ9.lck", Bytes{});
      const auto before = m.mm.fs.files;
      BatchResult r = Batch(m, {"--format", format, "--output", c.output});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, c.error + "\n");
      // The whole set of files is compared, not just the target, so a partial or temporary file
      // left behind would be noticed as well.
      EXPECT_EQ(m.mm.fs.files, before);
    }
  }
}

// On a diskette data drive the catalogue lives inside an image: every image of the drive's
// changer is a file of the catalogue, however the drive was mapped (a file, a pattern).
TEST(SortBatch, TheImagesOfADisketteDataDriveAreNeverWrittenOver) {
  struct Case {
    const char* name;
    std::vector<std::string> images;  // drive A's changer
    std::string mapped;               // --drive A= as given
  };
  const std::vector<Case> cases = {
      {"one image named", {"/d/cat.img"}, "/d/cat.img"},
      {"a changer of a pattern", {"/d/cat.img", "/d/more.img"}, "/d/*.img"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogMachine m;
    for (const std::string& image : c.images) m.mm.drives.AddImage('A', image);
    m.machine.options.drives = {{'A', c.mapped}};
    Context p(m.machine);
    // The built-in values go in first; the two entries set next must be the ones that last.
    FillBuiltInParameters(p.ParameterTable);
    p.ParameterTable.entry[Entry::DataDrive] = "A:";
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    for (const std::string& image : c.images) EXPECT_TRUE(IsCatalogHostFile(p, image)) << image;
    // This name fits the pattern of the second case but is not in the changer: the images really
    // loaded decide, not the text of the mapping.
    EXPECT_FALSE(IsCatalogHostFile(p, "/d/other.img"));
    // On a folder data drive an image is a file like any other.
    p.ParameterTable.entry[Entry::DataDrive] = "C:";
    for (const std::string& image : c.images) EXPECT_FALSE(IsCatalogHostFile(p, image)) << image;
  }
}

TEST(SortBatch, AWriteThatFailsLeavesNoFile) {
  CatalogMachine m;
  m.PutFixture();
  m.mm.fs.Put("/c/OUT.CSV", std::string("old"));
  m.mm.fs.FailAfter(1);
  BatchResult r = Batch(m, {"--format", "csv", "--output", "/c/OUT.CSV"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "qz9-sort: /c/OUT.CSV could not be written; nothing was written\n");
  // The earlier content must survive a failed write, so the target may not be emptied or replaced
  // before the new bytes are complete.
  EXPECT_EQ(ToString(m.mm.fs.files["/c/OUT.CSV"]), "old");
}

TEST(SortBatch, ACatalogueInUseIsStatusOne) {
  CatalogMachine m;
  m.PutFixture();
  std::unique_ptr<FileLock> held = m.mm.fs.Lock("/c/QZ9.lck", LockMode::Exclusive, 0);
  // Without the lock in hand the checks below would say nothing, so the test stops here.
  ASSERT_TRUE(held);
  BatchResult r = Batch(m, {"--format", "csv"});
  // The catalogue itself is sound and merely busy, hence 1 and not the 2 of one that cannot be
  // read.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, std::string("qz9-sort: ") + CatalogInUseText + "\n");
  EXPECT_TRUE(r.output.empty());
  // Letting go of the lock is the one change before the same command is run again, so the refusal
  // above was due to it.
  held.reset();
  EXPECT_EQ(Batch(m, {"--format", "csv"}).status, 0);
  EXPECT_FALSE(m.mm.fs.Locked("/c/QZ9.lck"));  // the shared lock is let go after the read
}

}  // namespace
}  // namespace qz9
