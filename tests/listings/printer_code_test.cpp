// Printer-code texts turned into printer bytes: the three built-in sets and malformed items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_program.h"

namespace qz9 {
namespace {

using test::TestProgram;

// Sends printer-code texts through SendPrinterCode and compares the bytes that arrive and the
// returned verdict with a table. Each case pairs a text with its expected bytes, which for a
// malformed text are those of the items ahead of the fault. Check runs every case on a fresh
// program, so no bytes carry over.
struct CodeCase {
  std::string code;
  std::string bytes;
  bool wellFormed;
};

void Check(const std::vector<CodeCase>& cases) {
  for (const CodeCase& c : cases) {
    SCOPED_TRACE("code [" + c.code + "]");
    TestProgram t;
    // The printer is opened here, ahead of the call. A failed ASSERT leaves Check at once and
    // skips the remaining cases.
    ASSERT_TRUE(t.mm.printer.Open());
    EXPECT_EQ(SendPrinterCode(t.p, c.code, t.p.listings.printerFailed), c.wellFormed);
    EXPECT_EQ(t.mm.printer.output, c.bytes);
  }
}

const std::string Q = "\"";
// Joining this as a string keeps the hex escape apart from a following hex digit, such as the B in
// "B,6,$".
const std::string Esc = "\x1b";

TEST(SendPrinterCode, BuiltInSets) {
  Check({
      // Epson/IBM
      {"CHR$(15)", "\x0f", true},
      {"CHR$(27) " + Q + "M" + Q, Esc + "M", true},
      {"CHR$(27) " + Q + "P" + Q, Esc + "P", true},
      {"CHR$(27) " + Q + "0" + Q, Esc + "0", true},
      {"CHR$(27) " + Q + "2" + Q, Esc + "2", true},
      // IDS
      {"CHR$(31)", "\x1f", true},
      {"CHR$(30)", "\x1e", true},
      {"CHR$(29)", "\x1d", true},
      {"CHR$(27) " + Q + "B,6,$" + Q, Esc + "B,6,$", true},
      {"CHR$(27) " + Q + "B,8,$" + Q, Esc + "B,8,$", true},
      // Okidata
      {"CHR$(28)", "\x1c", true},
      {"CHR$(27) CHR$(56)", Esc + "8", true},
      {"CHR$(27) CHR$(54)", Esc + "6", true},
  });
}

// Numbers are rounded, so 65.5 gives B and 65.4 gives A, and a text without digits counts as 0.
TEST(SendPrinterCode, ItemForms) {
  Check({
      {"", "", true},
      {"compressed please", "", true},
      {"CHR$(  65)", "A", true},
      {"CHR$(65.5)", "B", true},
      {"CHR$(65.4)", "A", true},
      {"CHR$(0)", std::string(1, '\0'), true},
      {"CHR$(255)", "\xff", true},
      {"CHR$(x)", std::string(1, '\0'), true},
      {Q + "CHR$(27)" + Q, "CHR$(27)", true},
      {"CHR$(27)," + Q + "A" + Q + ", CHR$(66)", Esc + "AB", true},
      {"CHR$(27)CHR$(15)", Esc + "\x0f", true},
      // Scanning stops once fewer than two characters follow an item.
      {"CHR$(27)" + Q, Esc, true},
      {Q + "A" + Q + "x", "A", true},
  });
}

// Items after the fault are not sent: the CHR$(15) behind an empty pair of quotes never arrives.
TEST(SendPrinterCode, MalformedItemsStopTheSending) {
  Check({
      {"CHR$()", "", false},
      {"CHR$(27", "", false},
      {Q + Q, "", false},
      {Q + "AB", "", false},
      {"CHR$(27) " + Q + Q + " CHR$(15)", Esc, false},
      {"CHR$(27) CHR$()" + Q + "M" + Q, Esc, false},
      {"CHR$(27) " + Q + "M", Esc, false},
      // A number that names no byte is malformed too.
      {"CHR$(256)", "", false},
      {"CHR$(27) CHR$(-1)", Esc, false},
      {"CHR$(99999999999)", "", false},
  });
}

}  // namespace
}  // namespace qz9
