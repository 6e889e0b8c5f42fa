// The batch form of the Find program: the query from the arguments, the found records as the
// sort program's record lines, CSV or JSON lines, in file-name order.
#include "find/find_batch.h"

#include "app/catalog_lock.h"
#include "app/context.h"
#include "app/startup.h"
#include "store/record_text.h"
#include "store/store.h"
#include "find/copy_out.h"
#include "store/collection_rows.h"
#include "find/find_catalogs.h"
#include "find/query.h"
#include "platform/text/json.h"

namespace qz9 {

namespace {

// Turns a parsed command line into a search and its result into text and an exit status;
// FindOutput carries both streams' text back to the caller. ReadFindUsage settles the options,
// then RunFindBatch parses the query, starts the program, has FindCatalogs search once and passes
// the matching table to Lines or, with a copy folder, to CopyFound. WriteFound is the short way
// for catalogues already loaded. Text in PC characters is converted to UTF-8 on its way out.
std::string Message(const std::string& pcText) { return "qz9-find: " + Cp437ToUtf8(pcText) + "\n"; }

// The image a found row's disk was read from; empty for a row without the collection's.
std::string ImageOf(const FindCatalogs& catalogs, const SearchRow& row) {
  if (row.collectionRow < 0) return "";
  // Null also when the disk's listing no longer fits the fingerprint in the collection file, as
  // Load keeps only the disks that do.
  const CollectionDisk* disk = catalogs.CollectionDiskOf(row);
  return disk ? disk->image.path : "";
}

// The rows of a table of the records that match (SearchTable::AddMatching).
FindOutput Lines(const FindCatalogs& catalogs, const SearchTable& table, const FindRequest& request) {
  FindOutput o;
  const SearchResult result = table.All();
  const bool named = request.allCatalogs;
  if (request.format == FindFormat::Csv) o.out += CollectionCsvHeader(named);
  // Room for the whole output is taken at once, by an estimate for each row; a longer row only
  // makes the string grow.
  o.out.reserve(o.out.size() + result.rows.size() * (RecordLineLength + 12));
  std::string line;  // one line in PC characters, its room kept for the next
  for (int i : result.rows) {
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(i)];
    const std::string& catalog = catalogs.CatalogOf(row).name;
    const CollectionRow* deep = table.CollectionRowOf(row);
    switch (request.format) {
      case FindFormat::Text:
        line.clear();
        // Only a search of all catalogues names them, here and in the CSV and JSON forms; one
        // catalogue's lines keep the plain record layout.
        if (named) line.append(Fit(catalog, 8)).append(" ");
        AppendRecordLine(line, row.record);
        AppendCp437(o.out, line);
        // A deeper row's path at the end of its line.
        if (row.deeper && deep) o.out.append(" ").append(deep->row.path);
        o.out += '\n';
        break;
      case FindFormat::Csv:
        AppendCollectionCsv(o.out, row.record, deep ? &deep->row : nullptr, row.deeper, named ? &catalog : nullptr,
                            ImageOf(catalogs, row), request.csvCells);
        break;
      case FindFormat::JsonLines:
        AppendCollectionJson(o.out, row.record, deep ? &deep->row : nullptr, row.deeper, named ? &catalog : nullptr,
                             ImageOf(catalogs, row));
        break;
    }
  }
  // As with grep, finding nothing is status 1 and not an error; a CSV header may still have been
  // written.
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
      // Without a collection row or its disk there is no image to read. Only a file is then
      // reported as refused; labels and folders are passed over.
      if (KindOf(row.record) != RecordKind::File) continue;
      o.err += "qz9-find: " + Cp437ToUtf8(DosFileName(row.record)) + " on " + CollectionDiskName(row.record.diskName()) +
           ": its disk is not in the collection file, nothing to copy it from.\n";
      refused = true;
      continue;
    }
    if (deep->row.directory) continue;
    CopyOutcome copy = CopyOut(p.machine.drives.Host(), disk->image, deep->row, folder, p.DosMajorVersion != 2);
    if (copy.copied) {
      o.out += copy.message + "\n";
    } else {
      o.err += "qz9-find: " + deep->row.path + " on " + deep->disk + ": " + copy.message + "\n";
      // One refusal does not stop the rest: later files are still copied, but the status becomes
      // 1.
      refused = true;
    }
  }
  o.status = result.rows.empty() || refused ? 1 : 0;
  return o;
}

}  // namespace

