// Sorting the entry list in place by Shell's diminishing increments (the Shell-Metzner
// form), all five columns of a row moving together, the volume-name row tracked and
// finally put in front.
#include <algorithm>
#include <string>

#include "reader/reader.h"

namespace qz9 {

namespace {

// Byte by byte on unsigned codes; a prefix is the smaller.
int CompareText(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool NameGreater(const DirectoryEntry& a, const DirectoryEntry& b) { return CompareText(a.name, b.name) > 0; }

bool CategoryThenNameSwaps(const DirectoryEntry& a, const DirectoryEntry& b) {
  int c = CompareText(a.category, b.category);
  if (c != 0) return c > 0;
  return CompareText(a.name, b.name) >= 0;
}

// The rows that take part: 1 to count, never past the list's last row.
int RowsInUse(const EntryList& list) { return std::clamp(list.count, 0, static_cast<int>(list.rows.size()) - 1); }

template <typename Swaps>
void ShellMetzner(EntryList& list, Swaps swaps) {
  const int n = RowsInUse(list);
  for (int gap = n / 2; gap > 0; gap /= 2) {
    const int k = n - gap;
    for (int j = 1; j <= k; ++j) {
      for (int i = j; i >= 1; i -= gap) {
        auto& a = list.rows[static_cast<std::size_t>(i)];
        auto& b = list.rows[static_cast<std::size_t>(i + gap)];
        if (!swaps(a, b)) break;
        std::swap(a, b);
        if (list.volumeNameRow == i)
          list.volumeNameRow = i + gap;
        else if (list.volumeNameRow == i + gap)
          list.volumeNameRow = i;
      }
    }
  }
  const int v = list.volumeNameRow;
  if (v < 1 || v > n) return;
  list.rows[0] = list.rows[static_cast<std::size_t>(v)];
  MoveLabelToFront(list);
}

}  // namespace

void MoveLabelToFront(EntryList& list) {
  const int v = std::min(list.volumeNameRow, static_cast<int>(list.rows.size()) - 1);
  if (v < 1) return;
  for (int row = v; row >= 1; --row)
    list.rows[static_cast<std::size_t>(row)] = list.rows[static_cast<std::size_t>(row - 1)];
  list.volumeNameRow = 1;
}

void MakeVolumeNameRow(Reader& r) {
  EntryList& list = r.EntryList;
  if (list.volumeNameRow != 0) return;
  if (list.count < 0 || list.count + 1 >= static_cast<int>(list.rows.size())) return;
  const std::string& name = r.currentDiskName;
  list.rows[0] = DirectoryEntry{name, "", "", VolumeNameCategory, name};
  ++list.count;
  list.nextRow = list.count + 1;
  list.volumeNameRow = list.count;
  MoveLabelToFront(list);
}

void SortEntries(EntryList& list) { ShellMetzner(list, NameGreater); }

void SortEntriesByCategory(EntryList& list) { ShellMetzner(list, CategoryThenNameSwaps); }

}  // namespace qz9
