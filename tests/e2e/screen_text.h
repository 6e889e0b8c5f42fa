// Expected screens written as texts at rows and columns, the way the screens are described.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace qz9::e2e {

struct Placed {
  int row;
  int col;
  std::string text;  // UTF-8
};

// 25 rows joined by line ends, each row blank but for the texts placed on it, trailing
// blanks trimmed. Texts on one row must be given left to right.
std::string ScreenOf(const std::vector<Placed>& texts, int rows = 25);
// The rows of a screen text with their numbers, for failure messages.
std::string Numbered(const std::string& screen);
// The number of cells (code points) of a UTF-8 text.
int Cells(const std::string& text);

}  // namespace qz9::e2e
