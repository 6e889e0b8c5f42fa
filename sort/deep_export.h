// qz9-sort's --deep and --duplicates content: every current row of the collection file a line
// of its own (the records of disks without current rows as they are), and the files whose
// SHA-256 is on more than one disk, grouped, the largest wasted space first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sort/sort_output.h"
#include "store/collection_file.h"

namespace qz9 {

struct Context;

// A catalogue's records and the current rows of its collection file, read under one lock.
struct DeepSnapshot {
  std::vector<CollectionRow> rows;
  std::map<std::string, CollectionDisk> disks;  // with current rows, by name
};
// Read holding the catalogue's lock, after ReadCatalogSnapshot; empty without a collection file.
DeepSnapshot ReadDeepSnapshot(Context& p, const CatalogSnapshot& snapshot);

// One line of the deep output: a record (with its root row, when it has one) or a deeper row
// shown as a record would be.
struct DeepEntry {
  CatalogRecord record;
  const DeepRow* row = nullptr;
  bool deeper = false;
  std::string image;  // the image its disk was read from; empty where unknown
};
std::vector<DeepEntry> DeepEntries(const CatalogSnapshot& snapshot, const DeepSnapshot& deep);

// The entries the selection takes, in its order (the records' orders, a deeper row by its
// 8.3 name); with content, only files whose SHA-256 is on more than one disk, by group: the
// group wasting the most bytes (its size times its copies less one) first, then by SHA-256,
// each group's in disk and path order. groupStarts: where each group begins in the order.
std::vector<int> SelectDeep(const std::vector<DeepEntry>& entries, const Selection& selection, bool content,
                            std::vector<std::size_t>* groupStarts = nullptr);

// The output of --deep (or --duplicates content) in a format: text lines (the record line,
// a deeper row's path after it; with content a heading line before each group), CSV and JSON
// lines with the collection's columns, the HTML page with a path column. Nothing for records.
std::string DeepOutput(const std::vector<DeepEntry>& entries, const Selection& selection, bool content,
                       OutputFormat format, const std::string& date, CsvCells cells = CsvCells::Guarded);

}  // namespace qz9
