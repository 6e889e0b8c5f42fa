// The message rows: blank what the screen owns of the row, then write.
#include "console/status_row.h"

#include <string>

namespace qz9 {

// Each question loops until it gets an answer it accepts, reading c_.LastKey after the input call
// to tell Esc from the answer text. Show blanks the row through Clear before it writes, while a
// standing question is written once and only its answer columns are blanked. The row is fixed per
// object, and the console's cursor is shared with the input calls.
void StatusRow::Clear(int width) const { PrintAt(c_, row_, 1, std::string(static_cast<std::size_t>(width), ' ')); }

void StatusRow::Show(std::string_view text, int width, int column) const {
  Clear(width);
  PrintAt(c_, row_, column, text);
}

bool StatusRow::AskYesNo(std::string_view question, int width, int column) const {
  return AskYesNo(question, width, column, YesNoRules{});
}

bool StatusRow::AskYesNo(std::string_view question, int width, int column, const YesNoRules& rules) const {
  Screen& s = c_.Screen;
  const bool standing = rules.answerColumn > 0;
  if (standing) PrintAt(c_, row_, column, question);
  for (;;) {
    if (!standing) Show(question, width, column);
    const std::string answer = AskKey(c_);
    const bool escape = c_.LastKey == KeyCode::Esc;
    if (answer == "Y" && !escape) return true;
    if (rules.anyOtherIsNo || (escape && rules.escapeIsNo) || (answer == "N" && !escape)) return false;
    if (standing && (s.CursorRow() != row_ || s.CursorColumn() > rules.lastAnswerColumn)) {
      // Both end columns count, hence the + 1: answers from column 40 to 42 take 3 blanks. The
      // cursor then has to go back to the first of them.
      PrintAt(c_, row_, rules.answerColumn,
              std::string(static_cast<std::size_t>(rules.lastAnswerColumn - rules.answerColumn + 1), ' '));
      s.MoveCursor(row_, rules.answerColumn);
    }
  }
}

char StatusRow::AskOneOf(std::string_view question, std::string_view answers, int width, int column) const {
  for (;;) {
    Show(question, width, column);
    const std::string answer = AskKey(c_);
    if (c_.LastKey == KeyCode::Esc) return 0;
    // The size test comes first, so an empty answer never reaches answer[0].
    if (answer.size() == 1 && answers.find(answer[0]) != std::string_view::npos) return answer[0];
  }
}

bool StatusRow::AskEnterOrEsc(int column) const {
  for (;;) {
    c_.Screen.MoveCursor(row_, column);
    c_.FieldMode = 0;
    EditField(c_);
    if (c_.LastKey == KeyCode::Esc) return false;
    if (!c_.EndedByKey) return true;
  }
}

}  // namespace qz9
