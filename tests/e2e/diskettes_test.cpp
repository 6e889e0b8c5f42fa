// Today's diskettes end to end: the later kinds read by option 1, a full 1.44M disk through
// options 5 and 3, container and archived images.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

// The fixture keeps one workspace and one terminal session for a test. Tests that need other run
// options, or expect the program to stop early, bypass Start() and build their own Terminal.
class Diskettes : public ::testing::Test {
 protected:
  // qz9-read on drive C "c" (the parameter file, no catalogue yet) with the extra options,
  // taken to the menu: Esc at the data-drive prompt starts a new catalogue.
  Terminal& Start(std::vector<std::string> extraArgs) {
    ws.Folder("c");
    ws.PlaceParameterFile("c");
    term = std::make_unique<Terminal>(ProgramIn(ws, std::move(extraArgs)));
    // A fatal failure inside a helper leaves only that helper, and Start() returns a value, so it
    // cannot use ASSERT itself. Callers therefore check HasFatalFailure() before they go on with
    // the returned terminal.
    ReachMenu(*term);
    return *term;
  }
  std::string CatalogueFile(const std::string& name) {
    std::string found = ws.Find("c", name);
    // A catalogue file that Find does not locate reads as empty, so the caller's comparison fails
    // as a difference from the expected bytes.
    return found.empty() ? "" : ws.ReadFile(found);
  }

  // Members are destroyed in reverse order of declaration: with ws first, the session in term ends
  // while the workspace it runs in still exists.
  Workspace ws;
  std::unique_ptr<Terminal> term;
};

// Three files whose program size follows the disk size: 360 gives 14,400 bytes, 2880 gives
// 115,200. They are listed out of name order, while the expected records are in name order.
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
  // Each type text is blank-padded to 20 characters, since the index line is compared byte for
  // byte. 1680 stands for a format without a name of its own and is expected under the general
  // FAT12 text.
  const Kind kinds[] = {{720, " 3.5-inch DD 720K   "},
                        {1200, " 5.25-inch HD 1.2M  "},
                        {1440, " 3.5-inch HD 1.44M  "},
                        {2880, " 3.5-inch ED 2.88M  "},
                        {1680, " Other FAT12        "}};
  std::vector<std::string> args, images;
  for (const Kind& k : kinds) {
    std::string name = "KIND" + std::to_string(k.kilobytes);
    images.push_back(ws.MakeImage("disks/" + name + ".IMG", {k.kilobytes, name, SomeFiles(k.kilobytes), {"DATA"}}));
    // Repeating the option for the same letter queues the images on drive A; Ctrl-F4 in the loop
    // below moves on to the next one.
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
  // Expected lines stay in the order of adding: KIND720 comes before KIND1200, although by name it
  // would follow. Each range starts where the previous disk's ended, so after the loop first is
  // one past the last record and first - 1 is the record count.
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
  // A remainder shorter than 82 bytes is dropped, so each element can be cut at the fixed field
  // offsets without a length check.
  for (std::size_t at = 0; at + 82 <= bytes.size(); at += 82) out.push_back(bytes.substr(at, 82));
  return out;
}

// A gathered entry's screen line: the record's fields with two blanks between them.
std::string GatherLine(const std::string& record) {
  // The disk name at offsets 12 to 19 is left out, as is the line end. The widths 12, 10, 36, 8
  // and 6 with four gaps of two make 80, the full screen width.
  return record.substr(0, 12) + "  " + record.substr(20, 10) + "  " + record.substr(30, 36) + "  " +
         record.substr(66, 8) + "  " + record.substr(74, 6);
}

