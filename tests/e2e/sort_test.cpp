// Sort and Print (qz9-sort) on the demo catalogue: option 7 of qz9-read's menu reaches its form,
// the viewer shows the catalogue, a CSV file written from the form is the batch form's, and Esc,
// Esc goes back to qz9-read; the batch form's exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "session.h"

namespace qz9::e2e {
namespace {

constexpr const char* F10 = "\x1b[21~";
const std::string SortProgram = std::string(QZ9_PROGRAM_DIR) + "/qz9-sort";

class SortAndPrint : public ::testing::Test {
 protected:
  // The demo with UTILS and LETTERS catalogued; then option 7 and the form.
  void StartAtTheForm() {
    t = std::make_unique<Terminal>(demo.Options());
    ReachMenu(*t);
    if (HasFatalFailure()) return;
    CatalogueUtilsAndLetters(*t);
    if (HasFatalFailure()) return;
    t->Type("7");
    ASSERT_TRUE(t->WaitForText(1, 29, "KORAVEL  Sort and Print")) << t->Describe();
    ASSERT_TRUE(t->WaitForText(4, 5, "Sort by")) << t->Describe();
    EXPECT_EQ(t->ScreenRow(8), "    Output to                          S           Screen");
    ASSERT_TRUE(t->WaitForKeyWait()) << t->Describe();
  }
  // The batch form in the demo's work folder, with the demo's drives.
  CommandResult Batch(const std::string& arguments) {
    std::string command = "cd " + ShellQuote(ws.PathOf(demo.work)) + " && " + ShellQuote(SortProgram);
    for (const std::string& a : demo.args) command += " " + ShellQuote(a);
    return RunCommand(command + " " + arguments);
  }
  void Keys(const std::string& keys) {
    t->Type(keys);
    t->Settle();
  }
  // Esc at the form: qz9-read starts again at its own start-up.
  void BackToDiskRead() {
    TypeEsc(*t);
    ReachTitle(*t);
    if (HasFatalFailure()) return;
    t->Type(Enter);
    ASSERT_TRUE(BackAtMenu(*t)) << t->Describe();
    QuitFromMenu(*t);
  }

  Workspace ws;
  Demo demo{ws};
  std::unique_ptr<Terminal> t;
};

TEST_F(SortAndPrint, OptionSevenShowsTheCatalogueAndEscEscGoesBack) {
  StartAtTheForm();
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < 4; ++i) Keys(Down);
  Keys(Enter);  // the last field shown: S, the screen
  ASSERT_TRUE(t->WaitForText(25, 1, "Lines 1-")) << t->Describe();
  EXPECT_EQ(t->TextAt(1, 1, 34), "KORAVEL FILE CATALOG  by file name");
  EXPECT_EQ(t->ScreenRow(2), "File name    Disk     Category   Description                     Date       Size");
  EXPECT_EQ(t->ScreenRow(3), std::string(80, '='));
  // The demo's records, the empty line and the totals "N files, B bytes on 2 disks".
  const CommandResult text = Batch("--format text");
  ASSERT_EQ(text.status, 0) << text.output;
  const std::size_t totals = text.output.rfind("\n", text.output.size() - 2);
  const std::string totalsLine = text.output.substr(totals + 1, text.output.size() - totals - 2);
  EXPECT_NE(totalsLine.find(" bytes on 2 disks"), std::string::npos) << totalsLine;
  EXPECT_NE(t->ScreenText().find(totalsLine), std::string::npos) << t->Describe();
  TypeEsc(*t);
  ASSERT_TRUE(t->WaitForText(1, 29, "KORAVEL  Sort and Print")) << t->Describe();
  ASSERT_TRUE(t->WaitForKeyWait()) << t->Describe();
  BackToDiskRead();
}

TEST_F(SortAndPrint, ACsvFileFromTheFormIsTheBatchFormsFile) {
  StartAtTheForm();
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < 4; ++i) Keys(Down);
  Keys("d");  // a disk file: on to its name
  ASSERT_TRUE(t->WaitForText(9, 5, "File name")) << t->Describe();
  Keys("catalog.csv\r");
  Keys("c");  // CSV, in the last field: it waits for Enter
  EXPECT_EQ(t->ScreenRow(10), "    File format                        C           CSV, for spreadsheets");
  Keys(Enter);
  ASSERT_TRUE(t->WaitForText(25, 1, "Written: catalog.csv, ")) << t->Describe();
  const CommandResult csv = Batch("--format csv");
  ASSERT_EQ(csv.status, 0) << csv.output;
  EXPECT_EQ(ws.ReadFile(demo.work + "/catalog.csv"), csv.output);
  EXPECT_EQ(csv.output.substr(0, 47), "name,disk,category,description,date,size,kind\r\n");
  BackToDiskRead();
}

TEST_F(SortAndPrint, TheBatchFormsExitCodes) {
  // The demo catalogue is made by the screen, once.
  t = std::make_unique<Terminal>(demo.Options());
  ReachMenu(*t);
  ASSERT_FALSE(HasFatalFailure());
  CatalogueUtilsAndLetters(*t);
  ASSERT_FALSE(HasFatalFailure());
  QuitFromMenu(*t);

  EXPECT_EQ(Batch("--help > /dev/null").status, 0);
  const CommandResult bad = Batch("--by colour");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.output, "qz9-sort: --by wants name, disk, category, extension, date or size, not 'colour'\n");
  const CommandResult missing = Batch("--output " + ShellQuote(ws.PathOf("no/such/folder/x.csv")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("does not exist; nothing was written"), std::string::npos) << missing.output;
  const CommandResult own = Batch("--format records --output QZ9.dta");
  EXPECT_EQ(own.status, 1);
  EXPECT_NE(own.output.find("is a file of the catalog itself"), std::string::npos) << own.output;
  const CommandResult copy = Batch("--format records --output copy.dta");
  EXPECT_EQ(copy.status, 0) << copy.output;
  // The copy of a catalogue that was never purged is the record file itself.
  EXPECT_EQ(ws.ReadFile(demo.work + "/copy.dta"), ws.ReadFile(ws.Find(demo.work, "QZ9.dta")));
}

}  // namespace
}  // namespace qz9::e2e
