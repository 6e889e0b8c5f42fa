// A record's fields as the reports and searches give them.
#include "platform/text/shown_text.h"
#include "store/record_text.h"

#include "platform/cp437.h"
#include "platform/text/json.h"
#include "platform/text/utf8.h"

namespace qz9 {

namespace {

std::string_view TrimRight(std::string_view s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view s) {
  std::size_t start = s.find_first_not_of(' ');
  // A text of blanks only gives npos, and substr(npos) would throw, so it has to become an empty
  // view first.
  return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

bool AllDigits(std::string_view s) {
  // Empty text counts as no number: RecordSizeBytes would otherwise hand stoll an empty string,
  // which throws, and a blank size would reach JSON as 0 instead of null.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Two digits at text[at]; -1 when either is not a digit.
int TwoDigitsAt(std::string_view text, std::size_t at) {
  // Indexing is unchecked, so the caller must supply at least at + 2 characters.
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// The size column's text: digits or the K form without blanks, empty when blank.
std::string SizeText(const CatalogRecord& record) { return std::string(TrimLeft(TrimRight(record.size()))); }

// The columns of a record as the CSV and JSON lines give them, converted into scratch
// strings that one output line reuses.
struct Columns {
  std::string name, disk, category, description, size;
  std::optional<CalendarDate> date;
  // Set when size is digits only; AppendJsonLine then writes a bare number instead of a quoted
  // string.
  bool sizeDigits = false;
};

// "1987-03-14" appended.
void AppendIsoDate(std::string& out, const CalendarDate& d) {
  const int year = d.year;
  // Each digit is placed by division, so 1987 gives 1, 9, 8, 7 and the result is ten characters
  // for month and day below 100. The array has no terminating zero, hence the append by length.
  const char text[10] = {static_cast<char>('0' + year / 1000 % 10), static_cast<char>('0' + year / 100 % 10),
                         static_cast<char>('0' + year / 10 % 10),   static_cast<char>('0' + year % 10),
                         '-', static_cast<char>('0' + d.month / 10), static_cast<char>('0' + d.month % 10),
                         '-', static_cast<char>('0' + d.day / 10),   static_cast<char>('0' + d.day % 10)};
  out.append(text, sizeof text);
}

void ReadColumns(const CatalogRecord& record, Columns& c) {
  // AppendCp437 adds to what is there, so text of the previous record would stay in front without
  // this. clear() rather than fresh strings lets the buffers be reused; date and sizeDigits are
  // assigned anew below.
  for (std::string* s : {&c.name, &c.disk, &c.category, &c.description, &c.size}) s->clear();
  const std::string_view name = record.fileName();
  // Byte 8 tells the two layouts apart: "COMMAND .COM" is split and becomes "COMMAND.COM", while a
  // name without the dot there, such as a volume label, is taken whole.
  if (name[8] != '.') {
    AppendCp437(c.name, TrimRight(name));
  } else {
    AppendCp437(c.name, TrimRight(name.substr(0, 8)));
    const std::string_view extension = TrimRight(name.substr(9, 3));
    // A blank extension drops the dot too, so "README  .   " becomes "README".
    if (!extension.empty()) {
      c.name += '.';
      AppendCp437(c.name, extension);
    }
  }
  AppendCp437(c.disk, TrimRight(record.diskName()));
  AppendCp437(c.category, TrimRight(record.category()));
  AppendCp437(c.description, TrimRight(record.description()));
  const std::string_view size = TrimLeft(TrimRight(record.size()));
  c.sizeDigits = AllDigits(size);
  AppendCp437(c.size, size);
  c.date = RecordDate(record);
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view cell, CsvCells cells) {
  // Tested on the raw cell, because ShownText turns a leading tab or CR into a visible escape that
  // no longer matches this set.
  const bool formula = !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
  std::string shown = (formula && cells == CsvCells::Guarded ? "'" : "") + ShownText(cell);
  const std::string_view text = shown;
  // Quoting is decided on the text as it will be written, guard included: "-5,x" becomes "'-5,x"
  // and is then quoted for its comma.
  bool quoted = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (std::size_t i = 0; i < text.size() && !quoted; ++i) {
    const char c = text[i];
    quoted = c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  if (!quoted) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    // A quote inside is written twice, so a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

bool IsEntryRecord(const CatalogRecord& record) {
  return !IsMarkerRecord(record) && record.diskName() != DeletedDiskName &&
         record.diskName() != OtherDeletedDiskName;
}

RecordKind KindOf(const CatalogRecord& record) {
  // The dot is tested before the category, so a file stays a file even if its category reads like
  // a subdirectory's.
  if (record.fileName()[8] == '.') return RecordKind::File;
  if (record.category() == VolumeNameCategory) return RecordKind::Label;
  // The category is compared with its trailing blanks, at the full ten characters of the field.
  if (record.category() == "Subdir.   ") return RecordKind::Dir;
  return RecordKind::File;
}

const char* KindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Label: return "label";
    case RecordKind::Dir: return "dir";
    default: return "file";
  }
}

std::string DosFileName(const CatalogRecord& record) {
  const std::string_view name = record.fileName();
  // Splits the name as ReadColumns does, but the result keeps the stored PC characters instead of
  // being converted to UTF-8.
  if (name[8] != '.') return std::string(TrimRight(name));
  std::string text(TrimRight(name.substr(0, 8)));
  const std::string_view extension = TrimRight(name.substr(9, 3));
  if (!extension.empty()) text.append(".").append(extension);
  return text;
}

int DaysInMonth(int year, int month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero days makes the day check in RecordDate fail for month 00 or 13, which is why that
  // function has no month check of its own.
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<CalendarDate> RecordDate(const CatalogRecord& record) {
  const std::string_view d = record.date();
  // Slash or hyphen is accepted, but both separators must be the same: "03-14-87" passes,
  // "03/14-87" does not.
  if ((d[2] != '/' && d[2] != '-') || d[5] != d[2]) return std::nullopt;
  const int month = TwoDigitsAt(d, 0), day = TwoDigitsAt(d, 3), yy = TwoDigitsAt(d, 6);
  if (month < 0 || day < 0 || yy < 0) return std::nullopt;
  const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  // "02/29/88" is kept because 1988 is a leap year; "02/29/87" exceeds 28 days and gives nothing.
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return CalendarDate{year, month, day};
}

std::string IsoDate(const CalendarDate& date) {
  auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  // The year is not padded here, unlike in AppendIsoDate: a default CalendarDate gives "0-00-00"
  // here and "0000-00-00" there. Years from RecordDate have four digits, so both agree on them.
  return std::to_string(date.year) + "-" + two(date.month) + "-" + two(date.day);
}

std::optional<std::int64_t> RecordSizeBytes(const CatalogRecord& record) {
  const std::string text = SizeText(record);
  // The size field has six characters, so stoll cannot overflow on it.
  if (AllDigits(text)) return std::stoll(text);
  // "1424K" gives 1424 * 1024 = 1458176. A lone "K" or a blank before the K ("12 K") is not a
  // size.
  if (text.size() >= 2 && (text.back() == 'K' || text.back() == 'k') && AllDigits(std::string_view(text).substr(0, text.size() - 1)))
    return std::stoll(text.substr(0, text.size() - 1)) * 1024;
  return std::nullopt;
}

std::string RecordLine(const CatalogRecord& record) {
  std::string line;
  line.reserve(RecordLineLength);
  AppendRecordLine(line, record);
  return line;
}

void AppendRecordLine(std::string& out, const CatalogRecord& record) {
  // Fields go out untrimmed, which keeps the columns fixed: counted from 0, disk starts at 13,
  // category at 22, description at 33, date at 70 and size at 79. No line end is added.
  out.append(record.fileName()).append(" ");
  out.append(record.diskName()).append(" ");
  out.append(record.category()).append(" ");
  out.append(record.description()).append(" ");
  out.append(record.date()).append(" ");
  out.append(record.size());
}

std::string CsvHeader(bool withCatalog) {
  // The order must match the one AppendCsvLine writes, and withCatalog must agree with whether a
  // catalog name is passed there.
  return std::string(withCatalog ? "catalog," : "") + "name,disk,category,description,date,size,kind\r\n";
}

void AppendCsvLine(std::string& out, const CatalogRecord& record, std::optional<std::string_view> catalog,
                   CsvCells cells) {
  // Kept between calls so that a run of records reuses the string buffers; each thread has its
  // own.
  thread_local Columns c;
  // Presence decides, not content: an empty catalog name still writes its column, so rows stay
  // aligned with the header.
  if (catalog) {
    std::string named;
    AppendCp437(named, *catalog);
    AppendCsvField(out, named, cells);
    out += ',';
  }
  ReadColumns(record, c);
  for (const std::string* field : {&c.name, &c.disk, &c.category, &c.description}) {
    AppendCsvField(out, *field, cells);
    out += ',';
  }
  // Without a real date the cell stays empty, but its comma still follows. Digits and hyphens need
  // no quoting, so AppendCsvField is bypassed.
  if (c.date) AppendIsoDate(out, *c.date);
  out += ',';
  AppendCsvField(out, c.size, cells);
  out += ',';
  out += KindName(KindOf(record));
  out += "\r\n";
}

std::string CsvLine(const CatalogRecord& record, std::optional<std::string_view> catalog, CsvCells cells) {
  std::string line;
  AppendCsvLine(line, record, catalog, cells);
  return line;
}

void AppendJsonLine(std::string& out, const CatalogRecord& record, std::optional<std::string_view> catalog) {
  thread_local Columns c;
  out += '{';
  if (catalog) {
    std::string named;
    AppendCp437(named, *catalog);
    out += "\"catalog\":";
    AppendJsonString(out, named);
    out += ',';
  }
  ReadColumns(record, c);
  out += "\"name\":";
  AppendJsonString(out, c.name);
  out += ",\"disk\":";
  AppendJsonString(out, c.disk);
  out += ",\"category\":";
  AppendJsonString(out, c.category);
  out += ",\"description\":";
  AppendJsonString(out, c.description);
  out += ",\"date\":";
  if (c.date) {
    out += '"';
    AppendIsoDate(out, *c.date);
    out += '"';
  } else {
    out += "null";
  }
  out += ",\"size\":";
  // Three cases: "000360" is written as 360, "1424K" or other unreadable text as a string, and a
  // blank size as null.
  if (c.sizeDigits) {
    // A number as JSON writes it: no leading zeros.
    const std::size_t first = c.size.find_first_not_of('0');
    // All zeros leave no first digit to start from, so "000" is written as a single 0.
    out += first == std::string::npos ? std::string_view("0") : std::string_view(c.size).substr(first);
  } else if (!c.size.empty()) {
    AppendJsonString(out, c.size);
  } else {
    out += "null";
  }
  out += ",\"kind\":\"";
  out += KindName(KindOf(record));
  out += "\"}\n";
}

// Builds a new string on each call; a loop over many records does better with AppendJsonLine and
// one shared buffer.
std::string JsonLine(const CatalogRecord& record, std::optional<std::string_view> catalog) {
  std::string line;
  AppendJsonLine(line, record, catalog);
  return line;
}

}  // namespace qz9
