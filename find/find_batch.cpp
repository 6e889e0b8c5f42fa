// The batch form of the Find program: the query from the arguments, the found records as the
// sort program's record lines, CSV or JSON lines, in file-name order.
#include "find/find_batch.h"

#include "app/catalog_lock.h"
#include "app/context.h"
#include "app/startup.h"
#include "store/record_text.h"
#include "store/store.h"
#include "find/copy_out.h"
#include "find/find_catalogs.h"
#include "find/query.h"
#include "platform/text/json.h"

namespace qz9 {

namespace {

std::string Message(const std::string& pcText) { return "qz9-find: " + Cp437ToUtf8(pcText) + "\n"; }

// What the collection file adds to a found row: its path, long name, SHA-256 and image (UTF-8,
// empty where unknown).
struct CollectionColumns {
  std::string path, longName, sha256, image;
};

CollectionColumns ColumnsOf(const FindCatalogs& catalogs, const SearchTable& table, const SearchRow& row) {
  CollectionColumns c;
  if (const CollectionRow* deep = table.CollectionRowOf(row)) {
    c.path = deep->row.path;
    c.longName = deep->row.longName;
    c.sha256 = deep->row.sha256;
  }
  if (row.collectionRow >= 0)
    if (const CollectionDisk* disk = catalogs.CollectionDiskOf(row)) c.image = disk->image.path;
  return c;
}

void AppendJsonOrNull(std::string& out, const char* key, const std::string& value) {
  out += ",\"";
  out += key;
  out += "\":";
  if (value.empty()) out += "null";
  else AppendJsonString(out, value);
}

// A deeper row's CSV or JSON fields as the records' are (a blank category), its description
// whole, its date from its time, its exact size, dir or file.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

struct DeeperFields {
  std::string name, disk, description, date, size, kind;
};

DeeperFields DeeperFieldsOf(const SearchRow& row, const DeepRow& deep) {
  DeeperFields f;
  f.name = Cp437ToUtf8(DosFileName(row.record));
  f.disk = Cp437ToUtf8(WithoutTrailingBlanks(row.record.diskName()));
  f.description = deep.description.empty() ? Cp437ToUtf8(WithoutTrailingBlanks(row.record.description())) : deep.description;
  if (row.date != 0) f.date = deep.time.substr(0, 10);
  f.size = std::to_string(deep.size);
  f.kind = deep.directory ? "dir" : "file";
  return f;
}

void AppendCsv(std::string& out, const SearchRow& row, const DeepRow* deep, const std::string* catalog,
               const CollectionColumns& c, CsvCells cells) {
  if (row.deeper && deep) {
    const DeeperFields f = DeeperFieldsOf(row, *deep);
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
    AppendCsvLine(out, row.record, catalog ? std::optional<std::string_view>(*catalog) : std::nullopt, cells);
    out.resize(out.size() - 2);  // its CR LF
  }
  for (const std::string* field : {&c.path, &c.longName, &c.sha256, &c.image}) {
    out += ',';
    AppendCsvField(out, *field, cells);
  }
  out += "\r\n";
}

void AppendJson(std::string& out, const SearchRow& row, const DeepRow* deep, const std::string* catalog,
                const CollectionColumns& c) {
  if (row.deeper && deep) {
    const DeeperFields f = DeeperFieldsOf(row, *deep);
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
    AppendJsonLine(out, row.record, catalog ? std::optional<std::string_view>(*catalog) : std::nullopt);
    out.resize(out.size() - 2);  // its "}" and LF
  }
  AppendJsonOrNull(out, "path", c.path);
  AppendJsonOrNull(out, "long_name", c.longName);
  AppendJsonOrNull(out, "sha256", c.sha256);
  AppendJsonOrNull(out, "image", c.image);
  out += "}\n";
}

// The rows of a table of the records that match (SearchTable::AddMatching).
FindOutput Lines(const FindCatalogs& catalogs, const SearchTable& table, const FindRequest& request) {
  FindOutput o;
  const SearchResult result = table.All();
  const bool named = request.allCatalogs;
  if (request.format == FindFormat::Csv) {
    o.out += CsvHeader(named);
    o.out.resize(o.out.size() - 2);
    o.out += ",path,long_name,sha256,image\r\n";
  }
  o.out.reserve(o.out.size() + result.rows.size() * (RecordLineLength + 12));
  for (int i : result.rows) {
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(i)];
    const std::string& catalog = catalogs.CatalogOf(row).name;
    const CollectionRow* deep = table.CollectionRowOf(row);
    switch (request.format) {
      case FindFormat::Text:
        if (named) AppendCp437(o.out, Fit(catalog, 8) + " ");
        AppendCp437(o.out, RecordLine(row.record));
        // A deeper row's path at the end of its line.
        if (row.deeper && deep) o.out += " " + deep->row.path;
        o.out += '\n';
        break;
      case FindFormat::Csv:
        AppendCsv(o.out, row, deep ? &deep->row : nullptr, named ? &catalog : nullptr, ColumnsOf(catalogs, table, row),
                  request.csvCells);
        break;
      case FindFormat::JsonLines:
        AppendJson(o.out, row, deep ? &deep->row : nullptr, named ? &catalog : nullptr, ColumnsOf(catalogs, table, row));
        break;
    }
  }
  o.status = result.rows.empty() ? 1 : 0;
  return o;
}

// Every found file copied out of its image into folder: a line for each copy on standard
// output, the reason for each refusal on standard error. Labels and folders are no files.
FindOutput CopyFound(Context& p, const FindCatalogs& catalogs, const SearchTable& table, const std::string& folder) {
  FindOutput o;
  const SearchResult result = table.All();
  bool refused = false;
  for (int i : result.rows) {
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(i)];
    const CollectionRow* deep = table.CollectionRowOf(row);
    const CollectionDisk* disk = deep ? catalogs.CollectionDiskOf(row) : nullptr;
    if (!deep || !disk) {
      if (KindOf(row.record) != RecordKind::File) continue;
      o.err += Message(DosFileName(row.record) + " on " + std::string(WithoutTrailingBlanks(row.record.diskName())) +
                       ": its disk is not in the collection file, nothing to copy it from.");
      refused = true;
      continue;
    }
    if (deep->row.directory) continue;
    CopyOutcome copy = CopyOut(p.machine.drives.Host(), disk->image, deep->row, folder, p.DosMajorVersion != 2);
    if (copy.copied) {
      o.out += copy.message + "\n";
    } else {
      o.err += "qz9-find: " + deep->row.path + " on " + deep->disk + ": " + copy.message + "\n";
      refused = true;
    }
  }
  o.status = result.rows.empty() || refused ? 1 : 0;
  return o;
}

}  // namespace

