// Printing one disk's list in two columns, with the printer prepared by its control codes.
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "app/reader_screen.h"
#include "console/console.h"
#include "console/status_row.h"
#include "app/listing_text.h"
#include "app/listings.h"
#include "reader/reader.h"
#include "app/context.h"

namespace qz9 {

namespace {

// Where the print question's field begins, and the last column an answer may take
// before the lock indicator (columns 73 to 79).
constexpr int FirstAnswerColumn = 54;
constexpr int LastAnswerColumn = 72;

bool Send(Context& p, const std::string& bytes, bool& printerFailed) {
  if (printerFailed) return false;
  if (!p.machine.printer.Write(bytes)) printerFailed = true;
  return !printerFailed;
}

// The decimal value at the start of text (leading blanks skipped; sign, digits, a point
// and a fraction), rounded half away from zero; no digits give 0. Nothing when it names no byte.
std::optional<int> ByteValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1e6)
    value = value * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  double rounded = std::round(negative ? -value : value);
  if (rounded < 0 || rounded > 255) return std::nullopt;
  return static_cast<int>(rounded);
}

// Asks "Print hardcopy? (Y/N)  " until Y, N or Esc; true for Y. Each new answer stands behind
// the last; before the lock indicator they start over.
bool AskToPrint(Context& p) {
  YesNoRules rules;
  rules.answerColumn = FirstAnswerColumn;
  rules.lastAnswerColumn = LastAnswerColumn;
  return StatusRow(p).AskYesNo("Print hardcopy? (Y/N)  ", StatusWidth, 31, rules);
}

void PrintListing(Context& p, const EntryList& list, Listings& l) {
  auto line = [&](const std::string& text) { return Send(p, text + "\r\n", l.printerFailed); };
  if (!line(ChosenDiskText(p, l))) return;
  const int v = list.volumeNameRow == 1 ? 1 : 0;
  if (v == 1) {
    std::string label = Fit(list.rows[1].description, 36);
    if (label != std::string(36, ' ') && !line(label)) return;
  }
  if (!line(std::string(38, '='))) return;

  const int n = list.count;
  const int half = (n - v + 1) / 2;
  auto entry = [&](int i) {
    const DirectoryEntry& row = list.rows[static_cast<std::size_t>(i)];
    return Fit(row.name, 12) + " " + Fit(row.description, 28);
  };
  for (int i = v + 1; i <= v + half; ++i) {
    std::string text = entry(i) + " ";
    if (i + half <= n) text += entry(i + half);
    if (!line(text)) return;
  }
}

}  // namespace

bool SendPrinterCode(Context& p, std::string_view code, bool& printerFailed) {
  // Positions count from 0 here; npos stands for "none".
  const std::size_t length = code.size();
  std::size_t from = 0;
  for (;;) {
    std::size_t a = code.find("CHR$(", from);
    std::size_t q = code.find('"', from);
    if (a == std::string_view::npos && q == std::string_view::npos) return true;
    std::size_t e;
    if (a != std::string_view::npos && (q == std::string_view::npos || a < q)) {
      e = code.find(')', a + 1);
      if (e == std::string_view::npos || e <= a + 5) return false;
      std::optional<int> value = ByteValue(code.substr(a + 5, e - a - 5));
      // A number that names no byte counts as a malformed item.
      if (!value) return false;
      Send(p, std::string(1, static_cast<char>(*value)), printerFailed);
    } else {
      e = code.find('"', q + 1);
      if (e == std::string_view::npos || e <= q + 1) return false;
      Send(p, std::string(code.substr(q + 1, e - q - 1)), printerFailed);
    }
    from = e + 1;
    // Stops when fewer than two characters follow the item.
    if (from + 1 >= length) return true;
  }
}

ListPrinterStart OpenListPrinter(Context& p, bool& printerFailed) {
  Console& c = p.console;
  Printer& printer = p.machine.printer;
  const auto& entry = p.ParameterTable.entry;
  ListPrinterStart start;

  printerFailed = false;
  if (!printer.Open()) {
    ShowFault(p, UpperStatusRow, "The printer cannot be opened; nothing was printed.");
    return start;
  }
  auto failed = [&] {
    if (!printerFailed) return false;
    printer.Close();
    ShowFault(p, UpperStatusRow, PrinterStoppedText);
    return true;
  };

  if (!entry[Entry::Compressed15].empty())
    start.compressedCodeSent = SendPrinterCode(p, entry[Entry::Compressed15], printerFailed);
  else if (!entry[Entry::Compressed12].empty())
    start.compressedCodeSent = SendPrinterCode(p, entry[Entry::Compressed12], printerFailed);
  if (!entry[Entry::Lines8].empty()) SendPrinterCode(p, entry[Entry::Lines8], printerFailed);
  if (failed()) return start;

  if (!start.compressedCodeSent) {
    PrintAt(p, BottomRow, 14, "Place printer in compressed print mode and press " + EnterGlyph);
    c.FieldMode = 0;
    EditField(p);
    if (c.LastKey == KeyCode::Esc) {
      printer.Close();
      start.outcome = ListPrinter::Cancelled;
      return start;
    }
  }
  start.outcome = ListPrinter::Ready;
  return start;
}

void PrintDiskList(Context& p, EntryList& list, Listings& l) {
  Printer& printer = p.machine.printer;

  if (!AskToPrint(p)) return;

  ListPrinterStart start = OpenListPrinter(p, l.printerFailed);
  l.CompressedCodeSent = start.compressedCodeSent;
  if (start.outcome != ListPrinter::Ready) return;

  SortEntriesShown(p, list);
  PrintAt(p, BottomRow, 31, "    printing...    ");
  Present(p);
  // The line width is 132 columns: no line of the listing is longer, so none is broken.
  PrintListing(p, list, l);
  if (l.printerFailed) {
    printer.Close();
    ShowFault(p, UpperStatusRow, PrinterStoppedText);
    return;
  }
  if (!printer.Close()) ShowFault(p, UpperStatusRow, "The printer command failed; the listing may be incomplete.");
}

}  // namespace qz9
