// What every program shares: the hand-off's places, the catalogue lock and its question, the
// companions' start with and without the screen.
#include <gtest/gtest.h>

#include <string>

#include "app/catalog_lock.h"
#include "app/handoff.h"
#include "app/startup.h"
#include "store/catalog.h"
#include "testing/test_context.h"

namespace qz9 {
namespace {

using test::RowText;

// The demo's parameter file: 48 quoted lines, the data on C:.
std::string ParameterFile() {
  const char* entries[] = {"QZ9-READ", "QZ9-CAT", "QZ9-SORT", "QZ9-FIND", "QZ9", "DIR-LIST", "", "", "", "", "",
                           "", "", " 7", " 1", "15"};
  std::string text;
  for (const char* e : entries) text += std::string("\"") + e + "\"\r\n";
  for (int i = 0; i < 32; ++i) text += "\"\"\r\n";
  return text + "\x1a";
}

// An index of one disk over records 1 to 2.
const std::string OneDiskIndex = " 1 \r\n 3 \r\n\"UTILS    Double-Sided 9-sect 300K free    1    2\"\r\n";

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { p.ParameterTable.entry[Entry::DataFiles] = "QZ9"; }
  test::TestContext t;
  Context& p = t.p;
};

TEST_F(AppTest, TheHandOffLooksBesideTheRunningProgramAfterTheProgramDrive) {
  t.fs().AddDirectory("/install");
  t.fs().Put("/install/qz9-cat", "program");
  t.mm.launcher.programFolder = "/install";
  t.mm.launcher.startable["/install/qz9-cat"] = true;
  EXPECT_TRUE(StartProgram(p, Entry::CategoriesProgram, false));
  EXPECT_EQ(std::vector<std::string>{"/install/qz9-cat"}, t.mm.launcher.tried);
  EXPECT_EQ(0, t.keys().exhausted);
}

TEST_F(AppTest, TheProgramDriveComesFirstAndTheQuestionOnlyWhenBothFail) {
  t.fs().Put("/c/QZ9-READ.EXE", "program");
  t.fs().AddDirectory("/install");
  t.fs().Put("/install/qz9-read", "program");
  t.mm.launcher.programFolder = "/install";
  t.mm.launcher.startable["/c/QZ9-READ.EXE"] = true;
  EXPECT_TRUE(StartProgram(p, Entry::ReadProgram, false));
  EXPECT_EQ(std::vector<std::string>{"/c/QZ9-READ.EXE"}, t.mm.launcher.tried);

  // Neither starts: the question, and Esc gives up.
  t.mm.launcher.startable.clear();
  t.mm.launcher.tried.clear();
  t.keys().Type("\x1b");
  EXPECT_FALSE(StartProgram(p, Entry::ReadProgram, false));
  EXPECT_EQ((std::vector<std::string>{"/c/QZ9-READ.EXE", "/install/qz9-read"}), t.mm.launcher.tried);
  EXPECT_EQ(std::string(19, ' ') + "Which drive is QZ9-READ on?", RowText(p, 12));
}

TEST_F(AppTest, AHandBackThatIsGivenUpEndsTheProgram) {
  t.keys().Type("\x1b");
  try {
    HandBackToRead(p);
    FAIL() << "returned";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(0, e.status);
  }
}

// Between programs (each its own Context over the one file store): readers share the lock,
// a change has it alone. Within one program its holds nest on one lock.
TEST_F(AppTest, TheLockIsSharedByReadersAndExclusiveForAChange) {
  Context reader(t.machine), writer(t.machine);
  for (Context* c : {&reader, &writer}) c->ParameterTable = p.ParameterTable;
  auto first = LockCatalogWaiting(p, LockMode::Shared, 0);
  auto second = LockCatalogWaiting(reader, LockMode::Shared, 0);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(t.fs().Locked("/c/QZ9.lck"));
  EXPECT_FALSE(LockCatalogWaiting(writer, LockMode::Exclusive, 0));
  first.reset();
  second.reset();
  EXPECT_FALSE(t.fs().Locked("/c/QZ9.lck"));
  auto change = LockCatalogWaiting(p, LockMode::Exclusive, 0);
  ASSERT_TRUE(change);
  EXPECT_FALSE(LockCatalogWaiting(reader, LockMode::Shared, 0));

  // The program's own second hold is had at once and keeps the lock until both are let go.
  auto nested = LockCatalogWaiting(p, LockMode::Shared, 0);
  ASSERT_TRUE(nested);
  change.reset();
  EXPECT_FALSE(LockCatalogWaiting(reader, LockMode::Shared, 0));
  nested.reset();
  EXPECT_TRUE(LockCatalogWaiting(reader, LockMode::Shared, 0));
}

TEST_F(AppTest, TheQuestionOfABusyCatalogTriesAgainOnEnterAndCancelsOnEsc) {
  auto other = t.fs().Lock("/c/QZ9.lck", LockMode::Exclusive, 0);
  std::string shown;
  t.keys().Type("x\r\x1b");
  t.mm.keyboard.onRead = [&] { shown = RowText(p, 25); };
  EXPECT_FALSE(LockCatalog(p, LockMode::Exclusive));
  EXPECT_EQ(KeyCode::Esc, p.console.LastKey);
  EXPECT_EQ(std::string(CatalogInUseText) + "  Enter try again, Esc cancel", shown);
  EXPECT_EQ("", RowText(p, 25));  // the row is given back

  t.keys().Type("\r");
  t.mm.keyboard.onRead = [&] { other.reset(); };
  EXPECT_TRUE(LockCatalog(p, LockMode::Exclusive));
}

TEST_F(AppTest, ACompanionStartLoadsTheParametersAndTheIndex) {
  t.fs().Put("/c/QZ9-PGM.DTA", ParameterFile());
  t.fs().Put("/c/QZ9.dt2", OneDiskIndex);
  ASSERT_EQ(StartOutcome::Ready, StartCompanionProgram(p));
  EXPECT_EQ(1, p.catalog.DiskIndex.diskCount);
  EXPECT_EQ(15, p.console.ScreenColours.Highlight);
  EXPECT_FALSE(t.fs().Locked("/c/QZ9.lck"));
}

TEST_F(AppTest, ACompanionHandsBackWhenThereIsNoCatalogOrNoDisk) {
  t.fs().Put("/c/QZ9-PGM.DTA", ParameterFile());
  // No index: its drive prompt, where Esc hands back instead of starting a catalogue.
  t.keys().Type("\x1b");
  EXPECT_EQ(StartOutcome::HandBack, StartCompanionProgram(p));

  t.fs().Put("/c/QZ9.dt2", " 0 \r\n 0 \r\n");
  std::string shown;
  t.mm.keyboard.onRead = [&] { shown = RowText(p, 12); };
  t.keys().Type("\r");
  EXPECT_EQ(StartOutcome::HandBack, StartCompanionProgram(p));
  EXPECT_EQ(std::string(26, ' ') + "The catalog holds no disks.", shown);
}

TEST_F(AppTest, TheBatchStartSaysWhatIsMissing) {
  using Outcome = BatchStart::Outcome;
  BatchStart s = StartBatchProgram(p, false, LockMode::Exclusive);
  EXPECT_EQ(Outcome::Failed, s.outcome);
  EXPECT_EQ("QZ9-PGM.DTA: the parameter file is not there", s.message);

  t.fs().Put("/c/QZ9-PGM.DTA", "\"QZ9-READ\"\r\n");
  s = StartBatchProgram(p, false, LockMode::Exclusive);
  EXPECT_EQ(Outcome::Failed, s.outcome);
  EXPECT_EQ(0u, s.message.find("QZ9-PGM.DTA is damaged: line 2 is missing"));

  t.fs().Put("/c/QZ9-PGM.DTA", ParameterFile());
  EXPECT_EQ(Outcome::NoCatalog, StartBatchProgram(p, false, LockMode::Exclusive).outcome);
  s = StartBatchProgram(p, true, LockMode::Exclusive);
  EXPECT_EQ(Outcome::Ready, s.outcome);
  EXPECT_TRUE(p.catalog.StartNewCatalog);

  t.fs().Put("/c/QZ9.dt2", OneDiskIndex);
  EXPECT_EQ(Outcome::Ready, StartBatchProgram(p, false, LockMode::Exclusive).outcome);
  EXPECT_EQ(3, p.catalog.DiskIndex.recordCount);

  auto other = t.fs().Lock("/c/QZ9.lck", LockMode::Shared, 0);
  s = StartBatchProgram(p, false, LockMode::Exclusive);
  EXPECT_EQ(Outcome::Failed, s.outcome);
  EXPECT_EQ(CatalogInUseText, s.message);
}

}  // namespace
}  // namespace qz9
