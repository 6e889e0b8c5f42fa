// Start-up's search for the catalogue: a missing index, a new catalogue, an index on another drive.
#include <gtest/gtest.h>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

const std::string DataDrivePrompt =
    ScreenOf({{12, 20, "Drive containing QZ9: "}, {13, 20, "(Press Esc if starting a new file.)"}});

TEST(CatalogStartUp, WithoutAnIndexEscBeginsANewCatalogue) {
  Workspace ws;
  ws.PlaceParameterFile("c");
  Terminal t(ProgramIn(ws));
  ASSERT_TRUE(ExpectScreen(t, DataDrivePrompt));
  EXPECT_EQ(t.PcForeground(13, 27), 14) << "Esc in the highlight colour";
  EXPECT_EQ(t.PcForeground(13, 20), 7);
  EXPECT_EQ(t.PcBackground(12, 20), 1);
  EXPECT_TRUE(t.WaitFor([&] { return t.Cursor() == std::pair{12, 42}; })) << t.Describe();
  TypeEsc(t);
  ASSERT_TRUE(ExpectScreen(t, TitleScreen()));
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
  // An empty catalogue: option 6 lists no disk.
  t.Type("6");
  ASSERT_TRUE(ExpectScreen(t, DiskNamesScreen({})));
  t.Type(Enter);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
  // Nothing is written before a disk is added.
  EXPECT_FALSE(ws.Exists("c/QZ9.DT2"));
  EXPECT_FALSE(ws.Exists("c/QZ9.DTA"));
  EXPECT_FALSE(ws.Exists("c/QZ9.dt2"));
  EXPECT_FALSE(ws.Exists("c/QZ9.dta"));
}

TEST(CatalogStartUp, AnIndexOnAnotherDriveIsLoadedFromTheDriveNamed) {
  Workspace ws;
  ws.PlaceParameterFile("c");
  std::string games = IndexLine("GAMES", " Double-Sided 9-sect", 123, 1, 2);
  std::string letters = IndexLine("LETTERS", " Single-Sided 8-sect", 5, 3, 3);
  const std::string index = IndexFile(3, {letters, games});
  const std::string records = Record("PACMAN  .EXE", "GAMES", "", "", "05/04/86", " 40000") +
                              Record("CHESS   .EXE", "GAMES", "", "", "05/04/86", " 30000") +
                              Record("MOTHER  .LTR", "LETTERS", "", "", "05/04/86", " 38") + EndMarker();
  ws.WriteFile("b/QZ9.DT2", index);
  ws.WriteFile("b/QZ9.DTA", records);
  Terminal t(ProgramIn(ws, {"--drive", "B=" + ws.PathOf("b")}));
  ASSERT_TRUE(ExpectScreen(t, DataDrivePrompt));
  // A drive that has no index brings the prompt back; then b finds it.
  t.Type("d");
  t.Settle();
  ASSERT_TRUE(ExpectScreen(t, DataDrivePrompt));
  t.Type("b");
  ASSERT_TRUE(ExpectScreen(t, TitleScreen()));
  t.Type(Enter);
  ASSERT_TRUE(ExpectScreen(t, MenuScreen()));
  t.Type("6");
  // The names come sorted; each is the 38 characters of its index line.
  ASSERT_TRUE(ExpectScreen(t, DiskNamesScreen({games.substr(1, 38), letters.substr(1, 38)})));
  t.Type(Enter);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
  EXPECT_EQ(ws.ReadFile("b/QZ9.DT2"), index);
  EXPECT_EQ(ws.ReadFile("b/QZ9.DTA"), records);
}

}  // namespace
}  // namespace qz9::e2e
