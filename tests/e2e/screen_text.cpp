// Building expected screens from placed texts.
#include "screen_text.h"

#include <sstream>
#include <stdexcept>

namespace qz9::e2e {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte character such
// as é takes one cell.
int Cells(const std::string& text) {
  int cells = 0;
  for (unsigned char c : text) cells += (c & 0xC0) != 0x80;
  return cells;
}

// Rows and columns are one-based, and each row must lie within 1 to rows. Texts sharing a row must
// be given left to right, or the overlap check throws.
std::string ScreenOf(const std::vector<Placed>& texts, int rows) {
  std::vector<std::string> lines(static_cast<std::size_t>(rows));
  std::vector<int> widths(static_cast<std::size_t>(rows), 0);
  for (const auto& t : texts) {
    auto r = static_cast<std::size_t>(t.row - 1);
    if (t.col - 1 < widths[r]) throw std::logic_error("texts overlap on row " + std::to_string(t.row));
    lines[r] += std::string(static_cast<std::size_t>(t.col - 1 - widths[r]), ' ') + t.text;
    // Kept in cells apart from the line's byte length, so padding after multi-byte text still
    // reaches the right column.
    widths[r] = t.col - 1 + Cells(t.text);
  }
  std::string out;
  for (std::size_t r = 0; r < lines.size(); ++r) {
    while (!lines[r].empty() && lines[r].back() == ' ') lines[r].pop_back();
    if (r > 0) out += '\n';
    out += lines[r];
  }
  return out;
}

std::string Numbered(const std::string& screen) {
  std::istringstream in(screen);
  std::ostringstream out;
  std::string line;
  int row = 0;
  while (std::getline(in, line)) {
    ++row;
    // Single-digit rows get a leading blank to keep the bars aligned.
    out << (row < 10 ? " " : "") << row << " |" << line << "\n";
  }
  return out.str();
}

}  // namespace qz9::e2e
