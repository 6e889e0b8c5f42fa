// Today's diskettes end to end: the later kinds read by option 1, a full 1.44M disk through
// options 5 and 3, container and archived images.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

class Diskettes : public ::testing::Test {
 protected:
  // qz9-read on drive C "c" (the parameter file, no catalogue yet) with the extra options,
  // taken to the menu: Esc at the data-drive prompt starts a new catalogue.
  Terminal& Start(std::vector<std::string> extraArgs) {
    ws.Folder("c");
    ws.PlaceParameterFile("c");
    term = std::make_unique<Terminal>(ProgramIn(ws, std::move(extraArgs)));
    ReachMenu(*term);
    return *term;
  }
  std::string CatalogueFile(const std::string& name) {
    std::string found = ws.Find("c", name);
    return found.empty() ? "" : ws.ReadFile(found);
  }

  Workspace ws;
  std::unique_ptr<Terminal> term;
};

std::vector<ImageFile> SomeFiles(int kilobytes) {
  return {{"README.TXT", "read me " + std::to_string(kilobytes)},
          {"PROGRAM.EXE", std::string(static_cast<std::size_t>(kilobytes) * 40, 'p')},
          {"NOTES.DOC", std::string(3000, 'n')}};
}

TEST_F(Diskettes, EveryLaterKindIsCataloguedByOption1) {
  struct Kind {
    int kilobytes;
    const char* type;
  };
  const Kind kinds[] = {{720, " 3.5-inch DD 720K   "},
                        {1200, " 5.25-inch HD 1.2M  "},
                        {1440, " 3.5-inch HD 1.44M  "},
                        {2880, " 3.5-inch ED 2.88M  "},
                        {1680, " Other FAT12        "}};
  std::vector<std::string> args, images;
  for (const Kind& k : kinds) {
    std::string name = "KIND" + std::to_string(k.kilobytes);
    images.push_back(ws.MakeImage("disks/" + name + ".IMG", {k.kilobytes, name, SomeFiles(k.kilobytes), {"DATA"}}));
    args.push_back("--drive");
    args.push_back("A=" + images.back());
  }
  Terminal& t = Start(args);
  ASSERT_FALSE(HasFatalFailure());
  t.Type("1");
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(images[i]);
    AddDisk(t, "a", "KIND" + std::to_string(kinds[i].kilobytes), i == 0);
    ASSERT_FALSE(HasFatalFailure());
    t.Type(CtrlF4);
  }
  EscThenQuit(t);

  std::vector<std::string> lines;
  std::string records;
  int first = 1;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::string name = "KIND" + std::to_string(kinds[i].kilobytes);
    std::string disk = LabelledDiskRecords(images[i], name);
    int count = static_cast<int>(disk.size() / 82);
    lines.push_back(IndexLine(name, kinds[i].type, FreeK(Mdir(images[i]).bytesFree), first, first + count - 1));
    first += count;
    records += disk;
  }
  EXPECT_EQ(CatalogueFile("QZ9.DT2"), IndexFile(first - 1, lines));
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), records + EndMarker());
}


std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + 82 <= bytes.size(); at += 82) out.push_back(bytes.substr(at, 82));
  return out;
}

// A gathered entry's screen line: the record's fields with two blanks between them.
std::string GatherLine(const std::string& record) {
  return record.substr(0, 12) + "  " + record.substr(20, 10) + "  " + record.substr(30, 36) + "  " +
         record.substr(66, 8) + "  " + record.substr(74, 6);
}

