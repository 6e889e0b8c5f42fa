// Two programs on one catalogue: every change under the exclusive lock and from the files as
// they are then, a commit another program holds never touched, and the store's interface for
// the companions (a disk added or merged without the screen, a record written in place).
#include <gtest/gtest.h>

#include "app/catalog_lock.h"
#include "store/catalog.h"
#include "catalog_rig.h"
#include "app/catalog_screens.h"

namespace qz9::test {
namespace {

// A second program over the rig's own file store and drives, with its own catalogue state.
struct Other {
  explicit Other(CatalogRig& rig) : p(rig.machine) {
    FillBuiltInParameters(p.ParameterTable);
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    p.ParameterTable.entry[Entry::DataDrive] = "C:";
    p.catalog.batchLocking = true;
  }
  Program p;
};

EntryList ListOf(const std::vector<Row>& rows, int volumeRow) {
  EntryList list;
  list.count = static_cast<int>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    DirectoryEntry& e = list.rows[i + 1];
    e.name = rows[i].name;
    e.date = rows[i].date;
    e.size = rows[i].size;
    e.category = rows[i].category;
    e.description = rows[i].description;
  }
  list.volumeNameRow = volumeRow;
  return list;
}

const std::vector<Row> Delta = {Label("DELTA"), File("D1      .COM")};
const std::vector<Row> Epsilon = {Label("EPSILON"), File("E1      .COM"), File("E2      .COM")};

// Both started on the same three disks; the other program adds DELTA, then this one adds
// EPSILON, from an index it loaded before DELTA was there: both disks are kept.
TEST(TwoPrograms, AddsOfBothAreKept) {
  CatalogRig rig;
  AddThreeDisks(rig);
  Other other(rig);
  ASSERT_TRUE(LoadDiskIndex(other.p));
  ASSERT_EQ(AddDisk(other.p, DiskText("DELTA"), ListOf(Delta, 1)).outcome, ChangeResult::Outcome::Done);

  rig.Add("EPSILON", Epsilon, 1);
  EXPECT_EQ(rig.Dta(), AlphaRecs() + BetaRecs() + GammaRecs() + LabelRec("DELTA") + FileRec("D1      .COM", "DELTA") +
                           LabelRec("EPSILON") + FileRec("E1      .COM", "EPSILON") +
                           FileRec("E2      .COM", "EPSILON") + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(5, 12,
                                  {IndexLine(DiskText("ALPHA"), 1, 3), IndexLine(DiskText("BETA"), 4, 5),
                                   IndexLine(DiskText("GAMMA"), 6, 7), IndexLine(DiskText("DELTA"), 8, 9),
                                   IndexLine(DiskText("EPSILON"), 10, 12)}));
}

// A purge in one program after an add in the other keeps the added disk and its range.
TEST(TwoPrograms, APurgeAfterTheOthersAddKeepsItsDisk) {
  CatalogRig rig;
  AddThreeDisks(rig);
  rig.Delete("BETA");
  Other other(rig);
  ASSERT_TRUE(LoadDiskIndex(other.p));
  ASSERT_EQ(AddDisk(other.p, DiskText("DELTA"), ListOf(Delta, 1)).outcome, ChangeResult::Outcome::Done);
  rig.Purge();
  // The file keeps its length: the old end marker stays behind the new one and the end byte.
  EXPECT_EQ(rig.Dta(), AlphaRecs() + GammaRecs() + LabelRec("DELTA") + FileRec("D1      .COM", "DELTA") + EndRec() +
                           EofRec() + EndRec());
  EXPECT_EQ(rig.Dt2(), IndexBytes(3, 7,
                                  {IndexLine(DiskText("ALPHA"), 1, 3), IndexLine(DiskText("DELTA"), 6, 7),
                                   IndexLine(DiskText("GAMMA"), 4, 5)}));
}

// A name the other program took meanwhile is not added twice.
TEST(TwoPrograms, ANameTakenMeanwhileIsNotAddedAgain) {
  CatalogRig rig;
  AddThreeDisks(rig);
  Other other(rig);
  ASSERT_TRUE(LoadDiskIndex(other.p));
  ASSERT_EQ(AddDisk(other.p, DiskText("DELTA"), ListOf(Delta, 1)).outcome, ChangeResult::Outcome::Done);
  const std::string dta = rig.Dta(), dt2 = rig.Dt2();
  rig.Add("DELTA", Delta, 1);
  EXPECT_EQ(RowText(rig.p, 24), "Not added: another program has added a disk named DELTA.");
  EXPECT_EQ(rig.Dta(), dta);
  EXPECT_EQ(rig.Dt2(), dt2);
}

// While the other program holds the catalogue, nothing is changed: a screen program is asked
// (Esc cancels), a batch program is told; and no start-up touches the commit the holder is in
// the middle of (its temporaries, written before its marker).
TEST(TwoPrograms, NoChangeAndNoRecoveryWhileTheOtherHoldsTheLock) {
  CatalogRig rig;
  AddThreeDisks(rig);
  const std::string dta = rig.Dta(), dt2 = rig.Dt2();
  Other other(rig);
  ASSERT_TRUE(LoadDiskIndex(other.p));
  CatalogHold held = HoldCatalog(other.p, LockMode::Exclusive);
  ASSERT_TRUE(held);
  rig.Put("QZ9.dt$", dta + LabelRec("DELTA"));
  rig.Put("QZ9.di$", dt2);

  std::map<std::string, Bytes> before = rig.fs.files;
  rig.Script("\x1b");
  EXPECT_FALSE(LoadDiskIndex(rig.p));
  EXPECT_EQ(rig.fs.files, before) << "the start-up touched the other program's commit";

  Other third(rig);
  ChangeResult r = AddDisk(third.p, DiskText("DELTA"), ListOf(Delta, 1));
  EXPECT_EQ(r.outcome, ChangeResult::Outcome::Refused);
  EXPECT_EQ(r.message, CatalogInUseText);
  EXPECT_EQ(WriteRecordInPlace(third.p, 1, CatalogRecord()), CatalogInUseText);
  EXPECT_EQ(rig.fs.files, before);

  // Let go, the leftovers (no marker: a commit that never happened) are dropped by the next hold.
  held.Release();
  EXPECT_TRUE(LoadDiskIndex(rig.p));
  EXPECT_FALSE(rig.Leftovers());
  EXPECT_EQ(rig.Dta(), dta);
}

// A disk added without the screen gives the bytes of the same disk added through option 1.
TEST(StoreInterface, AddDiskWritesWhatOptionOneWrites) {
  CatalogRig byMenu, byCall;
  AddThreeDisks(byMenu);
  AddThreeDisks(byCall);
  byMenu.Add("EPSILON", Epsilon, 1);
  ChangeResult r = AddDisk(byCall.p, DiskText("EPSILON"), ListOf(Epsilon, 1));
  EXPECT_EQ(r.outcome, ChangeResult::Outcome::Done);
  EXPECT_EQ(r.diskNumber, 4);
  EXPECT_FALSE(r.reloaded);
  EXPECT_EQ(byCall.Dta(), byMenu.Dta());
  EXPECT_EQ(byCall.Dt2(), byMenu.Dt2());
  EXPECT_EQ(byCall.p.catalog.DiskIndex, byMenu.p.catalog.DiskIndex);

  // A new catalogue gets its files; descriptions are written when asked.
  CatalogRig fresh;
  fresh.p.catalog.StartNewCatalog = true;
  std::vector<Row> rows = {Label("NOTES"), File("README  .TXT")};
  rows[1].description = "Read this first";
  ASSERT_EQ(AddDisk(fresh.p, DiskIndexText("NOTES", DiskTypeTable[2].name, 354), ListOf(rows, 1), true).outcome,
            ChangeResult::Outcome::Done);
  EXPECT_EQ(fresh.Dta(), LabelRec("NOTES") + Rec("README  .TXT", "NOTES", "", "Read this first", "01/01/87", " 100") +
                             EndRec());
  EXPECT_EQ(fresh.Dt2(), IndexBytes(1, 2, {IndexLine(DiskText("NOTES"), 1, 2)}));
}

TEST(StoreInterface, AddDiskRefusesOrFailsWithoutChangingAnything) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Row> rows;
    bool readOnly;
    ChangeResult::Outcome outcome;
    std::string message;
  };
  const Case cases[] = {
      {"a name in the index", DiskText("BETA"), Delta, false, ChangeResult::Outcome::Refused,
       "Not added: a disk named BETA is in the catalog."},
      {"no rows", DiskText("DELTA"), {}, false, ChangeResult::Outcome::Refused, "Not added: DELTA has no entries."},
      {"a read-only folder", DiskText("DELTA"), Delta, true, ChangeResult::Outcome::Failed,
       "Catalog not changed: C:QZ9.dta cannot be written (read-only)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRig rig;
    AddThreeDisks(rig);
    const std::string dta = rig.Dta(), dt2 = rig.Dt2();
    const DiskIndex index = rig.p.catalog.DiskIndex;
    rig.fs.SetReadOnly("/c", c.readOnly);
    ChangeResult r = AddDisk(rig.p, c.text, ListOf(c.rows, c.rows.empty() ? 0 : 1));
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(rig.Dta(), dta);
    EXPECT_EQ(rig.Dt2(), dt2);
    EXPECT_EQ(rig.p.catalog.DiskIndex, index);
    EXPECT_FALSE(rig.Leftovers());
  }
}

