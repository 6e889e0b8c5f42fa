// The host attacked as a careful tester would: symlinks planted at the names the program writes
// and reads, FIFOs where files or images are expected, a printer command that never ends, and a
// companion whose first name cannot be started. Each run has its time limit, so a program that
// blocks fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* OutsideBytes = "outside the mapped folders\n";

class Harden : public ::testing::Test {
 protected:
  void SetUp() override { ws.Folder("outside"); }

  // The demo at its menu; with catalogue, UTILS and LETTERS are added first.
  void Start(bool catalogue, std::vector<std::string> extraArgs = {}) {
    t = std::make_unique<Terminal>(demo.Options(extraArgs));
    ReachMenu(*t);
    if (HasFatalFailure() || !catalogue) return;
    CatalogueUtilsAndLetters(*t);
  }
  // A first session that makes the demo catalogue and ends.
  void MakeCatalogue() {
    Start(true);
    if (HasFatalFailure()) return;
    QuitFromMenu(*t);
    t.reset();
  }
  std::string Work(const std::string& name) const { return ws.PathOf(demo.work + "/" + name); }
  std::string Outside(const std::string& name) const { return ws.PathOf("outside/" + name); }
  static bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  static bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }
  // Option 5 on UTILS up to the point where its record file is opened.
  void ShowUtils() {
    t->Type("5");
    ASSERT_TRUE(t->WaitForText(10, 30, "Disk name:  UTILS")) << t->Describe();
    t->Type(Enter);
  }

  Workspace ws;
  Demo demo{ws};
  std::unique_ptr<Terminal> t;
};

// Symlinks to files outside, planted at the temporary name of every file a save writes (the
// atomic replace's NAME.qz9-new beside each catalogue file), some to existing files and some
// dangling: the saves go on, the outside files stay as they were and none is created.
TEST_F(Harden, TemporariesNeverWriteThroughPlantedLinks) {
  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  const char* names[] = {"QZ9.dta", "QZ9.dt2", "QZ9.dt$", "QZ9.di$", "QZ9.dtc"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    std::string target = Outside(names[i]);
    if (i % 2 == 0) ws.WriteFile("outside/" + std::string(names[i]), OutsideBytes);
    ASSERT_EQ(::symlink(target.c_str(), (Work(names[i]) + ".qz9-new").c_str()), 0);
  }
  CatalogueUtilsAndLetters(*t);
  ASSERT_FALSE(HasFatalFailure());
  QuitFromMenu(*t);

  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    if (i % 2 == 0) EXPECT_EQ(ReadHostFile(Outside(names[i])), OutsideBytes);
    else EXPECT_FALSE(Exists(Outside(names[i]))) << "created through a dangling link";
  }
  for (const char* name : {"QZ9.dta", "QZ9.dt2"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsLink(Work(name)));
  }
  std::string index = ReadHostFile(Work("QZ9.dt2"));
  EXPECT_NE(index.find("UTILS"), std::string::npos) << index;
  EXPECT_NE(index.find("LETTERS"), std::string::npos) << index;
  EXPECT_EQ(ReadHostFile(Work("QZ9.dta")).size() % 82, 0u);
}

// What a killed save leaves of our own temporaries is removed at start; names that only look
// alike, and a folder of that name, are left alone.
TEST_F(Harden, StrayTemporariesAreRemovedAtStart) {
  ws.WriteFile("outside/QZ9.dta", OutsideBytes);
  ws.WriteFile(demo.work + "/QZ9.dt2.qz9-new", "half an index");
  ASSERT_EQ(::symlink(Outside("QZ9.dta").c_str(), Work("QZ9.dta.qz9-new").c_str()), 0);
  ASSERT_EQ(::mkfifo(Work("QZ9-PGM.DTA.qz9-new").c_str(), 0644), 0);
  const char* kept[] = {"QZ9.dt2.qz9-new.keep", "NOTES.qz9-newer", "qz9-new"};
  for (const char* name : kept) ws.WriteFile(demo.work + "/" + name, "mine");
  ws.Folder(demo.work + "/OLD.qz9-new");

  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  QuitFromMenu(*t);

  for (const char* name : {"QZ9.dt2.qz9-new", "QZ9.dta.qz9-new", "QZ9-PGM.DTA.qz9-new"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Exists(Work(name)));
  }
  for (const char* name : kept) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadHostFile(Work(name)), "mine");
  }
  EXPECT_TRUE(fs::is_directory(Work("OLD.qz9-new")));
  EXPECT_EQ(ReadHostFile(Outside("QZ9.dta")), OutsideBytes);
}

