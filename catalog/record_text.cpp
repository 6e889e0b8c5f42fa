// A record's fields as the reports and searches give them.
#include "catalog/record_text.h"

#include "platform/cp437.h"

namespace qz9 {

namespace {

// The result is a view into the caller's characters, so it must not outlive them; a field of
// blanks gives an empty view.
std::string_view TrimRight(std::string_view s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view s) {
  std::size_t start = s.find_first_not_of(' ');
  // Without this test a field of blanks would hand npos to substr, which throws.
  return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

bool AllDigits(std::string_view s) {
  // A blank column is no number; this also keeps empty text away from stoll, which throws when it
  // finds no digits.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Two digits at text[at]; -1 when either is not a digit.
int TwoDigitsAt(std::string_view text, std::size_t at) {
  // The index is not checked, so at + 1 must lie inside the text; RecordDate asks at 0, 3 and 6 of
  // an 8-character field.
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// The lead byte tells the length and each following byte carries six bits: U+00E9 gives C3 A9,
// U+2500 gives E2 94 80.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// The size column's text: digits or the K form without blanks, empty when blank.
std::string SizeText(const CatalogRecord& record) { return std::string(TrimLeft(TrimRight(record.size()))); }

// The text columns: trailing blanks dropped, shown as Unicode.
std::string Column(std::string_view field) { return Cp437ToUtf8(TrimRight(field)); }

std::string CsvField(const std::string& text) {
  // Blanks at either end are quoted too, so that a reader that trims bare fields keeps them.
  // Quotes inside are doubled below: 5" disk becomes "5"" disk".
  const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JsonString(const std::string& text) {
  static const char* const Hex = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 80 hex up are negative; unsigned, they miss the
    // control-code branch and pass through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += Hex[u >> 4];
      out += Hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

// Deletion is marked in the disk name alone, by either of two marks, so the other fields of a
// deleted record may still read like a live entry.
bool IsEntryRecord(const CatalogRecord& record) {
  return !IsMarkerRecord(record) && record.diskName() != DeletedDiskName &&
         record.diskName() != OtherDeletedDiskName;
}

RecordKind KindOf(const CatalogRecord& record) {
  // A file's name is stored as eight characters, a dot and three more. The dot is tested before
  // the category, so a file given the category "Vol. Name " still counts as a file.
  if (record.fileName()[8] == '.') return RecordKind::File;
  if (record.category() == VolumeNameCategory) return RecordKind::Label;
  // The view is always ten characters wide, so the text compared must carry its padding blanks.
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
  // Without the dot in its place the twelve characters are one name. With it, "README  .TXT" gives
  // README.TXT, and a blank extension drops the dot as well.
  if (name[8] != '.') return std::string(TrimRight(name));
  std::string text(TrimRight(name.substr(0, 8)));
  const std::string_view extension = TrimRight(name.substr(9, 3));
  if (!extension.empty()) text.append(".").append(extension);
  return text;
}

int DaysInMonth(int year, int month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero days makes RecordDate refuse every day of a month that does not exist.
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<CalendarDate> RecordDate(const CatalogRecord& record) {
  const std::string_view d = record.date();
  // Either separator will do, but both places must hold the same one.
  if ((d[2] != '/' && d[2] != '-') || d[5] != d[2]) return std::nullopt;
  const int month = TwoDigitsAt(d, 0), day = TwoDigitsAt(d, 3), yy = TwoDigitsAt(d, 6);
  if (month < 0 || day < 0 || yy < 0) return std::nullopt;
  // Years 80 to 99 fall in 1980 to 1999 and 00 to 79 in 2000 to 2079; DOS dates start at 1980. The
  // full year is needed next for the leap day: 02-29-00 is accepted, 02-29-99 is not.
  const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return CalendarDate{year, month, day};
}

std::string IsoDate(const CalendarDate& date) {
  auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  return std::to_string(date.year) + "-" + two(date.month) + "-" + two(date.day);
}

std::optional<std::int64_t> RecordSizeBytes(const CatalogRecord& record) {
  const std::string text = SizeText(record);
  // The field has six characters, so the number cannot overflow.
  if (AllDigits(text)) return std::stoll(text);
  // "360K" gives 360 * 1024 = 368640. A K alone is refused by the length test.
  if (text.size() >= 2 && (text.back() == 'K' || text.back() == 'k') && AllDigits(std::string_view(text).substr(0, text.size() - 1)))
    return std::stoll(text.substr(0, text.size() - 1)) * 1024;
  return std::nullopt;
}

// The fields keep their padding and PC codes, so columns line up: 80 characters and five blanks
// make 85, without a line end.
std::string RecordLine(const CatalogRecord& record) {
  std::string line;
  line.reserve(RecordLineLength);
  line.append(record.fileName()).append(" ");
  line.append(record.diskName()).append(" ");
  line.append(record.category()).append(" ");
  line.append(record.description()).append(" ");
  line.append(record.date()).append(" ");
  line.append(record.size());
  return line;
}

std::string Cp437ToUtf8(std::string_view pcText) {
  std::string out;
  out.reserve(pcText.size());
  for (char c : pcText) {
    // Codes 32 to 126 are themselves; the others are the PC's glyphs.
    if (c >= 32 && c <= 126) out += c;
    else AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return out;
}

// The column order must match CsvLine, and withCatalog must agree with whether a catalog is passed
// there.
std::string CsvHeader(bool withCatalog) {
  return std::string(withCatalog ? "catalog," : "") + "name,disk,category,description,date,size,kind\r\n";
}

std::string CsvLine(const CatalogRecord& record, std::optional<std::string_view> catalog) {
  std::string line;
  // No catalog leaves the column out, while an empty one still writes an empty column.
  if (catalog) line += CsvField(Cp437ToUtf8(*catalog)) + ",";
  const std::optional<CalendarDate> date = RecordDate(record);
  line += CsvField(Cp437ToUtf8(DosFileName(record))) + ",";
  line += CsvField(Column(record.diskName())) + ",";
  line += CsvField(Column(record.category())) + ",";
  line += CsvField(Column(record.description())) + ",";
  // A date that RecordDate refuses leaves the column empty, so the count of columns holds.
  line += (date ? IsoDate(*date) : std::string()) + ",";
  line += CsvField(Cp437ToUtf8(SizeText(record))) + ",";
  line += KindName(KindOf(record));
  return line + "\r\n";
}

std::string JsonLine(const CatalogRecord& record, std::optional<std::string_view> catalog) {
  std::string line = "{";
  if (catalog) line += "\"catalog\":" + JsonString(Cp437ToUtf8(*catalog)) + ",";
  const std::optional<CalendarDate> date = RecordDate(record);
  const std::string size = SizeText(record);
  line += "\"name\":" + JsonString(Cp437ToUtf8(DosFileName(record)));
  line += ",\"disk\":" + JsonString(Column(record.diskName()));
  line += ",\"category\":" + JsonString(Column(record.category()));
  line += ",\"description\":" + JsonString(Column(record.description()));
  line += ",\"date\":" + (date ? "\"" + IsoDate(*date) + "\"" : std::string("null"));
  std::string sizeValue = "null";
  // Digits alone become a number ("000120" gives 120, "000" gives 0), "360K" stays a string and a
  // blank size is null, so a reader must expect all three.
  if (AllDigits(size)) {
    // A number as JSON writes it: no leading zeros.
    const std::size_t first = size.find_first_not_of('0');
    sizeValue = first == std::string::npos ? "0" : size.substr(first);
  } else if (!size.empty()) {
    sizeValue = JsonString(Cp437ToUtf8(size));
  }
  line += ",\"size\":" + sizeValue;
  line += ",\"kind\":\"" + std::string(KindName(KindOf(record))) + "\"}";
  return line + "\n";
}

}  // namespace qz9