const ProgramInfo& FindProgramInfo() {
  static const ProgramInfo info{
      "qz9-find",
      "[OPTION]... [--] [QUERY]...",
      "KORAVEL find: which disk holds a file. Without a query, the search screen; with one, the\n"
      "matching records on standard output.",
      "Find options:\n"
      "  --all-catalogs   search every catalogue on the data drive (F2 on the screen)\n"
      "  --root-only      the records alone, not the collection file's deeper rows (F3)\n"
      "  --format F       how found records are written: text (the default), csv or jsonl\n"
      "  --csv-raw        CSV cells that begin with = + - @, a tab or a CR as stored\n"
      "                   (otherwise they get a leading ', so no spreadsheet runs them)\n"
      "  --copy-to DIR    copy each found file out of its image into the host folder DIR (F5)\n",
      {"--all-catalogs", "--root-only", "--csv-raw"},
      {"--format", "--copy-to"},
      true,
      "The query: words that a record must all match. WS* or *.COM a file-name pattern;\n"
      "disk:NAME and cat:NAME a disk or category (* and ? allowed); size>100K, size<=2M,\n"
      "date>1987, date=1987-06; -WORD leaves out what WORD finds; \"two words\" together;\n"
      "any other word anywhere in the name, category, description, path or long name. A query\n"
      "that begins with -WORD follows --. Status: 0 found (and copied), 1 nothing found (or a\n"
      "copy refused), 2 bad usage.\n"
      "Keys: Up, Down, PgUp, PgDn move the bar, Enter shows its disk, F2 every catalogue,\n"
      "F3 the records alone, F5 copies the file out, Esc clears the query or ends; Ctrl-C\n"
      "ends the program.\n"};
  return info;
}

