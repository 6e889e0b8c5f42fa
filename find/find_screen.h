// The Find program's screen: the query field, the results as they are typed, a disk's files.
#pragma once

#include <string>

#include "find/find_catalogs.h"
#include "find/search.h"

namespace qz9 {

struct Context;

inline constexpr int QueryWidth = 60;
inline constexpr int ResultRows = 18;  // rows 5 to 22

// One result row: file name, disk, category, description cut to 30, date and size between
// single blanks; with several catalogues the catalogue's name first and the description cut
// to 21 (79 PC characters either way).
std::string ResultLine(const SearchRow& row, const std::string* catalog);
// Row 23: "N files found on D disks".
std::string CountText(std::size_t files, int disks);

// Runs the screen until Esc in an empty field. allCatalogs: every catalogue on the data drive
// from the start (F2 switches).
void RunFindScreen(Context& p, FindCatalogs& catalogs, bool allCatalogs);

}  // namespace qz9
