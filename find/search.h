// The records of one or more catalogues held in memory (the bytes of each record file and a
// few numbers a row) and searched in file-name order: a query is one pass over them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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

// One entry record and what the query compares it by, as the table gives a row (fixed
// fields: made without a single allocation).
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
  bool MayMatch(std::string_view path, std::string_view longName, std::string_view description, bool directory);
  // The disks (the collection's names) of the rows kept whole.
  const std::set<std::string>& Disks() const { return disks_; }

 private:
  std::span<const std::uint8_t> recordFile_;
  int recordCount_ = 0;
  const Query& query_;
  std::vector<const QueryTerm*> words_;   // the plain words a row must hold
  std::array<std::string, 4> scratch_;    // the PC text of a row's parts that are not ASCII
  std::optional<RecordsByName> records_;  // made at the first root row
  std::string disk_, disk8_;              // the last row's disk, and as a record's field
  DeepRow row_;                           // the row looked at, its room kept for the next
  std::string extra_;
  std::set<std::string> disks_;
};

struct SearchResult {
  std::vector<int> rows;  // indexes into SearchTable::Rows(), in file-name order
  int disks = 0;          // different disks among them
};

class SearchTable;

// The rows of a table as values: each made from its record when it is asked for, so that a
// table of 99,999 records holds only their numbers and the bytes of the record files.
class SearchRows {
 public:
  class Iterator {
   public:
    using value_type = SearchRow;
    using difference_type = std::ptrdiff_t;
    Iterator(const SearchRows* rows, std::size_t at) : rows_(rows), at_(at) {}
    SearchRow operator*() const { return (*rows_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return at_ == o.at_; }

   private:
    const SearchRows* rows_;
    std::size_t at_;
  };
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  SearchRow operator[](std::size_t i) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  friend class SearchTable;
  explicit SearchRows(const SearchTable& table) : table_(&table) {}
  const SearchTable* table_;
};

class SearchTable {
 public:
  // Adds the entry records 1 to recordCount of a record file's bytes (the rest is not part
  // of the catalogue); catalog names the catalogue they come from. The table keeps the bytes
  // (a copy of them, or the ones shared with it) and only the numbers of each row. With the
  // current rows of its collection file (kept alive by the caller as long as the table), a
  // plain word is found in their paths and long names too, and every row below a root is a
  // row of its own. Call Finish after.
  void AddCatalog(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount,
                  const std::vector<CollectionRow>* collection = nullptr);
  void AddCatalog(const std::string& name, std::shared_ptr<const Bytes> recordFile, int recordCount,
                  const std::vector<CollectionRow>* collection = nullptr);
  // The same, keeping only the rows that match the query, each copied whole: one search of
  // a large catalogue whose bytes are not kept.
  void AddMatching(const std::string& name, std::span<const std::uint8_t> recordFile, int recordCount,
                   const Query& query, const std::vector<CollectionRow>* collection = nullptr);
  // File-name order: file name, then disk name, then catalogue, then record. Presorted, every
  // search walks the rows in that order, which is made once, when it is first needed (for
  // many searches of one table); otherwise each search sorts what it found (for one search).
  void Finish(bool presort = true);

  SearchResult Search(const Query& query) const;
  // Every row, in file-name order: for a table of AddMatching's rows, what their query finds.
  SearchResult All() const;
  // The first count rows of All(), found without putting the whole table in order (its
  // disks: those of every row).
  SearchResult FirstOfAll(std::size_t count) const;
  // Whether a presorted table's order has been made.
  bool Ordered() const { return !sorted_ || ordered_; }

  SearchRows Rows() const { return SearchRows(*this); }
  const std::vector<std::string>& Catalogs() const { return catalogs_; }
  int DiskCount() const { return diskCount_; }
  // The collection file's row a row shows; nothing for a record without one.
  const CollectionRow* CollectionRowOf(const SearchRow& row) const;

 private:
  friend class SearchRows;
  // One row: a record where it lies in its catalogue's record file (at: its number, from 1),
  // or a row copied whole (at: -1 - its index in copies_): a deeper row of the collection, a
  // row AddMatching keeps, a short last record.
  struct Entry {
    std::int32_t at = 0;
    std::int32_t disk = 0;
  };
  // A catalogue's record file and its rows: those that lie there (in record order), then
  // those copied.
  struct Held {
    std::shared_ptr<const Bytes> owner;
    std::span<const std::uint8_t> bytes;  // empty where no row lies in them
    int recordCount = 0;
    std::size_t firstRow = 0, copiedRow = 0, endRow = 0;
    // The collection's root rows of its records: (record number, row), by record number.
    std::vector<std::pair<int, int>> rootRows;
  };
  static bool Copied(const Entry& e) { return e.at < 0; }
  const SearchRow& CopyOf(const Entry& e) const { return copies_[static_cast<std::size_t>(-1 - e.at)]; }
  // The catalogue of a row that lies in its record file.
  std::uint32_t HeldCatalog(std::size_t row) const;
  int CollectionRowOf(std::uint32_t catalog, int recordNumber) const;
  const char* RecordBytes(std::size_t row) const;
  SearchRow RowAt(std::size_t i) const;
  bool Before(int a, int b) const;
  void Order() const;
  // The rows kept, in file-name order, and their disks.
  SearchResult Kept(const std::vector<std::uint8_t>& keep) const;
  // Where a text term is found, by row (1 found, 0 not).
  void FindText(const QueryTerm& term, std::vector<std::uint8_t>& found) const;
  // The texts a search looks in, made once.
  void MakeTexts() const;
  void Add(const std::string& name, std::shared_ptr<const Bytes> owner, std::span<const std::uint8_t> recordFile,
           int recordCount, const Query* only, const std::vector<CollectionRow>* collection);

  std::vector<Entry> rows_;     // in the order of the record files
  std::vector<SearchRow> copies_;
  std::vector<Held> held_;      // by catalogue
  // Presorted: the rows in file-name order, made at the first search.
  mutable std::vector<int> order_;
  mutable bool ordered_ = false;
  // A copied row's plain-word text: SearchTextStride bytes each, by copies_ index.
  mutable std::vector<char> text_;
  // A plain word's other text (upper case): a collection row's path and long name, each ended
  // by a zero; extraRow_[k] is the row whose text begins at extraStart_[k].
  mutable std::vector<char> extra_;
  mutable std::vector<std::size_t> extraStart_;
  mutable std::vector<int> extraRow_;
  mutable bool textsMade_ = false;  // the texts above, made by Finish or the first search
  std::vector<const std::vector<CollectionRow>*> collections_;  // by catalogue
  bool sorted_ = false;
  std::vector<std::string> catalogs_;
  int diskCount_ = 0;
};

}  // namespace qz9
