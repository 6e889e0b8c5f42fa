// The records of one or more catalogues, held in memory in file-name order and prepared for
// searching: a query is one pass over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "find/query.h"

namespace qz9 {

// One entry record and what the query compares it by.
struct SearchRow {
  CatalogRecord record;
  int recordNumber = 0;  // in its record file, from 1
  int catalog = 0;       // the catalogue it comes from (SearchTable::catalogs)
  int disk = 0;          // a number per disk name of each catalogue
  std::int64_t size = -1;  // bytes; -1 when blank or unreadable
  int date = 0;            // year * 10000 + month * 100 + day; 0 when not a real date
  // The name as DOS writes it, in upper case, and where its extension begins (its length
  // when it has none).
  std::string name;
  std::size_t baseLength = 0;
  bool hasExtension = false;
  std::string diskName;  // upper case, without trailing blanks
  std::string category;  // upper case, without trailing blanks
};

// Where a plain word is looked for: per row, the name, the category and the description in
// upper case, each ended by a zero byte, so that a word is never found across two of them.
inline constexpr std::size_t SearchTextStride = 64;

struct SearchResult {
  std::vector<int> rows;  // indexes into SearchTable::rows, in file-name order
  int disks = 0;          // different disks among them
};

class SearchTable {
 public:
  // Adds the entry records 1 to recordCount of a record file's bytes (the rest is not part
  // of the catalogue); catalog names the catalogue they come from. Call Finish after.
  void AddCatalog(const std::string& name, const Bytes& recordFile, int recordCount);
  // Puts the rows in file-name order: file name, then disk name, then catalogue, then record.
  void Finish();

  SearchResult Search(const Query& query) const;

  const std::vector<SearchRow>& Rows() const { return rows_; }
  const std::vector<std::string>& Catalogs() const { return catalogs_; }
  int DiskCount() const { return diskCount_; }

 private:
  std::vector<SearchRow> rows_;
  std::vector<char> text_;  // SearchTextStride bytes a row
  std::vector<std::string> catalogs_;
  int diskCount_ = 0;
};

}  // namespace qz9
