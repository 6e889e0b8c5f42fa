// The shared table of query cases (query_cases.tsv) run against the C++ matcher: the screen's
// table (presorted and not) and the batch form's one pass over the record file. The HTML
// page's script runs the same table in headless Chromium.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "find/query.h"
#include "find/search.h"
#include "find_records.h"
#include "sort/sort_records.h"
#include "store/record_text.h"

namespace qz9::test {
namespace {

struct SharedCases {
  std::vector<std::string> records;  // PC bytes, 82 a record
  struct Case {
    std::string query;                // PC bytes
    std::vector<std::string> found;   // NAME@DISK, PC bytes, sorted
    std::string error;                // PC bytes; empty when the query is read
  };
  std::vector<Case> cases;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

std::string Pc(const std::string& utf8) {
  PcText pc = Utf8ToCp437(utf8);
  EXPECT_TRUE(pc.text) << utf8 << ": " << pc.error;
  return pc.text.value_or("");
}

SharedCases ReadCases() {
  SharedCases shared;
  std::ifstream in(std::string(QZ9_SOURCE_DIR) + "/tests/find/query_cases.tsv", std::ios::binary);
  EXPECT_TRUE(in) << "query_cases.tsv";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts = SplitTabs(line);
    if (parts[0] == "record") {
      EXPECT_EQ(parts.size(), 7u) << line;
      parts.resize(7);
      shared.records.push_back(Rec(Pc(parts[1]), Pc(parts[2]), Pc(parts[3]), Pc(parts[4]), parts[5], parts[6]));
    } else if (parts[0] == "case" || parts[0] == "error") {
      EXPECT_GE(parts.size(), 2u) << line;
      parts.resize(std::max<std::size_t>(parts.size(), 3));
      SharedCases::Case c;
      c.query = Pc(parts[1]);
      if (parts[0] == "error") {
        c.error = Pc(parts[2]);
      } else {
        for (std::size_t i = 2; i < parts.size(); ++i)
          if (!parts[i].empty()) c.found.push_back(Pc(parts[i]));
        std::sort(c.found.begin(), c.found.end());
      }
      shared.cases.push_back(std::move(c));
    } else {
      ADD_FAILURE() << "an unknown line: " << line;
    }
  }
  return shared;
}

std::vector<std::string> Found(const SearchTable& table, const SearchResult& result) {
  std::vector<std::string> out;
  for (int i : result.rows) {
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(i)];
    out.push_back(DosFileName(row.record) + "@" + std::string(TrimTrailing(row.record.diskName())));
  }
  return out;
}

TEST(FindQuery, SharedCasesWithThePage) {
  const SharedCases shared = ReadCases();
  ASSERT_GT(shared.records.size(), 10u);
  ASSERT_GT(shared.cases.size(), 50u);
  const Bytes file = ToRecordBytes(shared.records);
  const int count = static_cast<int>(shared.records.size());
  SearchTable presorted, unsorted;
  presorted.AddCatalog("QZ9", file, count);
  presorted.Finish();
  unsorted.AddCatalog("QZ9", file, count);
  unsorted.Finish(false);
  for (const SharedCases::Case& c : shared.cases) {
    SCOPED_TRACE("query: " + c.query);
    QueryParse parse = ParseQuery(c.query);
    if (!c.error.empty()) {
      EXPECT_FALSE(parse.query);
      EXPECT_EQ(parse.error, c.error);
      continue;
    }
    ASSERT_TRUE(parse.query) << parse.error;
    const std::vector<std::string> inOrder = Found(presorted, presorted.Search(*parse.query));
    // The table lists what is found in any order; each C++ path finds it in the same order.
    std::vector<std::string> sorted = inOrder;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, c.found);
    EXPECT_EQ(Found(unsorted, unsorted.Search(*parse.query)), inOrder);
    SearchTable batch;
    batch.AddMatching("QZ9", file, count, *parse.query);
    batch.Finish(false);
    EXPECT_EQ(Found(batch, batch.Search(*parse.query)), inOrder);
  }
}

// Disk names and categories the user typed in small letters are found by a query in capitals
// and the other way round, as the page's script finds them.
TEST(FindQuery, DiskAndCategoryPatternsIgnoreCase) {
  const std::vector<std::string> records = {Rec("OLD     .LOG", "oldies", "misc", "small letters", "01/02/90", "10"),
                                            Rec("NEW     .LOG", "NEWER", "Misc", "capitals", "01/02/90", "10")};
  const Bytes file = ToRecordBytes(records);
  SearchTable table;
  table.AddCatalog("QZ9", file, 2);
  table.Finish();
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  for (const Case& c : std::vector<Case>{{"disk:OLD*", {"OLD.LOG@oldies"}},
                                         {"disk:newer", {"NEW.LOG@NEWER"}},
                                         {"cat:MISC", {"NEW.LOG@NEWER", "OLD.LOG@oldies"}},
                                         {"disk:o?dies cat:m*", {"OLD.LOG@oldies"}}}) {
    SCOPED_TRACE(c.query);
    QueryParse parse = ParseQuery(c.query);
    ASSERT_TRUE(parse.query) << parse.error;
    std::vector<std::string> found = Found(table, table.Search(*parse.query));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found);
  }
}

}  // namespace
}  // namespace qz9::test
