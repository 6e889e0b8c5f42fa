// A record's fields as the reports and searches of the catalogue give them: the name as DOS
// writes it, its kind, its date and size as values, the record line, and the CSV and JSON lines.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "store/catalog.h"

namespace qz9 {

// A record that belongs to a disk: neither deleted ("////////" or "zzzzzzzz" as its disk
// name), nor an end marker, nor blank.
bool IsEntryRecord(const CatalogRecord& record);

enum class RecordKind { File, Label, Dir };
// A file when byte 8 of the name is the dot; else a label by its "Vol. Name " category, a
// subdirectory by "Subdir.   ", else a file.
RecordKind KindOf(const CatalogRecord& record);
const char* KindName(RecordKind kind);  // "file", "label", "dir"

// The name as DOS writes it: "COMMAND.COM", "README"; any other record its 12 characters
// without trailing blanks.
std::string DosFileName(const CatalogRecord& record);

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};
int DaysInMonth(int year, int month);
// The stored MM/DD/YY when it is a real calendar date (years 80 to 99 are 1980 to 1999,
// 00 to 79 are 2000 to 2079); nothing otherwise.
std::optional<CalendarDate> RecordDate(const CatalogRecord& record);
// "1987-03-14".
std::string IsoDate(const CalendarDate& date);

// The size in bytes: the stored digits, or a size kept in K ("1424K") times 1024. Nothing
// for a blank size or one that cannot be read.
std::optional<std::int64_t> RecordSizeBytes(const CatalogRecord& record);

// The fields separated by single blanks: file name 12, disk 8, category 10, description 36,
// date 8, size 6 (85 PC characters).
std::string RecordLine(const CatalogRecord& record);
// The same appended to out (PC characters).
void AppendRecordLine(std::string& out, const CatalogRecord& record);
inline constexpr std::size_t RecordLineLength = 85;

// RFC 4180 lines (UTF-8, CR LF): the header, then one line a record. With a catalogue name,
// a first column "catalog".
std::string CsvHeader(bool withCatalog = false);
// How a CSV cell that a spreadsheet would take for a formula (one beginning with =, +, -, @,
// a tab or a CR) is written: with a leading ' (the usual guard), or raw, as stored.
enum class CsvCells { Guarded, Raw };
// The one CSV cell writer: appends one field, its control characters shown as \xNN (as every
// text this system writes), guarded unless raw; quoted when it holds a comma, a double quote,
// CR or LF, or begins or ends with a blank; quotes inside doubled.
void AppendCsvField(std::string& out, std::string_view text, CsvCells cells = CsvCells::Guarded);
std::string CsvLine(const CatalogRecord& record, std::optional<std::string_view> catalog = std::nullopt,
                    CsvCells cells = CsvCells::Guarded);
// The same line appended to out (no allocation of its own, for whole files).
void AppendCsvLine(std::string& out, const CatalogRecord& record, std::optional<std::string_view> catalog = std::nullopt,
                   CsvCells cells = CsvCells::Guarded);
// One JSON object with the CSV's keys and an LF: date null when not a real date, size a
// number, the stored text for a size kept in K, or null when blank.
std::string JsonLine(const CatalogRecord& record, std::optional<std::string_view> catalog = std::nullopt);
void AppendJsonLine(std::string& out, const CatalogRecord& record, std::optional<std::string_view> catalog = std::nullopt);

}  // namespace qz9
