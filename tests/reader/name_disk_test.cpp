// Naming the disk just read: defaults, the name prompt, the made-up volume-name row and
// the choice offered for a name already in the catalogue.
#include <gtest/gtest.h>

#include "read/disk_change.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::PageText;
using test::RowText;

// The tests fill the index with Catalogue and the entry list with Entries, then run NameDisk on
// typed keys and look at the name, the position, the update flag and the screen. Both must be
// filled before Name, which calls NameDisk at once. A name already in the index gives that disk's
// number, while a new one gives the number after the last. Where an answer leads back to the name
// prompt, the keys must go on to an accepted name or to Esc.
struct Naming {
  // The data file name is set because the choices for a used name show it, as in "Delete entries
  // in QZ9 for WORK".
  explicit Naming(int dos = 2) : t(true, dos) { p.ParameterTable.entry[Entry::DataFiles] = "QZ9"; }
  // Catalogued disks, numbered from 1.
  void Catalogue(const std::vector<std::string>& names) {
    DiskIndex& x = p.catalog.DiskIndex;
    x.diskCount = static_cast<int>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string text = names[i];
      // The name takes exactly the first eight characters of an index entry: shorter ones are
      // padded and longer ones cut.
      text.resize(8, ' ');
      x.entries[i + 1].text = text + " Double-Sided 9-sect 360K 12K free  ";
      // Each disk gets ten records in a row: disk 1 has 1 to 10, disk 2 has 11 to 20.
      x.entries[i + 1].firstRecord = static_cast<int>(i) * 10 + 1;
      x.entries[i + 1].lastRecord = static_cast<int>(i) * 10 + 10;
    }
  }
  // Rows 1 to n named "FILEnn  .TXT", a volume label first when given.
  void Entries(int n, const std::string& label = "") {
    EntryList& list = p.reader.EntryList;
    int row = 1;
    if (!label.empty()) {
      std::string name = label;
      name.resize(12, ' ');
      list.rows[1] = DirectoryEntry{name, "01/01/86", " 0", "", ""};
      row = 2;
    }
    for (int i = 0; i < n; ++i, ++row) {
      std::string digits = std::to_string(i + 1);
      // The number is padded to two digits, so 3 gives "FILE03  .TXT". This holds for n up to 99.
      list.rows[static_cast<std::size_t>(row)] =
          DirectoryEntry{"FILE" + std::string(2 - digits.size(), '0') + digits + "  .TXT", "01/01/86", " 100", "", ""};
    }
    // After the loop row is one past the last row filled, so count is one less and nextRow is row
    // itself.
    list.count = row - 1;
    list.nextRow = row;
    // 0 means that the disk has no label; a label is always put in row 1 here.
    list.volumeNameRow = label.empty() ? 0 : 1;
  }
  void Name(const std::string& keys) {
    t.keys().Type(keys);
    NameDisk(p);
  }
  const DirectoryEntry& Row(int i) const { return p.reader.EntryList.rows[static_cast<std::size_t>(i)]; }
  test::TestProgram t;
  Program& p = t.p;
};

TEST(NameDisk, TheLabelIsTheDefault) {
  Naming n;
  n.Catalogue({"OTHER"});
  n.Entries(3, "GAMES");
  n.t.keys().Type("\r");
  NameDisk(n.p);
  EXPECT_EQ(n.p.reader.currentDiskName, "GAMES   ");
  EXPECT_FALSE(n.p.reader.updateFlag);
  // One disk is catalogued and GAMES is not among them, so it gets the next position, 2.
  EXPECT_EQ(n.p.reader.diskPosition, 2);
  EXPECT_EQ(n.p.reader.EntryList.count, 4);  // no made-up row: the disk has a label
  // The line end straight after the opening bracket closes an empty row 1, which puts the prompt
  // on row 10.
  EXPECT_EQ(PageText(n.p), R"(








                   Name or Number of disk being read: GAMES
                             (Press Esc to quit.)













)");
}

TEST(NameDisk, DefaultsOfADiskWithoutALabel) {
  struct Case {
    int dos;
    const char* lastDiskRead;
    const char* line8;
    const char* name;
    const char* keys;
  };
  // The second default is catalogued: its choice '3' leads back to the prompt, and Esc ends.
  for (const Case& c : std::vector<Case>{{2, "UTIL    ", "Prompt shows last disk read:", "UTIL    ", "\r"},
                                         {1, "", "Prompt shows last disk in catalog:", "SECOND  ", "\r3\x1b"}}) {
    SCOPED_TRACE(c.dos);
    Naming n(c.dos);
    n.Catalogue({"FIRST", "SECOND"});
    n.Entries(2);
    // With a last disk read, that name is the default; when it is empty, the last disk in the
    // catalogue is offered instead.
    n.p.reader.lastDiskRead = c.lastDiskRead;
    n.Name(c.keys);
    EXPECT_EQ(RowText(n.p, 7), std::string(39, ' ') + "Disk does not have a volume name.");
    EXPECT_EQ(RowText(n.p, 8), std::string(39, ' ') + c.line8);
    EXPECT_EQ(n.p.reader.currentDiskName, c.name);
  }
}