// A 1.44M disk with every one of its 224 root entries in use: the label, an old list file
// and 222 files, one of them more than a million bytes long.
TEST_F(Diskettes, AFull144DiskThroughOptionsFiveAndThree) {
  std::vector<ImageFile> files = {{"DIR-LIST", "an old list"}, {"HUGE.DAT", std::string(1100000, 'h')}};
  // Adding 1000 and dropping the first digit pads with zeros: 7 becomes 1007, then F007.TXT. Name
  // order is then also number order, and the file's length in bytes equals its number.
  for (int i = 1; i <= 221; ++i) files.push_back({"F" + std::to_string(1000 + i).substr(1) + ".TXT", std::string(i, 'x')});
  const std::string image = ws.MakeImage("disks/FULL.IMG", {1440, "FULL144", files, {}});
  // Mdir keeps the label apart from the entries, so 223 here and the label make up the 224 root
  // entries.
  ASSERT_EQ(Mdir(image).entries.size(), 223u);
  Terminal& t = Start({"--drive", "A=" + image, "--printer", ws.PathOf("printed.prn")});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("1");
  AddDisk(t, "a", "FULL144", true);
  ASSERT_FALSE(HasFatalFailure());
  TypeEsc(t);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  // Taken before option 3 rewrites DIR-LIST, so this copy holds the old list file's date and size.
  // The later checks depend on which state of the disk they compare with.
  const std::vector<std::string> records = Records(LabelledDiskRecords(image, "FULL144"));
  ASSERT_EQ(records.size(), 224u);
  EXPECT_EQ(records[1].substr(0, 12), "DIR-LIST.   ");
  EXPECT_EQ(records[223].substr(0, 12), "HUGE    .DAT");
  // 1,100,000 / 1024 is 1074.2, rounded up to 1075. The plain decimal figure has seven digits and
  // would not fit the six-character field.
  EXPECT_EQ(records[223].substr(74, 6), " 1075K");
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), LabelledDiskRecords(image, "FULL144") + EndMarker());

  // Options 5 and 3 show every entry, page by page; option 3 goes on past its last page.
  auto pages = [&](bool lastPageStays) {
    std::size_t first = 0;
    while (first < records.size()) {
      // An option that passes its last page without a pause gives no stable screen to wait for, so
      // that page is not checked. With 224 records the pages start at 0, 19, 39 and so on to 219,
      // and 219 + 20 reaches the end.
      if (!lastPageStays && first + 20 >= records.size()) break;
      SCOPED_TRACE("page from record " + std::to_string(first + 1));
      ASSERT_TRUE(t.WaitForText(3, 1, GatherLine(records[first]))) << t.Describe();
      // The first page holds 19 records and later ones 20, and last is one past the page's final
      // record. Rows start at 3, so a page of 19 ends on row 21 and a page of 20 on row 22.
      std::size_t last = std::min(records.size(), first == 0 ? 19 : first + 20);
      ASSERT_TRUE(t.WaitForText(static_cast<int>(last - first) + 2, 1, GatherLine(records[last - 1]))) << t.Describe();
      // No pause follows the final page: the hardcopy question takes that row, and an Enter typed
      // here would answer it.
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
  // Starting at 1 leaves out the label. Just the 12-character name is searched for, so the layout
  // and order of the printout are not checked here.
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
  // The name is padded to 8 characters and followed by a blank, hence two blanks after the seven
  // letters of FULL144.
  ASSERT_TRUE(t.WaitForText(12, 5, "Place FULL144  disk into a drive and enter the drive spec. (A-H):")) << t.Describe();
  t.Type("a");
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();

  // Option 1 again, as an update of FULL144: every entry's result shown, three columns of 21
  // a page, then the records as the disk now is (the new list file's date and size).
  t.Type("1");
  ReadAndName(t, "a", "FULL144");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(t.WaitForText(10, 27, "Name already used.")) << t.Describe();
  t.Type("2");
  for (std::size_t first = 0; first < records.size(); first += 63) {
    SCOPED_TRACE("results from record " + std::to_string(first + 1));
    // Here last is the index of the page's final record, not one past it.
    std::size_t last = std::min(records.size(), first + 63) - 1;
    ASSERT_TRUE(t.WaitForText(2, 1, records[first].substr(0, 12) + " no chng")) << t.Describe();
    // Results run down a column of 21 rows, then continue 30 columns to the right. On the last
    // page first is 189 and last 223: 34 % 21 + 2 is row 15, and 34 / 21 * 30 + 1 is column 31.
    ASSERT_TRUE(t.WaitForText(static_cast<int>(last - first) % 21 + 2, static_cast<int>(last - first) / 21 * 30 + 1,
                              records[last].substr(0, 12) + " no chng"))
        << t.Describe();
    ASSERT_TRUE(t.WaitForText(25, 29, PauseText)) << t.Describe();
    t.Type(Enter);
  }
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  EscThenQuit(t);
  // The expected records are read from the image afresh, because DIR-LIST now has another date and
  // size than in the earlier copy.
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), LabelledDiskRecords(image, "FULL144") + EndMarker());

  // With -n fsck.fat only checks and writes nothing, so the image compared afterwards is still
  // what the program left.
  CommandResult fsck = RunCommand("fsck.fat -n " + ShellQuote(image));
  EXPECT_EQ(fsck.status, 0) << fsck.output;
  std::string list = RunCommand("mtype -i " + ShellQuote(image) + " ::DIR-LIST").output;
  // Each line is 79 characters and CR LF. Six heading lines and 223 entries give 229 * 81 = 18,549
  // bytes, with no end-of-file byte after them.
  ASSERT_EQ(list.size(), 81u * (6 + records.size() - 1)) << list.substr(0, 400);
  auto line = [](const std::string& text) { return Pad(text, 79) + "\r\n"; };
  std::string rest;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const std::string& r = records[i];
    // The description is cut to 35 of its 36 characters so that the line comes to 79. The old
    // records are right here: the list was made from the catalogue before the update, so
    // DIR-LIST's own line still shows the 11-byte file.
    rest += line(r.substr(0, 12) + "  " + r.substr(74, 6) + "  " + r.substr(66, 8) + "  " + r.substr(20, 10) + "  " +
                 r.substr(30, 35));
  }
  EXPECT_EQ(list.substr(6 * 81), rest);
  // The root directory had no free entry, so an unchanged count shows that the new list took over
  // the old file's entry.
  EXPECT_EQ(Mdir(image).entries.size(), 223u);
}


