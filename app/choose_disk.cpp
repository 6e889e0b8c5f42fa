// Choosing one catalogued disk: a typed name, or stepping through the index with + and -.
#include "console/console.h"
#include "app/listing_text.h"
#include "app/listings.h"
#include "app/context.h"

namespace qz9 {

namespace {

// The first 8 characters of disk i's index text, blank-padded.
std::string DiskName8(const Context& p, int i) {
  return Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(i)].text, 8);
}

}  // namespace

int ChooseDiskNumber(Context& p, std::string_view title) {
  Console& c = p.console;
  // The names as the files hold them now (another program may have changed them).
  RefreshDiskIndex(p);
  const int n = p.catalog.DiskIndex.diskCount;

  SetNormalColours(p);
  c.Screen.Clear();
  c.Screen.MoveCursor(12, 15);
  HighlightText(p, "Enter name or press  |+| or |-| to scroll disk names.");
  c.Screen.MoveCursor(13, 29);
  HighlightText(p, "(Press |Esc| to cancel.)");
  if (!title.empty()) PrintCentred(p, 1, title);
  PrintAt(p, 10, 30, "Disk name:  ");

  // The proposal; with an empty index there is none and the field starts empty.
  int proposal = n > 0 ? 1 : 0;
  for (;;) {
    c.Screen.MoveCursor(10, 42);
    c.FieldMode = -8;
    c.FieldPreset = proposal > 0 ? DiskName8(p, proposal) : std::string();
    c.ScrollKeysEnabled = true;
    EditField(p);
    c.ScrollKeysEnabled = false;
    if (c.LastKey == KeyCode::Esc) return 0;

    const std::string& answer = c.FieldResult;
    if (answer == "+" || answer == "-") {
      // With an empty index there is nothing to scroll: the empty field is offered again.
      if (n > 0 && answer == "+") proposal = proposal == n ? 1 : proposal + 1;
      if (n > 0 && answer == "-") proposal = proposal == 1 ? n : proposal - 1;
      continue;
    }

    int chosen = 0;
    if (answer.empty()) {
      chosen = proposal;
    } else {
      // The name as typed first; else the first that differs from it in letter case alone
      // (a name taken from a label in mixed case: "DESQview").
      const std::string key = Fit(answer, 8);
      for (int i = 1; i <= n && chosen == 0; ++i)
        if (DiskName8(p, i) == key) chosen = i;
      for (int i = 1; i <= n && chosen == 0; ++i)
        if (SameDosName(DiskName8(p, i), key)) chosen = i;
    }
    if (chosen == 0) {
      // Also the answer of an empty index: there is no disk to choose, only Esc leaves.
      PrintAt(p, 15, 36, "NO MATCH.");
      proposal = n;
      continue;
    }
    return chosen;
  }
}

void ChooseDisk(Context& p, Listings& l) {
  const int chosen = ChooseDiskNumber(p);
  if (chosen == 0) return;
  l.ChosenDiskName = DiskName8(p, chosen);
  l.ChosenDiskNumber = chosen;
}

}  // namespace qz9
