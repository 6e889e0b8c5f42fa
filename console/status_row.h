// Rows 24 and 25 below every screen: messages, Y/N questions and pauses.
#pragma once

#include <string_view>

#include "console/console.h"

namespace qz9 {

// The message row above the bottom row, and the bottom row itself.
constexpr int UpperStatusRow = 24;
constexpr int BottomRow = 25;
// The bottom row's columns up to the lock indicator (columns 73 to 79).
constexpr int StatusWidth = 72;

// How a Y/N question takes its answers; the default: Y yes, N or Esc no, any other answer
// asks again with the question shown anew.
struct YesNoRules {
  // Esc answers no; when false Esc asks again (a question the screen cannot go on without).
  bool escapeIsNo = true;
  // Only Y is yes and any other answer, Esc too, is no (a question asked once).
  bool anyOtherIsNo = false;
  // Above 0: the question is written once from its column, the rest of the row kept, and the
  // answers that are neither stand behind one another; once one has reached past
  // lastAnswerColumn (or left the row), answerColumn to lastAnswerColumn are blanked and the
  // next answer goes to answerColumn.
  int answerColumn = 0;
  int lastAnswerColumn = 0;
};

// One of the two rows. Each call blanks columns 1 to width before it writes, so a longer
// message before is gone; width is what the caller's screen owns of the row.
class StatusRow {
 public:
  explicit StatusRow(Console& console, int row = BottomRow) : c_(console), row_(row) {}

  // Columns 1 to width blank; the cursor stays behind them.
  void Clear(int width = StatusWidth) const;
  // Columns 1 to width blank, then text (as it is) from column.
  void Show(std::string_view text, int width = StatusWidth, int column = 1) const;
  // Show(question), then single-key answers until Y, N or Esc; true for Y.
  bool AskYesNo(std::string_view question, int width = StatusWidth, int column = 1) const;
  // The same with its own rules.
  bool AskYesNo(std::string_view question, int width, int column, const YesNoRules& rules) const;
  // Show(question), then single-key answers until one of answers or Esc (each other answer
  // shows the question anew): the answer, 0 after Esc.
  char AskOneOf(std::string_view question, std::string_view answers, int width = StatusWidth, int column = 1) const;
  // A field of no width at column: true for Enter, false (LastKey Esc) for Esc; the keys
  // that would leave a field (arrows, function keys) are taken and asked again.
  bool AskEnterOrEsc(int column) const;

 private:
  Console& c_;
  int row_;
};

}  // namespace qz9
