// The message rows: blank what the screen owns of the row, then write.
#include "console/status_row.h"

#include <string>

namespace qz9 {

void StatusRow::Clear(int width) const { PrintAt(c_, row_, 1, std::string(static_cast<std::size_t>(width), ' ')); }

void StatusRow::Show(std::string_view text, int width, int column) const {
  Clear(width);
  PrintAt(c_, row_, column, text);
}

bool StatusRow::AskYesNo(std::string_view question, int width, int column) const {
  for (;;) {
    Show(question, width, column);
    const std::string answer = AskKey(c_);
    if (c_.LastKey == KeyCode::Esc || answer == "N") return false;
    if (answer == "Y") return true;
  }
}

}  // namespace qz9
