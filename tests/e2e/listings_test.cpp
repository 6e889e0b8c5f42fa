// Options 3, 5 and 6 on the demo catalogue: a disk's own list file on its diskette, one disk's
// files shown and printed, the framed disk-name screen.
#include <gtest/gtest.h>

#include "catalog_files.h"
#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

class Listings : public ::testing::Test {
 protected:
  // The demo with UTILS and LETTERS catalogued by option 1; the session stays at the menu.
  void Start(std::vector<std::string> extraArgs = {}) {
    t = std::make_unique<Terminal>(demo.Options(extraArgs));
    ReachMenu(*t);
    if (HasFatalFailure()) return;
    CatalogueUtilsAndLetters(*t);
  }
  std::string IndexText(const std::string& image, const std::string& name, const std::string& type) {
    return IndexLine(name, type, FreeK(Mdir(demo.Image(image)).bytesFree), 0, 0).substr(1, 38);
  }
  std::string UtilsText() { return IndexText("utils-360.img", "UTILS", " Double-Sided 9-sect"); }
  std::string LettersText() { return IndexText("letters-160.img", "LETTERS", " Single-Sided 8-sect"); }
  // Option 5 on UTILS, the proposal taken, its entries shown, printed, and Q.
  void ShowAndPrintUtils();
  // The printer bytes of UTILS with the shipped Epson/IBM codes.
  std::string PrintedUtils();

  Workspace ws;
  Demo demo{ws};
  std::unique_ptr<Terminal> t;
};

// A gathered entry's screen line: the record's fields with two blanks between them.
std::string GatherLine(const std::string& record) {
  return record.substr(0, 12) + "  " + record.substr(20, 10) + "  " + record.substr(30, 36) + "  " +
         record.substr(66, 8) + "  " + record.substr(74, 6);
}

std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + 82 <= bytes.size(); at += 82) out.push_back(bytes.substr(at, 82));
  return out;
}

void Listings::ShowAndPrintUtils() {
  t->Type("5");
  // The chooser proposes the first disk of the index.
  ASSERT_TRUE(ExpectScreen(*t, ScreenOf({{10, 30, "Disk name:  UTILS"},
                                         {12, 15, "Enter name or press  + or - to scroll disk names."},
                                         {13, 29, "(Press Esc to cancel.)"}})));
  t->Type(Enter);
  std::vector<std::string> records = Records(LabelledDiskRecords(demo.Image("utils-360.img"), "UTILS"));
  std::vector<Placed> gathered = {{1, 30, "Contents of UTILS"}};
  for (std::size_t i = 0; i < records.size(); ++i) gathered.push_back({static_cast<int>(i) + 3, 1, GatherLine(records[i])});
  gathered.push_back({25, 31, "Print hardcopy? (Y/N)"});
  ASSERT_TRUE(ExpectScreen(*t, ScreenOf(gathered)));
  EXPECT_EQ(t->PcForeground(1, 30), 14);  // the heading in the highlight colour
  t->Type("y");
  ASSERT_TRUE(BackAtMenu(*t)) << t->Describe();
  QuitFromMenu(*t);
}

std::string Listings::PrintedUtils() {
  std::vector<std::string> records = Records(LabelledDiskRecords(demo.Image("utils-360.img"), "UTILS"));
  // The Epson/IBM codes for compressed print and 8 lines per inch, then the disk's text, a rule
  // and its five entries in two columns: the label's blank description is not printed.
  auto name = [&](std::size_t row) { return records[row].substr(0, 12); };
  auto description = [&](std::size_t row) { return records[row].substr(30, 28); };
  std::string expected = std::string("\x0f") + "\x1b" + "0" + UtilsText() + "\r\n" + std::string(38, '=') + "\r\n";
  expected += name(1) + " " + description(1) + " " + name(4) + " " + description(4) + "\r\n";
  expected += name(2) + " " + description(2) + " " + name(5) + " " + description(5) + "\r\n";
  expected += name(3) + " " + description(3) + " \r\n";  // a last line of the left column alone
  return expected;
}

