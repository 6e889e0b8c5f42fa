// The Find program's query over a record file: arbitrary query bytes are read or refused with
// a reason, never anything else; a search gives rows in file-name order, counts its disks,
// and a word and its exclusion split what the other words find into two parts.
//
// Input: byte 0 is the query's length (up to 255); the query's bytes; the rest is a record
// file, searched up to its last (partial) record.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "store/record_text.h"
#include "fuzz/fuzz_program.h"
#include "find/query.h"
#include "find/search.h"

using namespace qz9;

namespace {

std::vector<int> Search(const SearchTable& table, const Query& query) { return table.Search(query).rows; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  const std::size_t length = std::min<std::size_t>(data[0], size - 1);
  const std::string text(reinterpret_cast<const char*>(data) + 1, length);
  const Bytes records(data + 1 + length, data + size);

  QueryParse parse = ParseQuery(text);
  FUZZ_CHECK(parse.query.has_value() == parse.error.empty());
  if (!parse.query) return 0;

  SearchTable table, unsorted;
  table.AddCatalog("QZ9", records, static_cast<int>(records.size() / RecordSize) + 1);
  table.Finish();
  unsorted.AddCatalog("QZ9", records, static_cast<int>(records.size() / RecordSize) + 1);
  unsorted.Finish(false);
  const SearchRows rows = table.Rows();
  for (const SearchRow& row : rows) FUZZ_CHECK(IsEntryRecord(row.record));

  const SearchResult result = table.Search(*parse.query);
  for (std::size_t i = 0; i < result.rows.size(); ++i) {
    FUZZ_CHECK(result.rows[i] >= 0 && static_cast<std::size_t>(result.rows[i]) < rows.size());
    if (i == 0) continue;
    // File-name order: the file name, then the disk name, then the record.
    const SearchRow &a = rows[static_cast<std::size_t>(result.rows[i - 1])], &b = rows[static_cast<std::size_t>(result.rows[i])];
    const int names = a.record.fileName().compare(b.record.fileName());
    const int disks = a.record.diskName().compare(b.record.diskName());
    FUZZ_CHECK(names < 0 || (names == 0 && (disks < 0 || (disks == 0 && a.recordNumber < b.recordNumber))));
  }
  // A table searched once, sorting what it found, finds the same in the same order; so does
  // one that kept only the matching records.
  const SearchResult once = unsorted.Search(*parse.query);
  FUZZ_CHECK(once.rows == result.rows && once.disks == result.disks);
  SearchTable matching;
  matching.AddMatching("QZ9", records, static_cast<int>(records.size() / RecordSize) + 1, *parse.query);
  matching.Finish(false);
  const SearchResult kept = matching.Search(*parse.query);
  FUZZ_CHECK(kept.rows.size() == result.rows.size() && kept.disks == result.disks);
  for (std::size_t i = 0; i < kept.rows.size(); ++i)
    FUZZ_CHECK(matching.Rows()[static_cast<std::size_t>(kept.rows[i])].recordNumber ==
               rows[static_cast<std::size_t>(result.rows[i])].recordNumber);
  FUZZ_CHECK(result.disks <= static_cast<int>(result.rows.size()));
  FUZZ_CHECK((result.disks == 0) == result.rows.empty());

  // The first word and its exclusion: together what the other words find, and nothing twice.
  if (parse.query->terms.empty()) {
    FUZZ_CHECK(result.rows.size() == rows.size());
    return 0;
  }
  Query others = *parse.query, flipped = *parse.query;
  others.terms.erase(others.terms.begin());
  flipped.terms[0].exclude = !flipped.terms[0].exclude;
  std::vector<int> rest = Search(table, others), opposite = Search(table, flipped), found = result.rows;
  FUZZ_CHECK(found.size() + opposite.size() == rest.size());
  std::sort(found.begin(), found.end());
  std::sort(opposite.begin(), opposite.end());
  std::sort(rest.begin(), rest.end());
  std::vector<int> both;
  std::merge(found.begin(), found.end(), opposite.begin(), opposite.end(), std::back_inserter(both));
  FUZZ_CHECK(both == rest);
  return 0;
}
