// The message rows: what each call blanks, where it writes, and the Y/N question's answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/status_row.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::RowText;
using test::TestContext;

TEST(StatusRow, ShowBlanksTheOwnedColumnsOnly) {
  TestContext t;
  Console& c = t.p.console;
  // The row is filled with a visible letter first, so that both what gets blanked and what is kept
  // can be seen.
  PrintAt(c, BottomRow, 1, std::string(79, 'x'));
  // The width comes before the column: the text starts at column 3, and its five letters leave the
  // cursor at column 8.
  StatusRow(c).Show("Short", StatusWidth, 3);
  // Columns 1 to 72 belong to the message; the lock indicator's columns are kept.
  EXPECT_EQ(RowText(t.p, BottomRow), "  Short" + std::string(65, ' ') + std::string(7, 'x'));
  EXPECT_EQ(c.Screen.CursorRow(), BottomRow);
  EXPECT_EQ(c.Screen.CursorColumn(), 8);

  PrintAt(c, UpperStatusRow, 1, std::string(79, 'y'));
  StatusRow(c, UpperStatusRow).Show("Whole row", 79);
  EXPECT_EQ(RowText(t.p, UpperStatusRow), "Whole row");
  EXPECT_EQ(RowText(t.p, BottomRow).substr(0, 7), "  Short") << "the other row is untouched";

  // The argument does not limit the blanking: all 72 owned columns are cleared, and the cursor
  // ends at column 41.
  StatusRow(c).Clear(40);
  EXPECT_EQ(RowText(t.p, BottomRow), std::string(72, ' ') + std::string(7, 'x'));
  EXPECT_EQ(c.Screen.CursorColumn(), 41);
}

TEST(StatusRow, AskYesNoTakesOnlyYNOrEsc) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    bool answer;
    // Esc and N both answer false. LastKey tells them apart: 27 after Esc, 0 after a letter.
    int lastKey;
    const char* echo;  // the answer as it stays after the question
  };
  const std::vector<Case> cases = {
      {"Y", {{'y', false}}, true, 0, "Y"},
      {"N", {{'n', false}}, false, 0, "N"},
      {"Esc", {{27, false}}, false, 27, " "},
      {"other keys asked again", {{'x', false}, {'5', false}, {'Y', false}}, true, 0, "Y"},
      {"a leaving key asks again", {{72, true}, {'N', false}}, false, 0, "N"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestContext t;
    Console& c = t.p.console;
    PrintAt(c, BottomRow, 1, std::string(72, 'x'));
    for (const Key& key : k.keys) t.keys().Push(key);
    // The 19 characters of the question fill columns 5 to 23, so the answer is echoed at column
    // 24, index 23 of the row. Columns 1 to 50 are the question's, and the x from column 51 on
    // must survive. A rejected key's echo is replaced by the next one, so only the last remains.
    EXPECT_EQ(StatusRow(c).AskYesNo("Replace it? (Y/N)  ", 50, 5), k.answer);
    EXPECT_EQ(c.LastKey, k.lastKey);
    EXPECT_TRUE(t.keys().keys.empty()) << "every key was taken";
    const std::string row = RowText(t.p, BottomRow);
    EXPECT_EQ(row.substr(0, 23), "    Replace it? (Y/N)  ");
    EXPECT_EQ(row.substr(23, 1), k.echo);
    EXPECT_EQ(row.substr(24, 26), std::string(26, ' '));
    EXPECT_EQ(row.substr(50), std::string(22, 'x'));
  }
}

