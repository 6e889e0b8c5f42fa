// The parameters screen: all 16 entries of the parameter table edited field by field, the
// built-in printer-code sets on the first printer field, and the question whether to save.
#include <array>
#include <string>

#include "console/console.h"
#include "console/status_row.h"
#include "params/params.h"
#include "app/context.h"
#include "read/shell.h"

namespace qz9 {

namespace {

// The labels are 32 characters from column 1, so fields start at 33. An 8-character name fills 33
// to 40 and its extension follows at 41; a 25-character printer code ends at 57, clear of the
// family names at 60.
constexpr int FieldColumn = 33;
constexpr int TextBehindColumn = 41;
constexpr int PrinterFamilyColumn = 60;
// Printer-code rows are blanked up to here when a built-in set replaces them.
constexpr int PrinterCodeEndColumn = 57;

// The size of fieldMode is the field's width for ShownValue, whatever its sign; EditFields hands
// the signed value on as it is.
struct FieldLayout {
  int row;
  const char* label;   // printed at column 1, 32 characters
  const char* behind;  // printed behind the field, or nullptr
  int fieldMode;
};

// Fields 1 to 16 (slot 0 unused), in editing order.
const std::array<FieldLayout, 17> Fields = {{
    {0, "", nullptr, 0},
    {6, "  'Disk Read' program ......... ", ".EXE", -8},
    {7, "  'Add Categories' program .... ", ".EXE", -8},
    {8, "  'Sort/Print' program ........ ", ".EXE", -8},
    {9, "  'Find' program .............. ", ".EXE", -8},
    {10, "  Data files .................. ", ".DTA  &  .DT2 files", -8},
    {11, "  Catalog list for one disk ... ", nullptr, -8},
    {13, "  for 15+ characters per inch . ", "|E|pson/IBM", 25},
    {14, "  for 12 characters per inch .. ", "|I|DS", 25},
    {15, "  for 10 characters per inch .. ", "|O|kidata", 25},
    {16, "  for 8 lines per inch ........ ", nullptr, 25},
    {17, "  for 6 lines per inch ........ ", nullptr, 25},
    {19, "  Program drive ............... ", nullptr, -1},
    {20, "  Data file drive ............. ", nullptr, -1},
    {22, "  Foreground color number ..... ", nullptr, 2},
    {23, "  Background color number...... ", nullptr, 2},
    {24, "  Highlight color number ...... ", nullptr, 2},
}};

struct PrinterSet {
  int key;
  std::array<const char*, 5> codes;  // entries 7 to 11
};

// codes[0] goes to entry 7 and codes[4] to entry 11, so each set must keep the order of the
// printer rows on the screen.
const std::array<PrinterSet, 3> PrinterSets = {{
    {KeyCode::AltE, {"CHR$(15)", "CHR$(27) \"M\"", "CHR$(27) \"P\"", "CHR$(27) \"0\"", "CHR$(27) \"2\""}},
    {KeyCode::AltI, {"CHR$(31)", "CHR$(30)", "CHR$(29)", "CHR$(27) \"B,6,$\"", "CHR$(27) \"B,8,$\""}},
    {KeyCode::AltO, {"CHR$(30)", "CHR$(29)", "CHR$(28)", "CHR$(27) CHR$(56)", "CHR$(27) CHR$(54)"}},
}};

// The pointer leads into the constant table and stays valid; nullptr means the key chooses no set.
const PrinterSet* PrinterSetFor(int key) {
  for (const PrinterSet& set : PrinterSets)
    if (set.key == key) return &set;
  return nullptr;
}

// The last two characters of a number's text (a non-negative number has a leading blank).
std::string TwoCharacterNumber(int number) {
  // The leading blank guarantees two characters for the cut below: 7 gives " 7", 14 gives "14" and
  // -1 stays "-1".
  std::string text = number < 0 ? std::to_string(number) : " " + std::to_string(number);
  return text.substr(text.size() - 2);
}

// A value as far as it fits on its row, so that a long one never wraps onto the next.
std::string FittingValue(const std::string& value) {
  // The + 1 counts the field's own first column: on an 80-column screen, columns 33 to 80 hold 48
  // characters.
  return value.substr(0, static_cast<std::size_t>(ScreenColumns - FieldColumn + 1));
}

// The value is printed wherever the label leaves the cursor, so a label of another length would
// shift it away from FieldColumn, where EditFields edits it.
void DrawField(Context& p, int n) {
  const FieldLayout& f = Fields[static_cast<std::size_t>(n)];
  PrintAt(p, f.row, 1, f.label);
  p.console.Screen.Print(FittingValue(p.ParameterTable.entry[static_cast<std::size_t>(n)]));
  if (!f.behind) return;
  p.console.Screen.MoveCursor(f.row, n <= 5 ? TextBehindColumn : PrinterFamilyColumn);
  // The printer family names carry | marks for HighlightText; the file extensions have none and
  // are printed plainly.
  if (n <= 5)
    p.console.Screen.Print(f.behind);
  else
    HighlightText(p, f.behind);
}

// Leaves the cursor behind the text, which the row of colour numbers relies on, and the normal
// colours set.
void PrintHighlighted(Context& p, int row, std::string_view text) {
  p.console.Screen.MoveCursor(row, 1);
  p.console.Screen.SetForeground(p.console.ScreenColours.Highlight);
  p.console.Screen.Print(text);
  SetNormalColours(p);
}

// What a field shows of its entry: cut to the width, trailing blanks dropped.
std::string ShownValue(const std::string& entry, int fieldMode) {
  std::string shown = entry.substr(0, static_cast<std::size_t>(fieldMode < 0 ? -fieldMode : fieldMode));
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

// Reduces names to the part before the first dot ("SORT.EXE" becomes "SORT"; without a dot, find
// gives npos and the name stays whole) and drives to one letter and a colon. Running it again
// changes nothing.
void TidyEntries(ParameterTable& table) {
  for (int n = 1; n <= 6; ++n) {
    std::string& e = table.entry[static_cast<std::size_t>(n)];
    e = e.substr(0, e.find('.'));
  }
  for (int n : {12, 13}) {
    std::string& e = table.entry[static_cast<std::size_t>(n)];
    if (!e.empty()) e = e.substr(0, 1) + ":";
  }
}

// Compares the table with the colours in use and with the data drive and name noted by
// DrawParametersScreen. The entries must be tidied first: a retyped "B" equals the noted "B:" only
// once it has its colon.
bool ColoursOrDataChanged(const Context& p) {
  const ScreenColours& c = p.console.ScreenColours;
  const ParameterTable& t = p.ParameterTable;
  return c.Foreground != ColourNumber(t.entry[Entry::Foreground]) || c.Background != ColourNumber(t.entry[Entry::Background]) ||
         c.Highlight != ColourNumber(t.entry[Entry::Highlight]) || t.entry[Entry::DataDrive] != t.drawnDataDrive ||
         t.entry[Entry::DataFiles] != t.drawnDataFiles;
}

// The field loop; true when an entry was changed.
bool EditFields(Context& p) {
  Console& c = p.console;
  ParameterTable& t = p.ParameterTable;
  bool changed = false;
  int n = 1;
  while (n <= ParameterEntries) {
    const FieldLayout& f = Fields[static_cast<std::size_t>(n)];
    std::string& entry = t.entry[static_cast<std::size_t>(n)];
    c.Screen.MoveCursor(f.row, FieldColumn);
    c.FieldMode = f.fieldMode;
    c.FieldPreset = entry;
    EditField(p);
    // Leaves before FieldResult is looked at, so the current field keeps its entry, while changes
    // to earlier fields stay in the table and still count.
    if (c.LastKey == KeyCode::Esc) break;
    // Only the first printer field takes these keys, and the set replaces whatever was typed
    // there.
    if (const PrinterSet* set = n == 7 ? PrinterSetFor(c.LastKey) : nullptr) {
      for (int i = 0; i < 5; ++i) t.entry[static_cast<std::size_t>(7 + i)] = set->codes[static_cast<std::size_t>(i)];
      // Field 7 is left out because n stays 7 and the field is edited again with its new code as
      // preset. The other rows are padded to wipe a longer old code: "CHR$(30)" has 8 characters
      // and gets 17 blanks.
      for (int m = 8; m <= 11; ++m) {
        const std::string& code = t.entry[static_cast<std::size_t>(m)];
        int blanks = PrinterCodeEndColumn - FieldColumn + 1 - static_cast<int>(code.size());
        PrintAt(p, Fields[static_cast<std::size_t>(m)].row, FieldColumn, code + std::string(blanks > 0 ? blanks : 0, ' '));
      }
      changed = true;
      continue;
    }
    // Passing through a field keeps its entry as it is, even where the field cannot show all of it.
    if (c.FieldResult != ShownValue(entry, f.fieldMode)) {
      // entry refers to the table itself, so this also replaces any part that was too long to
      // show.
      entry = c.FieldResult;
      changed = true;
    }
    if (c.LastKey == KeyCode::Up)
      n = n > 1 ? n - 1 : 1;
    else
      ++n;
  }
  // Reached after Esc as well as after the last field, so the caller finds the entries tidied
  // either way.
  TidyEntries(t);
  return changed;
}

}  // namespace

void DrawParametersScreen(Context& p) {
  Console& c = p.console;
  ParameterTable& t = p.ParameterTable;
  // The colour entries are rewritten from the colours in use, and the data drive and name are
  // noted before editing, as the starting point for ColoursOrDataChanged.
  t.entry[Entry::Foreground] = TwoCharacterNumber(c.ScreenColours.Foreground);
  t.entry[Entry::Background] = TwoCharacterNumber(c.ScreenColours.Background);
  t.entry[Entry::Highlight] = TwoCharacterNumber(c.ScreenColours.Highlight);
  t.drawnDataDrive = t.entry[Entry::DataDrive];
  t.drawnDataFiles = t.entry[Entry::DataFiles];

  SetNormalColours(p);
  c.Screen.Clear();
  c.Screen.MoveCursor(3, 1);
  c.LockIndicatorShown = 0;
  HighlightText(p, "Do |not| include drive spec nor file extension in names.");
  PrintHighlighted(p, 5, "File names:");
  for (int n = 1; n <= 6; ++n) DrawField(p, n);
  c.Screen.MoveCursor(12, 1);
  HighlightText(p, "|Printer set-up.|  Enter printer control codes or press |Alt| + |F|irst letter for:");
  for (int n = 7; n <= 11; ++n) DrawField(p, n);
  PrintHighlighted(p, 18, "Drives:");
  for (int n = 12; n <= 13; ++n) DrawField(p, n);
  PrintHighlighted(p, 21, "Screen colors: ");
  // Each number is shown in its own colour, three columns wide: 16 numbers take 48 columns behind
  // the heading.
  for (int colour = 0; colour <= 15; ++colour) {
    std::string number = std::to_string(colour);
    c.Screen.SetForeground(colour);
    c.Screen.Print(std::string(3 - number.size(), ' ') + number);
  }
  SetNormalColours(p);
  for (int n = 14; n <= 16; ++n) DrawField(p, n);
}

// Without a change there is no question. If EndedByKey is set after the question, nothing is saved
// and the fields are edited again.
ParametersExit EditParameters(Context& p) {
  Console& c = p.console;
  for (;;) {
    if (!EditFields(p)) return ParametersExit::ShowMenu;
    PrintAt(p, BottomRow, 25, "Make changes permanent? (Y/N) ");
    std::string answer = AskKey(p);
    PrintAt(p, BottomRow, 25, std::string(40, ' '));
    if (!c.EndedByKey) {
      if (p.ColourDisplay) {
        c.Screen.SetActivePage(WorkPage);
        c.Screen.SetVisiblePage(WorkPage);
      }
      // Any other answer keeps the changes in the table without writing the file; whether to
      // restart does not depend on the answer.
      if (answer == "Y") SaveParameterFile(p);
      return ColoursOrDataChanged(p) ? ParametersExit::Restart : ParametersExit::ShowMenu;
    }
  }
}

}  // namespace qz9
