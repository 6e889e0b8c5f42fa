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

}  // namespace
}  // namespace qz9::test
