// The field editor's rules: classes, presets, overtype and insert, edit and leaving keys.
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "support/test_program.h"

namespace qz9 {
namespace {

using test::TestProgram;

// One scripted key: a character or an extended code.
struct K {
  // Extended keys and characters share numbers, so the flag decides the meaning: 75 as a character
  // is 'K', as an extended code it is Left.
  int code;
  bool extended;
};
K Ch(int c) { return {c, false}; }
K Ex(int c) { return {c, true}; }

struct Case {
  const char* name;
  // The size is the field's width and a negative sign capitalises letters: -8 takes eight
  // characters and turns a typed b into B. 0 accepts no text but still ends on Enter or a leaving
  // key.
  int fieldMode;
  const char* preset;
  std::vector<K> keys;
  const char* result;
  // 0 when Enter or a full one-character field ended the input, otherwise the code of the leaving
  // key, 27 for Esc. endedByKey is true in just the cases where this is not 0.
  int lastKey;
  bool endedByKey;
};

std::vector<K> Text(const char* s) {
  std::vector<K> keys;
  // The cast keeps bytes above 127 positive where char is signed; without it such a byte would
  // become a negative key code.
  for (const char* c = s; *c; ++c) keys.push_back(Ch(static_cast<unsigned char>(*c)));
  return keys;
}

// The first list is taken by value, so appending changes a copy and the caller's list stays as it
// was.
std::vector<K> Join(std::vector<K> a, const std::vector<K>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EditField, KeySequences) {
  const K enter = Ch(13);
  // The first key decides what becomes of a preset: X typed at once replaces ABC, while Right and
  // then X keeps it and gives AXC. Esc does not bring the preset back, so X and Esc leave X. Cases
  // that end on a leaving key, or by filling a one-character field, have no Enter in their script,
  // as it would be left over.
  const std::vector<Case> cases = {
      {"typing replaces a preset", 8, "ABC", {Ch('X'), enter}, "X", 0, false},
      {"End then D appends", 8, "ABC", {Ex(79), Ch('D'), enter}, "ABCD", 0, false},
      {"Right then X overtypes", 8, "ABC", {Ex(77), Ch('X'), enter}, "AXC", 0, false},
      {"Ins then X inserts", 8, "ABC", {Ex(82), Ch('X'), enter}, "XABC", 0, false},
      {"insert refuses when full", 3, "ABC", {Ex(82), Ex(79), Ch('X'), enter}, "ABC", 0, false},
      {"Backspace in first cell does nothing", 8, "ABC", {Ch(8), enter}, "ABC", 0, false},
      {"Del behind the text does nothing", 8, "ABC", {Ex(79), Ex(83), enter}, "ABC", 0, false},
      {"Del on B", 8, "ABC", {Ex(77), Ex(83), enter}, "AC", 0, false},
      {"Backspace removes left", 8, "ABC", {Ex(79), Ch(8), enter}, "AB", 0, false},
      {"Ctrl-End on B", 8, "ABC", {Ex(77), Ex(117), enter}, "A", 0, false},
      {"Ctrl-Right thrice leaves", 8, "AB CD", {Ex(116), Ex(116), Ex(116)}, "AB CD", 116, true},
      {"Ctrl-Right to C then X", 8, "AB CD", {Ex(116), Ch('X'), enter}, "AB XD", 0, false},
      {"Ctrl-Left from end to C, A, leaves", 8, "AB CD", {Ex(79), Ex(115), Ex(115), Ex(115)}, "AB CD", 115, true},
      {"Ctrl-Left from end lands on C", 8, "AB CD", {Ex(79), Ex(115), Ch('X'), enter}, "AB XD", 0, false},
      {"Left in first cell leaves", 8, "ABC", {Ex(75)}, "ABC", 75, true},
      {"Right at end does nothing", 8, "ABC", {Ex(79), Ex(77), Ch('D'), enter}, "ABCD", 0, false},
      {"Up leaves", 8, "", {Ex(72)}, "", 72, true},
      {"Down leaves", 8, "", {Ex(80)}, "", 80, true},
      {"F1 leaves", 8, "", {Ex(59)}, "", 59, true},
      {"Alt-E leaves", 25, "", {Ex(18)}, "", 18, true},
      {"PgDn leaves", 8, "", {Ex(81)}, "", 81, true},
      {"Esc cancels", 8, "ABC", {Ch('X'), Ch(27)}, "X", 27, true},
      {"negative field capitalises", -8, "", Join(Text("b`{"), {enter}), "B`", 0, false},
      {"positive field keeps case", 8, "", Join(Text("b~"), {enter}), "b~", 0, false},
      {"codes 127 and above refused", 8, "", {Ch(127), Ch(200), Ch('a'), enter}, "a", 0, false},
      {"one-character field ends at once", -1, "", {Ch('y')}, "Y", 0, false},
      {"one-character field in insert mode waits", -1, "", {Ex(82), Ch('5'), enter}, "5", 0, false},
      {"width 0 accepts nothing", 0, "", {Ch('a'), enter}, "", 0, false},
      {"width 0 ends on a leaving key", 0, "", {Ex(80)}, "", 80, true},
      {"trailing blanks typed count", 8, "", {Ch('A'), Ch(' '), Ch(' '), enter}, "A  ", 0, false},
      {"trailing blanks of a preset do not", 8, "AB   ", {enter}, "AB", 0, false},
      {"preset cut to width", 3, "ABCDEF", {enter}, "ABC", 0, false},
      {"all-blank preset is empty", 4, "    ", {enter}, "", 0, false},
      {"full field refuses in overtype", 2, "", Join(Text("ABC"), {enter}), "AB", 0, false},
      {"moving ends insert mode", 8, "ABC", {Ex(82), Ex(77), Ch('X'), enter}, "AXC", 0, false},
      {"Ins twice is overtype", 8, "ABC", {Ex(82), Ex(82), Ch('X'), enter}, "X", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh program for each case keeps insert mode, a preset or unread keys from reaching the
    // next one.
    TestProgram t;
    for (const K& k : c.keys) t.keys().Push(Key{k.code, k.extended});
    t.p.console.Screen.MoveCursor(10, 20);
    t.p.console.FieldMode = c.fieldMode;
    t.p.console.FieldPreset = c.preset;
    EditField(t.p);
    EXPECT_EQ(t.p.console.FieldResult, c.result);
    EXPECT_EQ(t.p.console.LastKey, c.lastKey);
    EXPECT_EQ(t.p.console.EndedByKey, c.endedByKey);
    // EditField uses up the preset, so a caller has to set it again before each field that needs
    // one.
    EXPECT_TRUE(t.p.console.FieldPreset.empty());
    EXPECT_FALSE(t.p.console.InsertMode);
    EXPECT_FALSE(t.p.console.Screen.CursorVisible());
    // Keys left over mean the field ended too early. A field that waits too long shows in LastKey
    // instead, since an exhausted script reads as Esc, 27.
    EXPECT_TRUE(t.keys().keys.empty()) << "keys left over";
  }
}

TEST(EditField, ScrollKeysEndAtOnceInTheFirstCellOnly) {
  TestProgram t;
  t.p.console.ScrollKeysEnabled = true;
  t.p.console.FieldMode = -8;
  t.p.console.FieldPreset = "GAMES";
  // No Enter follows: in the first cell the plus ends the field by itself, replaces the preset
  // GAMES, and is reported as typed text, with LastKey 0.
  t.keys().Type("+");
  EditField(t.p);
  EXPECT_EQ(t.p.console.FieldResult, "+");
  EXPECT_EQ(t.p.console.LastKey, 0);
  EXPECT_FALSE(t.p.console.EndedByKey);

  t.p.console.FieldMode = -8;
  // Behind the A the plus is in the second cell, so it is an ordinary character and the field
  // needs Enter to end.
  t.keys().Type("A+\r");
  EditField(t.p);
  EXPECT_EQ(t.p.console.FieldResult, "A+");
}

TEST(EditField, ScrollKeyLeavesInsertModeAsItWas) {
  TestProgram t;
  t.p.console.ScrollKeysEnabled = true;
  t.p.console.FieldMode = -8;
  t.keys().Press(82);
  t.keys().Type("-");
  EditField(t.p);
  EXPECT_EQ(t.p.console.FieldResult, "-");
  // Unlike the sequences in the table above, which all finish with insert mode off, a scroll key
  // keeps the mode that Ins turned on.
  EXPECT_TRUE(t.p.console.InsertMode);
}

TEST(EditField, DrawsInReverseAndEndsInNormalColours) {
  TestProgram t;
  t.p.console.ScreenColours = {7, 1, 14};
  t.p.console.Screen.SetColours(7, 1, 1);
  t.p.console.Screen.MoveCursor(5, 10);
  t.p.console.FieldMode = 4;
  t.p.console.FieldPreset = "AB";
  // Looks at the screen while the field waits: the first key read runs after the draw.
  t.keys().Type("\r");
  EditField(t.p);
  EXPECT_EQ(test::RowText(t.p, 5), std::string(9, ' ') + "AB");
  // Column 10 is index 9 in the row's text. All four cells of the field must be back in normal
  // colours, the two blank ones behind AB included.
  EXPECT_EQ(test::AttrText(t.p, 5).substr(9, 4), "....");
  // The field starts in column 10 and is 4 wide, so the first column behind it is 14.
  EXPECT_EQ(t.p.console.Screen.CursorColumn(), 14) << "cursor behind the field";
}

TEST(EditField, CursorShapeFollowsInsertMode) {
  TestProgram t;
  t.p.console.FieldMode = 8;
  t.keys().Press(82);
  EditField(t.p);  // the script ends: Esc
  EXPECT_EQ(t.p.console.Screen.CursorFirstLine(), 7);
  EXPECT_EQ(t.p.console.LastKey, 27);
}

TEST(EditField, SoundsTheTwoStartTones) {
  TestProgram t;
  t.p.console.FieldMode = 0;
  t.keys().Type("\r");
  EditField(t.p);
  // An assertion that stops the test, because the lines below index both tones.
  ASSERT_EQ(t.mm.speaker.tones.size(), 2u);
  EXPECT_EQ(t.mm.speaker.tones[0], std::make_pair(37, 1));
  EXPECT_EQ(t.mm.speaker.tones[1], std::make_pair(90, 1));
}

TEST(EditField, LockIndicatorShowsCapsAndNum) {
  struct Row {
    int state;
    const char* text;
  };
  // The state is a sum: 1 for Num, 2 for Caps, 3 for both. The text keeps its seven cells in every
  // state, with full blocks in place of an unlit word and of the gap between the two.
  const std::vector<Row> rows = {{1, "\xDB\xDB\xDB\xDBNUM"}, {2, "CAP\xDB\xDB\xDB\xDB"}, {3, "CAP\xDBNUM"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    TestProgram t;
    t.keys().lockState = r.state;
    t.p.console.FieldMode = 0;
    t.keys().Type("\r");
    EditField(t.p);
    EXPECT_EQ(t.p.console.Screen.RowText(0, 25).substr(72, 7), r.text);
    // The state last drawn is remembered here.
    EXPECT_EQ(t.p.console.LockIndicatorShown, r.state);
    // The whole indicator is in reverse: full blocks then look like plain background cells.
    EXPECT_EQ(test::AttrText(t.p, 25).substr(72, 7), "RRRRRRR");
  }
}

// Ten idle seconds at a prompt: one wait for the next key where the keyboard cannot tell the
// lock state; on a console four looks a second, and a lock key pressed meanwhile is shown.
TEST(EditField, AnIdlePromptWakesOnlyWhereTheLockStateCanBeSeen) {
  struct Row {
    bool tellsLockState;
    int wakeups;
    const char* indicator;
  };
  // Ten seconds at four looks a second make 40 wake-ups; a keyboard that cannot tell the lock
  // state must give none.
  const Row rows[] = {{false, 0, ""}, {true, 40, "CAP\xDB\xDB\xDB\xDB"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tellsLockState);
    TestProgram t;
    ScriptedKeyboard& keys = t.keys();
    keys.tellsLockState = r.tellsLockState;
    keys.onRead = [&] {
      // Caps goes on at the twentieth wake-up, halfway through the idle time and before any key is
      // typed.
      if (keys.wakeups == 20 && r.tellsLockState) keys.lockState = 2;
    };
    t.p.console.FieldMode = 0;
    keys.Idle(10000);
    keys.Type("\r");
    EditField(t.p);
    EXPECT_EQ(keys.wakeups, r.wakeups);
    // An undrawn row 25 comes back as empty text, and substr throws when its start lies past the
    // end, so the start is limited to the row's length.
    EXPECT_EQ(test::RowText(t.p, 25).substr(std::min<std::size_t>(72, test::RowText(t.p, 25).size())), r.indicator);
  }
}

TEST(EditField, LockIndicatorNotDrawnWhenUnchanged) {
  TestProgram t;
  t.p.console.FieldMode = 0;
  t.keys().Type("\r");
  EditField(t.p);
  EXPECT_EQ(test::RowText(t.p, 25), "");
}

TEST(HighlightText, BarsSwitchColours) {
  struct Row {
    const char* text;
    const char* printed;
    const char* attrs;
  };
  // Each bar switches the highlight and takes no cell, so attrs has one sign per printed
  // character. A bar without a partner highlights up to the end, as the X in last|X, and two bars
  // together cancel out.
  const std::vector<Row> rows = {
      {"Press  |Esc|  at most", "Press  Esc  at most", ".......HHH........."},
      {"|KORAVEL| FILE", "KORAVEL FILE", "HHHHHHH....."},
      {"no bars", "no bars", "......."},
      {"ends in a bar|", "ends in a bar", "............."},
      {"last|X", "lastX", "....H"},
      {"a||b", "ab", ".."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    TestProgram t;
    t.p.console.ScreenColours = {7, 1, 14};
    SetNormalColours(t.p);
    t.p.console.Screen.Clear();
    HighlightText(t.p, r.text);
    std::string printed = r.printed;
    EXPECT_EQ(test::RowText(t.p, 1), printed);
    EXPECT_EQ(test::AttrText(t.p, 1).substr(0, printed.size()), r.attrs);
    // The normal foreground must return even when an unpaired bar left the highlight on.
    EXPECT_EQ(t.p.console.Screen.Foreground(), 7);
  }
}

TEST(HighlightText, EnterGlyphPromptIsHighlightedWithItsBlanks) {
  TestProgram t;
  t.p.console.ScreenColours = {7, 1, 14};
  SetNormalColours(t.p);
  t.p.console.Screen.Clear();
  HighlightText(t.p, "Press |" + EnterGlyph + "| to continue.");
  // Six cells for "Press " are normal, then six highlighted: the four signs of the glyph and the
  // blank on each side, which belong to EnterGlyph itself.
  EXPECT_EQ(test::AttrText(t.p, 1).substr(0, 20), "......HHHHHH........");
  EXPECT_EQ(t.p.console.Screen.RowText(0, 1).substr(6, 6), " \x11\xC4\xC4\xD9 ");
}

TEST(PauseHere, IgnoresCharactersAndEndsOnEnterOrLeavingKeys) {
  // In turn Enter, Esc, Up, Down and F1.
  for (Key ending : {Key{13, false}, Key{27, false}, Key{72, true}, Key{80, true}, Key{59, true}}) {
    SCOPED_TRACE(ending.code);
    TestProgram t;
    t.keys().Type("ab1 ");
    t.keys().Push(ending);
    PauseAtBottom(t.p);
    EXPECT_TRUE(t.keys().keys.empty());
    // Enter is reported as 0, as in a field; the other keys keep their own code.
    EXPECT_EQ(t.p.console.LastKey, ending.code == 13 ? 0 : ending.code);
    EXPECT_EQ(test::RowText(t.p, 25).substr(28), "press \x11\xC4\xC4\xD9 to continue");
  }
}

TEST(ReadPlainLine, EchoesAndEditsWithBackspace) {
  TestProgram t;
  t.p.console.Screen.MoveCursor(14, 30);
  t.p.console.Screen.Print("? ");
  // The x is typed and taken back before the 4, so it must be missing both from the result and
  // from the echo on the screen.
  t.keys().Type("12-25-8x\b4\r");
  EXPECT_EQ(ReadPlainLine(t.p), "12-25-84");
  EXPECT_EQ(test::RowText(t.p, 14).substr(29), "? 12-25-84");
}

}  // namespace
}  // namespace qz9