// dsktrans's copy of a raw image in a libdsk format ("imd", "tele", "copyqm").
void Convert(const std::string& raw, const std::string& type, const std::string& out) {
  CommandResult r = RunCommand("dsktrans -itype raw -otype " + type + " " + ShellQuote(raw) + " " + ShellQuote(out) + " >/dev/null");
  ASSERT_EQ(r.status, 0) << r.output;
}

// A folder of images in every format on one drive, from a quoted pattern: the status row
// names each diskette and its place, and each is catalogued exactly as its raw image.
TEST_F(Diskettes, AFolderOfImagesOnOneDriveFromAPattern) {
  struct Disk {
    int kilobytes;
    std::string label, type;
  };
  const std::vector<Disk> disks = {{360, "PLAIN", " Double-Sided 9-sect"},
                                   {1440, "INIMD", " 3.5-inch HD 1.44M  "},
                                   {720, "INTD0", " 3.5-inch DD 720K   "},
                                   {1200, "INCQM", " 5.25-inch HD 1.2M  "},
                                   {360, "ZIPPED", " Double-Sided 9-sect"},
                                   {1440, "GZIPPED", " 3.5-inch HD 1.44M  "}};
  std::vector<std::string> raws;
  // The raw images stay as the reference: mtools reads the expected records and free space from
  // them, whatever format the program is given.
  for (const Disk& d : disks) raws.push_back(ws.MakeImage("raw/" + d.label + ".IMG", {d.kilobytes, d.label, SomeFiles(d.kilobytes), {}}));
  ws.Folder("disks");
  ASSERT_EQ(RunCommand("cp " + ShellQuote(raws[0]) + " " + ShellQuote(ws.PathOf("disks/DISK1.IMG"))).status, 0);
  Convert(raws[1], "imd", ws.PathOf("disks/DISK2.IMD"));
  Convert(raws[2], "tele", ws.PathOf("disks/DISK3.TD0"));
  Convert(raws[3], "copyqm", ws.PathOf("disks/DISK4.CQM"));
  ASSERT_FALSE(HasFatalFailure());
  // Work is done on copies because gzip replaces its input, and the raw files are needed later.
  // The archive then holds one plain image and one that is itself gzipped. Chaining with && makes
  // a failure at any step show in the status.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(ws.PathOf("raw")) + " && cp ZIPPED.IMG A.IMG && cp GZIPPED.IMG B.IMG && gzip -n B.IMG && zip -q " +
                       ShellQuote(ws.PathOf("disks/DISK10.ZIP")) + " A.IMG B.IMG.gz")
                .status,
            0);
  // This name does not match DISK*, so it must not add to the count of six.
  ws.WriteFile("disks/notes.txt", "not a diskette");
  std::string before;
  for (const char* f : {"DISK1.IMG", "DISK2.IMD", "DISK3.TD0", "DISK4.CQM", "DISK10.ZIP"}) before += ReadHostFile(ws.PathOf(std::string("disks/") + f));

  ws.Folder("c");
  ws.PlaceParameterFile("c");
  RunOptions options = ProgramIn(ws, {"--drive", "A=" + ws.PathOf("disks") + "/DISK*"});
  // The status row is read at row 26, below the 25-row program screen, so the terminal needs more
  // than 25 rows. Start() has no way to pass that.
  options.rows = 30;
  term = std::make_unique<Terminal>(options);
  Terminal& t = *term;
  ReachMenu(t);
  ASSERT_FALSE(HasFatalFailure());
  // DISK10.ZIP comes after DISK4.CQM, so numbers in names are ordered by value rather than
  // character by character. The archive counts as two diskettes, shown by their names inside it:
  // five files give six places.
  const std::vector<std::string> names = {"DISK1.IMG", "DISK2.IMD", "DISK3.TD0", "DISK4.CQM", "A.IMG", "B.IMG.gz"};
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(26).find("A: 1/6 DISK1.IMG") != std::string::npos; })) << t.Describe();
  t.Type("1");
  for (std::size_t i = 0; i < disks.size(); ++i) {
    SCOPED_TRACE(names[i]);
    std::string place = "A: " + std::to_string(i + 1) + "/6 " + names[i];
    // Waiting for the new place before adding keeps the read from starting while the previous
    // diskette is still shown in the drive.
    ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(26).find(place) != std::string::npos; })) << t.Describe();
    AddDisk(t, "a", disks[i].label, i == 0);
    ASSERT_FALSE(HasFatalFailure());
    t.Type(CtrlF4);
  }
  // Ctrl-F4 after the sixth diskette wraps round to the first.
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(26).find("A: 1/6 DISK1.IMG") != std::string::npos; })) << t.Describe();
  EscThenQuit(t);

  std::vector<std::string> lines;
  std::string records;
  // Each disk has a label and three files, so 328 / 82 gives 4 records. The ranges are 1-4, 5-8
  // and so on to 21-24, and the index counts 24.
  int first = 1;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    std::string disk = LabelledDiskRecords(raws[i], disks[i].label);
    int count = static_cast<int>(disk.size() / 82);
    lines.push_back(IndexLine(disks[i].label, disks[i].type, FreeK(Mdir(raws[i]).bytesFree), first, first + count - 1));
    first += count;
    records += disk;
  }
  EXPECT_EQ(CatalogueFile("QZ9.DT2"), IndexFile(first - 1, lines));
  EXPECT_EQ(CatalogueFile("QZ9.DTA"), records + EndMarker());
  std::string after;
  for (const char* f : {"DISK1.IMG", "DISK2.IMD", "DISK3.TD0", "DISK4.CQM", "DISK10.ZIP"}) after += ReadHostFile(ws.PathOf(std::string("disks/") + f));
  // Compared with == inside EXPECT_TRUE so that a failure does not print whole disk images.
  EXPECT_TRUE(after == before) << "reading changed an image";
}

