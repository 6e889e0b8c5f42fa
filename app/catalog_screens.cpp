// The catalogue's screens around the store: prompts for the data disk and the index's drive.
#include "app/catalog_screens.h"

#include "app/context.h"
#include "console/status_row.h"
#include "store/store.h"

namespace qz9 {

bool AskForDataDisk(Context& p) {
  p.console.Screen.MoveCursor(BottomRow, 15);
  HighlightText(p, "Press|" + EnterGlyph + "|when disk with " + p.ParameterTable.entry[Entry::DataFiles] +
                       " data is in drive " + p.ParameterTable.entry[Entry::DataDrive]);
  p.console.FieldMode = 0;
  EditField(p);
  return p.console.LastKey != KeyCode::Esc;
}

void ShowNotChanged(Context& p, const std::string& text) {
  StatusRow(p, UpperStatusRow).Show(Fit(text, 79), 79);
  StatusRow(p).Clear(79);
  PauseAtBottom(p);
}

// The record file is read whole; the operation works on it in memory and SaveDiskIndex
// commits it. A new catalogue's first Enter at the prompt creates the (empty) file.
void OpenCatalog(Context& p) {
  Catalog& c = p.catalog;
  bool create = false;
  for (;;) {
    switch (OpenRecordFile(p, create)) {
      case RecordFileOpen::Opened: p.console.LastKey = 0; return;
      case RecordFileOpen::NoHold: return;
      case RecordFileOpen::NotThere: break;
    }
    if (!AskForDataDisk(p)) return;
    if (c.StartNewCatalog) {
      c.StartNewCatalog = false;
      create = true;
    }
  }
}

// The lock is let go while the drive prompt waits (its answer may change the data drive).
bool LoadDiskIndex(Context& p) {
  Catalog& c = p.catalog;
  Console& con = p.console;
  for (;;) {
    switch (LoadIndexFile(p)) {
      case IndexLoad::Loaded: return true;
      case IndexLoad::NoHold: return false;
      case IndexLoad::NotThere: break;
    }
    SetNormalColours(p);
    con.Screen.Clear();
    con.Screen.MoveCursor(13, 20);
    HighlightText(p, "(Press |Esc| if starting a new file.)");
    PrintAt(p, 12, 20, "Drive containing " + p.ParameterTable.entry[Entry::DataFiles] + ": ");
    con.FieldMode = -1;
    con.FieldPreset.clear();
    EditField(p);
    if (con.LastKey == KeyCode::Esc) {
      if (std::string fault = RecordsWithoutIndexFault(p); !fault.empty()) Fatal(p, fault);
      c.DiskIndex = DiskIndex{};
      c.indexBytes.reset();
      c.StartNewCatalog = true;
      return true;
    }
    p.ParameterTable.entry[Entry::DataDrive] = con.FieldResult + ":";
  }
}

// When the commit cannot be made the data-disk prompt offers a retry; Esc there gives the
// change up whole.
void SaveDiskIndex(Context& p) {
  CatalogHold hold;
  // The collection file's change goes with each try of the commit, and with none once given up.
  const std::optional<CollectionChange> collection = std::move(p.catalog.collectionChange);
  for (;;) {
    p.catalog.collectionChange = collection;
    const std::string failure = CommitOperation(p, hold);
    p.catalog.collectionChange.reset();
    if (failure.empty()) return;
    // Why it failed is said with the question (a full disk is full before Esc too).
    const StatusRow why(p, UpperStatusRow);
    why.Show(Fit("Not saved yet: " + failure + ".", 79), 79);
    const bool again = AskForDataDisk(p);
    why.Clear(79);
    if (!again) {
      AbandonOperation(p);
      ShowNotChanged(p, "Catalog not changed: " + failure + ".");
      p.console.LastKey = KeyCode::Esc;
      return;
    }
  }
}

}  // namespace qz9
