// Program parameters: the parameter file and the parameters screen.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace qz9 {

struct Program;

struct ParameterTable {
  // Entries 1 to 16 and extra strings 1 to 32; slot 0 unused.
  std::array<std::string, 17> entry{};
  std::array<std::string, 33> extra{};
};

// The built-in program names of entries 1 to 7 before the file is read.
void FillBuiltInParameters(ParameterTable& table);

// The 48 lines of a parameter file read into a table; an error text names the fault.
struct ParameterParse {
  std::optional<ParameterTable> table;
  std::string error;
};
ParameterParse ParseParameterFile(const Bytes& bytes);
Bytes FormatParameterFile(const ParameterTable& table);

void LoadParameterFile(Program& p);
void SaveParameterFile(Program& p);

void DrawParametersScreen(Program& p);
// Where the parameters screen ends.
enum class ParametersExit { ShowMenu, Restart };
ParametersExit EditParameters(Program& p);

}  // namespace qz9
