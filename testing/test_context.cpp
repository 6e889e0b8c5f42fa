// The test context and the readers of its screen.
#include "testing/test_context.h"

#include <sstream>

namespace qz9::test {

// Each member is built from the one before it, so the declaration order mm, machine, p must stay.
TestContext::TestContext(bool colour, int dosVersion) : mm(colour, dosVersion), machine(mm.Wire()), p(machine) {
  p.ColourDisplay = colour;
  p.DosMajorVersion = dosVersion == 2 ? 2 : 1;
  FillBuiltInParameters(p.ParameterTable);
}

static std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string RowText(const Context& p, int row, int page) {
  const Screen& s = p.console.Screen;
  // A negative page, the default, stands for the active one.
  return Trim(s.RowText(page < 0 ? s.ActivePage() : page, row));
}

std::string PageText(const Context& p, int page) {
  std::string text;
  for (int r = 1; r <= ScreenRows; ++r) {
    if (r > 1) text += '\n';
    text += RowText(p, r, page);
  }
  return text;
}

std::string PageText(const Context& p) { return PageText(p, p.console.Screen.ActivePage()); }

std::string AttrText(const Context& p, int row, int page) {
  const Screen& s = p.console.Screen;
  int pg = page < 0 ? s.ActivePage() : page;
  const ScreenColours& c = p.console.ScreenColours;
  std::string letters;
  for (int col = 1; col <= ScreenColumns; ++col) {
    const Cell& cell = s.At(pg, row, col);
    // Reverse is tested before highlight, so a cell that fits both reads 'R'. When foreground and
    // background are the same colour, reverse cannot be told from normal, and no cell is given
    // 'R'.
    if (cell.fg == ForegroundColour(c.Background) && cell.bg == BackgroundColour(c.Foreground) &&
        c.Foreground != c.Background)
      letters += 'R';
    else if (cell.fg == ForegroundColour(c.Highlight) && c.Highlight != c.Foreground)
      letters += 'H';
    else
      letters += '.';
  }
  return letters;
}

std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string FirstDifference(const Bytes& expected, const Bytes& actual) {
  // Only the common length is compared byte by byte, so a differing byte is reported ahead of a
  // differing size. "abc" against "abcd" gets through the loop and gives "sizes differ: expected
  // 3, got 4".
  std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      std::ostringstream out;
      // The casts print the bytes as numbers; without them the stream would write them as
      // characters.
      out << "first difference at offset " << i << ": expected " << int(expected[i]) << ", got " << int(actual[i]);
      return out.str();
    }
  }
  if (expected.size() != actual.size()) {
    std::ostringstream out;
    out << "sizes differ: expected " << expected.size() << ", got " << actual.size();
    return out.str();
  }
  return "";
}

}  // namespace qz9::test
