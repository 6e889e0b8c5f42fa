// A disk's page in Add Categories: its screen, the keys that move the cursor, the fixed
// categories, F2, F3, F4, F6, Esc, and what reaches the record file.
#include <gtest/gtest.h>

#include "cat/cat_rig.h"
#include "platform/key_decoder.h"
#include "support/disk_images.h"

namespace qz9::cattest {
namespace {

using test::AttrText;
using test::RowText;

// Works through EditDiskPage from the outside. A test lays a record file and its index on an
// in-memory drive C, queues its keystrokes before the page runs, and lets the page read them until
// Esc ends it. What has to be seen while the page is up is caught by an onRead hook, which fires
// at a key read with the screen as it stands before that key acts. Afterwards the record bytes are
// compared with records built from the format, and refusals are counted as speaker tones of this
// pitch.
constexpr int Tone = 440;

// Adds nothing to CatRig but the suite's name. GoogleTest builds a new object for each test, so
// files, keys and tones do not carry over between tests; a test that runs the page several times
// has to reset them itself.
class DiskPageTest : public CatRig {};

// The shot is taken at the first key read, so it is the page as first drawn, before Esc acts.
TEST_F(DiskPageTest, ThePageShowsTheDisksRowsUnderItsHeadings) {
  LayUtils();
  t.keys().Type("\x1b");
  const std::string shot = ScreenAtRead(1);
  // A row is name 12, category 10, description 36, date 8 and size 6 with one blank between them,
  // which puts the category at column 14 and the description at column 25. For COPYALL, 13 + 48
  // characters come before the date: a blank category, a blank description and the gaps. The 15
  // newlines are the empty rows 9 to 23, so the key line falls on row 24.
  const std::string expected = std::string(28, ' ') + "KORAVEL  Add Categories\n" +
                               "UTILS    Double-Sided 9-sect 300K free" + std::string(31, ' ') + "Page 1 of 1\n" +
                               "File name    Category   Description" + std::string(26, ' ') + "Date     Size\n" +
                               "UTILS        Vol. Name " + std::string(38, ' ') + "03/14/15      0\n" +
                               "COPYALL .BAT " + std::string(48, ' ') + "05/04/86     15\n" +
                               "DOCS         Subdir.   " + std::string(38, ' ') + "05/04/86      0\n" +
                               "EDIT    .DOC " + std::string(48, ' ') + "05/04/86     37\n" +
                               "README  .TXT " + std::string(48, ' ') + "05/04/86     32\n" + std::string(15, '\n') +
                               "F2 categories  F3 same above  F4 fill below  F6 from disk  PgUp PgDn  Esc done\n";
  EXPECT_EQ(expected, shot);
  // The key names highlighted; the cursor starts in the label row's description.
  EXPECT_EQ("HH.............HH.............HH.............HH............HHHH.HHHH..HHH.......", AttrText(p, 24));
}

// With 19 rows to a page the pages begin at rows 1, 20 and 39, shown from screen row 4. PgDn and
// PgUp move the cursor by 19 rows and stop at the ends: 39 + 19 is past the end, so 45, and 45 -
// 19 = 26. Row 45 is shown at 4 + (45 - 39) = 10, and row 26 at 4 + (26 - 20) = 10.
TEST_F(DiskPageTest, PagesOfNineteenRowsFollowTheCursor) {
  std::vector<std::string> records;
  for (int i = 1; i <= 45; ++i) records.push_back(Rec("FILE" + std::to_string(100 + i) + " .DAT", "BIG"));
  Lay(records, {{"BIG", 1, 45}});
  t.keys().Press(KeyCode::PgDn);
  t.keys().Press(KeyCode::PgDn);
  t.keys().Press(KeyCode::PgDn);  // stops at the last row
  t.keys().Press(KeyCode::CtrlPgUp);
  t.keys().Press(KeyCode::CtrlPgDn);
  t.keys().Press(KeyCode::PgUp);
  t.keys().Type("\x1b");
  std::vector<std::string> pages, firstRows;
  std::vector<std::pair<int, int>> cursors;
  t.keys().onRead = [&] {
    // The page count follows the 38-character disk text and 31 blanks, so it starts at offset 69.
    pages.push_back(RowText(p, 2).substr(69));
    firstRows.push_back(RowText(p, 4).substr(0, 12));
    cursors.push_back({p.console.Screen.CursorRow(), p.console.Screen.CursorColumn()});
  };
  Run();
  // Six moves give seven entries: the first is read before any key has acted, the last just before
  // Esc.
  const std::vector<std::string> expectedPages = {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3", "Page 3 of 3",
                                                  "Page 1 of 3", "Page 3 of 3", "Page 2 of 3"};
  EXPECT_EQ(expectedPages, pages);
  EXPECT_EQ("FILE101 .DAT", firstRows[0]);
  EXPECT_EQ("FILE120 .DAT", firstRows[1]);
  EXPECT_EQ("FILE139 .DAT", firstRows[2]);
  // Rows 1, 20, 39, 45, 1, 45, 26 of the disk, each in its category field.
  const std::vector<std::pair<int, int>> expectedCursors = {{4, 14}, {4, 14}, {4, 14}, {10, 14},
                                                            {4, 14}, {10, 14}, {10, 14}};
  EXPECT_EQ(expectedCursors, cursors);
}

// Keys and the field the cursor reaches: (row on the screen, column).
struct Move {
  const char* what;
  std::vector<Key> keys;
  // Where the cursor stands once all of the keys have acted, before the closing Esc.
  std::pair<int, int> at;
};

TEST_F(DiskPageTest, EachKeyTakesTheCursorToItsField) {
  // The second member marks an extended key. It matters for f5: 63 without it would be the
  // character '?', which is text for the field and not an unknown key.
  const Key enter{13, false}, tab{9, false}, backTab{KeyCode::ShiftTab, true}, up{KeyCode::Up, true},
      down{KeyCode::Down, true}, f5{63, true};
  // A label or subdirectory row has a fixed category, so its description is its only stop. Three
  // Enters from the start therefore go to COPYALL's category, COPYALL's description, then straight
  // to the description of DOCS. Down and Up remember the column they came from, which is why the
  // category column returns on the row below DOCS.
  const std::vector<Move> moves = {
      {"start: the label's description", {}, {4, 25}},
      {"Enter: the next row's category", {enter}, {5, 14}},
      {"Tab, Tab: that row's description", {tab, tab}, {5, 25}},
      {"Enter over the subdirectory's category", {enter, enter, enter}, {6, 25}},
      {"Shift-Tab from a description to its category", {enter, enter, backTab}, {5, 14}},
      {"Shift-Tab from a category to the row above's description", {enter, backTab}, {4, 25}},
      {"Shift-Tab at the first field stays", {backTab}, {4, 25}},
      {"Down keeps the category column past the subdirectory", {enter, down, down}, {7, 14}},
      {"Down on the subdirectory row is its description", {enter, down}, {6, 25}},
      {"Up at the first row stays", {up}, {4, 25}},
      {"Enter in the last row's description stays", {{KeyCode::CtrlPgDn, true}, tab, enter, enter}, {8, 25}},
      {"an unknown key keeps the field", {enter, f5}, {5, 14}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    LayUtils();
    // Keys left over from a case that ended early would otherwise be read first and shift every
    // position of the next one.
    t.keys().keys.clear();
    for (Key k : m.keys) t.keys().Push(k);
    t.keys().Type("\x1b");
    std::vector<std::pair<int, int>> cursors = CursorsAtReads();
    ASSERT_GE(cursors.size(), m.keys.size() + 1);
    // Entry k is the cursor after k keys, so the entry at keys.size() is the read that fetches
    // Esc. The assertion above keeps this index in range if the page stops reading too soon.
    EXPECT_EQ(m.at, cursors[m.keys.size()]);
  }
}

// Rows are written as the cursor leaves them: the first Enter saves the label row, and the Enter
// after "Copies all" saves COPYALL. The final Esc falls on the DOCS row, where nothing was typed.
TEST_F(DiskPageTest, ATypedRowIsSavedWhenLeftAndOnlyItsTwoFieldsChange) {
  LayUtils();
  const std::string before = File();
  t.keys().Type("Utility disk\r");     // the label's description, then COPYALL's category
  t.keys().Type("BATCH\tCopies all\r");  // its description, then Enter to the next row
  t.keys().Type("\x1b");
  Run();
  std::vector<std::string> golden = UtilsAndLetters();
  golden[0] = Rec("UTILS       ", "UTILS", "Vol. Name", "Utility disk", "03/14/15", "0");
  golden[1] = Rec("COPYALL .BAT", "UTILS", "BATCH", "Copies all", "05/04/86", "15");
  std::string expected;
  for (const std::string& r : golden) expected += r;
  expected += EndMark();
  EXPECT_EQ(test::FirstDifference(test::ToBytes(expected), t.fs().files["/c/QZ9.dta"]), "");
  // Nothing outside bytes 20 to 65 of the two records moved.
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Name 12 and disk 8 put the category at byte 20, and category 10 and description 36 end
    // before byte 66. Offset 102, for example, is byte 20 of record 1, the first byte of COPYALL's
    // category, and may change.
    const std::size_t inRecord = i % RecordSize, record = i / RecordSize;
    if (record < 2 && inRecord >= 20 && inRecord < 66) continue;
    ASSERT_EQ(before[i], File()[i]) << "offset " << i;
  }
  // The index is not rewritten.
  EXPECT_EQ(IndexBytes({{"UTILS", 1, 5}, {"LETTERS", 6, 7}}, 7), test::ToString(t.fs().files["/c/QZ9.dt2"]));
}

// Esc undoes one field, not the row: the category typed in the same row was accepted by the Tab
// and must still be saved when the page closes.
TEST_F(DiskPageTest, EscPutsBackTheFieldUnderTheCursorAndKeepsTheRest) {
  LayUtils();
  t.keys().Type("\r");                  // COPYALL's category
  t.keys().Type("GAMES\t");             // kept
  t.keys().Type("Not wanted\x1b");      // the description under the cursor goes back
  Run();
  EXPECT_EQ(Rec("COPYALL .BAT", "UTILS", "GAMES", "", "05/04/86", "15"), File().substr(RecordSize, RecordSize));
}

TEST_F(DiskPageTest, UnchangedRowsAreNeverWritten) {
  LayUtils();
  // Counts changes to the file store instead of comparing contents, because a rewrite with the
  // same bytes would leave the file equal and go unnoticed. It is taken after LayUtils so that
  // laying the catalogue is not counted.
  const int before = t.fs().Mutations();
  t.keys().Type("\r\r\r");
  t.keys().Press(KeyCode::Down);
  t.keys().Press(KeyCode::Up);
  t.keys().Type("X\b\x1b");  // typed and taken back: the same text
  Run();
  EXPECT_EQ(before, t.fs().Mutations());
}

TEST_F(DiskPageTest, FixedCategoriesAreNotGivenToOtherRows) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"typed", "\rVol. Name\t"},
      {"typed as the subdirectory's", "\rSubdir.\t"},
  };
  for (const auto& [what, keys] : cases) {
    SCOPED_TRACE(what);
    LayUtils();
    // All cases share one speaker log and Tones counts from its start, so without this the second
    // case would find two tones.
    t.mm.speaker.tones.clear();
    t.keys().Type(keys);
    t.keys().Type("\x1b");
    Run();
    EXPECT_EQ(Rec("COPYALL .BAT", "UTILS", "", "", "05/04/86", "15"), File().substr(RecordSize, RecordSize));
    // The unchanged record alone would not show a refusal, since Esc also puts back the field
    // under the cursor; the single tone does.
    EXPECT_EQ(1, Tones(Tone));
  }
  // F3 below the label row refuses at once; the field keeps its text.
  LayUtils();
  t.mm.speaker.tones.clear();
  t.keys().Type("\r");
  t.keys().Press(KeyCode::F3);
  t.keys().Type("\x1b");
  Run();
  EXPECT_EQ(1, Tones(Tone));
  EXPECT_EQ(Rec("COPYALL .BAT", "UTILS", "", "", "05/04/86", "15"), File().substr(RecordSize, RecordSize));
}

