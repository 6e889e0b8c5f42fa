// Deeper rows as records, rows matched to the records that hold them, and the lines that
// carry the collection's columns.
#include "store/collection_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/text/json.h"
#include "reader/reader.h"
#include "store/record_text.h"

namespace qz9 {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A record's disk and the 11 bytes of its entry name, in upper case: how a root row of the
// collection file finds its record.
RecordKey KeyOfRecord(const char* r) {
  RecordKey key;
  key.fill(' ');
  for (std::size_t i = 0; i < RecordLayout::DiskName.width; ++i) key[i] = Upper(r[RecordLayout::DiskName.offset + i]);
  for (std::size_t i = 0; i < 8; ++i) key[8 + i] = Upper(r[RecordLayout::FileName.offset + i]);
  const std::size_t extension = r[8] == '.' ? 9 : 8;
  for (std::size_t i = 0; i < 3; ++i) key[16 + i] = Upper(r[extension + i]);
  return key;
}

RecordKey CollectionKey(std::string_view disk8, std::string_view pcName) {
  RecordKey key;
  key.fill(' ');
  for (std::size_t i = 0; i < 8 && i < disk8.size(); ++i) key[i] = Upper(disk8[i]);
  const std::array<char, 11> name = EntryName(pcName);
  std::copy(name.begin(), name.end(), key.begin() + 8);
  return key;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

struct DeeperFields {
  std::string name, disk, description, date, size, kind;
};

DeeperFields DeeperFieldsOf(const CatalogRecord& record, const DeepRow& deep) {
  DeeperFields f;
  f.name = Cp437ToUtf8(DosFileName(record));
  f.disk = Cp437ToUtf8(WithoutTrailingBlanks(record.diskName()));
  f.description = deep.description.empty() ? HolderText(deep) : deep.description;
  if (TimeDay(deep.time) != 0) f.date = deep.time.substr(0, 10);
  f.size = std::to_string(deep.size);
  f.kind = deep.directory ? "dir" : "file";
  return f;
}

void AppendJsonOrNull(std::string& out, const char* key, const std::string& value) {
  out += ",\"";
  out += key;
  out += "\":";
  if (value.empty()) out += "null";
  else AppendJsonString(out, value);
}

}  // namespace

std::string_view PcView(std::string_view utf8, std::string& scratch) {
  // ASCII is the same in PC characters: most names, paths and long names.
  if (IsAscii(utf8)) return utf8;
  scratch = Utf8ToCp437(utf8, '?').text.value_or("");
  return scratch;
}

// A collection file's text (UTF-8, any character) in PC characters, "?" for what the set lacks.
std::string PcOf(const std::string& utf8) {
  std::string scratch;
  return std::string(PcView(utf8, scratch));
}

void AppendPc(std::string& out, std::string_view utf8) {
  if (IsAscii(utf8)) out.append(utf8);
  else out += Utf8ToCp437(utf8, '?').text.value_or("");
}

// The 11 bytes of a directory entry's name for the last part of a path, in upper case: a name
// that is not 8.3 (an archive member's) is cut to fit.
std::array<char, 11> EntryName(std::string_view pc) {
  std::array<char, 11> out;
  out.fill(' ');
  std::size_t dot = pc.rfind('.');
  if (dot == 0) dot = std::string_view::npos;  // ".profile" has no extension
  const std::string_view base = pc.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : pc.substr(dot + 1);
  std::size_t k = 0;
  for (char c : base)
    if (k < 8 && c != ' ' && c != '.') out[k++] = Upper(c);
  k = 8;
  for (char c : extension)
    if (k < 11 && c != ' ') out[k++] = Upper(c);
  return out;
}


std::string DiskField(const std::string& disk) {
  std::string pc = PcOf(disk);
  pc.resize(8, ' ');
  return pc;
}


// What a deeper row's description column says when it has none of its own: "in " and the
// path of what holds it ("in TOOLS\BIN\", "in TOOLS\UTILS.ZIP", "in TOOLS\UTILS.ZIP\SUB\").
std::string HolderText(const DeepRow& row) { return "in " + std::string(HolderPath(row)); }

std::string_view HolderPath(const DeepRow& row) {
  const std::size_t last = row.path.rfind('\\');
  std::string_view holder = std::string_view(row.path).substr(0, last + 1);
  // An archive's own members: the archive, without the "\" after it.
  if (!row.inArchive.empty() && holder.size() == row.inArchive.size() + 1 && holder.starts_with(row.inArchive))
    holder.remove_suffix(1);
  return holder;
}

// "YYYY-MM-DD..." as year * 10000 + month * 100 + day; 0 when it is no real date.
int TimeDay(const std::string& time) {
  if (time.size() < 10 || time[4] != '-' || time[7] != '-') return 0;
  int year = 0, month = 0, day = 0;
  for (std::size_t i : {0, 1, 2, 3}) {
    if (time[i] < '0' || time[i] > '9') return 0;
    year = year * 10 + (time[i] - '0');
  }
  for (std::size_t i : {5, 6, 8, 9})
    if (time[i] < '0' || time[i] > '9') return 0;
  month = (time[5] - '0') * 10 + (time[6] - '0');
  day = (time[8] - '0') * 10 + (time[9] - '0');
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
  return year * 10000 + month * 100 + day;
}

// A deeper row as a record would show it: its 8.3 name, the disk, a blank category, its
// description (or what holds it), its date (MM/DD/YY, years 1980 to 2079) and size.
CatalogRecord DeeperRecord(const DeepRow& row, std::string_view disk8) {
  // Made for every row a search looks at: without allocating, for text that is ASCII.
  CatalogRecord r;
  std::string scratch;
  const std::size_t last = row.path.rfind('\\');
  const std::array<char, 11> name =
      EntryName(PcView(last == std::string::npos ? std::string_view(row.path) : std::string_view(row.path).substr(last + 1), scratch));
  std::array<char, 12> field;
  std::copy(name.begin(), name.begin() + 8, field.begin());
  if (row.directory) {
    std::copy(name.begin() + 8, name.end(), field.begin() + 8);
    field[11] = ' ';
  } else {
    field[8] = '.';
    std::copy(name.begin() + 8, name.end(), field.begin() + 9);
  }
  r.SetFileName({field.data(), field.size()});
  r.SetDiskName(disk8);
  r.SetCategory("");
  if (!row.description.empty()) {
    r.SetDescription(PcView(row.description, scratch));
  } else {
    // "in " and the path of what holds it, as far as the field goes.
    std::array<char, RecordLayout::Description.width> holder;
    const std::string_view path = PcView(HolderPath(row), scratch);
    const std::size_t length = std::min(holder.size() - 3, path.size());
    std::copy_n("in ", 3, holder.begin());
    std::copy_n(path.begin(), length, holder.begin() + 3);
    r.SetDescription({holder.data(), length + 3});
  }
  const int day = TimeDay(row.time);
  if (day >= 19800101 && day <= 20791231) {
    const int year = day / 10000 % 100, month = day / 100 % 100, d = day % 100;
    char date[8];
    auto two = [&date](std::size_t at, int n) {
      date[at] = static_cast<char>('0' + n / 10);
      date[at + 1] = static_cast<char>('0' + n % 10);
    };
    two(0, month);
    two(3, d);
    two(6, year);
    date[2] = date[5] = '/';
    r.SetDate({date, sizeof date});
  } else {
    r.SetDate("");
  }
  r.SetSize(SizeText(static_cast<std::uint32_t>(std::min<std::uint64_t>(row.size, 0xFFFFFFFFu))));
  r.SetLineEnd();
  return r;
}

std::size_t RecordKeyHash::operator()(const RecordKey& key) const {
  return std::hash<std::string_view>()(std::string_view(key.data(), key.size()));
}

RecordsByName::RecordsByName(std::span<const std::uint8_t> recordFile, int recordCount) {
  const int whole = static_cast<int>(
      std::min<std::size_t>(recordFile.size() / RecordSize, static_cast<std::size_t>(std::max(recordCount, 0))));
  recordOf_.reserve(static_cast<std::size_t>(whole));
  CatalogRecord r;
  for (int n = 1; n <= whole; ++n) {
    std::memcpy(r.bytes.data(), recordFile.data() + static_cast<std::size_t>(n - 1) * RecordSize, RecordSize);
    if (IsEntryRecord(r)) recordOf_.try_emplace(KeyOfRecord(r.bytes.data()), n);
  }
}

int RecordsByName::Holder(std::string_view disk8, std::string_view path) const {
  std::string scratch;
  auto at = recordOf_.find(CollectionKey(disk8, PcView(path.substr(0, path.find('\\')), scratch)));
  return at == recordOf_.end() ? 0 : at->second;
}

RowHolders MatchRowsToRecords(const std::vector<CollectionRow>& rows, std::span<const std::uint8_t> recordFile,
                              int recordCount) {
  RowHolders h;
  h.holderOf.assign(rows.size(), 0);
  h.diskOf.resize(rows.size());
  if (rows.empty()) return h;
  // The keys the rows ask for, then one pass over the records: the first record of each key
  // holds its rows. Few rows (what one search kept) cost no table of every record.
  std::unordered_map<RecordKey, int, RecordKeyHash> holderOfKey;
  std::vector<const int*> holder(rows.size());
  std::string lastDiskName, lastDisk8, scratch;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CollectionRow& c = rows[i];
    if (i == 0 || c.disk != lastDiskName) lastDisk8 = DiskField(lastDiskName = c.disk);
    h.diskOf[i] = lastDisk8;
    const std::string_view top = std::string_view(c.row.path).substr(0, c.row.path.find('\\'));
    holder[i] = &holderOfKey.try_emplace(CollectionKey(lastDisk8, PcView(top, scratch)), 0).first->second;
  }
  const int whole = static_cast<int>(
      std::min<std::size_t>(recordFile.size() / RecordSize, static_cast<std::size_t>(std::max(recordCount, 0))));
  CatalogRecord r;
  for (int n = 1; n <= whole; ++n) {
    std::memcpy(r.bytes.data(), recordFile.data() + static_cast<std::size_t>(n - 1) * RecordSize, RecordSize);
    if (!IsEntryRecord(r)) continue;
    auto at = holderOfKey.find(KeyOfRecord(r.bytes.data()));
    if (at != holderOfKey.end() && at->second == 0) at->second = n;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (*holder[i] == 0) continue;
    h.holderOf[i] = *holder[i];
    if (!IsDeeper(rows[i].row)) h.rootRowOf.try_emplace(*holder[i], static_cast<int>(i));
  }
  return h;
}