TEST(NameDisk, AnEmptyCatalogueOffersNothingAndMakesNoRow) {
  Naming n;
  n.Entries(2);
  n.Name("games\r");
  // With no last disk read and no catalogued disk there is no default, so the notes on rows 7 and
  // 8 are not shown.
  EXPECT_EQ(RowText(n.p, 7), "");
  EXPECT_EQ(RowText(n.p, 8), "");
  EXPECT_EQ(n.p.reader.currentDiskName, "GAMES   ");
  EXPECT_EQ(n.p.reader.diskPosition, 1);
  // The made-up row is left out here even though the disk has no label, unlike a new name in a
  // catalogue that has disks.
  EXPECT_EQ(n.p.reader.EntryList.count, 2);
  EXPECT_EQ(n.p.reader.EntryList.volumeNameRow, 0);
}

TEST(NameDisk, ANewNameGetsTheMadeUpVolumeNameRow) {
  Naming n;
  n.Catalogue({"OTHER"});
  n.Entries(12);
  n.Name("WORK\r");
  const EntryList& list = n.p.reader.EntryList;
  ASSERT_EQ(list.count, 13);
  EXPECT_EQ(list.volumeNameRow, 1);
  EXPECT_EQ(n.Row(1).name, "WORK    ");
  EXPECT_EQ(n.Row(1).category, "Vol. Name ");
  EXPECT_EQ(n.Row(1).description, "WORK    ");
  EXPECT_EQ(n.Row(1).size, "");
  EXPECT_EQ(n.Row(1).date, "");
  // The new row goes in front, so each file moves down one place and keeps its order: FILE01 from
  // 1 to 2, FILE12 from 12 to 13.
  for (int i = 2; i <= 13; ++i) EXPECT_EQ(n.Row(i).name.substr(0, 4), "FILE");
  EXPECT_EQ(n.Row(2).name, "FILE01  .TXT");
  EXPECT_EQ(n.Row(13).name, "FILE12  .TXT");
  EXPECT_EQ(n.p.reader.diskPosition, 2);
}

TEST(NameDisk, AFullDirectoryStillGetsItsVolumeNameRow) {
  Naming n;
  n.Catalogue({"OTHER"});
  n.Entries(0);
  // The rows are filled by hand up to the limit, because Entries makes names with two digits only.
  for (int i = 1; i <= EntryListRows; ++i) n.p.reader.EntryList.rows[static_cast<std::size_t>(i)].name = "F" + std::to_string(i);
  n.p.reader.EntryList.count = EntryListRows;
  n.Name("FULL\r");
  EXPECT_EQ(n.p.reader.EntryList.count, EntryListRows + 1);
  EXPECT_EQ(n.Row(1).name, "FULL    ");
  // The last file has moved into the spare row past the limit, so nothing is lost from a full
  // directory.
  EXPECT_EQ(n.Row(EntryListRows + 1).name, "F" + std::to_string(EntryListRows));
}

TEST(NameDisk, ANameAlreadyUsedOffersThreeChoices) {
  Naming n;
  n.Catalogue({"ONE", "TWO", "WORK"});
  n.Entries(2, "WORK");
  // Enter takes the label WORK as the default; as that name is catalogued, the 2 then answers the
  // choices.
  n.Name("\r2");
  EXPECT_TRUE(n.p.reader.updateFlag);
  // An update keeps the place of the catalogued disk, 3, and does not use the next free one, 4.
  EXPECT_EQ(n.p.reader.diskPosition, 3);
  EXPECT_EQ(n.p.reader.EntryList.count, 3);  // labelled: no made-up row
  EXPECT_EQ(PageText(n.p), R"(








                          Name already used.

              1  Delete entries in QZ9 for WORK
              2  Update the listing in QZ9 for WORK
              3  Enter another disk name

              2








)");
}

