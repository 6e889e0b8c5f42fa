// qz9-read's changes to the catalogue around the store's operations.
#include "read/disk_change.h"

#include <algorithm>

#include "app/catalog_screens.h"
#include "console/pager.h"
#include "console/status_row.h"
#include "read/program.h"
#include "store/store.h"

namespace qz9 {

namespace {

// Writes the disk's rows as one block from recordCount + 1 on.
void WriteNewDisk(Program& p) {
  Catalog& c = p.catalog;
  DiskIndex& x = c.DiskIndex;
  const EntryList& list = p.reader.EntryList;
  StatusRow(p).Show("Adding to catalog", 75, 32);
  Present(p);
  if (!c.OpenRecords) return;
  ++x.diskCount;
  WriteDiskRows(*c.OpenRecords, p.reader.currentDiskName, list, x.recordCount + 1);
  DiskIndexEntry& e = x.entries[static_cast<std::size_t>(x.diskCount)];
  e.firstRecord = x.recordCount + 1;
  x.recordCount += list.count;
  e.lastRecord = x.recordCount;
  FinishDiskChange(p, x.diskCount);
}

// The result lines: three columns of 21 lines (rows 2 to 22), a pause when all are full.
struct ResultLines {
  explicit ResultLines(Program& program)
      : p(program), pager(program, 2, 21, {1, 31, 61}, [&program] { program.console.Screen.Clear(); }, false) {}
  Program& p;
  Pager pager;

