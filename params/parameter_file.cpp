// The parameter file: 48 quoted lines (entries 1 to 16, then 32 extra strings), CR LF line
// ends and an end byte 26. Lines 7 to 11 (printer codes) are read whole without their two
// quotes, so that a code may hold quotes and commas; the others up to the next quote.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "params/params.h"
#include "platform/machine_set.h"

namespace qz9 {

namespace {

constexpr std::uint8_t EndOfFile = 26;
constexpr char Quote = '"';

bool IsPrinterCodeLine(int line) { return line >= 7 && line <= 11; }

// The lines of a DOS text file up to its end byte; a line ends at LF, a CR before it is dropped.
std::vector<std::string> SplitLines(const Bytes& bytes) {
  std::vector<std::string> lines;
  std::string line;
  auto end = std::find(bytes.begin(), bytes.end(), EndOfFile);
  for (auto it = bytes.begin(); it != end; ++it) {
    if (*it == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(*it));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string FileName(const ParameterTable& t, const char* spelling) { return t.entry[Entry::ProgramDrive] + spelling; }

// "Enter drive containing QZ9-PGM.DTA: ": a letter sets the program drive, nothing keeps it.
// Where an installed default exists, the prompt says that Esc takes it; false at that Esc.
bool AskParameterDrive(Console& c, ParameterTable& t, const std::optional<std::string>& fallback) {
  c.Screen.Clear();
  PrintAt(c, 12, 20, "Enter drive containing QZ9-PGM.DTA: ");
  if (fallback) PrintAt(c, 14, 20, "Esc: the default parameter file installed with KORAVEL");
  c.FieldMode = -1;
  EditField(c);
  if (fallback && c.LastKey == KeyCode::Esc) return false;
  if (!c.FieldResult.empty()) t.entry[Entry::ProgramDrive] = c.FieldResult + ":";
  return true;
}

// Takes the table of parameter-file bytes; a damaged file's text names it.
std::string TakeParameterFile(ParameterTable& t, const Bytes& bytes, const std::string& name) {
  ParameterParse parse = ParseParameterFile(bytes);
  if (!parse.table) return name + " is damaged: " + parse.error;
  t.entry = parse.table->entry;
  t.extra = parse.table->extra;
  return "";
}

std::string DefaultFileNote(const std::string& programDriveFile, const std::string& path) {
  return programDriveFile + " is not on the program drive: the default parameter file " + path + " is used";
}

}  // namespace

void FillBuiltInParameters(ParameterTable& table) {
  static const char* const names[] = {"QZ9-READ", "QZ9-CAT", "QZ9-SORT", "QZ9-FIND", "QZ9-FILE", "QZ9", "DIR-LIST"};
  for (int i = 1; i <= ParameterEntries; ++i) table.entry[i] = i <= 7 ? names[i - 1] : "";
}

std::string DataFileName(const ParameterTable& table, std::string_view extension) {
  return table.entry[Entry::DataDrive] + table.entry[Entry::DataFiles] + std::string(extension);
}

ParameterParse ParseParameterFile(const Bytes& bytes) {
  std::vector<std::string> lines = SplitLines(bytes);
  if (lines.size() < static_cast<std::size_t>(ParameterFileLines))
    return {std::nullopt, "line " + std::to_string(lines.size() + 1) + " is missing (" +
                              std::to_string(lines.size()) + " lines of 48)"};
  ParameterTable table;
  for (int n = 1; n <= ParameterFileLines; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n - 1)];
    std::string value;
    bool quoted = false;
    if (IsPrinterCodeLine(n)) {
      quoted = line.size() >= 2 && line.front() == Quote && line.back() == Quote;
      if (quoted) value = line.substr(1, line.size() - 2);
    } else {
      std::size_t close = line.empty() || line.front() != Quote ? std::string::npos : line.find(Quote, 1);
      quoted = close != std::string::npos;
      if (quoted) value = line.substr(1, close - 1);
    }
    if (!quoted) return {std::nullopt, "line " + std::to_string(n) + " is not a quoted value"};
    if (n <= ParameterEntries)
      table.entry[static_cast<std::size_t>(n)] = value;
    else
      table.extra[static_cast<std::size_t>(n - ParameterEntries)] = value;
  }
  return {table, ""};
}

Bytes FormatParameterFile(const ParameterTable& table) {
  std::string text;
  auto line = [&text](const std::string& value) { text += Quote + value + Quote + "\r\n"; };
  for (int n = 1; n <= ParameterEntries; ++n) line(table.entry[static_cast<std::size_t>(n)]);
  for (int n = 1; n <= ParameterExtras; ++n) line(table.extra[static_cast<std::size_t>(n)]);
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(EndOfFile);
  return bytes;
}

int ColourNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  // Halves away from zero; kept within a 16-bit number like every number of the system.
  value = std::min(std::round(value), 32767.0);
  return static_cast<int>(negative ? -value : value);
}