const ProgramInfo& FindProgramInfo() {
  // Built at the first call and kept until the program ends, so the returned reference stays good.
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
  // A repeated option takes its last value, but an error stays: a bad --format followed by a good
  // one is still bad usage.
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
  // The arguments WS* and size>100K become "WS* size>100K". Quote marks that the shell has removed
  // are not put back, so a phrase needs marks that reach the program.
  for (std::size_t i = 0; i < parse.arguments.size(); ++i) request.query += (i ? " " : "") + parse.arguments[i];
  usage.batch = !parse.arguments.empty();
  // The checks from here on fill only an empty error, so a bad option value is reported before a
  // bad combination.
  if (formatGiven && !usage.batch && usage.error.empty()) usage.error = "--format needs a query";
  if (request.copyTo && !usage.batch && usage.error.empty()) usage.error = "--copy-to needs a query";
  // With root-only set, CollectionDiskOf returns null for every row, so no file could be copied.
  if (request.copyTo && request.rootOnly && usage.error.empty())
    usage.error = "--copy-to copies from the collection file: not with --root-only";
  // Bad usage is said without the screen.
  if (!usage.error.empty()) usage.batch = true;
  else usage.request = request;
  // The request is set only when the error is empty; batch is true for bad usage too, so a caller
  // has to look at the error before it uses the request.
  return usage;
}

FindOutput RunFindBatch(Context& p, FindCatalogs& catalogs, const FindRequest& request) {
  FindOutput o;
  PcText pc = Utf8ToCp437(request.query);
  // The query is converted and parsed before the start-up, so a bad one ends with status 2 without
  // a lock being asked for.
  if (!pc.text) return {"", "qz9-find: " + pc.error + "\n", 2};
  QueryParse parse = ParseQuery(*pc.text);
  if (!parse.query) return {"", Message(parse.error), 2};

  // Set before the search, because Load looks at it to decide whether collection rows are read at
  // all.
  catalogs.SetRootOnly(request.rootOnly);
  BatchStart start = StartBatchProgram(p, false, LockMode::Shared);
  // A catalogue in use gives 1, since a later run may succeed; other start-up failures give 2.
  if (start.outcome == BatchStart::Outcome::Failed)
    return {"", Message(start.message), start.message == CatalogInUseText ? 1 : 2};
  // With --all-catalogs the program's own catalogue may be missing, as others on the data drive
  // can still be searched.
  if (start.outcome == BatchStart::Outcome::NoCatalog && !request.allCatalogs) return {"", Message(start.message), 2};

  std::string warnings = start.warning.empty() ? "" : Message(start.warning);
  // A failed catalogue is only a warning here: rows from the others are still written, and the
  // status comes from them.
  if (catalogs.SearchOnce(p, request.allCatalogs, *parse.query) == FindCatalogs::Outcome::Failed)
    warnings += Message(catalogs.Message());
  bool any = false;
  for (const LoadedCatalog& c : catalogs.Catalogs()) any = any || c.loaded;
  if (!any) {
    // No warning yet means that no catalogue was even tried: with --all-catalogs, a drive without
    // a matching .dt2 and .dta pair gives an empty list, which SearchOnce does not count as a
    // failure.
    if (warnings.empty()) warnings = Message(IndexFileName(p) + ": no catalog here");
    return {"", warnings, catalogs.LockRefused() ? 1 : 2};
  }
  if (std::string notice = catalogs.TakeCollectionNotice(); !notice.empty()) warnings += Message(notice);
  o = request.copyTo ? CopyFound(p, catalogs, catalogs.Table(), *request.copyTo) : Lines(catalogs, catalogs.Table(), request);
  // Warnings about the catalogues go ahead of the refusals that CopyFound has gathered.
  o.err = warnings + o.err;
  return o;
}

// Needs catalogues loaded through Update: SearchOnce keeps no record bytes for Matching to search.
// The root-only setting is the one already in catalogs, not the request's, and copyTo is not
// looked at.
FindOutput WriteFound(const FindCatalogs& catalogs, const FindRequest& request) {
  PcText pc = Utf8ToCp437(request.query);
  if (!pc.text) return {"", "qz9-find: " + pc.error + "\n", 2};
  QueryParse parse = ParseQuery(*pc.text);
  if (!parse.query) return {"", Message(parse.error), 2};
  return Lines(catalogs, catalogs.Matching(*parse.query), request);
}

}  // namespace qz9
