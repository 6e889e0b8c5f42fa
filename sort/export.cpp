// CSV, JSON lines, the HTML page and the record-file copy.
#include "sort/export.h"

#include <algorithm>

#include "platform/text/json.h"
#include "store/record_text.h"
#include "sort/page_query.h"
#include "sort/pc_text.h"
#include "sort/report.h"

namespace qz9 {

namespace {

// Turns chosen catalogue records into CSV, JSON lines or one HTML page, and the whole record set
// into a copy in its stored form. The order argument holds indexes into records, so it both
// selects and sorts, and each index must be in range. For the page, HtmlPage takes its texts from
// FieldsOf and NameBase, AppendPageRow makes them JSON rows, and HtmlPageOf sets those among the
// layout, the style and the scripts. PageLayout ties both sides together: the C++ writes its field
// positions into the page, and PageScript reads the data rows by them.
std::string Text(std::string_view stored) { return Cp437ToUtf8(TrimTrailing(stored)); }

// The page's style and script: the table shows only the rows in view, so that a catalogue of
// 100,000 records opens and filters at once; every text reaches the page as textContent.
const char* const PageStyle = R"(body{font-family:sans-serif;margin:1em;}
h1{font-size:1.4em;margin:0 0 .3em 0;}
#summary{margin:.2em 0;}
#tools{margin:.5em 0;}
#search{width:24em;}
#count{margin-left:1em;}
#view{height:calc(100vh - 10em);min-height:12em;overflow:auto;border:1px solid #999;}
table{border-collapse:collapse;table-layout:fixed;width:104ch;font-family:monospace;}
th,td{padding:0 .4ch;text-align:left;white-space:pre;overflow:hidden;text-overflow:ellipsis;}
td{height:1.5em;line-height:1.5em;border-bottom:1px solid #ddd;}
th{position:sticky;top:0;background:#e8e8e8;}
th button{font:inherit;font-weight:bold;border:0;background:none;padding:.2em 0;width:100%;text-align:left;cursor:pointer;}
th[aria-sort=ascending] button::after{content:" \25B2";}
th[aria-sort=descending] button::after{content:" \25BC";}
td.size,th.size,th.size button{text-align:right;}
tr.pad td{border:0;padding:0;}
)";

// A blank row above and below the drawn window stands in for the rest, so that the scroll bar
// keeps its full length. With rows 20 pixels high, a view of 600 and scrollTop 10000, first is 500
// - 100 = 400 and last is 400 + 30 + 200 = 630, under a pad of 8000 pixels. The row height is
// unknown until a row is laid out, so the first render draws up to 200 rows, measures one and, if
// more remain, renders again.
const char* const PageScript = R"((function () {
  'use strict';
  var data = JSON.parse(document.getElementById('data').textContent);
  var view = document.getElementById('view');
  var body = document.getElementById('rows');
  var search = document.getElementById('search');
  var count = document.getElementById('count');
  var headings = document.querySelectorAll('#catalog th');
  var layout = JSON.parse(document.getElementById('layout').textContent);
  var problem = document.getElementById('problem');
  var columns = layout.columns;
  var SIZE = layout.size, OVERSCAN = 100;
  var sorted = data.map(function (row, i) { return i; });
  var shown = sorted;
  var prepared = null;
  var sortColumn = -1, descending = false;
  var rowHeight = 0;

  function sizeValue(text) {
    if (text === '') return -1;
    var n = parseInt(text, 10);
    if (isNaN(n)) return -1;
    return text.charAt(text.length - 1) === 'K' ? n * 1024 : n;
  }

  function cell(tr, text, column) {
    var td = document.createElement('td');
    td.className = columns[column];
    td.textContent = text;
    tr.appendChild(td);
  }

  function pad(height) {
    var tr = document.createElement('tr');
    tr.className = 'pad';
    var td = document.createElement('td');
    td.colSpan = columns.length;
    td.style.height = height + 'px';
    tr.appendChild(td);
    return tr;
  }

  function render() {
    var total = shown.length;
    var first = 0, last = total;
    if (rowHeight > 0) {
      first = Math.max(0, Math.floor(view.scrollTop / rowHeight) - OVERSCAN);
      last = Math.min(total, first + Math.ceil(view.clientHeight / rowHeight) + 2 * OVERSCAN);
    } else {
      last = Math.min(total, 2 * OVERSCAN);
    }
    var fragment = document.createDocumentFragment();
    if (first > 0) fragment.appendChild(pad(first * rowHeight));
    for (var i = first; i < last; i++) {
      var row = data[shown[i]];
      var tr = document.createElement('tr');
      tr.className = 'row';
      for (var c = 0; c < columns.length; c++) cell(tr, row[c], c);
      fragment.appendChild(tr);
    }
    if (last < total) fragment.appendChild(pad((total - last) * (rowHeight || 20)));
    body.replaceChildren(fragment);
    if (rowHeight === 0 && last > first) {
      rowHeight = body.querySelector('tr.row').getBoundingClientRect().height || 20;
      if (total > last) render();
    }
    count.textContent = total + ' of ' + data.length + ' files';
  }

  // The query language of qz9-find: what it cannot read is said beside the count, and finds
  // nothing.
  function filter() {
    var query = KoravelQuery.parse(search.value);
    problem.textContent = query.error === undefined ? '' : query.error;
    if (query.error !== undefined) {
      shown = [];
    } else if (query.terms.length === 0) {
      shown = sorted;
    } else {
      if (prepared === null) {
        prepared = data.map(function (row) {
          var texts = layout.texts.map(function (c) { return row[c]; });
          return KoravelQuery.prepare({name: row[layout.name], base: row[layout.base], disk: row[layout.disk],
                                       category: row[layout.category], texts: texts, size: row[SIZE],
                                       date: row[layout.date]});
        });
      }
      shown = sorted.filter(function (i) { return KoravelQuery.matches(query, prepared[i]); });
    }
    view.scrollTop = 0;
    render();
  }

  function sortBy(column) {
    if (column === sortColumn) {
      descending = !descending;
      sorted = sorted.slice().reverse();
    } else {
      sortColumn = column;
      descending = false;
      var keys = column === SIZE ? data.map(function (row) { return sizeValue(row[SIZE]); })
                                 : data.map(function (row) { return row[column]; });
      sorted = data.map(function (row, i) { return i; });
      sorted.sort(function (a, b) {
        if (keys[a] < keys[b]) return -1;
        if (keys[a] > keys[b]) return 1;
        return a - b;
      });
    }
    for (var h = 0; h < headings.length; h++)
      headings[h].setAttribute('aria-sort', h !== sortColumn ? 'none' : descending ? 'descending' : 'ascending');
    filter();
  }

  for (var h = 0; h < headings.length; h++) {
    (function (column) {
      headings[column].querySelector('button').addEventListener('click', function () { sortBy(column); });
    })(h);
  }
  search.addEventListener('input', filter);
  var pending = false;
  view.addEventListener('scroll', function () {
    if (pending) return;
    pending = true;
    window.requestAnimationFrame(function () { pending = false; render(); });
  });
  window.addEventListener('resize', render);
  render();
  window.koravelReady = performance.now();
})();
)";

}  // namespace