// A 1.44M disk with every one of its 224 root entries in use: the label, an old list file
// and 222 files, one of them more than a million bytes long.
TEST_F(Diskettes, AFull144DiskThroughOptionsFiveAndThree) {
  std::vector<ImageFile> files = {{"DIR-LIST", "an old list"}, {"HUGE.DAT", std::string(1100000, 'h')}};
  for (int i = 1; i <= 221; ++i) files.push_back({"F" + std::to_string(1000 + i).substr(1) + ".TXT", std::string(i, 'x')});
  const std::string image = ws.MakeImage("disks/FULL.IMG", {1440, "FULL144", files, {}});
  ASSERT_EQ(Mdir(image).entries.size(), 223u);
  Terminal& t = Start({"--drive", "A=" + image, "--printer", ws.PathOf("printed.prn")});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("1");
  AddDisk(t, "a", "FULL144", true);
  ASSERT_FALSE(HasFatalFailure());
  TypeEsc(t);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  const std::vector<std::string> records = Records(LabelledDiskRecords(image, "FULL144"));
  ASSERT_EQ(records.size(), 224u);
  EXPECT_EQ(records[1].substr(0, 12), "DIR-LIST.   ");
  EXPECT_EQ(records[223].substr(0, 12), "HUGE    .DAT");
  EXPECT_EQ(records[223].substr(74, 6), " 1075K");
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), LabelledDiskRecords(image, "FULL144") + EndMarker());

  // Options 5 and 3 show every entry, page by page; option 3 goes on past its last page.
  auto pages = [&](bool lastPageStays) {
    std::size_t first = 0;
    while (first < records.size()) {
      if (!lastPageStays && first + 20 >= records.size()) break;
      SCOPED_TRACE("page from record " + std::to_string(first + 1));
      ASSERT_TRUE(t.WaitForText(3, 1, GatherLine(records[first]))) << t.Describe();
      std::size_t last = std::min(records.size(), first == 0 ? 19 : first + 20);
      ASSERT_TRUE(t.WaitForText(static_cast<int>(last - first) + 2, 1, GatherLine(records[last - 1]))) << t.Describe();
      if (last == records.size()) break;
      ASSERT_TRUE(t.WaitForText(25, 29, PauseText)) << t.Describe();
      t.Type(Enter);
      first = last;
    }
  };
  t.Type("5");
  ASSERT_TRUE(t.WaitForText(10, 30, "Disk name:  FULL144")) << t.Describe();
  t.Type(Enter);
  pages(true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(t.WaitForText(25, 31, "Print hardcopy? (Y/N)")) << t.Describe();
  t.Type("y");
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  std::string printed = ws.ReadFile("printed.prn");
  for (std::size_t i = 1; i < records.size(); ++i)
    EXPECT_NE(printed.find(records[i].substr(0, 12)), std::string::npos) << records[i].substr(0, 12);

  // Option 3: the list of all 223 files replaces the old list file on the full disk.
  t.Type("3");
  ASSERT_TRUE(t.WaitForText(10, 30, "Disk name:  FULL144")) << t.Describe();
  t.Type(Enter);
  pages(false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ExpectScreen(t, ScreenOf({{12, 25, "Sort by <1> File name or <2> Category?"}})));
  t.Type("1");
  ASSERT_TRUE(t.WaitForText(12, 5, "Place FULL144  disk into a drive and enter the drive spec. (A-H):")) << t.Describe();
  t.Type("a");
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);

  CommandResult fsck = RunCommand("fsck.fat -n " + ShellQuote(image));
  EXPECT_EQ(fsck.status, 0) << fsck.output;
  std::string list = RunCommand("mtype -i " + ShellQuote(image) + " ::DIR-LIST").output;
  ASSERT_EQ(list.size(), 81u * (6 + records.size() - 1)) << list.substr(0, 400);
  auto line = [](const std::string& text) { return Pad(text, 79) + "\r\n"; };
  std::string rest;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const std::string& r = records[i];
    rest += line(r.substr(0, 12) + "  " + r.substr(74, 6) + "  " + r.substr(66, 8) + "  " + r.substr(20, 10) + "  " +
                 r.substr(30, 35));
  }
  EXPECT_EQ(list.substr(6 * 81), rest);
  EXPECT_EQ(Mdir(image).entries.size(), 223u);
}

}  // namespace
}  // namespace qz9::e2e
