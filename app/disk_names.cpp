// The screen of all disk names: two framed columns of 18 names a page, in name order.
#include <string>

#include "store/catalog.h"
#include "console/console.h"
#include "console/pager.h"
#include "app/listing_text.h"
#include "app/listings.h"
#include "app/context.h"

namespace qz9 {

namespace {

constexpr int FirstNameRow = 4;
constexpr int PageEndRow = 22;
constexpr int RightColumn = 42;

void ShowNamesHeading(Context& p) {
  Screen& s = p.console.Screen;
  const std::string line(12, '\xCD');
  SetNormalColours(p);
  s.Clear();
  PrintAt(p, 1, 28, "Names of Disks in Catalog");
  s.SetForeground(p.console.ScreenColours.Highlight);
  PrintAt(p, 2, 27, "\xC6" + line + "\xCB" + line + "\xB5");
  for (int row = 3; row <= 22; ++row) PrintAt(p, row, 40, "\xBA");
  PrintAt(p, 23, 27, "\xC6" + line + "\xCA" + line + "\xB5");
  SetNormalColours(p);
}

}  // namespace

void ShowDiskNames(Context& p) {
  Screen& s = p.console.Screen;
  // The names as the files hold them now, read under the shared lock.
  RefreshDiskIndex(p);
  SortDiskIndex(p);
  ShowNamesHeading(p);
  Pager pager(p, FirstNameRow, PageEndRow - FirstNameRow, {1, RightColumn}, [&p] { ShowNamesHeading(p); });
  const int count = p.catalog.DiskIndex.diskCount;
  for (int i = 1; i <= count; ++i) {
    // A text longer than its 38 characters would run into the next row.
    PrintAt(p, pager.Row(), pager.Column(), Fit(p.catalog.DiskIndex.entries[static_cast<std::size_t>(i)].text, 38));
    s.NewLine();
    if (!pager.Advance()) break;
  }
  PauseAtBottom(p);
}

}  // namespace qz9