ExportFields FieldsOf(const CatalogRecord& r) {
  ExportFields f;
  f.name = Cp437ToUtf8(DosFileName(r));
  f.disk = Text(r.diskName());
  f.category = Text(r.category());
  f.description = Text(r.description());
  if (std::optional<CalendarDate> date = RecordDate(r)) f.date = IsoDate(*date);
  std::string_view size = TrimTrailing(r.size());
  // For an empty text find_first_not_of gives npos, which min cuts to the length, so remove_prefix
  // stays within the view. Three blanks before 123 give a prefix of 3 and leave 123.
  size.remove_prefix(std::min(size.size(), size.find_first_not_of(' ')));
  f.size = Cp437ToUtf8(size);
  f.kind = KindName(KindOf(r));
  return f;
}

std::string CsvFile(const std::vector<CatalogRecord>& records, const std::vector<int>& order, CsvCells cells) {
  std::string out = CsvHeader();
  out.reserve(out.size() + order.size() * 96);
  // An empty order leaves the header line alone.
  for (int i : order) AppendCsvLine(out, records[static_cast<std::size_t>(i)], std::nullopt, cells);
  return out;
}

// There is no header line here, so an empty order gives an empty string.
std::string JsonLinesFile(const std::vector<CatalogRecord>& records, const std::vector<int>& order) {
  std::string out;
  out.reserve(order.size() * 120);
  for (int i : order) AppendJsonLine(out, records[static_cast<std::size_t>(i)]);
  return out;
}

