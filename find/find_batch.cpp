// The batch form of the Find program: the query from the arguments, the found records as the
// sort program's record lines, CSV or JSON lines, in file-name order.
#include "find/find_batch.h"

#include "app/catalog_lock.h"
#include "app/context.h"
#include "app/startup.h"
#include "store/record_text.h"
#include "store/store.h"
#include "find/find_catalogs.h"
#include "find/query.h"

namespace qz9 {

namespace {

std::string Message(const std::string& pcText) { return "qz9-find: " + Cp437ToUtf8(pcText) + "\n"; }

// The rows of a table of the records that match (SearchTable::AddMatching).
FindOutput Lines(const FindCatalogs& catalogs, const SearchTable& table, const FindRequest& request) {
  FindOutput o;
  const SearchResult result = table.All();
  const bool named = request.allCatalogs;
  if (request.format == FindFormat::Csv) o.out += CsvHeader(named);
  o.out.reserve(o.out.size() + result.rows.size() * (RecordLineLength + 12));
  for (int i : result.rows) {
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(i)];
    const std::string& catalog = catalogs.CatalogOf(row).name;
    switch (request.format) {
      case FindFormat::Text:
        if (named) AppendCp437(o.out, Fit(catalog, 8) + " ");
        AppendCp437(o.out, RecordLine(row.record));
        o.out += '\n';
        break;
      case FindFormat::Csv:
        o.out += named ? CsvLine(row.record, catalog, request.csvCells) : CsvLine(row.record, std::nullopt, request.csvCells);
        break;
      case FindFormat::JsonLines:
        o.out += named ? JsonLine(row.record, catalog) : JsonLine(row.record);
        break;
    }
  }
  o.status = result.rows.empty() ? 1 : 0;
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
      "  --format F       how found records are written: text (the default), csv or jsonl\n"
      "  --csv-raw        CSV cells that begin with = + - @, a tab or a CR as stored\n"
      "                   (otherwise they get a leading ', so no spreadsheet runs them)\n",
      {"--all-catalogs", "--csv-raw"},
      {"--format"},
      true,
      "The query: words that a record must all match. WS* or *.COM a file-name pattern;\n"
      "disk:NAME and cat:NAME a disk or category (* and ? allowed); size>100K, size<=2M,\n"
      "date>1987, date=1987-06; -WORD leaves out what WORD finds; \"two words\" together;\n"
      "any other word anywhere in the name, category or description. A query that begins\n"
      "with -WORD follows --. Status: 0 found, 1 nothing found, 2 bad usage.\n"
      "Keys: Up, Down, PgUp, PgDn move the bar, Enter shows its disk, F2 every catalogue,\n"
      "Esc clears the query or ends; Ctrl-C ends the program.\n"};
  return info;
}

FindUsage ReadFindUsage(const OptionsParse& parse) {
  FindUsage usage;
  FindRequest request;
  bool formatGiven = false;
  for (const ProgramOption& o : parse.programOptions) {
    if (o.name == "--all-catalogs") request.allCatalogs = true;
    if (o.name == "--csv-raw") request.csvCells = CsvCells::Raw;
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
  o = Lines(catalogs, catalogs.Table(), request);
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
