// The Find program without the screen: a query from the command line, the matching records
// on standard output, like grep.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/options.h"
#include "store/record_text.h"

namespace qz9 {

struct Context;
class FindCatalogs;

enum class FindFormat { Text, Csv, JsonLines };

struct FindRequest {
  std::string query;  // the arguments joined by blanks, UTF-8
  bool allCatalogs = false;
  FindFormat format = FindFormat::Text;
  bool rootOnly = false;  // the records alone, without the collection files' rows
  std::optional<std::string> copyTo;  // the host folder the found files are copied into
  CsvCells csvCells = CsvCells::Guarded;  // --csv-raw: formula-like cells as stored
};

// The program's own options and arguments; nothing and a one-line reason on bad usage.
struct FindUsage {
  std::optional<FindRequest> request;
  bool batch = false;  // a query was given: no screen
  std::string error;
};
FindUsage ReadFindUsage(const OptionsParse& parse);

// What the batch form writes, and its exit status: 0 found, 1 nothing found (or the lock not
// had), 2 a query that cannot be read or no catalogue to read.
struct FindOutput {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = 0;
};
FindOutput RunFindBatch(Context& p, FindCatalogs& catalogs, const FindRequest& request);
// Only the search and the lines, for a table that is already loaded.
FindOutput WriteFound(const FindCatalogs& catalogs, const FindRequest& request);

const ProgramInfo& FindProgramInfo();

}  // namespace qz9