// The source is read once and the result is not read again, so the & of a reference just written
// is not escaped a second time. The bytes of a longer UTF-8 character are all above 127 and pass
// through the default case unchanged.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

int NameBase(const CatalogRecord& r) {
  const std::string_view name = r.fileName();
  // The stored name has fixed places: 8 for the base, the dot at index 8, then 3 for the
  // extension. A dot followed by a blank extension counts as no extension.
  if (name[8] != '.' || TrimTrailing(name.substr(9, 3)).empty()) return -1;
  // README padded to 8 places, then .TXT, gives 6.
  return static_cast<int>(TrimTrailing(name.substr(0, 8)).size());
}

void AppendPageRow(std::string& out, const std::vector<const std::string*>& fields, int nameBase) {
  // The separator depends on whether out is empty, so the caller must start with an empty string
  // and put nothing but rows in it.
  out += out.empty() ? "\n[" : ",\n[";
  for (const std::string* field : fields) {
    AppendJsonString(out, *field, true);
    out += ',';
  }
  // The number closes the row without a comma of its own, since each field before it has already
  // written one. It therefore stands at the index equal to the number of fields.
  out += std::to_string(nameBase) + ']';
}

std::string HtmlPageOf(const PageLayout& layout, const std::string& heading, const std::string& title,
                       const std::string& summary, std::size_t files, const std::string& rows) {
  std::string out;
  out.reserve(rows.size() + 8192);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // Nothing is ever fetched: no network, whatever the page holds.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'\">\n";
  // The style element is inline, which the policy above permits through 'unsafe-inline'.
  out += "<title>" + HtmlEscape(title) + "</title>\n<style>\n" + PageStyle + "</style>\n</head>\n<body>\n";
  out += "<h1>" + HtmlEscape(heading) + "</h1>\n";
  out += "<p id=\"summary\">" + HtmlEscape(summary) + "</p>\n";
  // PageScript looks up search, count and problem by these ids. The count written here is what
  // shows until its first render replaces the text.
  out += "<p id=\"tools\"><label for=\"search\">Search</label> <input type=\"search\" id=\"search\" "
         "autocomplete=\"off\" spellcheck=\"false\"> <span id=\"count\" aria-live=\"polite\">" +
         std::to_string(files) + " of " + std::to_string(files) + " files</span> <span id=\"problem\"></span></p>\n";
  out += "<noscript><p>The table of this page needs JavaScript.</p></noscript>\n";
  out += "<div id=\"view\">\n<table id=\"catalog\">\n<colgroup>";
  // The widths in RecordPageLayout add up to 100ch; the style's fixed table layout keeps the
  // columns to them whatever rows are in view.
  for (const PageColumn& c : layout.columns) out += "<col style=\"width:" + std::to_string(c.width) + "ch\">";
  out += "</colgroup>\n<thead><tr>";
  // The heading at position h sorts by element h of the data rows, so the columns must be the
  // first fields, in the same order. The class is shared with the cells, which is how the size
  // column is aligned right.
  for (const PageColumn& c : layout.columns)
    out += "<th class=\"" + c.name + "\" aria-sort=\"none\"><button type=\"button\">" + c.heading + "</button></th>";
  out += "</tr></thead>\n<tbody id=\"rows\"></tbody>\n</table>\n</div>\n";
  // Where the query finds each field in a data row: the shown columns, then the hidden ones.
  auto at = [&](const std::string& name) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
      if (layout.fields[i] == name) return std::to_string(i);
    // PageScript uses these positions as indexes without testing for -1, so a layout's fields must
    // hold name, disk, category, date, size and every name listed in texts.
    return std::string("-1");
  };
  // With the type application/json the browser does not run the element; PageScript parses its
  // text.
  out += "<script type=\"application/json\" id=\"layout\">{\"columns\":[";
  for (std::size_t i = 0; i < layout.columns.size(); ++i) out += (i ? ",\"" : "\"") + layout.columns[i].name + "\"";
  // base is the number of fields because AppendPageRow puts the name's length right after them.
  // For RecordPageLayout this gives size 5, name 0, disk 1, category 2, date 4 and base 7.
  out += "],\"size\":" + at("size") + ",\"name\":" + at("name") + ",\"disk\":" + at("disk") +
         ",\"category\":" + at("category") + ",\"date\":" + at("date") + ",\"base\":" +
         std::to_string(layout.fields.size()) + ",\"texts\":[";
  // For RecordPageLayout this writes 0,2,3: a plain word is looked for in the name, category and
  // description, not in the disk or kind.
  for (std::size_t i = 0; i < layout.texts.size(); ++i) out += (i ? "," : "") + at(layout.texts[i]);
  out += "]}</script>\n";
  out += "<script type=\"application/json\" id=\"data\">[";
  // The rows go in as they are, so they must come from AppendPageRow. Without rows the array is
  // still valid JSON, an empty one.
  out += rows;
  out += "\n]</script>\n<script>\n";
  out += PageQueryScript;
  // PageScript looks up its elements and parses both JSON blocks as soon as it runs, so it must
  // stand after all of them. Its filter calls the KoravelQuery that the script before it defines.
  out += PageScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