std::string CollectionCsvHeader(bool withCatalog) {
  std::string header = CsvHeader(withCatalog);
  header.resize(header.size() - 2);
  return header + ",path,long_name,sha256,image\r\n";
}

void AppendCollectionCsv(std::string& out, const CatalogRecord& record, const DeepRow* row, bool deeper,
                         const std::string* catalog, const std::string& image, CsvCells cells) {
  if (deeper && row) {
    const DeeperFields f = DeeperFieldsOf(record, *row);
    if (catalog) {
      AppendCsvField(out, Cp437ToUtf8(*catalog), cells);
      out += ',';
    }
    for (const std::string* field : {&f.name, &f.disk}) {
      AppendCsvField(out, *field, cells);
      out += ',';
    }
    out += ',';  // the category
    for (const std::string* field : {&f.description, &f.date, &f.size, &f.kind}) {
      AppendCsvField(out, *field, cells);
      out += ',';
    }
    out.pop_back();
  } else {
    AppendCsvLine(out, record, catalog ? std::optional<std::string_view>(*catalog) : std::nullopt, cells);
    out.resize(out.size() - 2);  // its CR LF
  }
  static const std::string none;
  for (const std::string* field : {row ? &row->path : &none, row ? &row->longName : &none, row ? &row->sha256 : &none, &image}) {
    out += ',';
    AppendCsvField(out, *field, cells);
  }
  out += "\r\n";
}

