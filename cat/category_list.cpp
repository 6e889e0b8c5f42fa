// The categories in use in the whole catalogue, and the framed list they are picked from.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "cat/categories.h"
#include "console/pager.h"
#include "platform/machine_set.h"

namespace qz9 {

namespace {

// The frame: columns 26 to 54 from row 4, as high as its list, at most to row 22 (17 lines).
constexpr int FrameTop = 4;
constexpr int FrameLeft = 26;
constexpr int FrameWidth = 29;
constexpr int MostLines = 17;

// Builds the 27 characters between the borders: a blank, the category, the count set flush right,
// a blank. With a category of 10 characters, 15 places are left for the count, so 12 gets 13
// blanks before it. The subtraction is unsigned, so a count longer than those places would wrap
// round; an int's digits fit.
std::string LineText(const CategoryCount& c) {
  std::string count = std::to_string(c.records);
  return " " + c.category + std::string(static_cast<std::size_t>(FrameWidth - 2 - 1 - CategoryWidth - 1) - count.size(), ' ') +
         count + " ";
}

// toupper is undefined for negative values, which a char above 127 can be, hence the step through
// unsigned char.
char Folded(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::vector<CategoryCount> CategoriesInUse(const std::string& records, int recordCount) {
  // A negative count becomes 0 here; cast as it stands it would turn into a huge unsigned number.
  const auto wanted = static_cast<std::size_t>(std::max(recordCount, 0));
  const std::size_t whole = std::min(wanted, records.size() / RecordSize);
  // A short last record counts too, padded with blanks as it is read.
  std::string tail;
  // Getting here means the text ran out before the count did, so what is left is less than one
  // record and the resize can only lengthen it.
  if (whole < wanted && records.size() > whole * RecordSize) {
    tail = records.substr(whole * RecordSize);
    tail.resize(RecordSize, ' ');
  }
  const std::string_view blank = "          ";
  // The keys are views into records and tail, not copies: neither may change until the names are
  // copied into out.
  std::unordered_map<std::string_view, int> counts;
  auto take = [&](const char* record) {
    const std::string_view diskName(record + RecordLayout::DiskName.offset, RecordLayout::DiskName.width);
    if (diskName == DeletedDiskName || diskName == OtherDeletedDiskName) return;
    // A record that starts with the DOS end-of-file character, alone or after a backslash, is
    // passed over, but the scan goes on behind it.
    if (record[0] == '\x1A' || (record[0] == '\\' && record[1] == '\x1A')) return;
    const std::string_view category(record + CategoryOffset, CategoryWidth);
    if (category == blank || IsFixedCategory(category)) return;
    ++counts[category];
  };
  for (std::size_t r = 0; r < whole; ++r) take(records.data() + r * RecordSize);
  if (!tail.empty()) take(tail.data());

  std::vector<CategoryCount> out;
  out.reserve(counts.size());
  for (const auto& [category, n] : counts) out.push_back({std::string(category), n});
  // The map yields its entries in no set order; sorting by bytes makes the list the same each
  // time.
  std::sort(out.begin(), out.end(), [](const CategoryCount& x, const CategoryCount& y) { return x.category < y.category; });
  return out;
}

// Runs its own key loop until Enter or Esc. Returns the category as listed, padding included, or
// nothing on Esc or for an empty list, which draws no frame.
std::optional<std::string> ChooseCategory(Context& p, const std::vector<CategoryCount>& list, const std::string& current) {
  Console& c = p.console;
  Screen& s = c.Screen;
  if (list.empty()) return std::nullopt;

  const int count = static_cast<int>(list.size());
  const int VisibleLines = std::min(count, MostLines);
  const int FrameBottom = FrameTop + VisibleLines + 1;
  // What the frame covers comes back when it closes.
  std::vector<Cell> saved;
  for (int row = FrameTop; row <= FrameBottom; ++row)
    for (int column = FrameLeft; column < FrameLeft + FrameWidth; ++column) saved.push_back(s.At(s.ActivePage(), row, column));
  const bool cursorWas = s.CursorVisible();
  s.SetCursor(false);

  PageWindow window{VisibleLines, count};
  int& bar = window.bar;
  // The match is on the whole text, so current has to be padded as the list's categories are.
  for (int i = 0; i < count; ++i)
    if (list[static_cast<std::size_t>(i)].category == current) bar = i;
  const int& top = window.top;

  SetNormalColours(p);
  const std::string title = " Categories ";
  const std::string horizontal(static_cast<std::size_t>(FrameWidth - 2), '\xC4');
  std::string upper = horizontal;
  upper.replace(2, title.size(), title);
  PrintAt(p, FrameTop, FrameLeft, "\xDA" + upper + "\xBF");
  PrintAt(p, FrameBottom, FrameLeft, "\xC0" + horizontal + "\xD9");

  auto draw = [&] {
    // Must come before the lines are drawn, since top is a reference into window and decides which
    // entries they show.
    window.FollowBar();
    for (int line = 0; line < VisibleLines; ++line) {
      const int i = top + line;
      const int row = FrameTop + 1 + line;
      SetNormalColours(p);
      PrintAt(p, row, FrameLeft, "\xB3");
      std::string text = i < count ? LineText(list[static_cast<std::size_t>(i)]) : std::string(FrameWidth - 2, ' ');
      if (i == bar) s.SetColours(c.ScreenColours.Background, c.ScreenColours.Foreground);
      s.Print(text);
      SetNormalColours(p);
      s.Print("\xB3");
    }
  };

  std::optional<std::string> chosen;
  for (;;) {
    draw();
    Present(p);
    std::optional<Key> key = p.machine.keyboard.ReadKey(-1);
    if (!key) continue;
    if (!key->extended) {
      if (key->code == KeyCode::Esc) break;
      if (key->code == KeyCode::Enter) {
        chosen = list[static_cast<std::size_t>(bar)].category;
        break;
      }
      if (key->code > 32 && key->code < 256) {
        // The next category after the bar that begins with the typed character, round the end.
        const char typed = Folded(static_cast<char>(key->code));
        bool found = false;
        // Counting up to count itself tries the bar's own entry last: with 5 entries and the bar
        // on 3, the order is 4, 0, 1, 2, 3. A sole match under the bar therefore stays put without
        // the refusal sound.
        for (int step = 1; step <= count && !found; ++step) {
          const int i = (bar + step) % count;
          if (Folded(list[static_cast<std::size_t>(i)].category[0]) == typed) bar = i, found = true;
        }
        if (!found) SoundRefusal(p);
      }
      continue;
    }
    window.MoveBarForKey(key->code);
  }

  std::size_t k = 0;
  // Has to walk rows and columns in the same order as the saving loop, because k is the only link
  // between a cell and its place.
  for (int row = FrameTop; row <= FrameBottom; ++row)
    for (int column = FrameLeft; column < FrameLeft + FrameWidth; ++column) s.Put(row, column, saved[k++]);
  SetNormalColours(p);
  s.SetCursor(cursorWas);
  return chosen;
}

}  // namespace qz9
