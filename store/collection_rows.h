// The collection file's rows as the records show them: a deeper row as a record would be (its
// 8.3 name, the disk, a blank category, its description or what holds it, its date and size),
// each row matched to the root record that holds it, and the lines of the batch forms and
// exports that carry the collection's columns (path, long_name, sha256, image).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/catalog.h"
#include "store/collection_file.h"
#include "store/record_text.h"

namespace qz9 {

// A collection file's text (UTF-8, any character) in PC characters, "?" for what the set lacks.
std::string PcOf(const std::string& utf8);
// The same as a view: utf8 itself when it is ASCII, else scratch holding the PC text.
std::string_view PcView(std::string_view utf8, std::string& scratch);
// PcOf(utf8) appended to out.
void AppendPc(std::string& out, std::string_view utf8);
// The 11 bytes of a directory entry's name for the last part of a path, in upper case: a name
// that is not 8.3 (an archive member's) is cut to fit.
std::array<char, 11> EntryName(std::string_view pc);
// What a deeper row's description column says when it has none of its own: "in " and the
// path of what holds it ("in TOOLS\BIN\", "in TOOLS\UTILS.ZIP", "in TOOLS\UTILS.ZIP\SUB\").
std::string HolderText(const DeepRow& row);
// The path of what holds it, as HolderText says it after "in " (a view into row.path).
std::string_view HolderPath(const DeepRow& row);
// "YYYY-MM-DD..." as year * 10000 + month * 100 + day; 0 when it is no real date.
int TimeDay(const std::string& time);
// A deeper row as a record would show it, on the disk of 8 PC characters disk8.
CatalogRecord DeeperRecord(const DeepRow& row, std::string_view disk8);
// A collection disk name as the 8 PC characters of a record's disk field.
std::string DiskField(const std::string& disk);
// Whether a row lies below a root (its path holds a "\").
inline bool IsDeeper(const DeepRow& row) { return row.path.find('\\') != std::string::npos; }

// A record's disk and entry name (8 and 11 bytes, upper case), as a root row names it too.
using RecordKey = std::array<char, 19>;
struct RecordKeyHash {
  std::size_t operator()(const RecordKey& key) const;
};

// The entry records of a record file (82 bytes each, from record 1) by their disk and entry
// name: how a collection row finds the record it is, or the one holding it.
class RecordsByName {
 public:
  RecordsByName(std::span<const std::uint8_t> recordFile, int recordCount);
  // The record (from 1) on the disk of 8 PC characters disk8 whose entry is the first part of
  // path (UTF-8); 0 for none.
  int Holder(std::string_view disk8, std::string_view path) const;

 private:
  std::unordered_map<RecordKey, int, RecordKeyHash> recordOf_;
};

// How the rows of a catalogue's collection file stand to its records (82 bytes each, from
// record 1): each root row belongs to its record (by disk and entry name), each deeper row to
// the root record of its top folder or archive.
struct RowHolders {
  std::unordered_map<int, int> rootRowOf;  // record number -> its root row
  std::vector<int> holderOf;               // row -> the record number holding it (0: none)
  std::vector<std::string> diskOf;         // row -> its disk, 8 PC characters
};
RowHolders MatchRowsToRecords(const std::vector<CollectionRow>& rows, std::span<const std::uint8_t> recordFile,
                              int recordCount);

// The CSV header with the collection's columns after the records' (and "catalog" first).
std::string CollectionCsvHeader(bool withCatalog);
// One CSV line (CR LF) or JSON line (LF) of a record or a deeper row: a record's own columns
// (a deeper row's: its DOS name, disk, blank category, its description whole or what holds it,
// its date from its time, its exact size, dir or file), then path, long_name, sha256 and image
// (empty, or null in JSON, where unknown). catalog is PC text.
void AppendCollectionCsv(std::string& out, const CatalogRecord& record, const DeepRow* row, bool deeper,
                         const std::string* catalog, const std::string& image, CsvCells cells = CsvCells::Guarded);
void AppendCollectionJson(std::string& out, const CatalogRecord& record, const DeepRow* row, bool deeper,
                          const std::string* catalog, const std::string& image);

}  // namespace qz9
