// Deleting a disk: verification, the marking screen, every record of the disk marked.
#include <gtest/gtest.h>

#include "store/catalog.h"
#include "catalog_rig.h"
#include "app/catalog_screens.h"
#include "read/disk_change.h"

namespace qz9::test {
namespace {

// GoogleTest builds a new fixture for each test, so no catalogue or screen state carries over from
// one test to the next.
class DeleteDiskTest : public ::testing::Test {
 protected:
  CatalogRig rig;
  // Bound to the rig's program, so it must stay declared after the rig: members are initialised in
  // declaration order.
  Program& p = rig.p;
};

TEST_F(DeleteDiskTest, DeletingTheFirstOfThreeMarksItsRecordsAndKeepsTheOthers) {
  AddThreeDisks(rig);
  p.console.Screen.Clear();
  // The dialogue is laid out from the cursor, so a fixed start puts the question on rows 12 and 13
  // and the dots on row 16.
  p.console.Screen.MoveCursor(11, 1);
  std::string verify;
  // Each key read overwrites the capture, which leaves the page as it stood at the last read,
  // before the marking screen replaced the question.
  rig.keys.onRead = [&] { verify = PageText(p); };
  rig.Delete("ALPHA");
  EXPECT_EQ(verify, Page({{12, "Verify -"},
                          {13, "Delete files already in the catalog with the disk name of ALPHA    (Y/N)"}}));
  EXPECT_EQ(PageText(p), R"(










                             deleting

                (Files are only being marked as deleted.
    Select Purge at the menu to clean deleted files out of catalog.)
...








)");
  // ALPHA held records 1 to 3. They are overwritten in place, so BETA stays at 4 to 5, GAMMA at 6
  // to 7, and the record count remains 7 although only two disks are listed.
  EXPECT_EQ(rig.Dta(), DeletedRec() + DeletedRec() + DeletedRec() + BetaRecs() + GammaRecs() + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(2, 7, {IndexLine(DiskText("BETA"), 4, 5), IndexLine(DiskText("GAMMA"), 6, 7)}));
  EXPECT_EQ(p.catalog.DiskIndex.recordCount, 7);
  EXPECT_FALSE(rig.Leftovers());
}

TEST_F(DeleteDiskTest, DeletingTheLastLeavesTheEarlierEntries) {
  AddThreeDisks(rig);
  rig.Delete("GAMMA");
  EXPECT_EQ(rig.Dta(), AlphaRecs() + BetaRecs() + DeletedRec() + DeletedRec() + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(2, 7, {IndexLine(DiskText("ALPHA"), 1, 3), IndexLine(DiskText("BETA"), 4, 5)}));
}

TEST_F(DeleteDiskTest, ADiskSpreadByUpdatesIsMarkedEverywhere) {
  AddThreeDisks(rig, false);
  // ALPHA's own three places are already taken, so A3 is appended as record 6, behind BETA's 4 and
  // 5. ALPHA's range becomes 1 to 6 and encloses BETA's, so a delete that marked the whole range
  // would destroy BETA too.
  rig.Update("ALPHA", {Label("ALPHA"), File("A1      .COM"), File("A2      .COM"), File("A3      .COM")}, 1);
  ASSERT_EQ(rig.Dta(), AlphaRecs() + BetaRecs() + FileRec("A3      .COM", "ALPHA") + EndRec());
  ASSERT_EQ(rig.Entry(1).lastRecord, 6);
  rig.Delete("ALPHA");
  EXPECT_EQ(rig.Dta(), DeletedRec() + DeletedRec() + DeletedRec() + BetaRecs() + DeletedRec() + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(1, 6, {IndexLine(DiskText("BETA"), 4, 5)}));
}

TEST_F(DeleteDiskTest, AnyAnswerButYChangesNothing) {
  // The same refusal ends differently by caller: from option 4 LastKey must be 27, even after N or
  // Enter, while from the naming dialogue it must not be.
  struct Case {
    const char* what;
    int menuOption;
    std::string keys;
    bool stopsTheFunction;
  };
  const Case cases[] = {
      {"N from option 4", 4, "N", true},
      {"Esc from option 4", 4, "\x1b", true},
      {"Enter from option 4", 4, "\r", true},
      {"N from the naming dialogue", 1, "N", false},
      {"x from the naming dialogue", 1, "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRig r;
    AddThreeDisks(r);
    const std::string dta = r.Dta(), dt2 = r.Dt2();
    const DiskIndex before = r.p.catalog.DiskIndex;
    r.p.MenuOption = c.menuOption;
    r.Script(c.keys);
    // The name is passed padded to eight characters, the width of the name field in the records.
    DeleteDisk(r.p, 1, "ALPHA   ");
    EXPECT_EQ(r.p.console.LastKey == 27, c.stopsTheFunction);
    EXPECT_EQ(r.Dta(), dta);
    EXPECT_EQ(r.Dt2(), dt2);
    EXPECT_EQ(r.p.catalog.DiskIndex, before);
  }
}

TEST_F(DeleteDiskTest, AYEndedByEscCancels) {
  CatalogRig r;
  AddThreeDisks(r);
  const std::string dta = r.Dta(), dt2 = r.Dt2();
  r.p.MenuOption = 4;
  r.Script("");
  r.keys.Press(KeyCode::Ins);  // insert mode: the Y waits for Enter
  r.keys.Type("Y\x1b");
  DeleteDisk(r.p, 1, "ALPHA   ");
  EXPECT_EQ(r.p.console.LastKey, 27);
  EXPECT_EQ(r.Dta(), dta);
  EXPECT_EQ(r.Dt2(), dt2);
  EXPECT_EQ(r.p.catalog.DiskIndex.diskCount, 3);
}

TEST_F(DeleteDiskTest, EscAtTheDataDiskPromptChangesNothing) {
  AddThreeDisks(rig);
  rig.fs.files.erase("/c/QZ9.dta");  // the data disk is out of the drive
  const DiskIndex before = p.catalog.DiskIndex;
  const std::string dt2 = rig.Dt2();
  p.MenuOption = 4;
  // Y accepts the question; the missing record file then brings up the disk prompt, which takes
  // the Esc.
  rig.Script("Y\x1b");
  DeleteDisk(p, 1, "ALPHA   ");
  EXPECT_EQ(p.console.LastKey, 27);
  EXPECT_EQ(p.catalog.DiskIndex, before);
  EXPECT_EQ(rig.Dt2(), dt2);
  // Giving up must not create an empty record file in place of the absent one.
  EXPECT_EQ(rig.Dta(), "<missing>");
}

// A disk named with eight blanks matches the blank name field of the end marker: the
// marker must survive its delete.
TEST_F(DeleteDiskTest, ABlankDiskNameLeavesTheEndMarker) {
  AddThreeDisks(rig, false);
  // With ALPHA and BETA in records 1 to 5, this disk without a label gets record 6 and the end
  // marker moves to 7.
  rig.Add("", {File("X       .COM")}, 0);
  ASSERT_EQ(rig.Entry(3).text.substr(0, 8), std::string(8, ' '));
  rig.Delete("");
  EXPECT_EQ(rig.Dta(), AlphaRecs() + BetaRecs() + DeletedRec() + EndRec());
  // One dot for one marked record: the end marker was not counted as a match either.
  EXPECT_EQ(RowText(p, 16), ".");
  EXPECT_EQ(p.catalog.DiskIndex.diskCount, 2);
}

}  // namespace
}  // namespace qz9::test

namespace qz9::test {
namespace {

// A display that looks at the dots row each time the screen is brought up to date.
class DotsDisplay : public Display {
 public:
  void Present(const Screen&) override {
    // The hook is still empty while the index loads, and calling an empty std::function throws.
    if (look) look();
  }
  bool ColourDisplay() const override { return true; }
  std::function<void()> look;
};

// Each record marked shows its dot at once, not only when the change is saved.
TEST(DeleteDisk, TheDotsAreShownAsTheyArePrinted) {
  CatalogRig rig;
  rig.p.catalog.StartNewCatalog = true;
  rig.Add("ALPHA", {Label("ALPHA"), File("A1      .COM"), File("A2      .COM"), File("A3      .COM")}, 1);
  DotsDisplay display;
  Machine machine{display, rig.keys, rig.mm.speaker, rig.mm.clock, rig.mm.printer, rig.mm.launcher, rig.drives,
                  rig.mm.options};
  // A second program shares the rig's drives and keys but draws on the watching display. Its index
  // starts empty, so it takes over the parameters, which name the data drive, and then loads the
  // catalogue from the files.
  Program p{machine};
  p.ParameterTable = rig.p.ParameterTable;
  ASSERT_TRUE(LoadDiskIndex(p));
  std::vector<std::string> shown;
  display.look = [&] { shown.push_back(RowText(p, 16)); };
  p.MenuOption = 4;
  p.console.Screen.Clear();
  p.console.Screen.MoveCursor(11, 1);
  rig.Script("Y");
  DeleteDisk(p, 1, Pad("ALPHA", 8));
  // The label and three files make four records. A screen presented only at the end would show
  // four dots at once, and the three shorter rows would be missing.
  for (const char* dots : {".", "..", "...", "...."})
    EXPECT_NE(std::find(shown.begin(), shown.end(), dots), shown.end()) << "never shown: " << dots;
}

}  // namespace
}  // namespace qz9::test
