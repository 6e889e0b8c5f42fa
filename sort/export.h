// The catalogue written for other programs: CSV (RFC 4180), JSON lines, a self-contained HTML
// page, and a copy of the record file without what a purge leaves over.
#pragma once

#include <string>
#include <vector>

#include "store/record_text.h"

#include "platform/machine.h"
#include "sort/sort_records.h"

namespace qz9 {

// The CSV columns of one record, as UTF-8: name as DOS writes it ("COMMAND.COM"), disk,
// category and description without trailing blanks, the ISO date ("" when not a real date),
// the size (the stored text without blanks, "" when blank) and the kind.
struct ExportFields {
  std::string name, disk, category, description, date, size, kind;
};
ExportFields FieldsOf(const CatalogRecord& record);

// UTF-8 without a byte-order mark: the header line and one line per record (RFC 4180, as
// every program of the catalogue writes them), every line ended by CR LF.
std::string CsvFile(const std::vector<CatalogRecord>& records, const std::vector<int>& order,
                    CsvCells cells = CsvCells::Guarded);
// One JSON object a line, LF line ends: date null when not a real date, size a number, the
// stored text for a size kept in K, or null when blank.
std::string JsonLinesFile(const std::vector<CatalogRecord>& records, const std::vector<int>& order);
// One UTF-8 page that needs nothing else: the date, the number of files and disks, a search
// box over every column, a table whose headings sort it; every text escaped.
std::string HtmlPage(const std::vector<CatalogRecord>& records, const std::vector<int>& order,
                     const Selection& selection, const std::string& date);
// The columns of a page and where the query finds its fields: fields names each element of a
// data row (the shown columns first, then hidden ones such as a long name); texts the fields
// a plain word is looked for in. Each data row ends with the length of the name's part before
// its extension (-1 when it has none).
struct PageColumn {
  std::string name, heading;
  int width = 0;  // in characters
};
struct PageLayout {
  std::vector<PageColumn> columns;
  std::vector<std::string> fields;
  std::vector<std::string> texts;
};
const PageLayout& RecordPageLayout();
// One data row of a page, as the page's script reads it.
// The length of a record's name before its extension's dot, as DOS writes it; -1 when the
// name has no extension (the query's name patterns tell the two apart).
int NameBase(const CatalogRecord& r);
void AppendPageRow(std::string& out, const std::vector<const std::string*>& fields, int nameBase);
// The page around data rows made by AppendPageRow.
std::string HtmlPageOf(const PageLayout& layout, const std::string& heading, const std::string& title,
                       const std::string& summary, std::size_t files, const std::string& rows);
// Text for HTML: & < > " ' as character references.
std::string HtmlEscape(const std::string& text);

// Records 1 to recordCount exactly as stored, then the end marker record.
Bytes RecordCopy(const std::vector<CatalogRecord>& records);

}  // namespace qz9
