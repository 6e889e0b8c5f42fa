// What the program writes: the report or an export of the selected records, as the bytes of
// a file or of standard output, and the checks before a file is written.
#pragma once

#include <string>

#include "platform/machine.h"
#include "sort/catalog_snapshot.h"
#include "sort/sort_records.h"
#include "store/record_text.h"

namespace qz9 {

struct Context;

enum class OutputFormat { Text, Csv, JsonLines, Html, Records };

// The form's letters T C J H R and the command line's words text csv jsonl html records.
std::optional<OutputFormat> FormatOfLetter(char letter);
char LetterOf(OutputFormat format);
std::optional<OutputFormat> FormatOfWord(const std::string& word);
std::string FormatWords(OutputFormat format);

struct OutputBytes {
  Bytes bytes;
  long records = 0;  // the records written: those selected, or recordCount for the copy
};
// The bytes of the output. A text report in a file is PC bytes with CR LF; on a stream
// (standard output) it is UTF-8 with LF. The other formats are the same either way; CSV cells
// that look like formulas are guarded unless cells is Raw.
OutputBytes MakeOutput(const CatalogSnapshot& snapshot, const Selection& selection, OutputFormat format,
                       const std::string& date, bool stream, CsvCells cells = CsvCells::Guarded);

// Whether a DOS file name is one of the catalogue's own files (record file, index, journal,
// lock, collection file, the commit's temporaries) in any letter case, on the data drive or
// through another drive mapped to the same folder.
bool IsCatalogFile(Context& p, const std::string& dosName);
// The same for a host path (its last part in any letter case, in the catalogue's folder), or
// the diskette image that holds the catalogue.
bool IsCatalogHostFile(Context& p, const std::string& hostPath);

// "A:NAME.EXT", "NAME.EXT", "NAME": a drive letter A to H and a DOS name of up to 8 characters
// with an extension of up to 3, in the characters DOS allows.
bool IsDosFileName(const std::string& dosName);

}  // namespace qz9
