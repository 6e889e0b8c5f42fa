// Arbitrary bytes as the parameter file: parsed, formatted and parsed again; then loaded by
// a whole start-up (title, parameters screen and menu drawn with its texts and colours),
// its printer codes sent to the printer, saved by the parameters screen's save, and loaded
// by a second start-up. A damaged file
// stops the start-up cleanly and exactly when the parser rejects it; a file that loads
// survives its own save and reload (the colour numbers as the parameters screen shows them).
#include <cstdint>

#include "fuzz/fuzz_program.h"
#include "app/listings.h"
#include "read/shell.h"

using namespace qz9;
using qz9::fuzz::FuzzProgram;

namespace {

bool SameValues(const ParameterTable& a, const ParameterTable& b) { return a.entry == b.entry && a.extra == b.extra; }

// Start-up with every prompt answered by Esc (a new catalogue, the continue prompt left).
// False when it stopped on a damaged file.
bool StartUpCleanly(FuzzProgram& f) {
  f.Keys("");
  try {
    StartUp(f.p);
  } catch (const FatalCalled&) {
    return false;
  } catch (const KeysExhausted&) {
    std::abort();  // start-up waits for keys it never asks for
  }
  return true;
}

// The table after a start-up that read the file holding fromFile: every entry and extra
// string as in the file, but for the colours. Those in force come from entries 14 to 16,
// and the parameters screen writes them back as the last two characters of their numbers.
void CheckLoaded(const FuzzProgram& f, const ParameterTable& fromFile) {
  const ParameterTable& table = f.p.ParameterTable;
  FUZZ_CHECK(table.extra == fromFile.extra);
  for (int n = 1; n <= 13; ++n)
    FUZZ_CHECK(table.entry[static_cast<std::size_t>(n)] == fromFile.entry[static_cast<std::size_t>(n)]);
  const ScreenColours& colours = f.p.console.ScreenColours;
  const int inForce[] = {colours.Foreground, colours.Background, colours.Highlight};
  for (int n = 14; n <= 16; ++n) {
    const int colour = ColourNumber(fromFile.entry[static_cast<std::size_t>(n)]);
    FUZZ_CHECK(inForce[n - 14] == colour);
    const std::string text = (colour < 0 ? "" : " ") + std::to_string(colour);
    FUZZ_CHECK(table.entry[static_cast<std::size_t>(n)] == text.substr(text.size() - 2));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const Bytes bytes(data, data + size);

  // The parser alone: what it reads, it writes back so that it reads the same again.
  ParameterParse parse = ParseParameterFile(bytes);
  FUZZ_CHECK(parse.table.has_value() == parse.error.empty());
  if (parse.table) {
    const Bytes written = FormatParameterFile(*parse.table);
    ParameterParse again = ParseParameterFile(written);
    FUZZ_CHECK(again.table && SameValues(*again.table, *parse.table));
    FUZZ_CHECK(FormatParameterFile(*again.table) == written);
    for (int n = 14; n <= 16; ++n) {
      int colour = ColourNumber(parse.table->entry[static_cast<std::size_t>(n)]);
      FUZZ_CHECK(colour >= -32767 && colour <= 32767);
    }
  }

  // The program's own load, from the current drive's parameter file.
  FuzzProgram first;
  first.mm.fs.Put("/c/QZ9-PGM.DTA", bytes);
  const bool loaded = StartUpCleanly(first);
  FUZZ_CHECK(loaded == parse.table.has_value());
  FUZZ_CHECK(*first.File("/c/QZ9-PGM.DTA") == bytes);  // a load never changes the file
  if (!loaded) return 0;
  CheckLoaded(first, *parse.table);
  const ParameterTable& table = first.p.ParameterTable;

  // The printer codes as the printed list sends them: an item never gives more bytes than
  // it takes characters.
  MemoryPrinter& printer = first.mm.printer;
  for (int n = 7; n <= 11; ++n) {
    const std::string& code = table.entry[static_cast<std::size_t>(n)];
    printer.output.clear();
    printer.Open();
    SendPrinterCode(first.p, code, first.p.listings.printerFailed);
    printer.Close();
    FUZZ_CHECK(printer.output.size() <= code.size());
  }

  // The save: when the stored program drive does not hold the file, the prompt is told C.
  first.Keys("C\r");
  try {
    SaveParameterFile(first.p);
  } catch (const KeysExhausted&) {
    std::abort();  // the save asks for the drive again and again
  }
  const Bytes* saved = first.File("/c/QZ9-PGM.DTA");
  FUZZ_CHECK(saved && *saved == FormatParameterFile(table));
  // Nothing else was written: beside the parameter file only the catalogue's lock file, empty.
  for (const auto& [path, content] : first.mm.fs.files)
    FUZZ_CHECK(path == "/c/QZ9-PGM.DTA" ||
               (path.size() > 4 && path.compare(path.size() - 4, 4, ".lck") == 0 && content.empty()));

  FuzzProgram second;
  second.mm.fs.Put("/c/QZ9-PGM.DTA", *saved);
  FUZZ_CHECK(StartUpCleanly(second));
  CheckLoaded(second, table);
  return 0;
}