// Built at the first call and kept until the program ends, so the reference stays valid. The
// fields must keep the order in which HtmlPage passes its texts to AppendPageRow; here all of them
// are shown columns.
const PageLayout& RecordPageLayout() {
  static const PageLayout layout{{{"name", "Name", 14},
                                  {"disk", "Disk", 10},
                                  {"category", "Category", 12},
                                  {"description", "Description", 38},
                                  {"date", "Date", 11},
                                  {"size", "Size", 9},
                                  {"kind", "Kind", 6}},
                                 {"name", "disk", "category", "description", "date", "size", "kind"},
                                 {"name", "category", "description"}};
  return layout;
}

std::string HtmlPage(const std::vector<CatalogRecord>& records, const std::vector<int>& order,
                     const Selection& selection, const std::string& date) {
  RecordTotals totals = TotalsOf(records, order);
  // SelectionWords gives PC text, so it is converted before it joins the UTF-8 summary; HtmlPageOf
  // does the escaping.
  std::string summary = date + ": " + std::to_string(totals.files) + " files on " + std::to_string(totals.disks) +
                        " disks, " + PcLineToUtf8(SelectionWords(selection));
  std::string rows;
  rows.reserve(order.size() * 100);
  // This order is the one the page opens with, and also the one that settles ties when a heading
  // is first clicked.
  for (int i : order) {
    const CatalogRecord& r = records[static_cast<std::size_t>(i)];
    ExportFields f = FieldsOf(r);
    // The pointers are to f, which lives until the end of this pass; AppendPageRow writes the
    // texts out before it returns.
    AppendPageRow(rows, {&f.name, &f.disk, &f.category, &f.description, &f.date, &f.size, &f.kind}, NameBase(r));
  }
  return HtmlPageOf(RecordPageLayout(), "KORAVEL file catalog", "KORAVEL file catalog, " + date, summary,
                    static_cast<std::size_t>(totals.files), rows);
}

// Takes no order: the records are copied in their stored sequence and without conversion. Without
// records the result is the end marker alone.
Bytes RecordCopy(const std::vector<CatalogRecord>& records) {
  Bytes out;
  // One more than the records, for the end marker.
  out.reserve((records.size() + 1) * RecordSize);
  for (const CatalogRecord& r : records) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  CatalogRecord end;
  end.SetWholeRecord(EndMarkerText);
  end.SetLineEnd();
  out.insert(out.end(), end.bytes.begin(), end.bytes.end());
  return out;
}

}  // namespace qz9
