// The Sort and Print screens: the form (fields, words, moves, runs, Esc back to Disk Read),
// the viewer and its keys, files written from the form and their failures, the printer's
// request for compressed print, the catalogue in use and a catalogue of no disk.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/catalog_lock.h"
#include "console/console.h"
#include "sort/report.h"
#include "sort/sort_fixture.h"

namespace qz9 {
namespace {

using sort_test::CatalogMachine;
using sort_test::IndexText;
using sort_test::Rec;
using sort_test::RecordBytes;
using test::Golden;
using test::PageText;
using test::RowText;
using test::ToString;

constexpr int CtrlHome = 119;

// What the screen showed when a key was about to be read.
struct Seen {
  std::string page;
  int row = 0, column = 0;
  std::string attributes4;  // row 4's colours
};

// 25 rows of text placed at (row, column), trailing blanks removed.
std::string Page(const std::vector<std::tuple<int, int, std::string>>& texts) {
  std::vector<std::string> rows(25);
  for (const auto& [row, column, text] : texts) {
    std::string& r = rows[static_cast<std::size_t>(row - 1)];
    if (r.size() < static_cast<std::size_t>(column - 1 + static_cast<int>(text.size())))
      r.resize(static_cast<std::size_t>(column - 1) + text.size(), ' ');
    r.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  }
  std::string page;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string r = rows[i];
    while (!r.empty() && r.back() == ' ') r.pop_back();
    page += (i ? "\n" : "") + r;
  }
  return page;
}

class SortScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    m->PutFixture();
    // Disk Read is on drive C, where the hand-back finds it.
    m->mm.fs.Put("/c/QZ9-READ", std::string());
    m->mm.launcher.startable["/c/QZ9-READ"] = true;
    keys().onRead = [this] {
      const Screen& s = p->console.Screen;
      seen.push_back({PageText(*p), s.CursorRow(), s.CursorColumn(), test::AttrText(*p, 4)});
    };
  }
  ScriptedKeyboard& keys() { return m->mm.keyboard; }
  void Type(const std::string& text) { keys().Type(text); }
  void Press(int code, int times = 1) {
    for (int i = 0; i < times; ++i) keys().Press(code);
  }
  // Runs the program to its hand-back; true when it handed back to Disk Read.
  bool Run() {
    p = std::make_unique<SortProgram>(m->machine);
    try {
      RunSortProgram(*p);
    } catch (const ExitCalled& e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(keys().exhausted, 0) << "the keys ran out";
    return m->mm.launcher.tried == std::vector<std::string>{"/c/QZ9-READ"};
  }
  std::string Row(const Seen& s, int row) const {
    std::size_t at = 0;
    for (int r = 1; r < row; ++r) at = s.page.find('\n', at) + 1;
    return s.page.substr(at, s.page.find('\n', at) - at);
  }
  void UseParameters(const std::vector<std::pair<std::size_t, std::string>>& entries) {
    ParameterParse parse = ParseParameterFile(m->mm.fs.files["/c/QZ9-PGM.DTA"]);
    ASSERT_TRUE(parse.table);
    for (const auto& [entry, value] : entries) parse.table->entry[entry] = value;
    m->mm.fs.Put("/c/QZ9-PGM.DTA", FormatParameterFile(*parse.table));
  }

  std::unique_ptr<CatalogMachine> m = std::make_unique<CatalogMachine>();
  std::unique_ptr<SortProgram> p;
  std::vector<Seen> seen;
};

int Centred(const std::string& text) { return (80 - static_cast<int>(text.size())) / 2 + 1; }
const std::string SortAnswers = "1 file name, 2 disk, 3 category, 4 extension, 5 date, 6 size";
const std::string KeysLine = "Up Down move   Enter next   F10 run   Esc back to Disk Read";
const int KeysColumn = (80 - static_cast<int>(KeysLine.size())) / 2 + 1;

TEST_F(SortScreen, TheFormAsItOpens) {
  Type("\x1b");
  ASSERT_TRUE(Run());
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0].page, Page({
                              {1, 29, "KORAVEL  Sort and Print"},
                              {4, 5, "Sort by"}, {4, 40, "1"}, {4, 52, "File name, then disk"},
                              {5, 5, "Disks"}, {5, 52, "All disks"},
                              {6, 5, "Category"}, {6, 52, "All categories"},
                              {7, 5, "Only files on more than one disk"}, {7, 40, "N"}, {7, 52, "No, every file"},
                              {8, 5, "Output to"}, {8, 40, "S"}, {8, 52, "Screen"},
                              {14, Centred(SortAnswers), SortAnswers},
                              {22, KeysColumn, KeysLine},
                          }));
  EXPECT_EQ(seen[0].row, 4);
  EXPECT_EQ(seen[0].column, 40);
  EXPECT_EQ(seen[0].attributes4.substr(39, 2), "R.");  // the field being edited, in reverse
}

