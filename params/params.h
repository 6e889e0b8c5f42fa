// Program parameters: the parameter file and the parameters screen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace qz9 {

struct Console;

constexpr int ParameterEntries = 16;

// The parameter entries by name.
namespace Entry {
enum : std::size_t {
  ReadProgram = 1,        // the 'Disk Read' program
  CategoriesProgram = 2,  // the 'Add Categories' program
  SortProgram = 3,        // the 'Sort/Print' program
  FindProgram = 4,        // the 'Find' program
  DataFiles = 5,          // base name of the catalogue's files
  ListFile = 6,           // the list file written onto a disk
  Compressed15 = 7,       // printer code: 15 or more characters per inch
  Compressed12 = 8,       // printer code: 12 characters per inch
  Pitch10 = 9,            // printer code: 10 characters per inch
  Lines8 = 10,            // printer code: 8 lines per inch
  Lines6 = 11,            // printer code: 6 lines per inch
  ProgramDrive = 12,      // "" or "X:"
  DataDrive = 13,         // "" or "X:"
  Foreground = 14,
  Background = 15,
  Highlight = 16,
};
}  // namespace Entry
constexpr int ParameterExtras = 32;
constexpr int ParameterFileLines = ParameterEntries + ParameterExtras;

struct ParameterTable {
  // Entries 1 to 16 and extra strings 1 to 32; slot 0 unused.
  std::array<std::string, ParameterEntries + 1> entry{};
  std::array<std::string, ParameterExtras + 1> extra{};
  // Entries 13 (data drive) and 5 (data files) as they were when the parameters screen
  // was last drawn: a change of either brings the restart.
  std::string drawnDataDrive;
  std::string drawnDataFiles;
  // The host path of the installed default parameter file when it was taken because the
  // program drive held none (empty otherwise): a save then asks where to write the file.
  std::string defaultFile;
};

// The built-in program names of entries 1 to 7 before the file is read.
void FillBuiltInParameters(ParameterTable& table);

// A catalogue file's DOS name: the data drive, the base name and the extension (".dta").
std::string DataFileName(const ParameterTable& table, std::string_view extension);

// The 48 lines of a parameter file read into a table; an error text names the line and fault.
struct ParameterParse {
  std::optional<ParameterTable> table;
  std::string error;
};
ParameterParse ParseParameterFile(const Bytes& bytes);
Bytes FormatParameterFile(const ParameterTable& table);

// The colour number of entries 14 to 16: the decimal number at the start of the text
// (leading blanks skipped, 0 when there is none), rounded half away from zero.
int ColourNumber(std::string_view text);

// Reads entry 12 + "qz9-pgm.dta"; while it cannot be opened, asks for its drive, where Esc
// takes the default parameter file installed with the programs (when there is one), said in
// one note. Without askForDrive the default is taken at once, and the question comes only
// when there is none. A damaged file is fatal and changes nothing.
void LoadParameterFile(Console& console, ParameterTable& table, bool askForDrive = true);
// The batch form: entry 12 + "qz9-pgm.dta", or else the installed default, said in one note.
// An error text names the file that is missing or damaged.
std::string LoadParameterFileQuietly(Console& console, ParameterTable& table);
// Replaces the existing parameter file with the table ("Saving..." meanwhile). Where the
// default file was taken, asks for the drive to save on and writes a new file there.
void SaveParameterFile(Console& console, ParameterTable& table);


}  // namespace qz9