TEST_F(DiskPageTest, F3TakesTheFieldAboveAndRefusesOnTheFirstRow) {
  LayUtils();
  t.keys().Press(KeyCode::F3);  // the first row: a tone
  t.keys().Type("Label text\r");
  t.keys().Type("GAMES\r");     // COPYALL's description next
  t.keys().Press(KeyCode::F3);  // takes the label's description
  t.keys().Type("!\x1b");       // typed behind it; then Esc puts the field back
  Run();
  EXPECT_EQ(1, Tones(Tone));
  // Esc returns to the text the field had when the cursor came to it, so the copy made by F3 goes
  // as well as the "!" typed after it. GAMES was left with Enter and stays.
  EXPECT_EQ(Rec("COPYALL .BAT", "UTILS", "GAMES", "", "05/04/86", "15"), File().substr(RecordSize, RecordSize));

  // F3 then a move keeps the copied text, and the cursor stood behind it.
  LayUtils();
  t.keys().Type("Label text\r\t");
  t.keys().Press(KeyCode::F3);
  // Enter leaves the field first, so the text is kept and Esc then acts on the next row's
  // description.
  t.keys().Type("!\r\x1b");
  Run();
  EXPECT_EQ(Rec("COPYALL .BAT", "UTILS", "", "Label text!", "05/04/86", "15"), File().substr(RecordSize, RecordSize));
}