// Started from a shell, Esc ends the program, and the keys line says so.
TEST_F(SortScreen, FromAShellEscEnds) {
  m->mm.launcher.startedBy.reset();
  Type("\x1b");
  EXPECT_FALSE(Run());
  ASSERT_GE(seen.size(), 1u);
  const std::string keys = "Up Down move   Enter next   F10 run   Esc end";
  EXPECT_EQ(Row(seen[0], 22), std::string(static_cast<std::size_t>(Centred(keys) - 1), ' ') + keys);
  EXPECT_TRUE(m->mm.launcher.tried.empty());
}

TEST_F(SortScreen, AnswersMoveOnAndTheirWordsFollow) {
  Type("3");     // sort by category: on to Disks
  Type("\r\r");  // Disks and Category left blank
  Type("Y");     // on to Output to
  Type("D");     // the file's fields appear: on to File name
  Press(KeyCode::Up);
  Type("S");     // the last field again: the answer stays there until Enter
  Type("\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(std::make_pair(seen[1].row, seen[1].column), std::make_pair(5, 40));
  EXPECT_EQ(Row(seen[1], 4), "    Sort by                            3           Category, then file name");
  EXPECT_EQ(seen[2].row, 6);
  EXPECT_EQ(seen[3].row, 7);
  EXPECT_EQ(seen[4].row, 8);
  EXPECT_EQ(Row(seen[4], 7).substr(51), "Yes, only those files");
  EXPECT_EQ(seen[5].row, 9);
  EXPECT_EQ(Row(seen[5], 9), "    File name                          QZ9.TXT");
  EXPECT_EQ(Row(seen[5], 10), "    File format                        T           Text report");
  const std::string nameAnswers = "A DOS file name, with or without its drive";
  EXPECT_EQ(Row(seen[5], 14), std::string(static_cast<std::size_t>(Centred(nameAnswers) - 1), ' ') + nameAnswers);
  EXPECT_EQ(seen[6].row, 8);
  EXPECT_EQ(Row(seen[6], 9).substr(0, 13), "    File name");
  EXPECT_EQ(seen[7].row, 8);
  EXPECT_EQ(Row(seen[7], 8), "    Output to                          S           Screen");
  EXPECT_EQ(Row(seen[7], 9), "");
  EXPECT_EQ(Row(seen[7], 10), "");
}

TEST_F(SortScreen, RefusedAnswersAndTheEndsOfTheForm) {
  Type("9");  // no such order: refused with a tone, the field keeps its answer
  Press(KeyCode::Up);
  Press(KeyCode::Down, 9);  // stops at the last field shown
  Type("X");                // not P, S or D
  Type("\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 13u);
  EXPECT_EQ(seen[1].row, 4);
  EXPECT_EQ(Row(seen[1], 4).substr(39, 1), "1");
  EXPECT_EQ(seen[2].row, 4);  // Up at the first field
  EXPECT_EQ(seen[11].row, 8);
  EXPECT_EQ(seen[12].row, 8);
  EXPECT_EQ(Row(seen[12], 8).substr(39, 1), "S");
  int refusals = 0;
  for (const auto& [hz, ticks] : m->mm.speaker.tones) refusals += hz == 440;
  EXPECT_EQ(refusals, 2);
}

TEST_F(SortScreen, F10ShowsTheViewerAndEscComesBackToTheForm) {
  Press(KeyCode::Down);
  Press(KeyCode::F10);
  Type("\x1b\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 4u);
  // The report by file name, its description cut to 31 so that each line fits 80 columns.
  const std::vector<CatalogRecord> records = *RecordsOf(Golden("sort_fixture.dta"), 11);
  std::vector<std::tuple<int, int, std::string>> expected = {
      {1, 1, "KORAVEL FILE CATALOG  by file name, all disks, all categories" + std::string(9, ' ') + "12-22-1986"},
      {2, 1, "File name    Disk     Category   Description                     Date       Size"},
      {3, 1, std::string(80, '=')},
  };
  const int order[] = {11, 9, 7, 2, 5, 6, 10, 3, 1};
  for (int i = 0; i < 9; ++i) {
    const CatalogRecord& r = records[static_cast<std::size_t>(order[i] - 1)];
    std::string line = std::string(r.fileName()) + " " + std::string(r.diskName()) + " " + std::string(r.category()) +
                       " " + std::string(r.description().substr(0, 31)) + " " + std::string(r.date()) + " " +
                       std::string(r.size());
    expected.push_back({4 + i, 1, line});
  }
  expected.push_back({14, 1, "9 files, 1508955 bytes on 2 disks"});
  expected.push_back({25, 1, "Lines 1-11 of 11"});
  expected.push_back({25, 30, "PgUp PgDn Ctrl-Home Ctrl-End  Esc form"});
  EXPECT_EQ(seen[2].page, Page(expected));
  EXPECT_EQ(seen[3].row, 5);  // the form again, at the field F10 was pressed in
  EXPECT_EQ(Row(seen[3], 1), std::string(28, ' ') + "KORAVEL  Sort and Print");
}

TEST_F(SortScreen, TheViewerScrolls) {
  std::vector<CatalogRecord> records;
  for (int i = 0; i < 50; ++i)
    records.push_back(Rec("F" + std::to_string(1000 + i) + "   .COM", "DISK", "", "description number " + std::to_string(i),
                          "01/01/87", "1"));
  m->Put(RecordBytes(records), IndexText(50, {{"DISK", 1, 50}}));
  Press(KeyCode::F10);
  // 52 lines: the 50 records, the empty line and the totals.
  Press(KeyCode::PgDn);
  Press(KeyCode::PgDn);
  Press(KeyCode::Down);
  Press(CtrlHome);
  Press(KeyCode::Down);
  Press(KeyCode::Up);
  Press(KeyCode::Up);
  Press(KeyCode::CtrlEnd);
  Press(KeyCode::PgUp);
  Type("x");  // not a key of the viewer
  Type("\x1b\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 13u);
  const std::vector<std::string> lines = {"1-21", "22-42", "32-52", "32-52", "1-21", "2-22", "1-21", "1-21", "32-52", "11-31", "11-31"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Row(seen[i + 1], 25).substr(0, 20), ("Lines " + lines[i] + " of 52" + std::string(20, ' ')).substr(0, 20));
  }
  EXPECT_EQ(Row(seen[3], 4).substr(0, 12), "F1031   .COM");
  EXPECT_EQ(Row(seen[3], 24), "50 files, 50 bytes on 1 disks");
  EXPECT_EQ(Row(seen[3], 23), "");
  EXPECT_EQ(Row(seen[10], 4).substr(0, 12), "F1010   .COM");
}

TEST_F(SortScreen, TheLastFieldWaitsForEnter) {
  UseParameters({{Entry::Compressed15, "CHR$(15)"}});
  Press(KeyCode::Down, 4);
  Type("P");   // the last field shown: it stays
  Type("\r");  // and Enter runs it
  Type("\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[5].row, 8);
  EXPECT_EQ(Row(seen[5], 8).substr(51), "Printer");
  EXPECT_FALSE(m->mm.printer.output.empty());
  EXPECT_EQ(Row(seen[6], 25), "Printed: 9 records.");
}

TEST_F(SortScreen, ACsvFileFromTheForm) {
  Press(KeyCode::Down, 4);
  Type("D");   // on to File name
  Type("\r");  // its default: entry 13, entry 5 and ".TXT"
  Type("C");   // CSV, the last field: stays
  Type("\r");  // runs it
  Type("1");   // the next key: the message goes
  Type("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(m->mm.fs.files["/c/QZ9.TXT"], Golden("sort_by_name.csv"));
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(Row(seen[8], 25), "Written: QZ9.TXT, 9 records.");
  EXPECT_EQ(seen[8].row, 10);
  EXPECT_EQ(Row(seen[9], 25), "");
  EXPECT_FALSE(m->mm.fs.Locked("/c/QZ9.lck"));
}

TEST_F(SortScreen, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  m->mm.fs.Put("/c/OUT.JSN", std::string("old"));
  Press(KeyCode::Down, 4);
  Type("D");
  Type("out.jsn\r");
  Type("J");
  Press(KeyCode::F10);
  Type("X");  // neither Y nor N: asked again
  Type("N");
  Press(KeyCode::F10);
  Type("y");
  Type("\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_EQ(Row(seen[15], 25), "File exists. Replace it? (Y/N)");
  EXPECT_EQ(Row(seen[16], 25).substr(0, 30), "File exists. Replace it? (Y/N)");
  EXPECT_EQ(Row(seen[17], 25), "");  // back at the form, nothing written
  EXPECT_EQ(Row(seen[19], 25), "Written: out.jsn, 9 records.");
  EXPECT_EQ(m->mm.fs.files["/c/OUT.JSN"], Golden("sort_by_name.jsonl"));
}

TEST_F(SortScreen, FilesThatCannotBeWrittenAreSaidOnTheScreen) {
  struct Case {
    std::string name;
    std::string message;
    bool readOnly = false;
  };
  const std::vector<Case> cases = {
      {"QZ9.DTA", "That is a file of the catalog itself; choose another name."},
      {"c:qz9.dt2", "That is a file of the catalog itself; choose another name."},
      {"Qz9.Dt2", "That is a file of the catalog itself; choose another name."},
      {"qz9.DTJ", "That is a file of the catalog itself; choose another name."},
      {"QZ9.lck", "That is a file of the catalog itself; choose another name."},
      {"d:qz9.DB", "That is a file of the catalog itself; choose another name."},
      {"D:QZ9.DTA", "That is a file of the catalog itself; choose another name."},  // D is C's folder too
      {"E:OUT.TXT", "There is no drive E:; nothing was written."},
      {"BAD*NAME.TXT", "BAD*NAME.TXT is not a DOS file name."},
      {"TOOLONGNAME.TXT", "TOOLONGNAME.TXT is not a DOS file name."},
      {"OUT.TXT", "The disk in drive C: is write-protected; nothing was written.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    p.reset();
    m = std::make_unique<CatalogMachine>();
    SetUp();
    if (c.readOnly) m->mm.fs.SetReadOnly("/c");
    m->mm.drives.MapFolder('D', "/c");
    const auto before = m->mm.fs.files;
    Press(KeyCode::Down, 4);
    Type("D");
    Type(c.name + "\r");
    Type("R");  // a record-file copy: every format is refused alike
    Type("\r");
    Type("\x1b");
    ASSERT_TRUE(Run());
    ASSERT_EQ(seen.size(), 4u + 1u + c.name.size() + 4u);
    EXPECT_EQ(Row(seen.back(), 25), c.message);
    auto after = m->mm.fs.files;
    after.erase("/c/QZ9.lck");
    auto expected = before;
    expected.erase("/c/QZ9.lck");
    EXPECT_EQ(after, expected);
  }
}

TEST_F(SortScreen, WithoutACompressedCodeThePrinterIsSetByHand) {
  UseParameters({{Entry::Compressed15, ""}, {Entry::Compressed12, ""}, {Entry::Lines8, "CHR$(27) \"0\""}});
  Press(KeyCode::Down, 4);
  Type("P\r");
  Type("\x1b");  // gives the print up
  Type("\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(Row(seen[6], 25).substr(13, 49), "Place printer in compressed print mode and press ");
  EXPECT_EQ(m->mm.printer.output, "\x1b" "0");
  EXPECT_FALSE(m->mm.printer.open);
  EXPECT_EQ(seen[7].row, 8);  // the form again
}

TEST_F(SortScreen, ACatalogueInUseIsSaidAndTheRunGivenUp) {
  std::unique_ptr<FileLock> held;
  auto record = keys().onRead;
  keys().onRead = [&, record] {
    if (!held && p) held = m->mm.fs.Lock("/c/QZ9.lck", LockMode::Exclusive, 0);
    record();
  };
  Press(KeyCode::F10);
  Type("\x1b");  // at the lock's question
  Type("\x1b");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(Row(seen[1], 25).substr(0, 41), CatalogInUseText);
  EXPECT_EQ(seen[2].row, 4);
  EXPECT_EQ(Row(seen[2], 1), std::string(28, ' ') + "KORAVEL  Sort and Print");
}

TEST_F(SortScreen, ACatalogueOfNoDiskHandsBack) {
  m->Put(Bytes{}, "0\r\n0\r\n\x1a");
  Type("\r");
  ASSERT_TRUE(Run());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].page.find("The catalog holds no disks."), std::string::npos);
}

}  // namespace
}  // namespace qz9