// Option 3 onto a container or a zipped diskette: refused as write-protected, the file unchanged.
TEST_F(Diskettes, AListFileOntoAContainerOrAZippedDiskIsWriteProtected) {
  const std::string raw = ws.MakeImage("raw/SHUT.IMG", {360, "SHUT", SomeFiles(360), {}});
  Convert(raw, "imd", ws.PathOf("SHUT.IMD"));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(RunCommand("cd " + ShellQuote(ws.PathOf("raw")) + " && zip -q ../SHUT.ZIP SHUT.IMG").status, 0);
  const std::string imd = ReadHostFile(ws.PathOf("SHUT.IMD")), zip = ReadHostFile(ws.PathOf("SHUT.ZIP"));
  // Both files hold the same diskette, so the one catalogue entry made from the IMD serves for the
  // zip as well. Ctrl-F4 at the end of the first pass puts the zip in the drive.
  Terminal& t = Start({"--drive", "A=" + ws.PathOf("SHUT.IMD"), "--drive", "A=" + ws.PathOf("SHUT.ZIP")});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("1");
  AddDisk(t, "a", "SHUT", true);
  ASSERT_FALSE(HasFatalFailure());
  TypeEsc(t);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  for (int disk = 0; disk < 2; ++disk) {
    SCOPED_TRACE(disk == 0 ? "IMD" : "zip");
    t.Type("3");
    ASSERT_TRUE(t.WaitForText(10, 30, "Disk name:  SHUT")) << t.Describe();
    t.Type(Enter);
    // Four records fit on one page, so the sort question comes without a pause before it.
    ASSERT_TRUE(ExpectScreen(t, ScreenOf({{12, 25, "Sort by <1> File name or <2> Category?"}})));
    t.Type("1");
    ASSERT_TRUE(t.WaitForText(12, 5, "Place SHUT     disk into a drive and enter the drive spec. (A-H):")) << t.Describe();
    t.Type("a");
    ASSERT_TRUE(t.WaitFor([&] { return t.ScreenText().find("The disk in drive A: is write-protected; the list file was not saved.") != std::string::npos; }))
        << t.Describe();
    t.Type(Enter);
    ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
    t.Type(CtrlF4);
  }
  QuitFromMenu(t);
  EXPECT_TRUE(ReadHostFile(ws.PathOf("SHUT.IMD")) == imd);
  EXPECT_TRUE(ReadHostFile(ws.PathOf("SHUT.ZIP")) == zip);
}

