// Option 1 as a new user meets it in the README's demo: diskettes read, named and added.
#include <gtest/gtest.h>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

class ReadingDemo : public ::testing::Test {
 protected:
  // The demo started and taken to its menu (Esc at the data-drive prompt: a new catalogue).
  Terminal& Start(std::vector<std::string> extraArgs = {}, int dosVersion = 2) {
    term = std::make_unique<Terminal>(demo.Options(extraArgs));
    ReachMenu(*term, dosVersion);
    return *term;
  }
  // On to the drive prompt of option 1.
  Terminal& StartReading() {
    Terminal& t = Start();
    if (HasFatalFailure()) return t;
    t.Type("1");
    EXPECT_TRUE(ExpectScreen(t, DrivePrompt()));
    return t;
  }
  // The README's first steps: option 1 reads UTILS from drive A into a new catalogue.
  Terminal& StartWithUtils() {
    Terminal& t = Start();
    if (HasFatalFailure()) return t;
    t.Type("1");
    ReadAndName(t, "a", "UTILS");
    if (HasFatalFailure()) return t;
    // The new catalogue's record file is made when the user confirms the data disk.
    EXPECT_TRUE(t.WaitForText(25, 15, DataDiskPrompt)) << t.Describe();
    t.Type(Enter);
    ConfirmAdd(t);
    return t;
  }
  std::string CatalogueFile(const std::string& name) {
    std::string found = ws.Find(demo.work, name);
    return found.empty() ? "" : ws.ReadFile(found);
  }

  Workspace ws;
  Demo demo{ws};
  std::unique_ptr<Terminal> term;
};

TEST_F(ReadingDemo, TheReadmeSessionCataloguesTwoDiskettes) {
  const std::string utils = demo.Image("utils-360.img"), letters = demo.Image("letters-160.img");
  const std::string utilsBefore = ReadHostFile(utils), lettersBefore = ReadHostFile(letters);

  Terminal& t = StartWithUtils();
  ASSERT_FALSE(HasFatalFailure());

  t.Type(CtrlF4);  // LETTERS goes into drive A
  ReadAndName(t, "a", "LETTERS");
  ASSERT_FALSE(HasFatalFailure());
  ConfirmAdd(t);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  EscThenQuit(t);
  ExpectTerminalRestored(t);

  std::string indexName = ws.Find(demo.work, "QZ9.DT2"), recordName = ws.Find(demo.work, "QZ9.DTA");
  ASSERT_FALSE(indexName.empty());
  ASSERT_FALSE(recordName.empty());
  EXPECT_EQ(ws.ReadFile(indexName),
            IndexFile(10, {IndexLine("UTILS", " Double-Sided 9-sect", FreeK(Mdir(utils).bytesFree), 1, 6),
                           IndexLine("LETTERS", " Single-Sided 8-sect", FreeK(Mdir(letters).bytesFree), 7, 10)}));
  std::string expected = LabelledDiskRecords(utils, "UTILS") + LabelledDiskRecords(letters, "LETTERS") + EndMarker();
  std::string actual = ws.ReadFile(recordName);
  EXPECT_EQ(actual.size(), 11u * 82u);
  for (std::size_t r = 0; r * 82 < std::max(expected.size(), actual.size()); ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    EXPECT_EQ(actual.substr(r * 82, 82), expected.substr(r * 82, 82));
  }

  // Reading never writes to a diskette.
  EXPECT_TRUE(ReadHostFile(utils) == utilsBefore);
  EXPECT_TRUE(ReadHostFile(letters) == lettersBefore);
}

TEST_F(ReadingDemo, UnderDos1ANineSectorDiskShowsItsListingAndTheWarning) {
  const std::string recipes = demo.Image("recipes-180.img");
  Terminal& t = Start({"--dos", "1"}, 1);
  ASSERT_FALSE(HasFatalFailure());
  t.Type(CtrlF4);
  t.Type(CtrlF4);  // the third diskette of drive A: 180 KB, no label
  t.Type("1");
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  t.Type("a");
  // Each entry as the directory holds it, from column 23; then the warning and a pause.
  std::vector<Placed> listing;
  int row = 1;
  for (const auto& e : Mdir(recipes).entries) {
    std::string size = std::to_string(e.size);
    listing.push_back({row++, 23, StoredName(e) + "      " + e.date + "  " + RightJustify(size, 7)});
  }
  listing.push_back({row + 1, 1, "Warning: You are reading a 9-sector disk under DOS 1."});
  listing.push_back({row + 2, 1, "File directory entries 49-64 cannot be read.  See documentation."});
  listing.push_back({row + 3, 20, PauseText});
  ASSERT_TRUE(ExpectScreen(t, ScreenOf(listing)));
  t.Type(Enter);
  // No label and an empty catalogue: no proposal.
  ASSERT_TRUE(ExpectScreen(t, NamePrompt("")));
  t.Type("recipes\r");
  ASSERT_TRUE(t.WaitForText(25, 15, DataDiskPrompt)) << t.Describe();
  t.Type(Enter);
  ConfirmAdd(t);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  EscThenQuit(t);

  // Under DOS 1 the free space is the capacity less the clusters used (none: both files are
  // under a tenth of a 512-byte cluster).
  EXPECT_EQ(CatalogueFile("QZ9.DT2"), IndexFile(2, {IndexLine("RECIPES", " Single-Sided 9-sect", 180, 1, 2)}));
  std::string records;
  for (const auto& e : Mdir(recipes).entries) records += Record(StoredName(e), "RECIPES", "", "", e.date, SizeField(e.size));
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), records + EndMarker());
}

