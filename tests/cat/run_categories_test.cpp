// The program's course: the start, the chooser under its title, a disk's page, the catalogue
// read again for each choice, and Esc at the chooser handing back to the 'Disk Read' program.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cat/cat_rig.h"
#include "support/journal_text.h"

namespace qz9::cattest {
namespace {

using test::RowText;

std::string ParameterFile() {
  const char* entries[] = {"QZ9-READ", "QZ9-CAT", "QZ9-SORT", "QZ9-FIND", "QZ9", "DIR-LIST", "", "", "", "", "",
                           "", "", " 7", " 1", "15"};
  std::string text;
  for (const char* e : entries) text += std::string("\"") + e + "\"\r\n";
  for (int i = 0; i < 32; ++i) text += "\"\"\r\n";
  return text + "\x1a";
}

class RunCategoriesTest : public CatRig {
 protected:
  void SetUp() override {
    CatRig::SetUp();
    t.fs().Put("/c/QZ9-PGM.DTA", ParameterFile());
    t.fs().Put("/c/QZ9-READ.EXE", "program");
    t.mm.launcher.startable["/c/QZ9-READ.EXE"] = true;
  }
  // Runs the program to its hand-back; the status it ended with.
  int RunToEnd() {
    try {
      RunCategories(p);
    } catch (const ExitCalled& e) {
      return e.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
};

TEST_F(RunCategoriesTest, TheChooserNamesTheProgramAndEscHandsBack) {
  LayUtils();
  std::vector<std::string> titles, prompts;
  t.keys().onRead = [&] {
    titles.push_back(RowText(p, 1));
    prompts.push_back(RowText(p, 10));
  };
  t.keys().Type("\r");        // UTILS, the proposal
  t.keys().Type("Labelled\r\x1b");  // the page, then back to the chooser
  t.keys().Type("\x1b");
  EXPECT_EQ(0, RunToEnd());
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(std::string(28, ' ') + "KORAVEL  Add Categories", titles.front());
  EXPECT_EQ(std::string(29, ' ') + "Disk name:  UTILS", prompts.front());
  EXPECT_EQ(std::vector<std::string>{"/c/QZ9-READ.EXE"}, t.mm.launcher.tried);
  EXPECT_EQ(Rec("UTILS       ", "UTILS", "Vol. Name", "Labelled", "03/14/15", "0"), File().substr(0, RecordSize));
}

TEST_F(RunCategoriesTest, ADiskAddedByAnotherProgramIsOfferedAtTheNextChoice) {
  LayUtils();
  int reads = 0;
  std::vector<std::string> firstRows;
  t.keys().onRead = [&] {
    // While the first page is open another program adds NEW.
    if (++reads == 2) {
      std::string records;
      for (const std::string& r : UtilsAndLetters()) records += r;
      t.fs().Put("/c/QZ9.dta", records + Rec("NEW     .TXT", "NEW") + EndMark());
      t.fs().Put("/c/QZ9.dt2", IndexBytes({{"UTILS", 1, 5}, {"LETTERS", 6, 7}, {"NEW", 8, 8}}, 8));
    }
    firstRows.push_back(RowText(p, 4));
  };
  t.keys().Type("\r\x1b");
  t.keys().Type("NEW\r\x1b\x1b");
  EXPECT_EQ(0, RunToEnd());
  bool shown = false;
  for (const std::string& row : firstRows) shown = shown || row.rfind("NEW     .TXT", 0) == 0;
  EXPECT_TRUE(shown);
}

TEST_F(RunCategoriesTest, AnEmptyCatalogueSaysSoAndHandsBack) {
  Lay({}, {});
  std::string message;
  t.keys().onRead = [&] {
    if (message.empty()) message = RowText(p, 12);
  };
  EXPECT_EQ(0, RunToEnd());
  EXPECT_EQ("The catalog holds no disks.", message.substr(message.find_first_not_of(' ')));
  EXPECT_EQ(std::vector<std::string>{"/c/QZ9-READ.EXE"}, t.mm.launcher.tried);
}

// A disk picked at the chooser is read as the files hold it at the pick: moved by another
// program meanwhile, its records are found where they are now; gone, or its record file gone,
// the screen says so and the chooser comes back.
class PickingTest : public RunCategoriesTest {
 protected:
  // The program from its start to its hand-back, change() run as the chooser reads its first
  // key (the pick); the text of rows 4 and 12 at each key read after it.
  void RunPicking(const std::function<void()>& change) {
    int reads = 0;
    t.keys().onRead = [&] {
      if (++reads == 1) change();
      else shown.push_back({RowText(p, 4), RowText(p, 12)});
    };
    EXPECT_EQ(0, RunToEnd());
    t.keys().onRead = nullptr;
  }
  bool Shown(int row, const std::string& text) const {
    for (const auto& [four, twelve] : shown)
      if ((row == 4 ? four : twelve).find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::pair<std::string, std::string>> shown;
};

TEST_F(PickingTest, ADiskMovedMeanwhileIsReadWhereItsRecordsAreNow) {
  LayUtils();
  std::vector<std::string> moved = UtilsAndLetters();
  // LETTERS first, then UTILS with a description another program gave its label.
  std::rotate(moved.begin(), moved.begin() + 5, moved.end());
  moved[2] = Rec("UTILS       ", "UTILS", "Vol. Name", "Moved here", "03/14/15", "0");
  t.keys().Type("\r");  // UTILS, the proposal
  t.keys().Type("\x1b\x1b");
  RunPicking([&] {
    std::string bytes;
    for (const std::string& r : moved) bytes += r;
    t.fs().Put("/c/QZ9.dta", bytes + EndMark());
    t.fs().Put("/c/QZ9.dt2", IndexBytes({{"LETTERS", 1, 2}, {"UTILS", 3, 7}}, 7));
  });
  EXPECT_TRUE(Shown(4, "UTILS        Vol. Name  Moved here"));
}

// Another program killed in its commit while the chooser shows: its journal and a record it
// had overwritten. The pick undoes the dead program's change before the page reads the disk.
TEST_F(PickingTest, AChangeAKilledProgramLeftIsUndoneBeforeThePageIsRead) {
  LayUtils();
  const std::string before = File(), index = test::ToString(t.fs().files["/c/QZ9.dt2"]);
  // The journal from its format: the old length, the index before and after (size and FNV-1a;
  // the same: a change of records alone), one region of old bytes, the end line.
  const std::string journal =
      test::WithJournalEnd("QZ9 JOURNAL 1\r\n" + std::to_string(before.size()) + " " + test::JournalPrint(index) + " " +
                           test::JournalPrint(index) + " 1\r\n0 82\r\n" + before.substr(0, RecordSize));
  std::string halfDone = before;
  halfDone.replace(0, RecordSize, Rec("UTILS       ", "UTILS", "Vol. Name", "Half done", "03/14/15", "0"));
  t.keys().Type("\r");  // UTILS, the proposal
  t.keys().Type("\x1b\x1b");
  RunPicking([&] {
    t.fs().Put("/c/QZ9.dta", halfDone);
    t.fs().Put("/c/QZ9.dtj", journal);
  });
  EXPECT_FALSE(Shown(4, "Half done"));
  EXPECT_TRUE(Shown(4, "UTILS        Vol. Name"));
  EXPECT_EQ(before, File());
  EXPECT_FALSE(t.fs().files.count("/c/QZ9.dtj"));
}

TEST_F(PickingTest, ADiskGoneOrARecordFileGoneIsSaidAndTheChooserComesBack) {
  struct Case {
    const char* name;
    std::function<void(MemoryFs&)> change;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"the disk deleted",
       [](MemoryFs& fs) {
         const std::vector<std::string> all = UtilsAndLetters();
         std::string bytes;
         for (std::size_t i = 5; i < all.size(); ++i) bytes += all[i];
         fs.Put("/c/QZ9.dta", bytes + EndMark());
         fs.Put("/c/QZ9.dt2", IndexBytes({{"LETTERS", 1, 2}}, 2));
       },
       "The disk UTILS    is no longer in the catalog."},
      {"the record file removed", [](MemoryFs& fs) { fs.files.erase("/c/QZ9.dta"); }, "QZ9.dta cannot be read."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LayUtils();
    shown.clear();
    t.keys().keys.clear();
    t.keys().Type("\r");  // UTILS, the proposal
    t.keys().Type("\r");  // the pause under the message
    t.keys().Type("\x1b");
    RunPicking([&] { k.change(t.fs()); });
    EXPECT_TRUE(Shown(12, k.said));
    // After the pause the chooser again, not a page.
    EXPECT_FALSE(Shown(4, "UTILS        Vol. Name"));
  }
}

}  // namespace
}  // namespace qz9::cattest
