// Naming the disk being read: the default name, the name prompt, and the choice
// offered when the name is already in the catalogue.
#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/status_row.h"
#include "store/store.h"
#include "read/disk_change.h"
#include "read/program.h"

namespace qz9 {

namespace {

std::string Name8(std::string name) {
  name.resize(8, ' ');
  return name;
}

// The name prompt with its default; false on Esc.
bool AskDiskName(Program& p) {
  Console& c = p.console;
  const EntryList& list = p.reader.EntryList;
  const DiskIndex& index = p.catalog.DiskIndex;
  for (;;) {
    c.Screen.Clear();
    c.LockIndicatorShown = 0;
    c.Screen.MoveCursor(11, 30);
    HighlightText(p, "(Press |Esc| to quit.)");
    std::string preset;
    if (list.volumeNameRow == 1) {
      preset = list.rows[1].name.substr(0, 8);
    } else if (index.diskCount >= 1) {
      PrintAt(p, 7, 40, "Disk does not have a volume name.");
      std::string suffix;
      if (!p.reader.lastDiskRead.empty()) {
        preset = p.reader.lastDiskRead;
        suffix = " read";
      } else {
        int last = std::min(index.diskCount, MaxDisks);
        preset = index.entries[static_cast<std::size_t>(last)].text.substr(0, 8);
        suffix = " in catalog";
      }
      PrintAt(p, 8, 40, "Prompt shows last disk" + suffix + ":");
    }
    if (!p.reader.cutShort.empty())
      PrintAt(p, BottomRow, 1, Fit("The image in " + std::string(1, static_cast<char>('A' + p.reader.driveIndex)) + ": is " + p.reader.cutShort + ".", StatusWidth));
    PrintAt(p, 10, 20, "Name or Number of disk being read: ");
    c.FieldMode = -8;
    c.FieldPreset = preset;
    EditField(p);
    if (c.LastKey == KeyCode::Esc) return false;
    // A double quote or the end-of-file code 26 (both may come from a volume label) would
    // break the index file's quoted lines, and the two names that mark deleted records
    // would have the disk's records dropped by the next purge.
    if (c.FieldResult.find_first_of("\"\x1A") != std::string::npos) continue;
    std::string name = Name8(c.FieldResult);
    if (name == "////////" || name == "zzzzzzzz") continue;
    p.reader.currentDiskName = name;
    p.reader.updateFlag = false;
    return true;
  }
}

// The "Name already used." screen until 1, 2 or 3 is chosen.
int AskNameUsedChoice(Program& p) {
  Console& c = p.console;
  const std::string& base = p.ParameterTable.entry[Entry::DataFiles];
  const std::string& name = p.reader.currentDiskName;
  for (;;) {
    c.Screen.Clear();
    c.LockIndicatorShown = 0;
    PrintAt(p, 10, 27, "Name already used.");
    PrintAt(p, 12, 15, "1  Delete entries in " + base + " for " + name);
    PrintAt(p, 13, 15, "2  Update the listing in " + base + " for " + name);
    PrintAt(p, 14, 15, "3  Enter another disk name");
    c.Screen.MoveCursor(16, 15);
    c.FieldMode = 1;
    c.FieldPreset.clear();
    EditField(p);
    const std::string& answer = c.FieldResult;
    int choice = !answer.empty() && answer[0] >= '0' && answer[0] <= '9' ? answer[0] - '0' : 0;
    if (choice >= 1 && choice <= 3) return choice;
  }
}

}  // namespace

void NameDisk(Program& p) {
  Reader& r = p.reader;
  for (;;) {
    if (!AskDiskName(p)) return;
    const DiskIndex& index = p.catalog.DiskIndex;
    if (index.diskCount == 0) {
      r.diskPosition = 1;
      return;
    }
    int d = FindDiskByName(p, r.currentDiskName);
    if (d == 0) {
      r.diskPosition = index.diskCount + 1;
      MakeVolumeNameRow(p.reader);
      return;
    }
    switch (AskNameUsedChoice(p)) {
      case 1:
        DeleteDisk(p, d, r.currentDiskName);
        break;
      case 2:
        r.updateFlag = true;
        r.diskPosition = d;
        // An unlabelled disk keeps its volume-name row through the merge.
        MakeVolumeNameRow(p.reader);
        return;
      default:
        break;
    }
  }
}

}  // namespace qz9