TEST_F(Listings, DiskNamesAreShownSortedInTheirFrame) {
  Start();
  ASSERT_FALSE(HasFatalFailure());
  t->Type("6");
  ASSERT_TRUE(ExpectScreen(*t, DiskNamesScreen({LettersText(), UtilsText()})));
  EXPECT_EQ(t->PcForeground(1, 28), 7);
  EXPECT_EQ(t->PcForeground(2, 27), 14);   // the frame is drawn in the highlight colour
  EXPECT_EQ(t->PcForeground(12, 40), 14);
  EXPECT_EQ(t->PcForeground(23, 52), 14);
  EXPECT_EQ(t->PcForeground(4, 1), 7);
  t->Type(Enter);
  ASSERT_TRUE(BackAtMenu(*t)) << t->Describe();
  QuitFromMenu(*t);
}

TEST_F(Listings, OptionFiveShowsADiskAndPrintsIt) {
  Start({"--printer", ws.PathOf("printed.prn")});
  ASSERT_FALSE(HasFatalFailure());
  ShowAndPrintUtils();
  EXPECT_EQ(ws.ReadFile("printed.prn"), PrintedUtils());
}

TEST_F(Listings, ThePrinterCanBeAPipeToACommand) {
  Start({"--printer", "|cat > " + ShellQuote(ws.PathOf("piped.prn"))});
  ASSERT_FALSE(HasFatalFailure());
  ShowAndPrintUtils();
  EXPECT_TRUE(t->WaitFor([&] { return ws.ReadFile("piped.prn") == PrintedUtils(); })) << ws.ReadFile("piped.prn");
}

TEST_F(Listings, OptionThreeWritesTheListOntoTheDisketteInDriveA) {
  const std::string image = demo.Image("letters-160.img");
  std::vector<std::string> records = Records(LabelledDiskRecords(image, "LETTERS"));
  const std::string lettersText = LettersText();
  Start();
  ASSERT_FALSE(HasFatalFailure());
  t->Type("3");
  ASSERT_TRUE(t->WaitForText(10, 30, "Disk name:  UTILS")) << t->Describe();
  t->Type("letters\r");  // typed over the proposal
  ASSERT_TRUE(ExpectScreen(*t, ScreenOf({{12, 25, "Sort by <1> File name or <2> Category?"}})));
  t->Type("1");
  ASSERT_TRUE(ExpectScreen(
      *t, ScreenOf({{12, 5, "Place LETTERS  disk into a drive and enter the drive spec. (A-H):"}})));
  t->Type("a");  // LETTERS is the diskette in drive A now
  ASSERT_TRUE(BackAtMenu(*t)) << t->Describe();
  QuitFromMenu(*t);

  EXPECT_EQ(RunCommand("fsck.fat -n " + ShellQuote(image)).status, 0);
  bool listed = false;
  for (const auto& e : Mdir(image).entries) listed = listed || (e.name == "DIR-LIST" && e.extension == "   ");
  EXPECT_TRUE(listed) << RunCommand("mdir -i " + ShellQuote(image) + " ::").output;
  std::string list = RunCommand("mtype -i " + ShellQuote(image) + " ::DIR-LIST").output;

  auto line = [](const std::string& text) { return Pad(text, 79) + "\r\n"; };
  std::string today = RunCommand("date +%m-%d-%Y").output.substr(0, 10);
  ASSERT_EQ(list.size(), 81u * (6 + records.size() - 1)) << list;
  EXPECT_EQ(list.substr(0, 81), line(std::string(79, '=')));
  // The DISK line ends with the date and the time of the save.
  std::string disk = list.substr(81, 81);
  EXPECT_EQ(disk.substr(0, 48), "DISK:  " + lettersText + "   ");
  EXPECT_EQ(disk.substr(48, 10), today);
  EXPECT_EQ(disk.substr(58, 3), "   ");
  EXPECT_EQ(disk[63], ':');
  EXPECT_EQ(disk[66], ':');
  EXPECT_EQ(disk.substr(69), std::string(10, ' ') + "\r\n");
  std::string rest = line("") + line(std::string(79, '=')) +
                     line(" FILE NAME     SIZE     DATE     CATEGORY             DESCRIPTION") +
                     line("------------  ------- --------  ----------  -----------------------------------");
  for (std::size_t i = 1; i < records.size(); ++i) {
    const std::string& r = records[i];
    rest += line(r.substr(0, 12) + "  " + r.substr(74, 6) + "  " + r.substr(66, 8) + "  " + r.substr(20, 10) + "  " +
                 r.substr(30, 35));
  }
  EXPECT_EQ(list.substr(162), rest);
}

}  // namespace
}  // namespace qz9::e2e
