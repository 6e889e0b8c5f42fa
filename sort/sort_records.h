// The whole catalogue as the Sort and Print program sees it: which records are shown, in
// which order, and what each record's fields mean (its kind, its date, its size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalog.h"
#include "store/record_text.h"

namespace qz9 {

// The six orders, numbered as the form asks for them.
enum class SortKey { Name = 1, Disk, Category, Extension, Date, Size };

// What the form (or the command line) asks for.
struct Selection {
  SortKey by = SortKey::Name;
  std::string disks;     // blank for all, or a pattern with * and ?
  std::string category;  // the same
  bool duplicates = false;  // only files on more than one disk
};

// The text without its trailing blanks (code 32).
std::string_view TrimTrailing(std::string_view text);

// A pattern's * stands for any run of characters and ? for exactly one; both pattern and text
// lose their trailing blanks first, and letters A to Z match without regard to case. A blank
// pattern matches everything.
bool MatchesPattern(std::string_view pattern, std::string_view text);

// What a record's size counts for: its bytes, a size kept in K times 1024, 0 when blank or
// unreadable.
std::uint64_t SizeForOrder(const CatalogRecord& record);

// The three characters after the dot of a file; three blanks for labels, subdirectories and
// files without extension.
std::string_view ExtensionOf(const CatalogRecord& record);

// The file records (kind file) of which another file record has the same file name and size
// on a different disk; by position in records.
std::vector<bool> FilesOnSeveralDisks(const std::vector<CatalogRecord>& records);

// The positions (from 0) of the entry records that the selection takes, in its order; ties go
// to the next key and finally to the record number, so the order is total.
std::vector<int> SelectRecords(const std::vector<CatalogRecord>& records, const Selection& selection);

// The sum of the sizes of the records at the positions and the different disk names among them.
struct RecordTotals {
  long files = 0;
  std::uint64_t bytes = 0;
  long disks = 0;
};
RecordTotals TotalsOf(const std::vector<CatalogRecord>& records, const std::vector<int>& positions);

}  // namespace qz9