// Drive values that name no image: one line each on standard error, status 2, no screen.
TEST_F(Diskettes, PatternsAndListsThatNameNoImageStopBeforeTheScreen) {
  ws.Folder("c");
  ws.PlaceParameterFile("c");
  ws.WriteFile("disks/DISK1.IMG", std::string(368640, '\0'));
  ws.WriteFile("list.txt", ws.PathOf("disks/DISK1.IMG") + "\n" + ws.PathOf("disks/GONE.IMG") + "\n\n" + ws.PathOf("disks/LOST.IMG") + "\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{"--drive", "A=" + ws.PathOf("disks") + "/*.IMD"}, {"qz9-read: --drive A=" + ws.PathOf("disks") + "/*.IMD: no file matches the pattern"}},
      {{"--drive", "B=@" + ws.PathOf("list.txt")},
       {"qz9-read: --drive B=@" + ws.PathOf("list.txt") + ": " + ws.PathOf("list.txt") + " line 2: no such file " + ws.PathOf("disks/GONE.IMG"),
        "qz9-read: --drive B=@" + ws.PathOf("list.txt") + ": " + ws.PathOf("list.txt") + " line 4: no such file " + ws.PathOf("disks/LOST.IMG")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // Start() would wait for the menu, which these runs do not reach.
    Terminal t(ProgramIn(ws, c.args));
    ASSERT_TRUE(t.WaitForExit()) << t.Describe();
    // WEXITSTATUS has a meaning only for a normal exit, so that is asserted first.
    ASSERT_TRUE(WIFEXITED(t.WaitStatus()));
    EXPECT_EQ(WEXITSTATUS(t.WaitStatus()), 2);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\r\n";
    // Comparing the whole transcript also shows that no screen output was sent before the program
    // stopped.
    EXPECT_EQ(t.Transcript(), expected);
  }
}

// A flux image is named as what it is when it is read.
TEST_F(Diskettes, AFluxImageIsRefusedWithWhatItIs) {
  // The explicit length keeps the zero bytes; built from the literal alone, the string would end
  // at the first of them, after four characters.
  ws.WriteFile("DISK.SCP", std::string("SCP\x19\x00\x01\x4F\x00", 8) + std::string(1000, '\x01'));
  Terminal& t = Start({"--drive", "A=" + ws.PathOf("DISK.SCP")});
  ASSERT_FALSE(HasFatalFailure());
  t.Type("1");
  ASSERT_TRUE(ExpectScreen(t, DrivePrompt()));
  t.Type("a");
  ASSERT_TRUE(ExpectScreen(t, ScreenOf({{12, 15, "Error reading drive A:  Drive did not respond"},
                                        {14, 1, "DISK.SCP is a SuperCard Pro flux image (SCP), not a sector image."},
                                        {15, 1, "Convert it to a sector image (raw or IMD) first."},
                                        {25, 29, PauseText}})));
  // Esc at the pause gives up option 1 and returns to the menu, without another try at the drive.
  TypeEsc(t);
  ASSERT_TRUE(BackAtMenu(t)) << t.Describe();
  QuitFromMenu(t);
}

}  // namespace
}  // namespace qz9::e2e