void AppendCollectionJson(std::string& out, const CatalogRecord& record, const DeepRow* row, bool deeper,
                          const std::string* catalog, const std::string& image) {
  if (deeper && row) {
    const DeeperFields f = DeeperFieldsOf(record, *row);
    out += '{';
    if (catalog) {
      out += "\"catalog\":";
      AppendJsonString(out, Cp437ToUtf8(*catalog));
      out += ',';
    }
    out += "\"name\":";
    AppendJsonString(out, f.name);
    out += ",\"disk\":";
    AppendJsonString(out, f.disk);
    out += ",\"category\":\"\",\"description\":";
    AppendJsonString(out, f.description);
    AppendJsonOrNull(out, "date", f.date);
    out += ",\"size\":" + f.size + ",\"kind\":\"" + f.kind + "\"";
  } else {
    AppendJsonLine(out, record, catalog ? std::optional<std::string_view>(*catalog) : std::nullopt);
    out.resize(out.size() - 2);  // its "}" and LF
  }
  AppendJsonOrNull(out, "path", row ? row->path : "");
  AppendJsonOrNull(out, "long_name", row ? row->longName : "");
  AppendJsonOrNull(out, "sha256", row ? row->sha256 : "");
  AppendJsonOrNull(out, "image", image);
  out += "}\n";
}

}  // namespace qz9