TEST_F(DiskPageTest, F4FillsTheBlankCategoriesBelowAfterItsQuestion) {
  std::vector<std::string> records = {Rec("A       .TXT", "MIXED"), Rec("B       .TXT", "MIXED", "KEEP"),
                                      Rec("SUB         ", "MIXED", "Subdir."), Rec("C       .TXT", "MIXED"),
                                      Rec("D       .TXT", "MIXED")};
  Lay(records, {{"MIXED", 1, 5}});
  std::string question;
  t.keys().Type("GAMES");
  t.keys().Press(KeyCode::F4);
  // The question is on row 25 only while its answer is awaited, so it has to be caught at a key
  // read; the first match is kept.
  t.keys().onRead = [&] {
    if (question.empty() && RowText(p, 25).find("Fill") != std::string::npos) question = RowText(p, 25).substr(0, 72);
  };
  t.keys().Type("Y\x1b");
  Run();
  // Two rows count as blank: C and D. B has its own category and SUB's is fixed, so neither is
  // counted or filled.
  EXPECT_EQ("Fill the 2 blank categories below with GAMES? (Y/N)", question.substr(0, question.find_last_not_of(' ') + 1));
  std::string expected = Rec("A       .TXT", "MIXED", "GAMES") + records[1] + records[2] +
                         Rec("C       .TXT", "MIXED", "GAMES") + Rec("D       .TXT", "MIXED", "GAMES") + EndMark();
  EXPECT_EQ(expected, File());

  // N fills nothing.
  Lay(records, {{"MIXED", 1, 5}});
  t.keys().onRead = nullptr;
  t.keys().Type("GAMES");
  t.keys().Press(KeyCode::F4);
  t.keys().Type("N");
  // Leaves the row so that the GAMES typed in A is accepted; Esc pressed in A's category would put
  // the blank back.
  t.keys().Press(KeyCode::Down);
  t.keys().Type("\x1b");
  Run();
  EXPECT_EQ(Rec("A       .TXT", "MIXED", "GAMES") + records[1] + records[2] + records[3] + records[4] + EndMark(),
            File());
}

