// Catalogue files damaged by hand or by other programs: an index line that no save could
// write back, a deleted record where the end marker belongs, records without their CR LF.
#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog_rig.h"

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

TEST(PurgeCatalog, TheEndMarkersPlaceKeepsAnEndMarker) {
  struct Case {
    const char* what;
    int recordCount;
    std::string before;
    std::string after;
    int recordCountAfter;
  };
  const std::string a1 = FileRec("A1      .COM", "ALPHA"), a2 = FileRec("A2      .COM", "ALPHA");
  const Case cases[] = {
      {"entries, then a deleted record where the end marker belongs", 2, a1 + a2 + DeletedRec(),
       a1 + a2 + EndRec() + EofRec(), 2},
      {"nothing but deleted records", 1, DeletedRec() + DeletedRec(), EndRec() + EofRec(), 0},
      {"the other deleted mark there", 1, a1 + Rec("OLD     .TXT", "zzzzzzzz", "", "", "01/01/87", "1"),
       a1 + EndRec() + EofRec(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRig rig;
    rig.Put("QZ9.dta", c.before);
    DiskIndex& x = rig.p.catalog.DiskIndex;
    x.diskCount = 1;
    x.recordCount = c.recordCount;
    x.entries[1] = {AlphaText, 1, c.recordCount};
    rig.Put("QZ9.dt2", ToString(FormatIndexFile(x)));
    rig.Purge();
    EXPECT_EQ(rig.Dta(), c.after);
    EXPECT_EQ(x.recordCount, c.recordCountAfter);
    // The index stays loadable: its record count is never below 0.
    EXPECT_EQ(ParseIndexFile(ToBytes(rig.Dt2())).outcome, IndexParse::Outcome::Ok);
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