  void Show(const std::string& text) {
    PrintAt(p, pager.Row(), pager.Column(), text);
    pager.Advance();
  }
};

// An update whose read found no entry, or lost a directory sector, while the disk holds
// records would mark them deleted: the user says first. True to go on.
bool ConfirmDoubtfulRead(Program& p) {
  const DiskIndexEntry& e = p.catalog.DiskIndex.entries[static_cast<std::size_t>(std::max(p.reader.diskPosition, 0))];
  const bool holdsRecords = !DiskRecordRange(e, e.lastRecord).Empty();
  const bool empty = EntriesRead(p.reader.EntryList) == 0;
  if (!holdsRecords || (!empty && p.reader.failedSectors.empty())) return true;
  const std::string name = Trimmed(p.reader.currentDiskName);
  const std::string question = empty ? "No entries were read: mark every entry of " + name + " deleted? (Y/N) "
                                     : "Part of the directory could not be read: update " + name + "? (Y/N) ";
  return StatusRow(p).AskYesNo(question, 79);
}

// The collection file's rows of the disk just read, when it was read from a diskette image
// and the catalogue lies on a file drive: nothing otherwise.
std::optional<CollectionChange> DiskImageRows(Program& p, const std::string& indexText) {
  Drives& d = p.machine.drives;
  const char letter = static_cast<char>('A' + p.reader.driveIndex);
  const ImageSource* loaded = d.LoadedImage(letter);
  if (!loaded || !OpenCollection(p, true)) return std::nullopt;
  const std::vector<ImageSource>& images = d.Images(letter);
  const ImageSource& image = *loaded;
  std::string problem;
  const std::optional<ImageIdentity> identity = IdentifyImage(d.Host(), image, problem);
  if (!identity) return std::nullopt;
  std::string path = image.member.empty() ? image.path : image.path + "/" + image.member;
  // A second member of one name in one archive is told apart by "#2" after its path.
  const long nth = std::count(images.begin(), images.begin() + static_cast<long>(d.Loaded(letter)) + 1, image);
  if (nth > 1) path += "#" + std::to_string(nth);
  return ImageCollectionChange(p, image, *identity, path, Fit(indexText, 8));
}

// From menu option 4 a "no" ends the function; from the naming dialogue it asks again.
void DeclineDelete(Program& p) {
  if (p.MenuOption == 4) p.console.LastKey = KeyCode::Esc;
}

}  // namespace

// The text of the entry that the running add or update made: name, disk type and free space.
// A disk read without a disk type keeps its name, padded so its line keeps its range.
void CompleteCurrentText(Program& p) {
  Catalog& c = p.catalog;
  if (c.currentEntry < 1 || c.currentEntry > c.DiskIndex.diskCount) return;
  DiskIndexEntry& e = c.DiskIndex.entries[static_cast<std::size_t>(c.currentEntry)];
  e.text = DiskIndexText(e.text, p.reader, p.DosMajorVersion);
  p.reader.DiskType = 0;
}

void FinishDiskChange(Program& p, int entry) {
  Catalog& c = p.catalog;
  EntryList& list = p.reader.EntryList;
  list.count = 0;
  c.DiskIndex.entries[static_cast<std::size_t>(entry)].text = Fit(p.reader.currentDiskName, 8);
  list.volumeNameRow = 0;
  c.RecordBuffer.SetWholeRecord(EndMarkerText);
  WriteRecord(p, c.DiskIndex.recordCount + 1);
  CloseCatalog(p);
  c.currentEntry = entry;
  CompleteCurrentText(p);
  c.collectionChange = DiskImageRows(p, c.DiskIndex.entries[static_cast<std::size_t>(entry)].text);
  SaveDiskIndex(p);
}

void AddDiskToCatalog(Program& p) {
  if (p.reader.updateFlag) {
    UpdateDiskListing(p);
    return;
  }
  Catalog& c = p.catalog;
  EntryList& list = p.reader.EntryList;
  if (PastLimits(c.DiskIndex, list)) {
    AbandonOperation(p);
    list.count = 0;
    ShowNotChanged(p, "Not added: " + LimitsText() + ".");
    return;
  }
  // An answer ended by Esc (a Y or N typed in insert mode) is asked again, as any other.
  YesNoRules rules;
  rules.escapeIsNo = false;
  if (!StatusRow(p).AskYesNo("Add to catalog?  (Y/N) ", 70, 27, rules)) {
    CloseCatalog(p);
    AbandonOperation(p);
    list.count = 0;
    p.reader.currentDiskName.clear();
    return;
  }
  // From here the change holds the catalogue, as the files are now.
  if (!BeginChange(p)) {
    CloseCatalog(p);
    AbandonOperation(p);
    list.count = 0;
    return;
  }
  const std::string name8 = Fit(p.reader.currentDiskName, 8);
  std::string refusal;
  // The index may have been loaded again since the disk was named.
  if (FindDiskByName(p, name8))
    refusal = "Not added: another program has added a disk named " + Trimmed(name8) + ".";
  else if (PastLimits(c.DiskIndex, list))
    refusal = "Not added: " + LimitsText() + ".";
  if (!refusal.empty()) {
    AbandonOperation(p);
    list.count = 0;
    p.reader.currentDiskName.clear();
    ShowNotChanged(p, refusal);
    return;
  }
  WriteNewDisk(p);
}

void UpdateDiskListing(Program& p) {
  Catalog& c = p.catalog;
  DiskIndex& x = c.DiskIndex;
  const EntryList& list = p.reader.EntryList;
  const std::string name = Fit(p.reader.currentDiskName, 8);
  if (!ConfirmDoubtfulRead(p)) {
    CloseCatalog(p);
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    p.reader.currentDiskName.clear();
    return;
  }
  // From here the change holds the catalogue, as the files are now.
  if (!BeginChange(p)) {
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    return;
  }
  // The index may have been loaded again since the disk was named: the disk is found by name.
  int k = p.reader.diskPosition;
  if (Fit(x.entries[static_cast<std::size_t>(std::max(k, 0))].text, 8) != name)
    k = p.reader.diskPosition = FindDiskByName(p, name);
  if (k < 1 || k > x.diskCount || !c.OpenRecords) {
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    ShowNotChanged(p, "Not updated: another program has deleted " + Trimmed(name) + " from the catalog.");
    return;
  }

  Screen& s = p.console.Screen;
  s.Clear();
  PrintAt(p, 1, 31, "Updating " + name);
  ResultLines out{p};
  int added = 0, deleted = 0;
  const MergeOutcome merged =
      MergeListing(*c.OpenRecords, x, k, name, list, [&out](const std::string& line) { out.Show(line); }, added, deleted);
  if (merged == MergeOutcome::PastLimits) {
    AbandonOperation(p);
    p.reader.EntryList.count = 0;
    ShowNotChanged(p, "Not updated: " + RecordLimitText() + ".");
    return;
  }
  PauseAtBottom(p);
  FinishDiskChange(p, k);
}

void DeleteDisk(Program& p, int diskNumber, const std::string& name8) {
  Screen& s = p.console.Screen;
  const std::string name = Fit(name8, 8);
  s.NewLine();
  s.PrintLine("Verify - ");
  s.Print("Delete files already in the catalog with the disk name of " + name + " (Y/N) ");
  // Esc cancels even a Y typed in insert mode.
  std::string answer = AskKey(p, -1);
  if (p.console.LastKey == KeyCode::Esc || answer != "Y") {
    DeclineDelete(p);
    return;
  }

  s.Clear();
  PrintAt(p, 12, 30, "deleting");
  PrintAt(p, 14, 17, "(Files are only being marked as deleted.");
  PrintAt(p, 15, 5, "Select Purge at the menu to clean deleted files out of catalog.)");
  s.NewLine();
  Present(p);
  OpenCatalog(p);
  if (p.console.LastKey == KeyCode::Esc || !BeginChange(p)) {
    AbandonOperation(p);
    DeclineDelete(p);
    return;
  }
  MarkDiskDeleted(p, diskNumber, name, [&p, &s] {
    s.Print(".");
    // The dots are the progress: each is shown as it comes.
    Present(p);
  });
  // The disk's rows in the collection file go with it.
  CollectionChange gone;
  gone.name8 = name;
  gone.remove = true;
  p.catalog.collectionChange = std::move(gone);
  SaveDiskIndex(p);
}

void PurgeCatalog(Context& p) {
  OpenCatalog(p);
  if (p.console.LastKey == KeyCode::Esc) return;
  if (!BeginChange(p)) {
    AbandonOperation(p);
    return;
  }
  const ParameterTable& t = p.ParameterTable;
  p.console.Screen.Clear();
  PrintAt(p, 12, 30, "purging");
  PrintAt(p, 14, 1, "Note: Compressing records does not change file size. You must either");
  PrintAt(p, 15, 8, "copy " + t.entry[Entry::DataFiles] + " to another disk in DOS using the /A option, or");
  PrintAt(p, 16, 8, "use " + t.entry[Entry::SortProgram] + "'s print-to-file option to do the same thing.");
  Present(p);
  PurgeRecords(p);
  SaveDiskIndex(p);
}

}  // namespace qz9
