// Arbitrary bytes as the index file on the data drive: loaded at start-up (a damaged file, or
// one whose ranges pass its record count, stops cleanly, unreadable counts begin a new catalogue), saved and reloaded twice (what
// loads survives its own save; the second save writes the first's bytes), then sorted,
// looked up by name both ways and shown on the disk-name screen.
#include <cstdint>
#include <set>

#include "fuzz/fuzz_program.h"
#include "app/listings.h"
#include "app/catalog_screens.h"

using namespace qz9;
using qz9::fuzz::FuzzProgram;
using qz9::fuzz::NameOf;

namespace {

const char* const IndexPath = "/c/QZ9.dt2";

// False when the load stopped on a damaged file.
bool Load(FuzzProgram& f) {
  f.Keys("");  // Esc at the drive prompt: a new catalogue
  try {
    LoadDiskIndex(f.p);
  } catch (const FatalCalled&) {
    return false;
  }
  return true;
}

void Save(FuzzProgram& f) {
  f.Keys("");
  f.p.console.LastKey = 0;
  SaveDiskIndex(f.p);
  FUZZ_CHECK(f.p.console.LastKey != 27);  // a folder in memory always takes the save
  // The index alone (and the lock file): no commit files are left.
  FUZZ_CHECK(f.mm.fs.files.size() == 1 + f.mm.fs.files.count("/c/QZ9.lck"));
}

void CheckLimits(const DiskIndex& x) {
  FUZZ_CHECK(x.diskCount >= 0 && x.diskCount <= MaxDisks);
  FUZZ_CHECK(x.recordCount >= 0 && x.recordCount <= MaxRecords);
  for (int i = 1; i <= x.diskCount + 1; ++i) {
    const DiskIndexEntry& e = x.entries[static_cast<std::size_t>(i)];
    if (i > x.diskCount) {
      FUZZ_CHECK(e == DiskIndexEntry{});
      continue;
    }
    FUZZ_CHECK(e.firstRecord >= 0 && e.firstRecord <= MaxRecords);
    FUZZ_CHECK(e.lastRecord >= 0 && e.lastRecord <= MaxRecords);
  }
}

void CheckLookups(FuzzProgram& f) {
  Program& p = f.p;
  SortDiskIndex(p);
  const DiskIndex& x = p.catalog.DiskIndex;
  std::set<std::string> names;
  bool namesAscend = true;
  for (int i = 1; i <= x.diskCount; ++i) {
    const DiskIndexEntry& e = x.entries[static_cast<std::size_t>(i)];
    if (i > 1) {
      const DiskIndexEntry& before = x.entries[static_cast<std::size_t>(i - 1)];
      FUZZ_CHECK(before.text <= e.text);  // byte-wise, a prefix first
      namesAscend = namesAscend && NameOf(before) < NameOf(e);
    }
    names.insert(NameOf(e));
  }
  for (int i = 1; i <= x.diskCount; ++i) {
    const std::string name = NameOf(x.entries[static_cast<std::size_t>(i)]);
    const int linear = FindDiskByName(p, name);
    FUZZ_CHECK(linear >= 1 && linear <= i && NameOf(x.entries[static_cast<std::size_t>(linear)]) == name);
    const int bisect = FindDiskBisect(p, name);
    // Over distinct names in order, every name is found; whatever is found carries the name.
    if (namesAscend) FUZZ_CHECK(bisect == i);
    FUZZ_CHECK(bisect == 0 || NameOf(x.entries[static_cast<std::size_t>(bisect)]) == name);
  }
  for (const char* absent : {"        ", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "MMMMMMMM"}) {
    if (names.count(absent)) continue;
    FUZZ_CHECK(FindDiskByName(p, absent) == 0);
    FUZZ_CHECK(FindDiskBisect(p, absent) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const Bytes bytes(data, data + size);
  const IndexParse parse = ParseIndexFile(bytes);
  FUZZ_CHECK((parse.outcome == IndexParse::Outcome::Damaged) == !parse.error.empty());

  // Without a record file the start-up still checks the ranges against the record count.
  bool rangesFit = true;
  for (int i = 1; i <= parse.index.diskCount; ++i) {
    const DiskIndexEntry& e = parse.index.entries[static_cast<std::size_t>(i)];
    if (e.firstRecord >= 1 && e.lastRecord >= e.firstRecord && e.lastRecord > parse.index.recordCount) rangesFit = false;
  }
  FuzzProgram first;
  first.mm.fs.Put(IndexPath, bytes);
  const bool loaded = Load(first);
  FUZZ_CHECK(loaded == (parse.outcome != IndexParse::Outcome::Damaged && rangesFit));
  FUZZ_CHECK(*first.File(IndexPath) == bytes);  // a load never changes the file
  if (!loaded) return 0;
  const DiskIndex loadedIndex = first.p.catalog.DiskIndex;
  if (parse.outcome == IndexParse::Outcome::Ok) {
    FUZZ_CHECK(loadedIndex == parse.index);
    FUZZ_CHECK(!first.p.catalog.StartNewCatalog);
  } else {
    FUZZ_CHECK(loadedIndex == DiskIndex{});
    FUZZ_CHECK(first.p.catalog.StartNewCatalog);
  }
  CheckLimits(loadedIndex);

  Save(first);
  const Bytes saved = *first.File(IndexPath);
  FUZZ_CHECK(saved == FormatIndexFile(loadedIndex));

  // Reloaded, every disk keeps its name, its range and its 38-character text.
  FuzzProgram second;
  second.mm.fs.Put(IndexPath, saved);
  FUZZ_CHECK(Load(second));
  FUZZ_CHECK(!second.p.catalog.StartNewCatalog);
  const DiskIndex reloaded = second.p.catalog.DiskIndex;
  CheckLimits(reloaded);
  FUZZ_CHECK(reloaded.diskCount == loadedIndex.diskCount && reloaded.recordCount == loadedIndex.recordCount);
  for (int i = 1; i <= reloaded.diskCount; ++i) {
    const DiskIndexEntry& before = loadedIndex.entries[static_cast<std::size_t>(i)];
    const DiskIndexEntry& after = reloaded.entries[static_cast<std::size_t>(i)];
    std::string text38 = before.text.substr(0, 38);
    text38.resize(38, ' ');
    FUZZ_CHECK(after.text == text38);
    FUZZ_CHECK(after.firstRecord == before.firstRecord && after.lastRecord == before.lastRecord);
  }

  // From then on a save and a reload change nothing.
  Save(second);
  FUZZ_CHECK(*second.File(IndexPath) == saved);
  FuzzProgram third;
  third.mm.fs.Put(IndexPath, saved);
  FUZZ_CHECK(Load(third));
  FUZZ_CHECK(third.p.catalog.DiskIndex == reloaded);

  CheckLookups(third);
  // The disk-name screen, page after page (36 names a page).
  third.Keys(std::string(8, '\r'));
  ShowDiskNames(third.p);
  return 0;
}