TEST_F(DiskPageTest, F2ListsTheWholeCataloguesCategoriesWithTheirCounts) {
  // MAIL is counted three times, once in ONE and twice in TWO, and BOOKS is only in TWO, so the
  // list must come from the whole record file and not from the page. The fixed Vol. Name, the
  // blank category and the deleted record add no line.
  std::vector<std::string> records = {
      Rec("LABEL       ", "ONE", "Vol. Name"), Rec("A       .TXT", "ONE", "MAIL"),  Rec("B       .TXT", "ONE", "GAMES"),
      Rec("C       .TXT", "ONE"),             Rec("X       .TXT", "TWO", "MAIL"),  Rec("Y       .TXT", "TWO", "ZIP"),
      Deleted(),                             Rec("Z       .TXT", "TWO", "BOOKS"), Rec("W       .TXT", "TWO", "MAIL")};
  Lay(records, {{"ONE", 1, 4}, {"TWO", 5, 9}});
  t.keys().Press(KeyCode::Down);  // A's description (the label row has none)
  t.keys().Press(KeyCode::Down);
  t.keys().Press(KeyCode::ShiftTab);  // B's category, GAMES
  t.keys().Press(KeyCode::F2);
  std::vector<std::string> frames, bars;
  int shots = 0;
  t.keys().onRead = [&] {
    // Reads 1 to 4 fetch the two Downs, Shift-Tab and F2. Read 5 waits for the m with the list
    // just opened, and read 6 for the Enter after the bar has jumped.
    if (++shots == 5 || shots == 6) {
      std::string frame, bar;
      for (int row = 4; row <= 9; ++row) frame += test::RowText(p, row).substr(25, 29) + "\n";
      // A row counts as the bar only when all 27 columns inside the frame are reversed.
      for (int row = 5; row <= 8; ++row) bar += AttrText(p, row).substr(26, 27) == std::string(27, 'R') ? "R" : ".";
      frames.push_back(frame);
      bars.push_back(bar);
    }
  };
  t.keys().Type("m");  // jumps to MAIL
  t.keys().Type("\r");
  t.keys().Type("S");  // behind MAIL: MAILS
  t.keys().Type("\r\x1b");
  Run();
  ASSERT_EQ(2u, frames.size());
  const std::string top = "\xDA\xC4\xC4 Categories \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
  const std::string bottom = "\xC0" + std::string(27, '\xC4') + "\xD9";
  EXPECT_EQ(top + "\n\xB3 BOOKS                   1 \xB3\n\xB3 GAMES                   1 \xB3\n"
                  "\xB3 MAIL                    3 \xB3\n\xB3 ZIP                     1 \xB3\n" + bottom + "\n",
            frames[0]);
  EXPECT_EQ(frames[0], frames[1]);
  // The bar: on the field's own GAMES, then on MAIL after the typed m.
  EXPECT_EQ((std::vector<std::string>{".R..", "..R."}), bars);
  EXPECT_EQ(Rec("B       .TXT", "ONE", "MAILS"), File().substr(2 * RecordSize, RecordSize));
}