TEST_F(ReadingDemo, ADiskWithMoreThan64RootEntriesIsReadWhole) {
  const std::string archive = demo.Image("archive-320.img");
  Terminal& t = Start();
  ASSERT_FALSE(HasFatalFailure());
  t.Type("1");
  AddDisk(t, "b", "ARCHIVE", true);
  ASSERT_FALSE(HasFatalFailure());
  EscThenQuit(t);

  ASSERT_EQ(Mdir(archive).entries.size(), 80u);
  EXPECT_EQ(CatalogueFile("QZ9.DT2"),
            IndexFile(81, {IndexLine("ARCHIVE", " Double-Sided 8-sect", FreeK(Mdir(archive).bytesFree), 1, 81)}));
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), LabelledDiskRecords(archive, "ARCHIVE") + EndMarker());
}

TEST_F(ReadingDemo, ATallerTerminalNamesTheDiskettesInTheDrivesBelowTheScreen) {
  term = std::make_unique<Terminal>([&] {
    RunOptions options = demo.Options();
    options.rows = 30;
    return options;
  }());
  Terminal& t = *term;
  ReachMenu(t);
  ASSERT_FALSE(HasFatalFailure());
  auto status = [&] { return t.ScreenRow(26); };
  ASSERT_TRUE(t.WaitFor([&] { return status().find("utils-360.img") != std::string::npos; })) << t.Describe();
  EXPECT_NE(status().find("archive-320.img"), std::string::npos) << status();
  t.Type(CtrlF4);
  EXPECT_TRUE(t.WaitFor([&] { return status().find("letters-160.img") != std::string::npos; })) << t.Describe();
  t.Type(CtrlF4);
  EXPECT_TRUE(t.WaitFor([&] { return status().find("recipes-180.img") != std::string::npos; })) << t.Describe();
  t.Type(CtrlF4);  // and round to the first again
  EXPECT_TRUE(t.WaitFor([&] { return status().find("utils-360.img") != std::string::npos; })) << t.Describe();
  EXPECT_NE(status().find("archive-320.img"), std::string::npos) << "drive B holds one diskette";
  EXPECT_EQ(Top25(t), MenuScreen());  // the disk change never reaches the menu
  QuitFromMenu(t);
}

TEST_F(ReadingDemo, EscAtTheDrivePromptReadsNothing) {
  Terminal& t = StartReading();
  ASSERT_FALSE(HasFatalFailure());
  // Drives outside A to D draw the prompt again.
  t.Type("e");
  t.Settle();
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  EscThenQuit(t);
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), "");
  EXPECT_EQ(CatalogueFile("QZ9.DT2"), "");
}

TEST_F(ReadingDemo, AnEmptyDriveIsReportedBitByBit) {
  Terminal& t = StartReading();
  ASSERT_FALSE(HasFatalFailure());
  t.Type("d");  // no diskette drive D
  ASSERT_TRUE(t.WaitForText(12, 15, "Error reading drive D:  Drive did not respond")) << t.Describe();
  ASSERT_TRUE(t.WaitForText(25, 29, PauseText)) << t.Describe();
  TypeEsc(t);  // Esc at the last pause ends the reading
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
}

TEST_F(ReadingDemo, AFailedReadAsksForTheDriveAgainAndLeavesTheCatalogue) {
  Terminal& t = StartWithUtils();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  const std::string index = CatalogueFile("QZ9.DT2"), records = CatalogueFile("QZ9.DTA");
  // Drive D holds no diskette: after the pause the drive is asked again, and the keys that
  // would have named and updated UTILS change nothing.
  t.Type("d");
  ASSERT_TRUE(t.WaitForText(12, 15, "Error reading drive D:  Drive did not respond")) << t.Describe();
  ASSERT_TRUE(t.WaitForText(25, 29, PauseText)) << t.Describe();
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  t.Type("e");
  t.Settle();
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  EscThenQuit(t);
  EXPECT_EQ(CatalogueFile("QZ9.DT2"), index);
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), records);
}

}  // namespace
}  // namespace qz9::e2e