// The 3 in the keys is a string of its own because a hex escape takes in every hex digit after it,
// and "\x1b3" would be read as one character.
TEST(NameDisk, OtherAnswersShowTheChoicesAgain) {
  Naming n;
  n.Catalogue({"ONE", "TWO", "WORK"});
  n.Entries(2);
  // '9', Enter and Esc show the choices again; '3' goes back to the name prompt.
  n.Name("WORK\r9\r\x1b" "3" "\x1b");
  // Esc is passed on through LastKey, where 27 tells that the prompt was left without a name.
  EXPECT_EQ(n.p.console.LastKey, 27);
  EXPECT_FALSE(n.p.reader.updateFlag);
  EXPECT_EQ(n.t.keys().keys.size(), 0u);
  // Only the 35 characters of the prompt are compared, not the default that follows them.
  EXPECT_EQ(RowText(n.p, 10).substr(19, 35), "Name or Number of disk being read: ");
}

TEST(NameDisk, UpdatingAnUnlabelledDiskKeepsItsVolumeNameRow) {
  Naming n;
  n.Catalogue({"ONE", "TWO", "WORK"});
  n.Entries(2);
  n.Name("WORK\r2");
  EXPECT_TRUE(n.p.reader.updateFlag);
  EXPECT_EQ(n.p.reader.diskPosition, 3);
  // Two files and the made-up row: choosing an update does not stop an unlabelled disk from
  // getting one.
  ASSERT_EQ(n.p.reader.EntryList.count, 3);
  EXPECT_EQ(n.p.reader.EntryList.volumeNameRow, 1);
  EXPECT_EQ(n.Row(1).name, "WORK    ");
  EXPECT_EQ(n.Row(1).category, "Vol. Name ");
}

TEST(NameDisk, DecliningTheDeleteReturnsToTheNamePrompt) {
  Naming n;
  n.Catalogue({"ONE", "WORK"});
  n.Entries(2);
  // 1 asks to delete, N declines, and Esc leaves the name prompt that comes back.
  n.Name("WORK\r1N\x1b");
  EXPECT_EQ(n.p.console.LastKey, 27);
  EXPECT_EQ(n.p.catalog.DiskIndex.diskCount, 2);  // nothing deleted
  // The same defaults as before: the last disk in the catalogue.
  EXPECT_EQ(RowText(n.p, 8), std::string(39, ' ') + "Prompt shows last disk in catalog:");
  EXPECT_EQ(RowText(n.p, 10), std::string(19, ' ') + "Name or Number of disk being read: WORK");
}

TEST(NameDisk, NamesAndTheirLookUp) {
  struct Case {
    const char* keys;
    const char* name;
    int position;
    bool update;
  };
  for (const Case& c : std::vector<Case>{
           {"work\r2", "WORK    ", 2, true},           // capitals, padded: the catalogued name
           {"A\"B\rAB\r", "AB      ", 3, false},      // a double quote is refused
           {"////////\rAB\r", "AB      ", 3, false},  // the deleted-record mark is refused
           {"\r", "        ", 3, false},               // no default, nothing typed: blanks
           {"ABCDEFGHIJ\r", "ABCDEFGH", 3, false},     // eight characters at most
       }) {
    SCOPED_TRACE(c.keys);
    Naming n;
    n.Catalogue({"ONE", "WORK"});
    n.Entries(1, "X");
    // The row still counts as the label, so the default comes from it and is empty; otherwise the
    // last catalogued disk would be offered.
    n.p.reader.EntryList.rows[1].name = "            ";  // a blank label: an empty default
    n.Name(c.keys);
    EXPECT_EQ(n.p.reader.currentDiskName, c.name);
    // Two disks are catalogued, so WORK is found at 2 and each new name gets 3, the all-blank one
    // included.
    EXPECT_EQ(n.p.reader.diskPosition, c.position);
    EXPECT_EQ(n.p.reader.updateFlag, c.update);
  }
}

TEST(NameDisk, ALabelSpellingTheDeletedMarkIsNotTakenAsTheName) {
  Naming n;
  n.Catalogue({"OTHER"});
  n.Entries(3, "zzzzzzzz");
  // Enter accepts the label as offered, which is refused; the prompt comes again and AB is taken.
  // The empty key queue below shows that both answers were read.
  n.t.keys().Type("\rAB\r");
  NameDisk(n.p);
  EXPECT_EQ(n.p.reader.currentDiskName, "AB      ");
  EXPECT_TRUE(n.t.keys().keys.empty());
}

TEST(NameDisk, EscAtTheNamePrompt) {
  Naming n;
  n.Catalogue({"ONE"});
  n.Entries(2);
  // An earlier name is put in first, so that the check can tell an untouched name from an emptied
  // one.
  n.p.reader.currentDiskName = "BEFORE  ";
  n.Name("\x1b");
  EXPECT_EQ(n.p.console.LastKey, 27);
  EXPECT_EQ(n.p.reader.currentDiskName, "BEFORE  ");
  // Leaving with Esc adds no volume-name row, so the entry list is as it was read.
  EXPECT_EQ(n.p.reader.EntryList.count, 2);
}

}  // namespace
}  // namespace qz9