TEST_F(DiskPageTest, F2EscLeavesTheFieldAsItWas) {
  LayUtils();
  t.keys().Type("\r");
  t.keys().Press(KeyCode::F2);
  t.keys().Type("\x1b");  // closes the list
  // The list used up the first Esc and the page goes on, so it needs its own. The Enter before it
  // leaves the category, which would save the field had the list changed it.
  t.keys().Type("\r\x1b");
  Run();
  EXPECT_EQ(Rec("COPYALL .BAT", "UTILS", "", "", "05/04/86", "15"), File().substr(RecordSize, RecordSize));
  // The rows under the frame came back.
  EXPECT_EQ(RowText(p, 5).substr(0, 12), "COPYALL .BAT");
}

TEST_F(DiskPageTest, F6TakesDescriptionsFromTheDisksOwnFiles) {
  t.fs().AddDirectory("/a");
  p.machine.drives.MapFolder('A', "/a");
  // The folder holds the page's files: it is the page's disk.
  for (const char* name : {"COPYALL.BAT", "edit.doc", "README.TXT"}) t.fs().Put(std::string("/a/") + name, "x");
  // Names match whatever their case, with or without quotes. COPYALL's text is cut to the field's
  // 36 characters, README's ends at the \x04, and the \x1A ends the file. The EDIT line is passed
  // over because its row already has a description, and unknown.xyz has no row.
  t.fs().Put("/a/descript.ion",
             "copyall.bat Copies every file of a disk to another, and more words\r\n"
             "\"docs\" The documents\r\n"
             "EDIT.DOC Kept: the row has one\r\n"
             "readme.txt Read me first\x04\xC2 extended data\r\n"
             "unknown.xyz No such row\r\n\x1A garbage");
  // The first line that is not blank, trimmed, becomes the label row's description.
  t.fs().Put("/a/FILE_ID.DIZ", "\r\n  Utilities, volume 1  \r\nsecond line\r\n");
  std::vector<std::string> records = UtilsAndLetters();
  records[3] = Rec("EDIT    .DOC", "UTILS", "", "Already described", "05/04/86", "37");
  Lay(records, {{"UTILS", 1, 5}, {"LETTERS", 6, 7}});
  std::string message;
  t.keys().Press(KeyCode::F6);
  t.keys().Type("z");  // not a drive: asked again
  t.keys().Type("a");
  t.keys().onRead = [&] {
    if (message.empty() && RowText(p, 25).find("Filled") != std::string::npos) message = RowText(p, 25);
  };
  t.keys().Type("\x1b");
  Run();
  // The four are the label, COPYALL, DOCS and README. The label's text stays although Esc follows
  // at once, so a description filled by F6 is not undone as typed text would be.
  EXPECT_EQ("Filled 4 descriptions from the disk in drive A:.", message);
  EXPECT_EQ(Rec("UTILS       ", "UTILS", "Vol. Name", "Utilities, volume 1", "03/14/15", "0") +
                Rec("COPYALL .BAT", "UTILS", "", "Copies every file of a disk to anoth", "05/04/86", "15") +
                Rec("DOCS        ", "UTILS", "Subdir.", "The documents", "05/04/86", "0") + records[3] +
                Rec("README  .TXT", "UTILS", "", "Read me first", "05/04/86", "32"),
            File().substr(0, 5 * RecordSize));

  // A disk with neither file says so.
  t.fs().files.clear();
  t.fs().AddDirectory("/c");
  t.fs().AddDirectory("/a");
  // The page's files are laid again so that the disk is still recognised; without them the answer
  // would be about another disk, not about the missing description files.
  for (const char* name : {"COPYALL.BAT", "EDIT.DOC", "README.TXT"}) t.fs().Put(std::string("/a/") + name, "x");
  LayUtils();
  message.clear();
  t.keys().onRead = [&] {
    if (message.empty() && RowText(p, 25).find("DIZ") != std::string::npos) message = RowText(p, 25);
  };
  t.keys().Press(KeyCode::F6);
  t.keys().Type("A\x1b");
  Run();
  EXPECT_EQ("The disk in drive A: has no DESCRIPT.ION and no FILE_ID.DIZ.", message);
}

