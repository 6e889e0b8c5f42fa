// The records of one or more catalogues, held in memory in file-name order and prepared for
// searching: a query is one pass over them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "store/catalog.h"
#include "store/collection_file.h"
#include "store/collection_rows.h"
#include "find/query.h"

namespace qz9 {

// One entry record and what the query compares it by (fixed fields: a table of 99,999 rows
// is built without a single allocation per row).
struct SearchRow {
  CatalogRecord record;
  int recordNumber = 0;    // in its record file, from 1
  int catalog = 0;         // the catalogue it comes from (SearchTable::catalogs)
  int disk = 0;            // a number per disk name of each catalogue
  std::int64_t size = -1;  // bytes; -1 when blank or unreadable
  int date = 0;            // year * 10000 + month * 100 + day; 0 when not a real date
  // The name as DOS writes it, the disk name and the category, in upper case without
  // trailing blanks; where the name's extension begins (its length when it has none).
  std::array<char, 12> nameText{};
  std::array<char, 8> diskText{};
  std::array<char, 10> categoryText{};
  std::uint8_t nameLength = 0;
  std::uint8_t baseLength = 0;
  std::uint8_t diskLength = 0;
  std::uint8_t categoryLength = 0;
  bool hasExtension = false;
  // The collection file's row this row shows (an index into its catalogue's rows; -1 for
  // none): a root record's own row, or a deeper row shown as a record would be (its 8.3 name,
  // the disk, a blank category, its description or "in " and the path of what holds it). A
  // deeper row's recordNumber is that of the root record holding it.
  int collectionRow = -1;
  bool deeper = false;

  std::string_view name() const { return {nameText.data(), nameLength}; }
  std::string_view diskName() const { return {diskText.data(), diskLength}; }
  std::string_view category() const { return {categoryText.data(), categoryLength}; }
};

// Where a plain word is looked for: per row, the name, the category and the description in
// upper case, each ended by a zero byte, so that a word is never found across two of them.
inline constexpr std::size_t SearchTextStride = 64;

// Which of a catalogue's collection rows one search needs, told row by row as they are read
// out of the collection file (CollectionFile::CurrentRows with keep): a deeper row when it
// matches the query; a root row that belongs to a record by its names alone, or whole when
// that record matches with it. AddMatching finds in the rows kept what it finds in all rows.
class CollectionSieve {
 public:
  CollectionSieve(std::span<const std::uint8_t> recordFile, int recordCount, const Query& query);
  RowKeep Keep(const CollectionRowView& row);
  // Whether a row can be kept, from its path, long name and description: a deeper row holds
  // every plain word the query asks for (the CollectionFile::CurrentRows check).
  bool MayMatch(std::string_view path, std::string_view longName, std::string_view description);
  // The disks (the collection's names) of the rows kept whole.
  const std::set<std::string>& Disks() const { return disks_; }

 private:
  std::span<const std::uint8_t> recordFile_;
  int recordCount_ = 0;
  const Query& query_;
  std::vector<const QueryTerm*> words_;   // the plain words a row must hold
  std::string words_text_, scratch_;
  std::optional<RecordsByName> records_;  // made at the first root row
  std::string disk_, disk8_;              // the last row's disk, and as a record's field
  DeepRow row_;                           // the row looked at, its room kept for the next
  std::string extra_;
  std::set<std::string> disks_;
};

struct SearchResult {
  std::vector<int> rows;  // indexes into SearchTable::rows, in file-name order
  int disks = 0;          // different disks among them
};

class SearchTable {
 public:
  // Adds the entry records 1 to recordCount of a record file's bytes (the rest is not part
  // of the catalogue); catalog names the catalogue they come from. With the current rows of
  // its collection file (kept alive by the caller as long as the table), a plain word is
  // found in their paths and long names too, and every row below a root is a row of its own.
  // Call Finish after.
  void AddCatalog(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount,
                  const std::vector<CollectionRow>* collection = nullptr);
  // The same, keeping only the rows that match the query: one search of a large catalogue
  // without a table of every record.
  void AddMatching(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount,
                   const Query& query, const std::vector<CollectionRow>* collection = nullptr);
  // File-name order: file name, then disk name, then catalogue, then record. Presorted, every
  // search walks the rows in that order (for many searches of one table); otherwise each
  // search sorts what it found (for one search).
  void Finish(bool presort = true);

  SearchResult Search(const Query& query) const;
  // Every row, in file-name order: for a table of AddMatching's rows, what their query finds.
  SearchResult All() const;

  const std::vector<SearchRow>& Rows() const { return rows_; }
  const std::vector<std::string>& Catalogs() const { return catalogs_; }
  int DiskCount() const { return diskCount_; }
  // The collection file's row a row shows; nothing for a record without one.
  const CollectionRow* CollectionRowOf(const SearchRow& row) const;

 private:
  bool Before(int a, int b) const;
  // The rows kept, in file-name order, and their disks.
  SearchResult Kept(const std::vector<std::uint8_t>& keep) const;
  void Add(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount, const Query* only,
           const std::vector<CollectionRow>* collection);

  std::vector<SearchRow> rows_;        // in the order of the record files
  std::vector<int> order_;             // presorted: the rows in file-name order
  std::vector<std::array<std::uint64_t, 3>> keys_;  // file name and disk name, big-endian
  std::vector<char> text_;             // SearchTextStride bytes a row
  // A plain word's other text (upper case): a collection row's path and long name, each ended
  // by a zero; extraRow_[k] is the row whose text begins at extraStart_[k].
  std::vector<char> extra_;
  std::vector<std::size_t> extraStart_;
  std::vector<int> extraRow_;
  std::vector<const std::vector<CollectionRow>*> collections_;  // by catalogue
  bool sorted_ = false;
  std::vector<std::string> catalogs_;
  int diskCount_ = 0;
};

}  // namespace qz9
