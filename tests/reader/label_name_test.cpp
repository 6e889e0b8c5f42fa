// A volume label offered as the disk's name: labels come from the diskette as they are,
// and a label the index file could not hold is not taken as the name.
#include <gtest/gtest.h>

#include "read/disk_change.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

TEST(NameDisk, ALabelTheIndexCannotHoldIsNotTakenAsTheName) {
  const std::pair<const char*, std::string> cases[] = {
      {"a double quote", "GA\"MES     "},
      {"the end-of-file code 26", "GA\x1AMES     "},
  };
  for (const auto& [what, label] : cases) {
    SCOPED_TRACE(what);
    test::TestProgram t;
    Program& p = t.p;
    p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
    p.catalog.DiskIndex.diskCount = 1;
    p.catalog.DiskIndex.entries[1].text = "OTHER    Double-Sided 9-sect 354K free";
    EntryList& list = p.reader.EntryList;
    list.rows[1] = DirectoryEntry{label + " ", "01/01/86", " 0", "", ""};
    list.rows[2] = DirectoryEntry{"FILE01  .TXT", "01/01/86", " 100", "", ""};
    list.count = 2;
    list.nextRow = 3;
    list.volumeNameRow = 1;
    // Enter takes the default; the prompt comes again, and a typed name is taken.
    t.keys().Type("\rAB\r");
    NameDisk(p);
    EXPECT_EQ(p.reader.currentDiskName, "AB      ");
    EXPECT_TRUE(t.keys().keys.empty());
  }
}

}  // namespace
}  // namespace qz9
