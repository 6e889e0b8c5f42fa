// The Sort and Print form: seven fields, one a row, the choices in words beside them.
#include <algorithm>
#include <array>
#include <string>

#include "app/catalog_lock.h"
#include "console/status_row.h"
#include "app/handoff.h"
#include "app/startup.h"
#include "store/store.h"
#include "console/console.h"
#include "sort/report.h"
#include "sort/sort_program.h"

namespace qz9 {

namespace {

// Shows the form and edits it one field at a time. SortFormScreen loops: DrawForm paints
// everything from p.form, EditField reads an answer, the answer goes back into p.form, and the key
// then moves to another field, runs the form or leaves. The order of these names is at once the
// order of the rows, the index into Fields and the path of Up and Down. The two file fields must
// stay last, since they are hidden by ending the list early.
enum Field { SortByField, DisksField, CategoryField, DuplicatesField, OutputField, FileNameField, FormatField, FieldCount };

// A width of 1 does more than set the size: it marks a field answered by one letter or digit,
// which goes through TakeLetter and can be refused. Wider fields take free text.
struct FieldLook {
  const char* label;
  int width;
  const char* answers;  // what the field takes, shown while it is edited
};

// Rows and columns count from 1. The seven fields fill rows 4 to 10, above the note and the
// answers. Values begin at column 40 and the words fill 52 to 79; the file name, 40 wide, also
// reaches 79, so that field must have no words.
constexpr int FirstRow = 4;
constexpr int LabelColumn = 5;
constexpr int FieldColumn = 40;
constexpr int WordsColumn = 52;
constexpr int WordsWidth = 28;
constexpr int AnswersRow = 14;
constexpr int NoteRow = 12;
constexpr int MessageWidth = StatusWidth;

// One entry for each Field, in the same order, because the field's number is the index.
const std::array<FieldLook, FieldCount> Fields = {{
    {"Sort by", 1, "1 file name, 2 disk, 3 category, 4 extension, 5 date, 6 size"},
    {"Disks", 8, "Blank for all disks, or a disk name: * any characters, ? one"},
    {"Category", 10, "Blank for all categories, or a category: * and ? as for disks"},
    {"Only files on more than one disk", 1, "Y: only files whose name and size are on another disk too"},
    {"Output to", 1, "P printer, S screen, D disk file"},
    {"File name", 40, "A DOS file name, with or without its drive"},
    {"File format", 1, "T text, C CSV, J JSON lines, H HTML page, R record-file copy"},
}};

const std::string Title = "KORAVEL  Sort and Print";

bool FileFieldsShown(const SortForm& f) { return f.output == OutputTo::File; }
// Without a disk file the form ends at "Output to", and Enter there runs it.
int LastField(const SortForm& f) { return FileFieldsShown(f) ? FormatField : OutputField; }

char OutputLetter(OutputTo o) { return o == OutputTo::Printer ? 'P' : o == OutputTo::Screen ? 'S' : 'D'; }

// Gives the value in the form in which it is typed, so it serves both for drawing and as the
// editor's preset. For one-character fields TakeLetter reads back the same letters.
std::string ValueText(const SortForm& f, int field) {
  switch (field) {
    case SortByField: return std::string(1, static_cast<char>('0' + static_cast<int>(f.selection.by)));
    case DisksField: return f.selection.disks;
    case CategoryField: return f.selection.category;
    case DuplicatesField: return f.selection.duplicates ? "Y" : "N";
    case OutputField: return std::string(1, OutputLetter(f.output));
    case FileNameField: return f.fileName;
    case FormatField: return std::string(1, LetterOf(f.format));
    default: return {};
  }
}

std::string Words(const SortForm& f, int field) {
  switch (field) {
    case SortByField: return SortWords(f.selection.by);
    // Trimmed first, so a pattern of blanks alone reads as no pattern.
    case DisksField: return TrimTrailing(f.selection.disks).empty() ? "All disks" : "Only matching disks";
    case CategoryField: return TrimTrailing(f.selection.category).empty() ? "All categories" : "Only matching categories";
    case DuplicatesField: return f.selection.duplicates ? "Yes, only those files" : "No, every file";
    case OutputField: return f.output == OutputTo::Printer ? "Printer" : f.output == OutputTo::Screen ? "Screen" : "Disk file";
    case FormatField: return FormatWords(f.format);
    default: return {};
  }
}

// Takes a one-character answer into the form; false when the field does not take it.
bool TakeLetter(SortForm& f, int field, const std::string& answer) {
  // An emptied field is refused too, and the form keeps its old value.
  if (answer.size() != 1) return false;
  const char c = answer[0];
  switch (field) {
    case SortByField:
      // The range must be checked before the cast: SelectionWords uses the key as a table index
      // without a check of its own.
      if (c < '1' || c > '6') return false;
      f.selection.by = static_cast<SortKey>(c - '0');
      return true;
    case DuplicatesField:
      if (c != 'Y' && c != 'N') return false;
      f.selection.duplicates = c == 'Y';
      return true;
    case OutputField:
      if (c != 'P' && c != 'S' && c != 'D') return false;
      f.output = c == 'P' ? OutputTo::Printer : c == 'S' ? OutputTo::Screen : OutputTo::File;
      return true;
    case FormatField:
      // FormatOfLetter takes either letter case; the other fields here compare with capitals only.
      if (std::optional<OutputFormat> format = FormatOfLetter(c)) {
        f.format = *format;
        return true;
      }
      return false;
    default: return false;
  }
}

void DrawForm(SortProgram& p, int current) {
  Screen& s = p.console.Screen;
  const SortForm& f = p.form;
  SetNormalColours(p);
  s.Clear();
  PrintCentred(p, 1, Title);
  for (int field = 0; field < FieldCount; ++field) {
    // Stopping is enough because the hidden fields are the last ones.
    if (field >= FileNameField && !FileFieldsShown(f)) break;
    const int row = FirstRow + field;
    PrintAt(p, row, LabelColumn, Fields[static_cast<std::size_t>(field)].label);
    PrintAt(p, row, FieldColumn, Fit(ValueText(f, field), static_cast<std::size_t>(Fields[static_cast<std::size_t>(field)].width)));
    std::string words = Words(f, field);
    if (!words.empty()) PrintAt(p, row, WordsColumn, Fit(words, WordsWidth));
  }
  if (FileFieldsShown(f) && f.format == OutputFormat::Records)
    PrintAt(p, NoteRow, LabelColumn, "Sort and selection do not apply to a record-file copy.");
  const std::string answers = Fields[static_cast<std::size_t>(current)].answers;
  PrintCentred(p, AnswersRow, answers);
  // Esc hands back to Disk Read where that started this program, and ends it otherwise.
  const std::string keys = std::string("|Up| |Down| move   |Enter| next   |F10| run   |Esc| ") +
                           (p.machine.launcher.StartedBy() ? "back to Disk Read" : "end");
  // The ten bars around the five key names are left out of the length when centring. With "end"
  // the string has 55 characters, 45 without bars, so it starts at column (80 - 45) / 2 + 1 = 18.
  // Another key name in bars changes the 10.
  s.MoveCursor(22, (80 - static_cast<int>(keys.size() - 10)) / 2 + 1);
  HighlightText(p, keys);
  if (!p.message.empty()) PrintAt(p, BottomRow, 1, Fit(p.message, MessageWidth));
}

}  // namespace

void SortFormScreen(SortProgram& p) {
  Console& c = p.console;
  SortForm& f = p.form;
  // Filled in only on entry and only when empty, so a name typed earlier survives a return to the
  // form, and one cleared during editing stays empty for now.
  if (f.fileName.empty()) f.fileName = p.ParameterTable.entry[Entry::DataDrive] + p.ParameterTable.entry[Entry::DataFiles] + ".TXT";
  int field = SortByField;
  for (;;) {
    DrawForm(p, field);
    const FieldLook& look = Fields[static_cast<std::size_t>(field)];
    const bool oneCharacter = look.width == 1;
    c.Screen.MoveCursor(FirstRow + field, FieldColumn);
    // The editor is driven through the console's fields: preset and mode go in before EditField,
    // and FieldResult and LastKey are read after it.
    c.FieldPreset = ValueText(f, field);
    c.FieldMode = oneCharacter ? -1 : look.width;
    // The patterns match stored text: every PC character can be typed into them.
    c.PcTextField = field == DisksField || field == CategoryField;
    EditField(p);
    // Switched off at once, so that it does not carry over to fields edited elsewhere.
    c.PcTextField = false;
    // A message stays until the next key.
    p.message.clear();
    const int key = c.LastKey;
    // Leaves before the answer is taken, so what was typed in the current field is dropped;
    // earlier fields are kept.
    if (key == KeyCode::Esc) return;

    // Stays true for text fields. A refused letter blocks both moving and running, so the cursor
    // stays until the answer is valid or Esc is pressed.
    bool taken = true;
    if (oneCharacter) {
      taken = TakeLetter(f, field, c.FieldResult);
      if (!taken) SoundRefusal(p);
    } else if (field == FileNameField) {
      std::string_view name = TrimTrailing(c.FieldResult);
      // For an empty name find_first_not_of gives npos, and min turns that into 0. Leading blanks
      // are dropped here but kept in the patterns.
      name.remove_prefix(std::min(name.size(), name.find_first_not_of(' ')));
      f.fileName = std::string(name);
    } else {
      (field == DisksField ? f.selection.disks : f.selection.category) = std::string(TrimTrailing(c.FieldResult));
    }

    if (key == KeyCode::F10) {
      if (taken) RunForm(p);
      continue;
    }
    if (key == KeyCode::Up || key == KeyCode::ShiftTab) {
      if (taken && field > SortByField) --field;
      continue;
    }
    if (key == KeyCode::Down || key == KeyCode::Tab) {
      // LastField is asked after the answer was stored, so D in "Output to" opens the way to the
      // file name with the same key press.
      if (taken && field < LastField(f)) ++field;
      continue;
    }
    if (key != 0 || !taken) continue;  // another leaving key, or an answer the field refused
    // Enter, or a character that filled a one-character field.
    const bool byEnter = p.Keys().Last() == Key{KeyCode::Enter, false};
    // On the last field a typed letter is only stored, and Enter must follow to run. So S in
    // "Output to" stays there, while D moves on to the file name.
    if (field < LastField(f)) {
      ++field;
    } else if (byEnter) {
      RunForm(p);
    }
  }
}

void RunSortProgram(SortProgram& p) {
  if (StartCompanionProgram(p) == StartOutcome::HandBack) HandBackToRead(p);
  SortFormScreen(p);
  // Reached when Esc ends the form.
  HandBackToRead(p);
}

}  // namespace qz9
