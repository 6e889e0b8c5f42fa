// Text helpers of the listings.
#include "app/listing_text.h"

#include "app/context.h"
#include "app/listings.h"
#include "console/status_row.h"

namespace qz9 {

std::string ChosenDiskText(const Context& p, const Listings& l) {
  int k = l.ChosenDiskNumber;
  if (k < 1 || k > p.catalog.DiskIndex.diskCount) return Fit("", 38);
  return Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(k)].text, 38);
}

void ShowFault(Context& p, int row, std::string_view text) {
  Screen& s = p.console.Screen;
  std::string_view shown = text.substr(0, ScreenColumns - 1);
  int column = (ScreenColumns - static_cast<int>(shown.size())) / 2 + 1;
  PrintAt(p, row, column, shown);
  // Row 25 is cleared up to the lock indicator; column 80 is never written, so nothing scrolls.
  StatusRow(p).Clear();
  s.MoveCursor(BottomRow, 1);
  PauseAtBottom(p);
}

}  // namespace qz9