void LoadParameterFile(Console& c, ParameterTable& t, bool askForDrive) {
  const std::optional<std::string> fallback = c.machine.launcher.DefaultParameterFile();
  std::optional<Bytes> bytes = c.machine.drives.ReadFile(FileName(t, "qz9-pgm.dta"));
  std::string name;
  t.defaultFile.clear();
  if (!bytes && !askForDrive && fallback && (bytes = c.machine.drives.Host().Read(*fallback))) {
    t.defaultFile = *fallback;
    c.machine.launcher.Note(DefaultFileNote(FileName(t, "QZ9-PGM.DTA"), *fallback));
  }
  while (!bytes && !(bytes = c.machine.drives.ReadFile(FileName(t, "qz9-pgm.dta")))) {
    if (AskParameterDrive(c, t, fallback)) continue;
    if ((bytes = c.machine.drives.Host().Read(*fallback))) {
      t.defaultFile = *fallback;
      c.machine.launcher.Note(DefaultFileNote(FileName(t, "QZ9-PGM.DTA"), *fallback));
      break;
    }
  }
  name = t.defaultFile.empty() ? FileName(t, "QZ9-PGM.DTA") : t.defaultFile;
  if (std::string fault = TakeParameterFile(t, *bytes, name); !fault.empty()) c.machine.launcher.Fatal(fault);
}

std::string LoadParameterFileQuietly(Console& c, ParameterTable& t) {
  const std::string name = FileName(t, "QZ9-PGM.DTA");
  t.defaultFile.clear();
  std::optional<Bytes> bytes = c.machine.drives.ReadFile(name);
  if (!bytes) {
    std::optional<std::string> fallback = c.machine.launcher.DefaultParameterFile();
    if (!fallback || !(bytes = c.machine.drives.Host().Read(*fallback))) return name + ": the parameter file is not there";
    t.defaultFile = *fallback;
    c.machine.launcher.Note(DefaultFileNote(name, *fallback));
  }
  return TakeParameterFile(t, *bytes, t.defaultFile.empty() ? name : t.defaultFile);
}

void SaveParameterFile(Console& c, ParameterTable& t) {
  Screen& s = c.Screen;
  std::string name;
  if (!t.defaultFile.empty()) {
    // The default file is never written: a new file goes to the drive the user names.
    s.Clear();
    PrintAt(c, 12, 20, "Save QZ9-PGM.DTA on drive: ");
    PrintAt(c, 14, 20, "Esc: not saved");
    c.FieldMode = -1;
    EditField(c);
    if (c.LastKey == KeyCode::Esc || c.FieldResult.empty()) return;
    // As at the drive question of an existing file: the drive answered is the program drive.
    t.entry[Entry::ProgramDrive] = c.FieldResult + ":";
    name = FileName(t, "QZ9-PGM.DTA");
  } else {
    // Only an existing parameter file is ever replaced.
    while (!c.machine.drives.FileExists(FileName(t, "QZ9-PGM.DTA"))) AskParameterDrive(c, t, std::nullopt);
    name = FileName(t, "QZ9-PGM.DTA");
  }
  s.Clear();
  PrintAt(c, 12, 30, "Saving...");
  Present(c);
  if (Written(c.machine.drives.WriteFile(name, FormatParameterFile(t)))) {
    t.defaultFile.clear();  // later saves replace the file just written
    return;
  }
  s.Clear();
  PrintAt(c, 12, 20, name + " could not be written.");
  PrintAt(c, 14, 20, t.defaultFile.empty() ? "The old parameter file is unchanged." : "The parameters are not saved.");
  PauseAtBottom(c);
}

}  // namespace qz9