FindUsage ReadFindUsage(const OptionsParse& parse) {
  FindUsage usage;
  FindRequest request;
  bool formatGiven = false;
  for (const ProgramOption& o : parse.programOptions) {
    if (o.name == "--all-catalogs") request.allCatalogs = true;
    if (o.name == "--csv-raw") request.csvCells = CsvCells::Raw;
    if (o.name == "--root-only") request.rootOnly = true;
    if (o.name == "--copy-to") {
      if (o.value.empty()) usage.error = "--copy-to needs a folder";
      request.copyTo = o.value;
    }
    if (o.name == "--format") {
      formatGiven = true;
      if (o.value == "text") request.format = FindFormat::Text;
      else if (o.value == "csv") request.format = FindFormat::Csv;
      else if (o.value == "jsonl") request.format = FindFormat::JsonLines;
      else usage.error = "--format wants text, csv or jsonl, not '" + o.value + "'";
    }
  }
  for (std::size_t i = 0; i < parse.arguments.size(); ++i) request.query += (i ? " " : "") + parse.arguments[i];
  usage.batch = !parse.arguments.empty();
  if (formatGiven && !usage.batch && usage.error.empty()) usage.error = "--format needs a query";
  if (request.copyTo && !usage.batch && usage.error.empty()) usage.error = "--copy-to needs a query";
  if (request.copyTo && request.rootOnly && usage.error.empty())
    usage.error = "--copy-to copies from the collection file: not with --root-only";
  // Bad usage is said without the screen.
  if (!usage.error.empty()) usage.batch = true;
  else usage.request = request;
  return usage;
}

FindOutput RunFindBatch(Context& p, FindCatalogs& catalogs, const FindRequest& request) {
  FindOutput o;
  PcText pc = Utf8ToCp437(request.query);
  if (!pc.text) return {"", "qz9-find: " + pc.error + "\n", 2};
  QueryParse parse = ParseQuery(*pc.text);
  if (!parse.query) return {"", Message(parse.error), 2};

  catalogs.SetRootOnly(request.rootOnly);
  BatchStart start = StartBatchProgram(p, false, LockMode::Shared);
  if (start.outcome == BatchStart::Outcome::Failed)
    return {"", Message(start.message), start.message == CatalogInUseText ? 1 : 2};
  if (start.outcome == BatchStart::Outcome::NoCatalog && !request.allCatalogs) return {"", Message(start.message), 2};

  std::string warnings = start.warning.empty() ? "" : Message(start.warning);
  if (catalogs.SearchOnce(p, request.allCatalogs, *parse.query) == FindCatalogs::Outcome::Failed)
    warnings += Message(catalogs.Message());
  bool any = false;
  for (const LoadedCatalog& c : catalogs.Catalogs()) any = any || c.loaded;
  if (!any) {
    if (warnings.empty()) warnings = Message(IndexFileName(p) + ": no catalog here");
    return {"", warnings, catalogs.LockRefused() ? 1 : 2};
  }
  if (std::string notice = catalogs.TakeCollectionNotice(); !notice.empty()) warnings += Message(notice);
  o = request.copyTo ? CopyFound(p, catalogs, catalogs.Table(), *request.copyTo) : Lines(catalogs, catalogs.Table(), request);
  o.err = warnings + o.err;
  return o;
}

FindOutput WriteFound(const FindCatalogs& catalogs, const FindRequest& request) {
  PcText pc = Utf8ToCp437(request.query);
  if (!pc.text) return {"", "qz9-find: " + pc.error + "\n", 2};
  QueryParse parse = ParseQuery(*pc.text);
  if (!parse.query) return {"", Message(parse.error), 2};
  return Lines(catalogs, catalogs.Matching(*parse.query), request);
}

}  // namespace qz9