TEST_F(DiskPageTest, F6TakesNothingFromAnotherDiskOrADriveThatDoesNotAnswer) {
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat and mtools are needed";
  const std::vector<test::DiskFile> describing = {test::DiskFile("DESCRIPT.ION", "COPYALL.BAT From the disk\r\n"),
                                                  test::DiskFile("FILE_ID.DIZ", "ARCADE games\r\n")};
  std::vector<test::DiskFile> utilsFiles = describing;
  for (const char* name : {"COPYALL.BAT", "EDIT.DOC", "README.TXT"}) utilsFiles.emplace_back(name, "x");
  struct Case {
    const char* what;
    // "-" chooses the folder, while an empty string makes an image without a label.
    std::string label;  // the image in drive A; none: drive A is a folder of these files
    std::vector<test::DiskFile> files;
    char drive;
    std::string message;
  };
  const std::string other = "Drive A: holds another disk, not UTILS (label and files differ).";
  // Either a matching label or the page's files are enough: the image labelled UTILS holds none of
  // the files, and the folder has no label. The two descriptions filled are COPYALL's from
  // DESCRIPT.ION and the label row's from FILE_ID.DIZ.
  const std::vector<Case> cases = {
      {"another labelled disk", "ARCADE", describing, 'A', other},
      {"a disk without a label and other files", "", describing, 'A', other},
      {"a folder without the page's files", "-", describing, 'A', other},
      {"no drive B", "ARCADE", describing, 'B', "Error reading drive B:  Drive did not respond"},
      {"the page's label", "UTILS", describing, 'A', "Filled 2 descriptions from the disk in drive A:."},
      {"a folder with the page's files", "-", utilsFiles, 'A', "Filled 2 descriptions from the disk in drive A:."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.fs().files.clear();
    t.fs().AddDirectory("/c");
    LayUtils();
    if (c.label == "-") {
      t.fs().AddDirectory("/a");
      for (const test::DiskFile& f : c.files) t.fs().Put("/a/" + f.name, f.content);
      p.machine.drives.MapFolder('A', "/a");
    } else {
      t.fs().Put("/a.img", test::MakeImage(test::DiskLayout(360, c.label, c.files)));
      p.machine.drives.AddImage('A', "/a.img");
    }
    const std::string before = File();
    std::string message;
    t.keys().Press(KeyCode::F6);
    t.keys().Type(std::string(1, c.drive));
    t.keys().onRead = [&] {
      const std::string row = RowText(p, 25);
      // Keeps the first text on row 25 that does not begin with "Place", so that the answer to F6
      // is caught whichever it is.
      if (message.empty() && row.find_first_not_of(" ") != std::string::npos && row.rfind("Place", 0) != 0) message = row;
    };
    t.keys().Type("\x1b");
    Run();
    t.keys().onRead = nullptr;
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    // Both sides are yes or no: the record file must change exactly when the message says that
    // something was filled.
    EXPECT_EQ(File() != before, c.message.rfind("Filled", 0) == 0);
  }
}

TEST_F(DiskPageTest, AnotherDisksRecordsInTheRangeAreNotShown) {
  std::vector<std::string> records = {Rec("A       .TXT", "ONE"), Rec("X       .TXT", "TWO"), Deleted(),
                                      Rec("B       .TXT", "ONE"), Rec("Z       .TXT", "zzzzzzzz")};
  // ONE's range 1 to 4 also spans a record of TWO and a deleted one. The range only says where to
  // look; the disk name in the record decides, so records 1 and 4 are shown next to each other.
  Lay(records, {{"ONE", 1, 4}, {"TWO", 2, 2}});
  t.keys().Type("\x1b");
  // The returned shot is not needed: the rows are still on the screen after the page ends and are
  // read from there.
  ScreenAtRead(1);
  EXPECT_EQ("A       .TXT", RowText(p, 4).substr(0, 12));
  EXPECT_EQ("B       .TXT", RowText(p, 5).substr(0, 12));
  EXPECT_EQ("", RowText(p, 6));
  EXPECT_EQ("Page 1 of 1", RowText(p, 2).substr(69));
}

TEST_F(DiskPageTest, DamagedRecordsAreShownEditedAndWrittenOnlyWhereChanged) {
  std::string damaged = Rec("BAD     .BIN", "ONE");
  // Bytes 40 and 41 lie in the description (30 to 65) and byte 70 in the date (66 to 73), so there
  // is damage both in a field that can be edited and in one that cannot.
  damaged[40] = '\0';
  damaged[41] = '\xFF';
  damaged[70] = '\0';
  std::string shortLast = Rec("END     .TXT", "ONE").substr(0, 50);
  std::string bytes = Rec("A       .TXT", "ONE") + damaged + shortLast;
  t.fs().Put("/c/QZ9.dta", bytes);
  t.fs().Put("/c/QZ9.dt2", IndexBytes({{"ONE", 1, 3}}, 3));
  // Lay is not used here, so the index has to be loaded by hand; the page finds the disk's range
  // in it.
  p.catalog.DiskIndex = ParseIndexFile(t.fs().files["/c/QZ9.dt2"]).index;
  t.keys().Press(KeyCode::Down);                        // BAD: unchanged, its zero bytes stay
  t.keys().Press(KeyCode::Down);                        // the short last record
  t.keys().Type("LAST\tThe end\x1b");  // the category kept; Esc puts back the description
  Run();
  // The last record had 50 bytes, ending inside its description. Saving writes the category and
  // description in full, which brings it to 20 + 10 + 36 = 66 bytes; no date, size or line end is
  // made up for it.
  std::string expected = Rec("A       .TXT", "ONE") + damaged + shortLast.substr(0, 20) + Pad("LAST", 10) +
                         std::string(36, ' ');
  EXPECT_EQ(test::FirstDifference(test::ToBytes(expected), t.fs().files["/c/QZ9.dta"]), "");
}

TEST_F(DiskPageTest, Utf8TypedLandsAsThePcByteAndOtherCharactersAreRefused) {
  LayUtils();
  // The keys as the terminal's decoder makes them from UTF-8.
  KeyDecoder decoder(StandardKeySequences());
  std::vector<DecodedKey> decoded;
  // The unsigned type keeps bytes above 7F positive where char is signed. The decoder gathers the
  // bytes of a character over several calls: these 16 bytes are nine characters, of which seven
  // land in the field and two are refused.
  for (unsigned char b : std::string("Caf\xC3\xA9 \xE2\x82\xAC\xC2\xBD\xF0\x9F\x98\x80!")) decoder.Feed(b, decoded);
  for (const DecodedKey& k : decoded) t.keys().Push(k.key);
  t.keys().Type("\r\x1b");
  Run();
  // In the PC character set é is the single byte 82 and ½ is AB, so each takes one place of the
  // description and not the two bytes of its UTF-8 form.
  EXPECT_EQ(Rec("UTILS       ", "UTILS", "Vol. Name", "Caf\x82 \xAB!", "03/14/15", "0"), File().substr(0, RecordSize));
  EXPECT_EQ(2, Tones(Tone));  // the euro sign and the emoji
}

}  // namespace
}  // namespace qz9::cattest