// A catalogue file that is a symlink leading out of the data folder reads as missing: option 5
// asks for the data disk instead of showing what lies outside, and nothing outside changes. A
// link that stays inside the folder works.
TEST_F(Harden, LinksOutOfTheDataFolderAreNotFollowed) {
  MakeCatalogue();
  ASSERT_FALSE(HasFatalFailure());
  const std::string records = ReadHostFile(Work("QZ9.dta"));
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(::rename(Work("QZ9.dta").c_str(), Outside("QZ9.dta").c_str()), 0);
  ws.WriteFile(demo.work + "/KEPT.DTA", records);

  struct Case {
    const char* what;
    std::string target;
    bool shown;
  } cases[] = {
      {"absolute link out", Outside("QZ9.dta"), false},
      {"relative link out", "../../outside/QZ9.dta", false},
      {"link inside the folder", "KEPT.DTA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Work("QZ9.dta"));
    ASSERT_EQ(::symlink(c.target.c_str(), Work("QZ9.dta").c_str()), 0);
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    ShowUtils();
    ASSERT_FALSE(HasFatalFailure());
    if (c.shown) {
      ASSERT_TRUE(t->WaitForText(1, 30, "Contents of UTILS")) << t->Describe();
      ASSERT_TRUE(t->WaitForText(25, 31, "Print hardcopy? (Y/N)")) << t->Describe();
      t->Type("n");
    } else {
      ASSERT_TRUE(t->WaitForText(25, 15, DataDiskPrompt)) << t->Describe();
      EXPECT_EQ(t->ScreenText().find("Contents of UTILS"), std::string::npos);
      TypeEsc(*t);
    }
    ASSERT_TRUE(BackAtMenu(*t)) << t->Describe();
    QuitFromMenu(*t);
    t.reset();
    EXPECT_EQ(ReadHostFile(Outside("QZ9.dta")), records);
    EXPECT_EQ(ReadHostFile(Work("KEPT.DTA")), records);
  }

  // The index linked out: start-up asks for the data drive as for a missing index, and Esc
  // there starts no new catalogue over the record file's records.
  ASSERT_EQ(::rename(Work("QZ9.dt2").c_str(), Outside("QZ9.dt2").c_str()), 0);
  ASSERT_EQ(::symlink(Outside("QZ9.dt2").c_str(), Work("QZ9.dt2").c_str()), 0);
  const std::string index = ReadHostFile(Outside("QZ9.dt2"));
  t = std::make_unique<Terminal>(demo.Options({}));
  ASSERT_TRUE(t->WaitForText(12, 20, "Drive containing QZ9")) << "the index outside was read\n" << t->Describe();
  TypeEsc(*t);
  ASSERT_TRUE(t->WaitForExit()) << t->Describe();
  EXPECT_NE(t->ScreenText().find("QZ9.dta holds records but its index QZ9.dt2 is missing"), std::string::npos)
      << t->Describe();
  EXPECT_TRUE(WIFEXITED(t->WaitStatus()) && WEXITSTATUS(t->WaitStatus()) != 0);
  EXPECT_EQ(ReadHostFile(Outside("QZ9.dt2")), index);
  EXPECT_EQ(ReadHostFile(Work("KEPT.DTA")), records);
}

// A catalogue file that is a FIFO is refused at once: start-up asks for the data drive instead
// of waiting for a writer, and option 5 asks for the data disk.
TEST_F(Harden, AFifoAsACatalogueFileDoesNotBlock) {
  MakeCatalogue();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(::rename(Work("QZ9.dta").c_str(), Work("QZ9.dta.saved").c_str()), 0);
  ASSERT_EQ(::mkfifo(Work("QZ9.dta").c_str(), 0644), 0);
  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  ShowUtils();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(t->WaitForText(25, 15, DataDiskPrompt)) << t->Describe();
  TypeEsc(*t);
  ASSERT_TRUE(BackAtMenu(*t)) << t->Describe();
  QuitFromMenu(*t);
  t.reset();

  ASSERT_EQ(::rename(Work("QZ9.dt2").c_str(), Work("QZ9.dt2.saved").c_str()), 0);
  ASSERT_EQ(::mkfifo(Work("QZ9.dt2").c_str(), 0644), 0);
  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(t->Transcript().find("Drive containing QZ9"), std::string::npos);
  QuitFromMenu(*t);
}

// The image of drive A replaced by a FIFO while the program runs: the read reports a drive
// that did not respond, and Ctrl-C ends the program.
TEST_F(Harden, AnImageReplacedByAFifoDoesNotBlock) {
  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  std::string image = demo.Image("utils-360.img");
  ASSERT_EQ(::rename(image.c_str(), (image + ".saved").c_str()), 0);
  ASSERT_EQ(::mkfifo(image.c_str(), 0644), 0);
  t->Type("1");
  ASSERT_TRUE(ExpectScreen(*t, DrivePrompt()));
  t->Type("a");
  ASSERT_TRUE(t->WaitForText(12, 15, "Error reading drive A:  Drive did not respond")) << t->Describe();
  t->Type(CtrlC);
  ASSERT_TRUE(t->WaitForExit()) << t->Describe();
  ASSERT_TRUE(WIFEXITED(t->WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(t->WaitStatus()), 130);
  ExpectTerminalRestored(*t);
}

// A FIFO as the printer is refused with the printer message; nothing waits for a reader.
TEST_F(Harden, AFifoAsThePrinterIsRefused) {
  ASSERT_EQ(::mkfifo(ws.PathOf("printer.fifo").c_str(), 0644), 0);
  Start(true, {"--printer", ws.PathOf("printer.fifo")});
  ASSERT_FALSE(HasFatalFailure());
  ShowUtils();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(t->WaitForText(25, 31, "Print hardcopy? (Y/N)")) << t->Describe();
  t->Type("y");
  ASSERT_TRUE(t->WaitFor([&] { return t->ScreenText().find("The printer cannot be opened") != std::string::npos; }))
      << t->Describe();
  t->Type(Enter);
  ASSERT_TRUE(BackAtMenu(*t)) << t->Describe();
  QuitFromMenu(*t);
}

// A printer command that takes its bytes but does not end: while the program waits for it,
// Ctrl-C ends the program at once with the terminal given back.
TEST_F(Harden, CtrlCEndsTheWaitForAPrinterCommand) {
  Start(true, {"--printer", "|sleep 60"});
  ASSERT_FALSE(HasFatalFailure());
  ShowUtils();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(t->WaitForText(25, 31, "Print hardcopy? (Y/N)")) << t->Describe();
  t->Type("y");
  ASSERT_TRUE(t->WaitForText(25, 31, "    printing...")) << t->Describe();
  t->Pump(500);  // the listing is in the pipe; the program waits for the command to end
  ASSERT_FALSE(t->Exited());
  t->Type(CtrlC);
  // The command's own time limit is ten seconds; the break must not wait for it.
  ASSERT_TRUE(t->WaitForExit(8000)) << t->Describe();
  ASSERT_TRUE(WIFEXITED(t->WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(t->WaitStatus()), 130);
  ExpectTerminalRestored(*t);
}

// A QZ9-SORT.EXE that cannot be started does not hide the host program QZ9-SORT beside it.
TEST_F(Harden, TheNextProgramNameIsTriedWhenOneCannotStart) {
  ws.WriteFile("b/QZ9-SORT.EXE", "MZ not for this host");
  ASSERT_EQ(::chmod(ws.PathOf("b/QZ9-SORT.EXE").c_str(), 0644), 0);
  ws.WriteFile("b/QZ9-SORT", "#!/bin/sh\nprintf 'sort program started\\n'\n");
  ASSERT_EQ(::chmod(ws.PathOf("b/QZ9-SORT").c_str(), 0755), 0);
  ws.PlaceParameterFile("c", {{12, "B:"}});
  ws.PlaceEmptyIndex("c");
  RunOptions options = ProgramIn(ws, {"--drive", "B=" + ws.PathOf("b")});
  t = std::make_unique<Terminal>(options);
  ReachMenu(*t);
  ASSERT_FALSE(HasFatalFailure());
  t->Type("7");
  ASSERT_TRUE(t->WaitForExit()) << t->Describe();
  ASSERT_TRUE(WIFEXITED(t->WaitStatus()));
  EXPECT_EQ(WEXITSTATUS(t->WaitStatus()), 0);
  EXPECT_EQ(t->Transcript().find("Which drive is"), std::string::npos) << "asked for the drive";
  EXPECT_NE(t->Transcript().find("sort program started"), std::string::npos);
}

}  // namespace
}  // namespace qz9::e2e
