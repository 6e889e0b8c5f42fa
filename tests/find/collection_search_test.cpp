// The search over the records and the collection file's rows: deeper rows shown as records
// would be, a plain word found in paths and long names, the root record that holds each row,
// the same rows from the screen's table and from the batch form's one pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find/find_screen.h"
#include "find/query.h"
#include "find/search.h"
#include "find_records.h"
#include "store/record_text.h"

namespace qz9::test {
namespace {

// TOOLS holds a folder TOOLS (with BIN and a zip) and README.TXT (a long name); GAMES has no
// rows in the collection file and keeps its records alone.
Bytes Records() {
  return ToRecordBytes({
      Rec("TOOLS       ", "TOOLS", "Subdir.   ", "", "05/06/94", "0"),
      Rec("README  .TXT", "TOOLS", "Docs", "", "05/06/94", "120"),
      Rec("ZORK    .COM", "GAMES", "Games", "The zip of zork", "09/09/85", "77312"),
  });
}

DeepRow Row(const std::string& path, std::uint64_t size, const std::string& time, bool directory = false) {
  DeepRow r;
  r.path = path;
  r.size = size;
  r.time = time;
  r.directory = directory;
  r.sha256 = directory ? "" : std::string(64, 'a');
  return r;
}

std::vector<CollectionRow> Collection() {
  std::vector<CollectionRow> rows;
  auto add = [&](DeepRow r) { rows.push_back({"TOOLS", std::move(r)}); };
  add(Row("TOOLS", 0, "1994-05-06T07:08:00", true));
  DeepRow readme = Row("README.TXT", 120, "1994-05-06T07:08:00");
  readme.longName = "Read Me First.txt";
  add(readme);
  add(Row("TOOLS\\BIN", 0, "1994-05-06T07:08:00", true));
  add(Row("TOOLS\\BIN\\GREP.EXE", 23456, "1994-05-06T07:08:10"));
  add(Row("TOOLS\\UTILS.ZIP", 4000, "1993-01-02T03:04:06"));
  DeepRow top = Row("TOOLS\\UTILS.ZIP\\TOP.TXT", 10, "1993-01-02T03:04:04");
  top.inArchive = "TOOLS\\UTILS.ZIP";
  add(top);
  DeepRow deep = Row("TOOLS\\UTILS.ZIP\\SUB\\DEEP.TXT", 1500000, "2091-01-02T03:04:04");
  deep.inArchive = "TOOLS\\UTILS.ZIP";
  deep.description = "A deep one";
  add(deep);
  DeepRow other = Row("TOOLS\\UTILS.ZIP\\SUB\\A Long Member Name.text", 5, "1993-01-02T03:04:04");
  other.inArchive = "TOOLS\\UTILS.ZIP";
  other.longName = "A Long Member Name.text";
  add(other);
  return rows;
}

// Each found row as "NAME@DISK description|record number".
std::vector<std::string> Found(const SearchTable& table, const SearchResult& result) {
  std::vector<std::string> out;
  for (int i : result.rows) {
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(i)];
    std::string description(row.record.description());
    while (!description.empty() && description.back() == ' ') description.pop_back();
    std::string disk(row.record.diskName());
    disk.resize(disk.find_last_not_of(' ') + 1);
    out.push_back(DosFileName(row.record) + "@" + disk + (description.empty() ? "" : " " + description) + "|" +
                  std::to_string(row.recordNumber));
  }
  return out;
}

using Lines = std::vector<std::string>;

// What the batch form keeps of the rows as they stream out of the collection file (the check
// inside the scan, then the sieve), whole or by their names alone.
std::vector<CollectionRow> Sieved(const Bytes& records, int count, const Query& query,
                                  const std::vector<CollectionRow>& rows) {
  CollectionSieve sieve(records, count, query);
  std::vector<CollectionRow> kept;
  for (const CollectionRow& c : rows) {
    if (!sieve.MayMatch(c.row.path, c.row.longName, c.row.description, c.row.directory)) continue;
    const CollectionRowView view{c.disk,    c.row.path,        c.row.longName, c.row.inArchive,
                                 c.row.time, c.row.description, c.row.directory, c.row.size};
    const RowKeep keep = sieve.Keep(view);
    if (keep == RowKeep::None) continue;
    CollectionRow k{c.disk, {}};
    if (keep == RowKeep::Whole) k.row = c.row;
    k.row.path = c.row.path;
    k.row.longName = c.row.longName;
    kept.push_back(std::move(k));
  }
  return kept;
}

// The rows found by the batch form's one pass over the rows the sieve kept.
Lines FoundInSieved(const Bytes& records, int count, const Query& query, const std::vector<CollectionRow>& rows) {
  const std::vector<CollectionRow> kept = Sieved(records, count, query, rows);
  SearchTable once;
  once.AddMatching("QZ9", records, count, query, &kept);
  once.Finish(false);
  return Found(once, once.All());
}

TEST(FindCollection, DeeperRowsFoundByNamePathAndLongName) {
  const Bytes records = Records();
  const std::vector<CollectionRow> collection = Collection();
  SearchTable table;
  table.AddCatalog("QZ9", records, 3, &collection);
  table.Finish();
  struct Case {
    std::string query;
    Lines found;
  };
  const std::string grep = "GREP.EXE@TOOLS in TOOLS\\BIN\\|1";
  const std::string top = "TOP.TXT@TOOLS in TOOLS\\UTILS.ZIP|1";
  const std::string deep = "DEEP.TXT@TOOLS A deep one|1";
  const std::string member = "ALONGMEM.TEX@TOOLS in TOOLS\\UTILS.ZIP\\SUB\\|1";
  const std::string bin = "BIN@TOOLS in TOOLS\\|1";
  const std::string zip = "UTILS.ZIP@TOOLS in TOOLS\\|1";
  const std::string readme = "README.TXT@TOOLS|2";
  const std::string tools = "TOOLS@TOOLS|1";
  const Case cases[] = {
      // The name of a file below the root, and every row whose path holds the word.
      {"grep", {grep}},
      {"grep.exe", {grep}},
      {"bin", {bin, grep}},
      {"utils", {member, deep, top, zip}},
      {"\"utils.zip\\sub\"", {member, deep}},
      // A word with a dot is a name pattern, never a path.
      {"utils.zip\\sub", {}},
      // A long name, of a root record and of an archive member.
      {"first", {readme}},
      {"\"read me\"", {readme}},
      {"member", {member}},
      // The "in ..." of a row without a description is no text of its own; its own one is.
      {"\"in tools\"", {}},
      {"deep", {deep}},
      // Exact sizes and full dates of the rows; a record keeps its own.
      {"size>20000", {deep, grep, "ZORK.COM@GAMES The zip of zork|3"}},
      {"size=23456", {grep}},
      {"date=1994-05-06", {bin, grep, readme, tools}},
      {"date>2090", {deep}},
      {"*.txt disk:tools", {deep, readme, top}},
      {"cat:", {member, bin, deep, grep, top, zip}},
      {"-disk:tools", {"ZORK.COM@GAMES The zip of zork|3"}},
      {"zip", {member, deep, top, zip, "ZORK.COM@GAMES The zip of zork|3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("query: " + c.query);
    QueryParse parse = ParseQuery(c.query);
    ASSERT_TRUE(parse.query) << parse.error;
    const SearchResult result = table.Search(*parse.query);
    EXPECT_EQ(Found(table, result), c.found);
    // The batch form's one pass finds the same rows.
    SearchTable once;
    once.AddMatching("QZ9", records, 3, *parse.query, &collection);
    once.Finish(false);
    EXPECT_EQ(Found(once, once.All()), c.found);
    // And the same from only the rows kept as they stream out of the collection file.
    EXPECT_EQ(FoundInSieved(records, 3, *parse.query, collection), c.found);
  }
  // Counted with the records: every row, on two disks.
  QueryParse all = ParseQuery("");
  const SearchResult every = table.Search(*all.query);
  EXPECT_EQ(CountText(every.rows.size(), every.disks), "9 files found on 2 disks");
}

TEST(FindCollection, ADeeperRowShownAsARecordWouldBe) {
  const Bytes records = Records();
  const std::vector<CollectionRow> collection = Collection();
  SearchTable table;
  table.AddCatalog("QZ9", records, 3, &collection);
  table.Finish();
  QueryParse parse = ParseQuery("grep deep");
  QueryParse grep = ParseQuery("grep");
  const SearchResult result = table.Search(*grep.query);
  ASSERT_EQ(result.rows.size(), 1u);
  const SearchRow& row = table.Rows()[static_cast<std::size_t>(result.rows[0])];
  EXPECT_TRUE(row.deeper);
  // Its 8.3 name, the disk, a blank category, what holds it, its date and size.
  EXPECT_EQ(ResultLine(row, nullptr),
            "GREP    .EXE TOOLS               in TOOLS\\BIN\\                  05/06/94  23456");
  const CollectionRow* c = table.CollectionRowOf(row);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->row.path, "TOOLS\\BIN\\GREP.EXE");
  // A root record knows its own row; a record of a disk without rows has none.
  QueryParse zork = ParseQuery("zork");
  const SearchResult z = table.Search(*zork.query);
  ASSERT_EQ(z.rows.size(), 1u);
  EXPECT_EQ(table.CollectionRowOf(table.Rows()[static_cast<std::size_t>(z.rows[0])]), nullptr);
  QueryParse first = ParseQuery("first");
  const SearchResult f = table.Search(*first.query);
  ASSERT_EQ(f.rows.size(), 1u);
  const CollectionRow* own = table.CollectionRowOf(table.Rows()[static_cast<std::size_t>(f.rows[0])]);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->row.longName, "Read Me First.txt");
  // Without the collection, the records alone.
  SearchTable records3;
  records3.AddCatalog("QZ9", records, 3);
  records3.Finish();
  EXPECT_TRUE(records3.Search(*grep.query).rows.empty());
  EXPECT_TRUE(records3.Search(*first.query).rows.empty());
  EXPECT_TRUE(table.Search(*parse.query).rows.empty());
}

// Rows whose 8.3 names are not where the path has them, Unicode long names, two root rows
// for one record: what the batch form keeps as the rows stream out is all the search needs.
TEST(FindCollection, TheRowsKeptAsTheyStreamOutFindWhatAllRowsFind) {
  const Bytes records = ToRecordBytes({
      Rec("DOCS        ", "DOCS", "Subdir.   ", "", "05/06/94", "0"),
      Rec("NOTES   .TXT", "DOCS", "Letters", "To the club", "01/02/93", "900"),
      Rec("ARCHIVE .ZIP", "DOCS", "", "", "03/04/92", "20000"),
      Rec("OLD     .TXT", "ATTIC", "", "Kept", "01/01/90", "10"),
  });
  std::vector<CollectionRow> rows;
  auto add = [&](const std::string& disk, DeepRow r) { rows.push_back({disk, std::move(r)}); };
  add("DOCS", Row("DOCS", 0, "1994-05-06T07:08:00", true));
  DeepRow notes = Row("NOTES.TXT", 900, "1993-01-02T10:00:00");
  notes.longName = "Überblick der Notizen.txt";
  add("DOCS", notes);
  // A second root row for the same record: never the one searched.
  DeepRow again = Row("NOTES.TXT", 900, "1993-01-02T10:00:00");
  again.longName = "Second thoughts";
  add("DOCS", again);
  // Its name is cut from "my.old file.txt" (no dot nor blank in its base): OLDFIL is in its
  // name, not in its path.
  add("DOCS", Row("DOCS\\my.old file.txt", 40, "1992-07-08T09:10:11"));
  // A folder's name and extension run together: ABCDEFGHTXT; a file's do not: LONGERNA.TXT.
  add("DOCS", Row("DOCS\\ABCDEFGH.TXT", 0, "1995-01-01T00:00:00", true));
  add("DOCS", Row("DOCS\\LongerName.txt", 3, "1995-01-01T00:00:00"));
  DeepRow member = Row("ARCHIVE.ZIP\\Größe.dat", 123456, "2001-09-10T11:12:13");
  member.inArchive = "ARCHIVE.ZIP";
  member.longName = "Größe.dat";
  add("DOCS", member);
  DeepRow described = Row("ARCHIVE.ZIP\\READ.ME", 77, "1985-02-03T04:05:06");
  described.inArchive = "ARCHIVE.ZIP";
  described.description = "Read this before the club meets";
  add("DOCS", described);
  // A root row without its record (DOCS has no GONE.TXT): nothing.
  add("DOCS", Row("GONE.TXT", 5, "1990-01-01T00:00:00"));
  struct Case {
    std::string query;
    Lines found;
  };
  const std::string notesLine = "NOTES.TXT@DOCS To the club|2";
  const std::string oldFile = "MYOLDFIL.TXT@DOCS in DOCS\\|1";
  const std::string folder = "ABCDEFGHTXT@DOCS in DOCS\\|1";
  const std::string size = "GR\x94\xE1" "E.DAT@DOCS in ARCHIVE.ZIP|3";  // PC characters
  const std::string readMe = "READ.ME@DOCS Read this before the club meets|3";
  const Case cases[] = {
      // Found by a long name in Unicode, by its PC form, and not by the second root row's.
      {"berblick", {notesLine}},
      {"\"\x9A" "berblick\"", {notesLine}},
      {"thoughts", {}},
      {"-berblick notes", {}},
      // By the name alone, not by the path.
      {"oldfil", {oldFile}},
      {"ghtxt", {folder}},
      {"natxt", {}},
      {"longerna", {"LONGERNA.TXT@DOCS in DOCS\\|1"}},
      // By the path alone, by a description, by a word in both a record and a row.
      {"\"my.old\"", {oldFile}},
      {"meets", {readMe}},
      {"club", {notesLine, readMe}},
      {"club -meets", {notesLine}},
      // Sizes and dates of rows beside those of records.
      {"size>100K", {size}},
      {"size>50 size<1000 date<1993", {readMe}},
      {"date=1992-07 size=40", {oldFile}},
      {"date>2000 archive", {size}},
      {"*.txt -disk:attic date<1994", {oldFile, notesLine}},
      {"disk:attic", {"OLD.TXT@ATTIC Kept|4"}},
      {"gone", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("query: " + c.query);
    QueryParse parse = ParseQuery(c.query);
    ASSERT_TRUE(parse.query) << parse.error;
    SearchTable once;
    once.AddMatching("QZ9", records, 4, *parse.query, &rows);
    once.Finish(false);
    EXPECT_EQ(Found(once, once.All()), c.found);
    EXPECT_EQ(FoundInSieved(records, 4, *parse.query, rows), c.found);
  }
}

}  // namespace
}  // namespace qz9::test
