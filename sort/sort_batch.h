// The batch form of qz9-sort, apart from the process: what the command line asks for and
// what the run gives back (status, standard output, standard error).
#pragma once

#include <string>

#include "platform/machine.h"
#include "platform/options.h"
#include "sort/sort_output.h"
#include "sort/sort_records.h"

namespace qz9 {

struct Context;

struct BatchRequest {
  Selection selection;
  OutputFormat format = OutputFormat::Text;
  std::string output;  // a host file; empty for standard output
  bool deep = false;     // every current row of the collection file a line of its own
  bool content = false;  // --duplicates content: files of one SHA-256 on several disks
  CsvCells csvCells = CsvCells::Guarded;  // --csv-raw: formula-like cells as stored
  std::string error;   // a usage error (status 2), one line
};
BatchRequest ReadBatchRequest(const OptionsParse& parse);

struct BatchResult {
  int status = 0;
  Bytes output;        // for standard output
  std::string errors;  // for standard error
};
BatchResult RunSortBatch(Context& p, const BatchRequest& request);

}  // namespace qz9