// A merge without the screen gives the bytes of option 1's update, and counts its changes.
TEST(StoreInterface, UpdateDiskMergesAsOptionOneDoes) {
  const std::vector<Row> again = {Label("ALPHA"), File("A1      .COM", " 150"), File("A9      .COM")};
  CatalogRig byMenu, byCall;
  AddThreeDisks(byMenu);
  AddThreeDisks(byCall);
  Describe(byMenu, 2, "TOOLS", "kept across the update");
  Describe(byCall, 2, "TOOLS", "kept across the update");
  byMenu.Update("ALPHA", again, 1);
  ChangeResult r = UpdateDisk(byCall.p, DiskText("ALPHA"), ListOf(again, 1));
  EXPECT_EQ(r.outcome, ChangeResult::Outcome::Done);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.deleted, 1);
  EXPECT_EQ(byCall.Dta(), byMenu.Dta());
  EXPECT_EQ(byCall.Dt2(), byMenu.Dt2());

  ChangeResult missing = UpdateDisk(byCall.p, DiskText("NOSUCH"), ListOf(again, 1));
  EXPECT_EQ(missing.outcome, ChangeResult::Outcome::Refused);
  EXPECT_EQ(missing.message, "Not updated: NOSUCH is not in the catalog.");
}

// One record written in place: its 82 bytes and nothing else; the index is not rewritten.
TEST(StoreInterface, WriteRecordInPlaceChangesThatRecordAlone) {
  CatalogRig rig;
  AddThreeDisks(rig);
  const std::string dta = rig.Dta(), dt2 = rig.Dt2();
  std::optional<CatalogRecord> r = ReadRecordFromFile(rig.p, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(std::string(r->bytes.begin(), r->bytes.end()), FileRec("B1      .COM", "BETA"));
  r->SetCategory("GAMES");
  r->SetDescription("A described file");
  rig.fs.KillAt(0);
  EXPECT_EQ(WriteRecordInPlace(rig.p, 5, *r), "");
  EXPECT_EQ(rig.fs.Count(), 1);
  std::string expected = dta;
  expected.replace(4 * 82, 82, Rec("B1      .COM", "BETA", "GAMES", "A described file", "01/01/87", " 100"));
  EXPECT_EQ(rig.Dta(), expected);
  EXPECT_EQ(rig.Dt2(), dt2);

  EXPECT_EQ(WriteRecordInPlace(rig.p, 8, *r), "record 8 is not in the catalog");
  EXPECT_EQ(WriteRecordInPlace(rig.p, 0, *r), "record 0 is not in the catalog");
  rig.fs.SetReadOnly("/c");
  EXPECT_EQ(WriteRecordInPlace(rig.p, 5, *r), "C:QZ9.dta cannot be written (read-only)");
  EXPECT_EQ(rig.Dta(), expected);
}

// Another program's change to the index is loaded again; the same bytes are not.
TEST(StoreInterface, ReloadIndexIfChangedComparesTheIndexBytes) {
  CatalogRig rig;
  AddThreeDisks(rig);
  Other other(rig);
  ASSERT_TRUE(LoadDiskIndex(other.p));
  {
    CatalogHold hold = HoldCatalog(other.p, LockMode::Shared);
    EXPECT_EQ(ReloadIndexIfChanged(other.p), IndexChange::Unchanged);
  }
  rig.Delete("GAMMA");
  CatalogHold hold = HoldCatalog(other.p, LockMode::Shared);
  EXPECT_EQ(ReloadIndexIfChanged(other.p), IndexChange::Reloaded);
  EXPECT_EQ(other.p.catalog.DiskIndex, rig.p.catalog.DiskIndex);
  EXPECT_EQ(ReloadIndexIfChanged(other.p), IndexChange::Unchanged);
}

}  // namespace
}  // namespace qz9::test