// The questions with rules of their own: Esc that asks again, a single answer, and answers
// that stand behind the question (and start over before the lock indicator).
TEST(StatusRow, AskYesNoWithItsOwnRules) {
  YesNoRules escapeAsksAgain;
  escapeAsksAgain.escapeIsNo = false;
  YesNoRules once;
  once.anyOtherIsNo = true;
  // The question's 15 characters end at column 19, and answers go to columns 20, 21 and 22. With
  // these rules the row is not blanked first, which is why the x in columns 1 to 4 stay.
  YesNoRules standing;
  standing.answerColumn = 20;
  standing.lastAnswerColumn = 22;
  struct Case {
    const char* name;
    YesNoRules rules;
    std::vector<Key> keys;
    bool answer;
    const char* row;  // row 25 up to column 30 afterwards (the question owns columns 1 to 20)
  };
  // For the keys a, b, c, d, n the first three fill columns 20 to 22. D then finds no place left,
  // so the three columns are blanked and it goes to column 20, with N beside it: "DN " in the end.
  // Esc after A leaves a blank at column 21.
  const std::vector<Case> cases = {
      {"Esc asks again, then Y", escapeAsksAgain, {{27, false}, {'y', false}}, true, "    Go on? (Y/N)   Yxxxxxxxxxx"},
      {"Esc asks again, then N", escapeAsksAgain, {{27, false}, {'x', false}, {'n', false}}, false,
       "    Go on? (Y/N)   Nxxxxxxxxxx"},
      {"once: Y", once, {{'y', false}}, true, "    Go on? (Y/N)   Yxxxxxxxxxx"},
      {"once: any other key is no", once, {{'x', false}}, false, "    Go on? (Y/N)   Xxxxxxxxxxx"},
      {"once: Esc is no", once, {{27, false}}, false, "    Go on? (Y/N)    xxxxxxxxxx"},
      {"standing: the row kept, answers behind the question", standing, {{'x', false}, {'5', false}, {'y', false}}, true,
       "xxxxGo on? (Y/N)   X5Yxxxxxxxx"},
      {"standing: past the last column they start over", standing,
       {{'a', false}, {'b', false}, {'c', false}, {'d', false}, {'n', false}}, false, "xxxxGo on? (Y/N)   DN xxxxxxxx"},
      {"standing: Esc is no", standing, {{'a', false}, {27, false}}, false, "xxxxGo on? (Y/N)   A xxxxxxxxx"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestContext t;
    Console& c = t.p.console;
    PrintAt(c, BottomRow, 1, std::string(30, 'x'));
    for (const Key& key : k.keys) t.keys().Push(key);
    EXPECT_EQ(StatusRow(c).AskYesNo("Go on? (Y/N)   ", 20, 5, k.rules), k.answer);
    EXPECT_TRUE(t.keys().keys.empty()) << "every key was taken";
    std::string row = RowText(t.p, BottomRow).substr(0, 30);
    row = row.substr(0, row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, k.row);
  }
}

// The other single-key questions: one of a set of answers (asked anew for any other), and
// Enter or Esc (other keys taken and asked again).
TEST(StatusRow, AskOneOfAndAskEnterOrEscTakeTheirAnswersOrEsc) {
  // The two questions share one table, so the answer is an int: the letter in upper case for a
  // drive, 1 for Enter, and 0 for Esc in both.
  enum Question { Drive, EnterOrEsc };
  struct Case {
    const char* name;
    Question question;
    std::vector<Key> keys;
    int answer;
  };
  // 72 is also the character code of 'H', a valid drive. The flag set in {72, true} must keep it
  // from being taken as that answer, so the question goes on to the 'h' after it; otherwise a key
  // would be left in the queue.
  const std::vector<Case> cases = {
      {"a drive in lower case", Drive, {{'b', false}}, 'B'},
      {"other drives and keys asked again", Drive, {{'z', false}, {'9', false}, {72, true}, {'h', false}}, 'H'},
      {"Esc at the drive question", Drive, {{'x', false}, {27, false}}, 0},
      {"Enter", EnterOrEsc, {{13, false}}, 1},
      {"Esc", EnterOrEsc, {{27, false}}, 0},
      {"leaving keys, then Enter", EnterOrEsc, {{72, true}, {60, true}, {13, false}}, 1},
      {"a letter, then Esc", EnterOrEsc, {{'y', false}, {27, false}}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestContext t;
    for (const Key& key : k.keys) t.keys().Push(key);
    const StatusRow row(t.p.console);
    const int answer = k.question == Drive ? row.AskOneOf("Drive (A-H): ", "ABCDEFGH", 40) : row.AskEnterOrEsc(30);
    EXPECT_EQ(answer, k.answer);
    EXPECT_TRUE(t.keys().keys.empty()) << "every key was taken";
    EXPECT_EQ(t.p.console.Screen.CursorRow(), BottomRow);
    if (k.question == Drive) {
      // Only 12 of the prompt's 13 characters are compared, leaving out its final blank and
      // whatever is echoed after it.
      EXPECT_EQ(RowText(t.p, BottomRow).substr(0, 12), "Drive (A-H):");
    }
  }
}

}  // namespace
}  // namespace qz9
