// Re-reading a changed diskette (the merge), deleting a disk and purging, in one demo catalogue,
// with the catalogue files checked byte for byte after each step.
#include <gtest/gtest.h>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

// Cuts the bytes into 82-byte records and drops a shorter tail, so a damaged length does not show
// in the result; callers that care compare the size as well.
std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + 82 <= bytes.size(); at += 82) out.push_back(bytes.substr(at, 82));
  return out;
}

std::string Join(const std::vector<std::string>& records) {
  std::string out;
  for (const auto& r : records) out += r;
  return out;
}

// Compares the total size first, because a partial last record would vanish in the split. The loop
// then runs to the longer of the two lists, so a missing or surplus record is reported by its
// one-based number against "(none)".
void ExpectRecords(const std::string& actual, const std::vector<std::string>& expected) {
  std::vector<std::string> got = Records(actual);
  EXPECT_EQ(actual.size(), expected.size() * 82);
  for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < expected.size() ? expected[i] : "(none)");
  }
}

TEST(Maintenance, UpdateAChangedDiskThenDeleteAnotherThenPurge) {
  Workspace ws;
  Demo demo(ws);
  const std::string utils = demo.Image("utils-360.img"), letters = demo.Image("letters-160.img");
  const std::string utilsType = " Double-Sided 9-sect", lettersType = " Single-Sided 8-sect";
  const std::vector<std::string> utilsRecords = Records(LabelledDiskRecords(utils, "UTILS"));
  const std::vector<std::string> lettersRecords = Records(LabelledDiskRecords(letters, "LETTERS"));
  const long lettersFree = FreeK(Mdir(letters).bytesFree);
  ASSERT_EQ(utilsRecords.size(), 6u);
  ASSERT_EQ(utilsRecords[5].substr(0, 12), "SORT    .DOC");
  {
    Terminal t(demo.Options());
    ReachMenu(t);
    ASSERT_FALSE(HasFatalFailure());
    CatalogueUtilsAndLetters(t);
    ASSERT_FALSE(HasFatalFailure());
    QuitFromMenu(t);
  }
  auto index = [&] { return ws.ReadFile(ws.Find(demo.work, "QZ9.DT2")); };
  auto records = [&] { return ws.ReadFile(ws.Find(demo.work, "QZ9.DTA")); };
  // The collection file's paths of a disk, and those mdir lists on its image.
  auto rows = [&](const std::string& disk) {
    return RunCommand("sqlite3 -batch " + ShellQuote(ws.PathOf(demo.work + "/QZ9.db")) + " " +
                      ShellQuote("SELECT path FROM files WHERE disk = '" + disk + "' ORDER BY path"))
        .output;
  };
  auto listed = [&](const std::string& image) {
    return RunCommand("mdir -/ -a -b -i " + ShellQuote(image) + " | sed -n 's|^::/||p' | sed 's|/$||; s|/|\\\\|g' | LC_ALL=C sort")
        .output;
  };
  // Option 1's adds from an image drive wrote the disks' rows.
  EXPECT_NE(rows("UTILS").find("SORT.DOC\n"), std::string::npos) << rows("UTILS");
  EXPECT_EQ(rows("UTILS"), listed(utils));
  EXPECT_EQ(rows("LETTERS"), listed(letters));

  // The diskette changes outside the program: one file goes, one comes.
  const std::string note = "A note added later.\r\n";
  ws.WriteFile("NEW.TXT", note);
  CommandResult changed = RunCommand("mdel -i " + ShellQuote(utils) + " ::SORT.DOC && touch -d '1986-05-04 12:00:00' " +
                                     ShellQuote(ws.PathOf("NEW.TXT")) + " && mcopy -m -i " + ShellQuote(utils) + " " +
                                     ShellQuote(ws.PathOf("NEW.TXT")) + " ::NEW.TXT");
  ASSERT_EQ(changed.status, 0) << changed.output;
  const long utilsFree = FreeK(Mdir(utils).bytesFree);
  const std::string added = Record("NEW     .TXT", "UTILS", "", "", "05/04/86", SizeField(static_cast<long>(note.size())));

  Terminal t(demo.Options());
  ReachMenu(t);  // the catalogue is found on drive C: no prompt
  ASSERT_FALSE(HasFatalFailure());

  // Option 1 under a name in use: choice 2 merges.
  t.Type("1");
  ReadAndName(t, "a", "UTILS");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ExpectScreen(t, ScreenOf({{10, 27, "Name already used."},
                                        {12, 15, "1  Delete entries in QZ9 for UTILS"},
                                        {13, 15, "2  Update the listing in QZ9 for UTILS"},
                                        {14, 15, "3  Enter another disk name"}})));
  t.Type("2");
  std::vector<Placed> results = {{1, 31, "Updating UTILS"}};
  for (int i = 0; i < 5; ++i) results.push_back({i + 2, 1, utilsRecords[static_cast<std::size_t>(i)].substr(0, 12) + " no chng"});
  results.push_back({7, 1, "SORT    .DOC deleted"});
  results.push_back({8, 1, "NEW     .TXT added"});
  results.push_back({25, 29, PauseText});
  ASSERT_TRUE(ExpectScreen(t, ScreenOf(results)));
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  TypeEsc(t);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();

  std::vector<std::string> expected(utilsRecords.begin(), utilsRecords.begin() + 5);
  expected.push_back(DeletedRecord());
  expected.insert(expected.end(), lettersRecords.begin(), lettersRecords.end());
  expected.push_back(added);
  expected.push_back(EndMarker());
  {
    SCOPED_TRACE("after the update");
    ExpectRecords(records(), expected);
    EXPECT_EQ(index(), IndexFile(11, {IndexLine("UTILS", utilsType, utilsFree, 1, 11),
                                      IndexLine("LETTERS", lettersType, lettersFree, 7, 10)}));
    EXPECT_NE(rows("UTILS").find("NEW.TXT\n"), std::string::npos) << rows("UTILS");
    EXPECT_EQ(rows("UTILS"), listed(utils));
  }

  // Option 4: LETTERS is deleted; its records are marked, the others stay.
  t.Type("4");
  ASSERT_TRUE(t.WaitForText(10, 30, "Disk name:  UTILS")) << t.Describe();
  t.Type("letters\r");
  ASSERT_TRUE(t.WaitFor([&] {
    return t.ScreenText().find("Delete files already in the catalog with the disk name of LETTERS  (Y/N)") !=
           std::string::npos;
  })) << t.Describe();
  EXPECT_NE(t.ScreenText().find("Verify -"), std::string::npos);
  t.Type("y");
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  for (std::size_t i = 6; i < 10; ++i) expected[i] = DeletedRecord();
  {
    SCOPED_TRACE("after the delete");
    ExpectRecords(records(), expected);
    EXPECT_EQ(index(), IndexFile(11, {IndexLine("UTILS", utilsType, utilsFree, 1, 11)}));
    // The deleted disk's rows went with it.
    EXPECT_EQ(rows("LETTERS"), "");
    EXPECT_EQ(RunCommand("sqlite3 -batch " + ShellQuote(ws.PathOf(demo.work + "/QZ9.db")) + " 'SELECT name FROM disks'").output,
              "UTILS\n");
    EXPECT_EQ(rows("UTILS"), listed(utils));
  }

  // Option 8: the kept records move down, the end marker follows them, then the code-26
  // record; the file keeps its length.
  std::vector<std::string> purged(utilsRecords.begin(), utilsRecords.begin() + 5);
  purged.push_back(added);
  purged.push_back(EndMarker());
  purged.push_back(PurgeEndRecord());
  purged.insert(purged.end(), expected.begin() + 8, expected.end());  // the stale rest
  // The purge asks nothing: the menu is back once the files are written.
  t.Type("8");
  EXPECT_TRUE(t.WaitFor([&] { return records() == Join(purged); })) << t.Describe();
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
  {
    SCOPED_TRACE("after the purge");
    ExpectRecords(records(), purged);
    EXPECT_EQ(index(), IndexFile(6, {IndexLine("UTILS", utilsType, utilsFree, 1, 6)}));
  }
  EXPECT_EQ(purged.size(), 12u);
}

}  // namespace
}  // namespace qz9::e2e
