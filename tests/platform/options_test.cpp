// The machine's command line: what runs, what is refused, and what is passed on.
#include "platform/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qz9 {
namespace {

namespace fs = std::filesystem;

// A folder, two image files and a character device to map.
class OptionsTest : public testing::Test {
 protected:
  // The parser looks at the disk: a plain path that does not exist is refused, so the folder and
  // images must be there before a test calls ParseOptions.
  void SetUp() override {
    // The test's own name is part of the folder name, so tests of this fixture running side by
    // side do not delete each other's files.
    root_ = fs::temp_directory_path() / ("qz9-options-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    // This also creates root_ itself and has to come first, since an ofstream makes no folders and
    // would fail without a word.
    fs::create_directories(root_ / "data");
    // The unnamed stream is closed at the end of the statement, so the file is on disk before the
    // next step.
    std::ofstream(root_ / "one.img") << "x";
    std::ofstream(root_ / "two.img") << "y";
  }
  // Runs even after a failed ASSERT, which only leaves the test body.
  void TearDown() override { fs::remove_all(root_); }
  // Builds the name without creating or checking anything, so Path("nothing") can stand for a
  // missing file.
  std::string Path(const std::string& name) const { return (root_ / name).string(); }

  fs::path root_;
};

using Outcome = OptionsParse::Outcome;

TEST_F(OptionsTest, AcceptsEveryOption) {
  // Values come both as the next argument and after an equals sign. In --drive=A=PATH the first
  // sign ends the option name and the second ends the letter.
  std::vector<std::string> args = {"--drive", "C=" + Path("data"), "--drive=A=" + Path("one.img"), "--drive", "a=" + Path("two.img"),
                                   "--current", "a:", "--dos", "1", "--mono", "--printer", "|lp -o raw"};
  OptionsParse r = ParseOptions(args);
  ASSERT_EQ(r.outcome, Outcome::Run) << r.message;
  const MachineOptions& o = r.options;
  // Checked with ASSERT because the lines below index into the vector.
  ASSERT_EQ(o.drives.size(), 3u);
  EXPECT_EQ(o.drives[0], std::make_pair('C', Path("data")));
  EXPECT_EQ(o.drives[1], std::make_pair('A', Path("one.img")));
  // The lower-case a becomes A, and a second image on one letter is appended in command-line order
  // instead of replacing the first.
  EXPECT_EQ(o.drives[2], std::make_pair('A', Path("two.img")));
  EXPECT_EQ(o.current, 'A');
  EXPECT_EQ(o.dos, 1);
  EXPECT_TRUE(o.mono);
  EXPECT_EQ(o.printer, "|lp -o raw");
  // The arguments are passed on as typed: "a:" stays "a:" here although current became 'A'.
  EXPECT_EQ(o.passOn, args);
}

// Patterns and lists name images that are found when the drives are mapped; a pattern or a
// list beside a folder on one letter is refused like any image.
TEST_F(OptionsTest, PatternsAndListsAreImages) {
  // Neither list.txt nor any disk[0-9].imd exists in the folder, yet the outcome is Run: the
  // existence check does not apply to patterns and lists.
  OptionsParse r = ParseOptions({"--drive", "A=" + Path("*.img"), "--drive", "A=@" + Path("list.txt"), "--drive",
                                 "B=" + Path("disk[0-9].imd")});
  ASSERT_EQ(r.outcome, Outcome::Run) << r.message;
  ASSERT_EQ(r.options.drives.size(), 3u);
  EXPECT_EQ(r.options.drives[0], std::make_pair('A', Path("*.img")));
  // The @ stays in the stored path and marks it as a list.
  EXPECT_EQ(r.options.drives[1], std::make_pair('A', "@" + Path("list.txt")));
  OptionsParse mixed = ParseOptions({"--drive", "C=" + Path("data"), "--drive", "C=" + Path("*.img")});
  EXPECT_EQ(mixed.outcome, Outcome::Error);
  EXPECT_EQ(mixed.message, "qz9-read: drive C: takes either one folder or diskette images");
}

TEST_F(OptionsTest, DefaultsWithoutOptions) {
  OptionsParse r = ParseOptions({});
  ASSERT_EQ(r.outcome, Outcome::Run);
  EXPECT_TRUE(r.options.drives.empty());
  EXPECT_EQ(r.options.current, 'C');
  EXPECT_EQ(r.options.dos, 2);
  EXPECT_FALSE(r.options.mono);
  EXPECT_EQ(r.options.printer, "LPT1.PRN");
  EXPECT_TRUE(r.options.passOn.empty());
}

TEST_F(OptionsTest, HelpAndVersion) {
  // Parsing ends at --help, so the unknown --bogus behind it is not reported.
  OptionsParse help = ParseOptions({"--mono", "--help", "--bogus"});
  EXPECT_EQ(help.outcome, Outcome::Help);
  EXPECT_NE(help.message.find("--drive X=PATH"), std::string::npos);
  EXPECT_NE(help.message.find("--printer DEST"), std::string::npos);
  OptionsParse version = ParseOptions({"--version"});
  EXPECT_EQ(version.outcome, Outcome::Version);
  EXPECT_NE(version.message.find("qz9-read"), std::string::npos);
}

TEST_F(OptionsTest, RefusesBadOptionsWithOneLine) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  std::vector<Row> rows = {
      {{"--frobnicate"}, "qz9-read: unknown option '--frobnicate' (see --help)"},
      {{"disk.img"}, "qz9-read: unexpected argument 'disk.img' (see --help)"},
      {{"--"}, "qz9-read: unexpected argument '--' (see --help)"},
      {{"--drive"}, "qz9-read: --drive needs a value (see --help)"},
      {{"--drive", "Q=" + Path("data")}, "qz9-read: --drive wants X=PATH with X a drive letter A to H, not 'Q=" + Path("data") + "'"},
      {{"--drive", Path("data")}, "qz9-read: --drive wants X=PATH with X a drive letter A to H, not '" + Path("data") + "'"},
      {{"--drive", "B="}, "qz9-read: --drive wants X=PATH with X a drive letter A to H, not 'B='"},
      {{"--drive", "B=" + Path("nothing")}, "qz9-read: --drive B=" + Path("nothing") + ": no such folder or image"},
      {{"--drive", "B=/dev/null"}, "qz9-read: --drive B=/dev/null: neither a folder nor a diskette image"},
      {{"--drive", "B=" + Path("data"), "--drive", "B=" + Path("one.img")}, "qz9-read: drive B: takes either one folder or diskette images"},
      {{"--drive", "B=" + Path("one.img"), "--drive", "b=" + Path("data")}, "qz9-read: drive B: takes either one folder or diskette images"},
      {{"--drive", "B=" + Path("data"), "--drive", "B=" + Path("data")}, "qz9-read: drive B: takes either one folder or diskette images"},
      {{"--current", "I"}, "qz9-read: --current wants a drive letter A to H, not 'I'"},
      {{"--current", "AB"}, "qz9-read: --current wants a drive letter A to H, not 'AB'"},
      {{"--current"}, "qz9-read: --current needs a value (see --help)"},
      {{"--dos", "two"}, "qz9-read: --dos wants a version number from 0 to 255, not 'two'"},
      {{"--dos", "-1"}, "qz9-read: --dos wants a version number from 0 to 255, not '-1'"},
      {{"--dos", "256"}, "qz9-read: --dos wants a version number from 0 to 255, not '256'"},
      {{"--dos="}, "qz9-read: --dos wants a version number from 0 to 255, not ''"},
      {{"--printer", ""}, "qz9-read: --printer wants a file or |COMMAND"},
      {{"--printer", "|"}, "qz9-read: --printer wants a file or |COMMAND"},
      {{"--mono=yes"}, "qz9-read: --mono takes no value"},
      {{"--help=me"}, "qz9-read: --help takes no value"},
      // the first fault met is the one reported, before a later --help
      {{"--dos", "x", "--help"}, "qz9-read: --dos wants a version number from 0 to 255, not 'x'"},
  };
  for (const Row& r : rows) {
    // Prints the row's arguments with a failure, since all rows share these checks.
    SCOPED_TRACE(testing::PrintToString(r.args));
    OptionsParse p = ParseOptions(r.args);
    EXPECT_EQ(p.outcome, Outcome::Error);
    EXPECT_EQ(p.message, r.message);
    EXPECT_EQ(p.message.find('\n'), std::string::npos);
    // Nothing is passed on after an error, even when earlier options were good, as with a valid
    // first --drive.
    EXPECT_TRUE(p.options.passOn.empty());
  }
}

TEST_F(OptionsTest, AcceptsOtherDosVersionsAndRepeatedSettings) {
  // A repeated setting overwrites the earlier one, so b gives way to D, whereas --drive
  // accumulates.
  OptionsParse r = ParseOptions({"--dos=3", "--current", "b", "--current=D", "--printer", "out.prn"});
  ASSERT_EQ(r.outcome, Outcome::Run) << r.message;
  EXPECT_EQ(r.options.dos, 3);
  EXPECT_EQ(r.options.current, 'D');
  EXPECT_EQ(r.options.printer, "out.prn");
}

}  // namespace
}  // namespace qz9
