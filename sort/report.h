// The catalogue report: record lines, per-disk lines and the totals, in pages of 60 lines
// under a three-line heading; as PC bytes with CR LF for files and the printer, as UTF-8
// with LF for standard output, and as the lines the screen's viewer shows.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"
#include "sort/sort_records.h"

namespace qz9 {

constexpr int ReportWidth = 85;
constexpr int ReportPageLines = 60;
constexpr std::size_t DescriptionWidth = 36;
// The viewer's record lines keep 31 characters of the description, so that they fit 80 columns.
constexpr std::size_t ViewerDescriptionWidth = 31;

// The order in words, beside the form's field: "File name, then disk".
std::string SortWords(SortKey by);
// The sort and the selection in words, for the heading: "by file name, all disks, all categories".
std::string SelectionWords(const Selection& selection);

// A record's fields separated by single blanks: file name 12, disk 8, category 10, description
// (36, or fewer for the viewer), date 8, size 6. Control codes are written as blanks.
std::string ReportLine(const CatalogRecord& record, std::size_t descriptionWidth = DescriptionWidth);
// The line of column headings above the record lines.
std::string ColumnHeadings(std::size_t descriptionWidth = DescriptionWidth);
// "KORAVEL FILE CATALOG" and the words at the left, the date and "Page n" at the right of a
// line of width characters (page 0: the date alone).
std::string TitleLine(const Selection& selection, const std::string& date, int page, int width);

// The lines below the heading: the record lines in order (sorted by disk, each disk's lines
// followed by its count and bytes), an empty line and "N files, B bytes on D disks".
std::vector<std::string> ReportBody(const std::vector<CatalogRecord>& records, const std::vector<int>& order,
                                    SortKey by, std::size_t descriptionWidth = DescriptionWidth);

// The whole report as lines: every page opens with its three heading lines, and a form feed
// (code 12) begins the first line of every page after the first.
std::vector<std::string> ReportPages(const std::vector<std::string>& body, const Selection& selection,
                                     const std::string& date);
// The lines as PC bytes, each ended by CR LF.
Bytes ReportFileBytes(const std::vector<std::string>& lines);
// The lines as UTF-8, each ended by LF, form feeds kept.
std::string ReportUtf8(const std::vector<std::string>& lines);

}  // namespace qz9
