// Catalogue files damaged by hand or by other programs: an index line that no save could
// write back, files that do not fit together, records without their CR LF.
#include <gtest/gtest.h>

#include "store/catalog.h"
#include "catalog_rig.h"
#include "app/catalog_screens.h"

namespace qz9::test {
namespace {

const std::string AlphaText = "ALPHA    Double-Sided 9-sect 354K free";

TEST(IndexFile, AQuoteInsideAnUnquotedLineIsDamage) {
  struct Case {
    std::string bytes;
    std::string error;  // empty: the index loads
  };
  const Case cases[] = {
      {"1\r\n0\r\nPH \"LAA\r\n\x1A", "disk line 1 holds a double quote"},
      {"2\r\n0\r\n\"ONE\"\r\nTW\"O,\r\n\x1A", "disk line 2 holds a double quote"},
      // After a quoted line's closing quote the rest of the line is passed over.
      {"1\r\n0\r\n\"ABC\"D\"E\r\n\x1A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    IndexParse r = ParseIndexFile(ToBytes(c.bytes));
    EXPECT_EQ(r.outcome, c.error.empty() ? IndexParse::Outcome::Ok : IndexParse::Outcome::Damaged);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(IndexFile, AQuotedNameStopsTheStartUpAndChangesNoFile) {
  CatalogRig rig;
  const std::string damaged = "1\r\n3\r\nPH \"LAA Double-Sided 9-sect 354K free    1    3\r\n\x1A";
  rig.Put("QZ9.dt2", damaged);
  try {
    LoadDiskIndex(rig.p);
    FAIL() << "no fatal";
  } catch (const FatalCalled& e) {
    EXPECT_EQ(std::string(e.what()), "C:QZ9.dt2: the index file is damaged: disk line 1 holds a double quote");
  }
  EXPECT_EQ(rig.Dt2(), damaged);
}

// An index that does not fit its record file stops the start-up naming the file, before any
// change: a record count below the ranges (an add would overwrite other disks' records), a
// truncated or empty record file, an end marker missing from its place, a count far past the
// file (which an add grew by blank records), and a record file of LF-only lines.
TEST(CatalogueFiles, FilesThatDoNotFitStopTheStartUpAndChangeNothing) {
  struct Case {
    const char* what;
    int recordCount;
    int lastRecord;  // of the one disk, from record 1
    std::string records;
    std::string message;
  };
  const std::string a1 = FileRec("A1      .COM", "ALPHA"), a2 = FileRec("A2      .COM", "ALPHA");
  const std::string dta = "C:QZ9.dta: the record file does not fit the index C:QZ9.dt2: ";
  std::string eightySeven;
  for (int n = 1; n <= 87; ++n) eightySeven += a1;
  eightySeven += EndRec();
  std::string lfOnly = a1.substr(0, 80) + "\n" + a2.substr(0, 80) + "\n" + EndRec().substr(0, 80) + "\n";
  const Case cases[] = {
      {"a deleted record where the end marker belongs", 2, 2, a1 + a2 + DeletedRec(),
       dta + "record 3 is not the end marker after the 2 records the index counts"},
      {"nothing but deleted records", 1, 1, DeletedRec() + DeletedRec(),
       dta + "record 2 is not the end marker after the 1 records the index counts"},
      {"the other deleted mark there", 1, 1, a1 + Rec("OLD     .TXT", "zzzzzzzz", "", "", "01/01/87", "1"),
       dta + "record 2 is not the end marker after the 1 records the index counts"},
      {"a record count below the ranges", 1, 2, a1 + EndRec() + a2,
       "C:QZ9.dt2: the index file is damaged: disk line 1 has records up to 2, past the record count 1"},
      {"a truncated record file", 2, 2, a1 + a2.substr(0, 40),
       dta + "it ends before record 3, the end marker after the 2 records the index counts"},
      {"an empty record file", 2, 2, "", dta + "it ends before record 3, the end marker after the 2 records the index counts"},
      {"a count of 5000 on an 87-record file", 5000, 87, eightySeven,
       dta + "it ends before record 5001, the end marker after the 5000 records the index counts"},
      {"LF-only lines", 2, 2, lfOnly, "C:QZ9.dta: the record file is damaged: its lines end in LF alone, not CR LF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRig rig;
    const std::string dt2 = IndexBytes(1, c.recordCount, {IndexLine(AlphaText, 1, c.lastRecord)});
    rig.Put("QZ9.dta", c.records);
    rig.Put("QZ9.dt2", dt2);
    rig.fs.KillAt(0);
    try {
      LoadDiskIndex(rig.p);
      ADD_FAILURE() << "the start-up went on";
    } catch (const FatalCalled& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(rig.Dta(), c.records);
    EXPECT_EQ(rig.Dt2(), dt2);
    EXPECT_EQ(rig.fs.Count(), 0) << "something was written";
  }
}

// The same checks meet files changed by another program after the start: at the reload before
// a change, and at the open of a record file replaced by one of LF-only lines.
TEST(CatalogueFiles, FilesChangedAfterTheStartAreCheckedBeforeAChange) {
  const std::string a1 = FileRec("A1      .COM", "ALPHA");
  {
    SCOPED_TRACE("an index whose count another program set past the record file");
    CatalogRig rig;
    AddThreeDisks(rig);
    const std::string dta = rig.Dta();
    const std::string dt2 = IndexBytes(1, 400, {IndexLine(AlphaText, 1, 3)});
    rig.Put("QZ9.dt2", dt2);
    EXPECT_THROW(rig.Add("DELTA", {Label("DELTA")}, 1), FatalCalled);
    EXPECT_EQ(rig.Dta(), dta);
    EXPECT_EQ(rig.Dt2(), dt2);
  }
  {
    SCOPED_TRACE("a record file of LF-only lines");
    CatalogRig rig;
    AddThreeDisks(rig);
    const std::string dt2 = rig.Dt2();
    std::string lfOnly;
    for (int n = 0; n < 8; ++n) lfOnly += a1.substr(0, 80) + "\n";
    rig.Put("QZ9.dta", lfOnly);
    try {
      rig.Add("DELTA", {Label("DELTA")}, 1);
      ADD_FAILURE() << "the add went on";
    } catch (const FatalCalled& e) {
      EXPECT_EQ(std::string(e.what()), "C:QZ9.dta: the record file is damaged: its lines end in LF alone, not CR LF");
    }
    EXPECT_EQ(rig.Dta(), lfOnly);
    EXPECT_EQ(rig.Dt2(), dt2);
  }
}

TEST(UpdateDiskListing, RecordsWrittenAfterADamagedOneEndInCrLf) {
  CatalogRig rig;
  std::string label = LabelRec("ALPHA");
  label.replace(80, 2, "XT");  // the line end of a record shifted by another program
  rig.Put("QZ9.dta", label + EndRec());
  DiskIndex& x = rig.p.catalog.DiskIndex;
  x.diskCount = 1;
  x.recordCount = 1;
  x.entries[1] = {AlphaText, 1, 1};
  rig.Put("QZ9.dt2", ToString(FormatIndexFile(x)));
  rig.Update("ALPHA", {Label("ALPHA"), File("NEW     .COM")}, 1);
  EXPECT_EQ(rig.Dta(), LabelRec("ALPHA") + FileRec("NEW     .COM", "ALPHA") + EndRec());
  EXPECT_EQ(x.recordCount, 2);
}

}  // namespace
}  // namespace qz9::test
