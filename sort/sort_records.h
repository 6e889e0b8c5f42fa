// The whole catalogue as the Sort and Print program sees it: which records are shown, in
// which order, and what each record's fields mean (its kind, its date, its size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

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

enum class RecordKind { File, Label, Dir };

// "file" when byte 8 of the file name is the dot; otherwise "label" for the category
// "Vol. Name ", "dir" for "Subdir.   ", else "file".
RecordKind KindOf(const CatalogRecord& record);
const char* KindName(RecordKind kind);

// An entry record: not deleted (disk name "////////" or "zzzzzzzz"), not a marker, not blank.
bool IsEntryRecord(const CatalogRecord& record);

// The text without its trailing blanks (code 32).
std::string_view TrimTrailing(std::string_view text);

// A pattern's * stands for any run of characters and ? for exactly one; both pattern and text
// lose their trailing blanks first, and letters A to Z match without regard to case. A blank
// pattern matches everything.
bool MatchesPattern(std::string_view pattern, std::string_view text);

// The stored date "mm/dd/yy" as yyyymmdd (years 80 to 99 are 1980 to 1999, 00 to 79 are 2000
// to 2079); nothing when it is not a real calendar date.
std::optional<int> CalendarDate(std::string_view date8);
// "yyyy-mm-dd" for a real date, else "".
std::string IsoDate(std::string_view date8);

// The size field: digits (with leading blanks), a size kept in K ("1424K"), blank, or
// something else a damaged record holds.
struct SizeValue {
  enum class Form { Digits, Kilobytes, Blank, Other } form = Form::Blank;
  std::uint64_t bytes = 0;  // what it counts for: K times 1024, blank and other 0
  std::string text;         // the stored text without its blanks
};
SizeValue ReadSize(std::string_view size6);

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
