// A disk's page: its records one a row, a category and a description typed for each, every
// row saved in place as the cursor leaves it.
#include <algorithm>

#include "app/catalog_lock.h"
#include "console/pager.h"
#include "console/status_row.h"
#include "store/store.h"
#include "cat/categories.h"
#include "platform/drives.h"
#include "platform/machine_set.h"
#include "reader/reader.h"

namespace qz9 {

namespace {

constexpr int FirstLine = 4;
constexpr int RowsPerPage = 19;
constexpr int KeysRow = UpperStatusRow;
constexpr int MessageRow = BottomRow;
// Row 25 up to the lock indicator.
constexpr int MessageWidth = StatusWidth;
// One blank column parts the fields: name 1 to 12, category 14 to 23, description 25 to 60, date
// 62 to 69, size 71 to 76. A change of a field's width moves every column after it.
constexpr int NameColumn = 1, CategoryColumn = 14, DescriptionColumn = 25, DateColumn = 62, SizeColumn = 71;

const std::string KeysText =
    "|F2| categories  |F3| same above  |F4| fill below  |F6| from disk  |PgUp| |PgDn|  |Esc| done";

// A record's bytes padded with blanks to a whole record.
std::string Padded(const std::string& bytes) {
  // The result has full length even for empty input, so callers can cut fields at fixed offsets
  // without a range check.
  std::string out = bytes.substr(0, std::min<std::size_t>(bytes.size(), RecordSize));
  out.resize(RecordSize, ' ');
  return out;
}

// The record of a record's bytes, padded as Padded pads them.
CatalogRecord RecordOf(const std::string& bytes) {
  CatalogRecord record;
  const std::string padded = Padded(bytes);
  std::copy(padded.begin(), padded.end(), record.bytes.begin());
  return record;
}

bool BelongsTo(const std::string& bytes, std::string_view name8) {
  const CatalogRecord record = RecordOf(bytes);
  return IsDiskRecord(record, name8) && record.diskName() != DeletedDiskName && record.diskName() != OtherDeletedDiskName;
}

int TextLength(const std::string& text) { return static_cast<int>(Trimmed(text).size()); }

struct DiskPage {
  Context& p;
  std::string name8;
  std::string text;  // the disk's index text
  std::vector<PageRow> rows;
  // The rows shown a page at a time; the bar is the cursor's row.
  PageWindow window{RowsPerPage, static_cast<int>(rows.size())};
  int field = 0;  // wanted: 0 category, 1 description (a fixed row has only its description)
  bool messageShown = false;

  Console& c() { return p.console; }
  int Cursor() const { return window.bar; }
  PageRow& row() { return rows[static_cast<std::size_t>(window.bar)]; }
  int Field() { return row().fixed ? 1 : field; }
  int Last() const { return static_cast<int>(rows.size()) - 1; }
  std::string& Text(PageRow& r, int f) { return f == 0 ? r.category : r.description; }
};

void DrawRow(DiskPage& d, int i) {
  if (i < d.window.top || i >= d.window.top + RowsPerPage || i > d.Last()) return;
  const PageRow& r = d.rows[static_cast<std::size_t>(i)];
  const std::string bytes = Padded(r.loaded);
  const int line = FirstLine + i - d.window.top;
  SetNormalColours(d.p);
  PrintAt(d.p, line, 1, std::string(ScreenColumns, ' '));
  PrintAt(d.p, line, NameColumn, bytes.substr(RecordLayout::FileName.offset, RecordLayout::FileName.width));
  PrintAt(d.p, line, CategoryColumn, r.category);
  PrintAt(d.p, line, DescriptionColumn, r.description);
  PrintAt(d.p, line, DateColumn, bytes.substr(RecordLayout::Date.offset, RecordLayout::Date.width));
  PrintAt(d.p, line, SizeColumn, bytes.substr(RecordLayout::Size.offset, RecordLayout::Size.width));
}

void DrawRows(DiskPage& d) {
  const std::string page = "Page " + std::to_string(d.window.Page()) + " of " + std::to_string(d.window.Pages());
  SetNormalColours(d.p);
  PrintAt(d.p, 2, 1, std::string(ScreenColumns, ' '));
  PrintAt(d.p, 2, 1, Fit(d.text, 38));
  PrintAt(d.p, 2, ScreenColumns - static_cast<int>(page.size()) + 1, page);
  for (int i = d.window.top; i < d.window.top + RowsPerPage; ++i) {
    if (i <= d.Last()) DrawRow(d, i);
    else PrintAt(d.p, FirstLine + i - d.window.top, 1, std::string(ScreenColumns, ' '));
  }
}

void DrawKeys(DiskPage& d) {
  SetNormalColours(d.p);
  PrintAt(d.p, KeysRow, 1, std::string(ScreenColumns, ' '));
  d.c().Screen.MoveCursor(KeysRow, 1);
  HighlightText(d.p, KeysText);
}

void DrawPage(DiskPage& d) {
  Console& c = d.c();
  SetNormalColours(d.p);
  c.Screen.Clear();
  PrintCentred(d.p, 1, CategoriesTitle);
  PrintAt(d.p, 3, NameColumn, "File name");
  PrintAt(d.p, 3, CategoryColumn, "Category");
  PrintAt(d.p, 3, DescriptionColumn, "Description");
  PrintAt(d.p, 3, DateColumn, "Date");
  PrintAt(d.p, 3, SizeColumn, "Size");
  DrawKeys(d);
  c.LockIndicatorShown = 0;
  d.window.TurnToBar();
  DrawRows(d);
}

// The page follows the cursor.
void FollowCursor(DiskPage& d) {
  const int top = d.window.top;
  d.window.TurnToBar();
  if (d.window.top != top) DrawRows(d);
}

void ClearMessage(DiskPage& d) {
  SetNormalColours(d.p);
  StatusRow(d.p, MessageRow).Clear(MessageWidth);
  d.messageShown = false;
}

void ShowMessage(DiskPage& d, const std::string& text) {
  SetNormalColours(d.p);
  StatusRow(d.p, MessageRow).Show(text.substr(0, std::min<std::size_t>(text.size(), MessageWidth)), MessageWidth);
  d.messageShown = true;
}

// The row takes the record as the file holds it now.
void TakeFromFile(DiskPage& d, int i, const std::string& bytes) {
  // The new row is built in full before it replaces the old one, because bytes may be the loaded
  // text of that very row. Texts typed but not saved are lost, and whether the row is fixed is
  // decided anew from the record.
  PageRow fresh = MakePageRow(d.rows[static_cast<std::size_t>(i)].record, bytes);
  d.rows[static_cast<std::size_t>(i)] = fresh;
  DrawRow(d, i);
}

// "Not saved: <reason>", with Enter to try again and Esc to drop the change: true for Enter.
bool AskRetry(DiskPage& d, const std::string& reason) {
  Console& c = d.c();
  ShowMessage(d, "Not saved: " + reason + ".");
  SetNormalColours(d.p);
  PrintAt(d.p, KeysRow, 1, std::string(ScreenColumns, ' '));
  c.Screen.MoveCursor(KeysRow, 1);
  HighlightText(d.p, "|Enter| try again   |Esc| drop this row's change");
  const bool retry =
      StatusRow(d.p, MessageRow).AskEnterOrEsc(std::min(MessageWidth, static_cast<int>(reason.size()) + 14));
  DrawKeys(d);
  ClearMessage(d);
  return retry;
}

// How SaveRow left a row: nothing to write, written, replaced by the record another program had
// changed, or put back after the user gave up. The fills count Saved and ChangedElsewhere.
enum class SaveOutcome { Unchanged, Saved, ChangedElsewhere, Dropped };

// The record with the row's category and description in bytes 20 to 65; a short record
// grows only as far as the two fields.
std::string RecordWithFields(const PageRow& r) {
  std::string bytes = r.loaded;
  // A record of 50 bytes grows to 66, while one of 70 keeps its length. Both fields are replaced
  // at their full width, so the date and size behind them do not move.
  if (bytes.size() < static_cast<std::size_t>(FieldsEnd)) bytes.resize(FieldsEnd, ' ');
  bytes.replace(CategoryOffset, CategoryWidth, Fit(r.category, CategoryWidth));
  bytes.replace(DescriptionOffset, DescriptionWidth, Fit(r.description, DescriptionWidth));
  return bytes;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A row whose texts differ from what it was loaded with is written back through the store's
// write in place: under the exclusive lock, after checking that the record is still the one
// loaded.
SaveOutcome SaveRow(DiskPage& d, int i) {
  using Outcome = RecordWrite::Outcome;
  PageRow& r = d.rows[static_cast<std::size_t>(i)];
  if (!r.Changed()) return SaveOutcome::Unchanged;
  for (;;) {
    std::string reason;
    {
      CatalogHold hold = HoldCatalog(d.p, LockMode::Exclusive);
      std::optional<Bytes> again;
      if (!hold) {
        reason = d.p.catalog.lockRefusal.empty() ? "the catalog is in use by another program" : d.p.catalog.lockRefusal;
      } else if (PendingCommitPresent(d.p)) {
        reason = UnfinishedCommitRefusal(d.p);
      } else if (!(again = ReadRecordRange(d.p, {r.record, r.record}))) {
        reason = RecordReadFailure(d.p);
      } else if (Text(*again) != r.loaded || !BelongsTo(Text(*again), d.name8)) {
        TakeFromFile(d, i, Text(*again));
        ShowMessage(d, ChangedElsewhereText);
        return SaveOutcome::ChangedElsewhere;
      } else {
        const std::string bytes = RecordWithFields(r);
        const RecordWrite w = WriteRecordBytes(d.p, r.record, Bytes(bytes.begin(), bytes.end()));
        switch (w.outcome) {
          case Outcome::Written:
            r.loaded = bytes;
            return SaveOutcome::Saved;
          case Outcome::NotInCatalog:
            // The index no longer counts the record: it is no longer this disk's.
            ShowMessage(d, ChangedElsewhereText);
            return SaveOutcome::ChangedElsewhere;
          case Outcome::NoHold: reason = "the catalog is in use by another program"; break;
          case Outcome::PendingCommit: reason = UnfinishedCommitRefusal(d.p); break;
          case Outcome::Failed: reason = RecordWriteFailure(d.p, w.result); break;
        }
      }
    }
    if (!AskRetry(d, reason)) break;
  }
  // Dropped: the row shows what the file holds (what it was loaded with when it cannot be read).
  std::optional<Bytes> now;
  if (auto lock = LockCatalogWaiting(d.p, LockMode::Shared, 0)) now = ReadRecordRange(d.p, {r.record, r.record});
  TakeFromFile(d, i, now && !now->empty() ? Text(*now) : r.loaded);
  return SaveOutcome::Dropped;
}

// Every record the index counts as the file holds them now, read under the shared lock
// (nothing when they cannot be).
std::optional<std::string> ReadRecordFile(Context& p) {
  std::unique_ptr<FileLock> lock = LockCatalog(p, LockMode::Shared);
  if (!lock) return std::nullopt;
  std::optional<Bytes> bytes = ReadRecordRange(p, {1, p.catalog.DiskIndex.recordCount});
  if (!bytes) return std::nullopt;
  return Text(*bytes);
}

// The cursor to row i, field f: the row it leaves is saved.
void MoveTo(DiskPage& d, int i, int f) {
  i = std::clamp(i, 0, d.Last());
  if (i != d.Cursor()) SaveRow(d, d.Cursor());
  d.window.bar = i;
  d.field = f;
  FollowCursor(d);
}

// F4: the row's category into every blank category below it; true when the user said Y.
bool FillBelow(DiskPage& d) {
  const std::string category = d.row().category;
  if (d.row().fixed || Trimmed(category).empty() || IsFixedCategory(category)) {
    SoundRefusal(d.p);
    return false;
  }
  std::vector<int> blanks;
  for (int i = d.Cursor() + 1; i <= d.Last(); ++i) {
    const PageRow& r = d.rows[static_cast<std::size_t>(i)];
    if (!r.fixed && Trimmed(r.category).empty()) blanks.push_back(i);
  }
  if (blanks.empty()) {
    ShowMessage(d, "There are no blank categories below.");
    return false;
  }
  // One answer: Y fills, any other key leaves the categories as they are.
  YesNoRules once;
  once.anyOtherIsNo = true;
  SetNormalColours(d.p);
  const bool fill = StatusRow(d.p, MessageRow)
                        .AskYesNo("Fill the " + std::to_string(blanks.size()) + " blank categories below with " +
                                      Trimmed(category) + "? (Y/N) ",
                                  MessageWidth, 1, once);
  ClearMessage(d);
  if (!fill) return false;
  int filled = 0, changed = 0;
  for (int i : blanks) {
    PageRow& r = d.rows[static_cast<std::size_t>(i)];
    r.category = category;
    DrawRow(d, i);
    SaveOutcome outcome = SaveRow(d, i);
    if (outcome == SaveOutcome::Saved) ++filled;
    if (outcome == SaveOutcome::ChangedElsewhere) ++changed;
  }
  std::string text = "Filled " + std::to_string(filled) + (filled == 1 ? " category." : " categories.");
  if (changed > 0)
    text.insert(text.size() - 1, "; " + std::to_string(changed) + (changed == 1 ? " entry was" : " entries were") +
                                      " changed by another program");
  ShowMessage(d, text);
  return true;
}

// Why the disk in drive letter is not the disk on the page; empty when it is. A diskette is
// the page's disk when its volume label is the page's or its listing equals the page's
// records; a folder when it holds every file the page lists. A drive that does not answer
// says what option 1 says.
std::string NotThisDisk(DiskPage& d, char letter) {
  Drives& drives = d.p.machine.drives;
  const std::string prefix = std::string(1, letter) + ":";
  auto readError = [&](std::uint8_t status) {
    std::string text = "Error reading drive " + prefix + "  ";
    for (const std::string& m : ReadStatusMessages(status)) text += (text.back() == ' ' ? "" : ", ") + m;
    return text;
  };
  const std::string other = "Drive " + prefix + " holds another disk, not " + Trimmed(d.name8) + " (label and files differ).";
  std::vector<CatalogRecord> records;
  for (const PageRow& r : d.rows) records.push_back(RecordOf(r.loaded));
  if (drives.LoadedImage(letter)) {
    Reader read;
    ReadEvents quiet;
    ReadDirectory(drives, d.p.DosMajorVersion, read, letter - 'A', quiet);
    if (DirectoryUnread(read) || read.DiskType == 0)
      return readError(read.failedSectors.empty() ? 0x80 : read.failedSectors.front().second);
    SortEntries(read.EntryList);
    const EntryList& list = read.EntryList;
    if (list.volumeNameRow == 1) {
      const std::string label = Fit(list.rows[1].name, 12);
      for (const CatalogRecord& r : records)
        if (r.category() == VolumeNameCategory && r.fileName() == label && r.date() != std::string(8, ' ')) return "";
    }
    return SameListing(records, d.name8, list) ? "" : other;
  }
  std::optional<std::vector<std::string>> names = drives.FileNames(letter);
  if (!names) return readError(0x80);
  for (const PageRow& r : d.rows) {
    if (r.fixed) continue;
    const std::string name = DosNameOf(Padded(r.loaded).substr(0, 12));
    if (std::none_of(names->begin(), names->end(), [&](const std::string& n) { return SameDosName(n, name); }))
      return other;
  }
  return "";
}

// F6: descriptions from the disk's own DESCRIPT.ION and FILE_ID.DIZ.
void DescriptionsFromDisk(DiskPage& d) {
  SetNormalColours(d.p);
  const char drive = StatusRow(d.p, MessageRow)
                         .AskOneOf("Place " + d.name8 + " disk into a drive and enter the drive spec. (A-H): ",
                                   "ABCDEFGH", MessageWidth);
  ClearMessage(d);
  if (drive == 0) return;
  const std::string prefix = std::string(1, drive) + ":";
  if (std::string other = NotThisDisk(d, drive); !other.empty()) {
    ShowMessage(d, other);
    return;
  }
  Drives& drives = d.p.machine.drives;
  std::optional<Bytes> ion = drives.ReadFile(prefix + "DESCRIPT.ION");
  std::optional<Bytes> diz = drives.ReadFile(prefix + "FILE_ID.DIZ");
  if (!ion && !diz) {
    ShowMessage(d, "The disk in drive " + prefix + " has no DESCRIPT.ION and no FILE_ID.DIZ.");
    return;
  }
  const std::string blank(DescriptionWidth, ' ');
  std::vector<DescriptionLine> lines;
  if (ion) lines = ParseDescriptIon(std::string(ion->begin(), ion->end()));
  std::optional<std::string> title;
  if (diz) title = FileIdDizTitle(std::string(diz->begin(), diz->end()));

  int volumeRow = -1;
  for (int i = 0; i <= d.Last(); ++i)
    if (d.rows[static_cast<std::size_t>(i)].category == VolumeNameCategory) volumeRow = i;
  std::vector<int> filledRows;
  for (int i = 0; i <= d.Last(); ++i) {
    PageRow& r = d.rows[static_cast<std::size_t>(i)];
    if (r.description != blank) continue;
    if (i == volumeRow) {
      if (title) r.description = Fit(*title, DescriptionWidth);
    } else if (r.category != VolumeNameCategory) {
      const std::string name = DosNameOf(Padded(r.loaded).substr(0, 12));
      for (const DescriptionLine& line : lines) {
        if (!name.empty() && SameDosName(line.name, name)) {
          r.description = Fit(line.text, DescriptionWidth);
          break;
        }
      }
    }
    if (r.description != blank) filledRows.push_back(i);
  }
  int filled = 0, changed = 0;
  for (int i : filledRows) {
    DrawRow(d, i);
    SaveOutcome outcome = SaveRow(d, i);
    if (outcome == SaveOutcome::Saved) ++filled;
    if (outcome == SaveOutcome::ChangedElsewhere) ++changed;
  }
  std::string text = "Filled " + std::to_string(filled) + (filled == 1 ? " description" : " descriptions") +
                     " from the disk in drive " + prefix;
  if (changed > 0)
    text += "; " + std::to_string(changed) + (changed == 1 ? " entry was" : " entries were") + " changed elsewhere";
  ShowMessage(d, text + ".");
}

}  // namespace

bool IsFixedCategory(std::string_view category10) {
  // The comparison is exact and includes the trailing blanks, so "Subdir." must be padded to 10
  // characters to be recognised.
  return category10 == VolumeNameCategory || category10 == SubdirectoryCategory;
}

bool PageRow::Changed() const {
  // The padding makes a short record's missing fields count as blank, so an untouched row is not
  // seen as changed. The row's texts must keep their full 10 and 36 characters, or they would
  // always differ.
  const std::string bytes = Padded(loaded);
  return category != bytes.substr(CategoryOffset, CategoryWidth) ||
         description != bytes.substr(DescriptionOffset, DescriptionWidth);
}

PageRow MakePageRow(int record, const std::string& bytes) {
  PageRow r;
  r.record = record;
  // The bytes are kept unpadded, because SaveRow compares them with the record as read again, and
  // a short one must match in length too.
  r.loaded = bytes.substr(0, std::min<std::size_t>(bytes.size(), RecordSize));
  const std::string padded = Padded(r.loaded);
  r.category = padded.substr(CategoryOffset, CategoryWidth);
  r.description = padded.substr(DescriptionOffset, DescriptionWidth);
  r.fixed = IsFixedCategory(r.category);
  return r;
}

std::vector<PageRow> GatherPageRows(const std::function<std::string(int)>& bytesOf, const DiskIndexEntry& disk,
                                    std::string_view name8, int recordCount) {
  auto ofDisk = [&](int n) { return BelongsTo(bytesOf(n), name8); };
  const RecordRange range = DiskSearchRange(disk, recordCount, ofDisk);
  std::vector<PageRow> rows;
  for (int n = range.first; n <= range.last; ++n)
    if (std::string bytes = bytesOf(n); BelongsTo(bytes, name8)) rows.push_back(MakePageRow(n, bytes));
  return rows;
}

std::vector<PageRow> GatherPageRows(const std::string& records, const DiskIndexEntry& disk, std::string_view name8,
                                    int recordCount) {
  auto bytesOf = [&](int n) {
    const std::size_t offset = static_cast<std::size_t>(n - 1) * RecordSize;
    return offset < records.size() ? records.substr(offset, RecordSize) : std::string();
  };
  return GatherPageRows(bytesOf, disk, name8, recordCount);
}

std::optional<std::vector<PageRow>> ReadPageRows(Context& p, const DiskIndexEntry& disk, std::string_view name8) {
  const int recordCount = p.catalog.DiskIndex.recordCount;
  RecordRange range = DiskRecordRange(disk, recordCount);
  if (range.Empty()) range = {1, recordCount};
  // The records read so far: from record first on, one run; the widening reads runs of
  // neighbours in front of it or behind it.
  constexpr int Run = 32;
  int first = range.first;
  std::optional<Bytes> run = ReadRecordRange(p, range);
  if (!run) return std::nullopt;
  std::string held = Text(*run);
  bool failed = false, atEnd = held.size() % RecordSize != 0;
  auto bytesOf = [&](int n) -> std::string {
    const int end = first + static_cast<int>(held.size() / RecordSize);
    if (n < first && !failed) {
      const int from = std::max(1, std::min(n, first - Run));
      std::optional<Bytes> more = ReadRecordRange(p, {from, first - 1});
      if (more && more->size() == static_cast<std::size_t>(first - from) * RecordSize) {
        held.insert(0, Text(*more));
        first = from;
      } else {
        failed = true;
      }
    } else if (n >= end && !atEnd && !failed) {
      const int last = std::max(n, end + Run - 1);
      std::optional<Bytes> more = ReadRecordRange(p, {end, last});
      if (!more) failed = true;
      else held += Text(*more);
      atEnd = failed || more->size() < static_cast<std::size_t>(last - end + 1) * RecordSize;
    }
    if (n < first) return std::string();
    const std::size_t offset = static_cast<std::size_t>(n - first) * RecordSize;
    return offset < held.size() ? held.substr(offset, RecordSize) : std::string();
  };
  std::vector<PageRow> rows = GatherPageRows(bytesOf, disk, name8, recordCount);
  if (failed) return std::nullopt;
  return rows;
}

void EditDiskPage(Context& p, int disk, const std::string& records) {
  const DiskIndexEntry& entry = p.catalog.DiskIndex.entries[static_cast<std::size_t>(disk)];
  EditDiskPage(p, disk, GatherPageRows(records, entry, Fit(entry.text, 8), p.catalog.DiskIndex.recordCount));
}

void EditDiskPage(Context& p, int disk, std::vector<PageRow> rows) {
  Console& c = p.console;
  const DiskIndexEntry& entry = p.catalog.DiskIndex.entries[static_cast<std::size_t>(disk)];
  DiskPage d{p, Fit(entry.text, 8), entry.text, std::move(rows)};
  if (d.rows.empty()) {
    SetNormalColours(p);
    c.Screen.Clear();
    PrintCentred(p, 1, CategoriesTitle);
    PrintCentred(p, 12, "The catalog holds no files of " + Trimmed(d.name8) + ".");
    PauseAtBottom(p);
    return;
  }
  d.field = d.rows[0].fixed ? 1 : 0;
  DrawPage(d);

  int startIndex = 0;
  std::string entryText = d.Text(d.row(), d.Field());
  int shownRow = d.Cursor(), shownField = d.Field();
  for (;;) {
    FollowCursor(d);
    const int f = d.Field();
    if (d.Cursor() != shownRow || f != shownField) {
      entryText = d.Text(d.row(), f);
      shownRow = d.Cursor();
      shownField = f;
    }
    const int width = f == 0 ? CategoryWidth : DescriptionWidth;
    c.Screen.MoveCursor(FirstLine + d.Cursor() - d.window.top, f == 0 ? CategoryColumn : DescriptionColumn);
    c.FieldMode = width;
    c.FieldPreset = d.Text(d.row(), f);
    if (Trimmed(c.FieldPreset).empty()) c.FieldPreset.clear();
    c.FieldStartIndex = startIndex;
    c.PcTextField = true;
    // A data-entry screen: keys typed ahead all land; a message on row 25 goes at the next key.
    c.KeepTypeAhead = true;
    c.ClearRowOnKey = d.messageShown ? MessageRow : 0;
    EditField(p);
    c.PcTextField = false;
    c.KeepTypeAhead = false;
    c.ClearRowOnKey = 0;
    startIndex = 0;
    const int key = c.LastKey;
    const bool byKey = c.EndedByKey;
    const int endIndex = c.FieldEndIndex;
    if (d.messageShown) ClearMessage(d);

    std::string& text = d.Text(d.row(), f);
    text = Fit(c.FieldResult, static_cast<std::size_t>(width));
    // The categories of labels and subdirectories stay theirs.
    if (f == 0 && IsFixedCategory(text) && text != entryText) {
      text = entryText;
      SoundRefusal(p);
    }
    DrawRow(d, d.Cursor());

    if (key == KeyCode::Esc) {
      text = entryText;
      DrawRow(d, d.Cursor());
      if (SaveRow(d, d.Cursor()) == SaveOutcome::ChangedElsewhere) {
        // The message is read before the chooser comes back.
        c.Screen.MoveCursor(MessageRow, static_cast<int>(std::string(ChangedElsewhereText).size()) + 2);
        c.FieldMode = 0;
        EditField(p);
      }
      return;
    }
    if (!byKey || key == KeyCode::Tab) {
      // The next field: category, description, the next row's category.
      if (f == 0) d.field = 1;
      else if (d.Cursor() < d.Last()) MoveTo(d, d.Cursor() + 1, 0);
      continue;
    }
    switch (key) {
      case KeyCode::ShiftTab:
        if (f == 1 && !d.row().fixed) d.field = 0;
        else if (d.Cursor() > 0) MoveTo(d, d.Cursor() - 1, 1);
        break;
      case KeyCode::Up:
      case KeyCode::Down:
      case KeyCode::PgUp:
      case KeyCode::PgDn:
      case KeyCode::CtrlPgUp:
      case KeyCode::CtrlPgDn: {
        // The same field on another row, as the rows' window moves its bar (Home and End
        // edit the field): the row left is saved first.
        PageWindow moved = d.window;
        moved.MoveBarForKey(key, KeyCode::CtrlPgUp, KeyCode::CtrlPgDn);
        MoveTo(d, moved.bar, d.field);
        break;
      }
      case KeyCode::F2: {
        if (d.row().fixed) {
          SoundRefusal(p);
          startIndex = endIndex;
          break;
        }
        std::optional<std::string> now = ReadRecordFile(p);
        std::vector<CategoryCount> list;
        if (now) list = CategoriesInUse(*now, p.catalog.DiskIndex.recordCount);
        if (list.empty()) {
          SoundRefusal(p);
          ShowMessage(d, "No categories are in use in the catalog yet.");
          startIndex = endIndex;
          break;
        }
        std::optional<std::string> chosen = ChooseCategory(p, list, d.row().category);
        if (chosen) {
          if (f != 0) {
            // The cursor comes to the category field: its text before the pick is what Esc restores.
            entryText = d.row().category;
            shownField = 0;
          }
          d.field = 0;
          d.row().category = *chosen;
          DrawRow(d, d.Cursor());
          startIndex = TextLength(*chosen) + 1;
        } else {
          startIndex = endIndex;
        }
        break;
      }
      case KeyCode::F3:
        if (d.Cursor() == 0) {
          SoundRefusal(p);
          startIndex = endIndex;
        } else if (const std::string& above = d.Text(d.rows[static_cast<std::size_t>(d.Cursor() - 1)], f);
                   f == 0 && IsFixedCategory(above)) {
          // A label's or subdirectory's category is not given to another row.
          SoundRefusal(p);
          startIndex = endIndex;
        } else {
          text = above;
          DrawRow(d, d.Cursor());
          startIndex = TextLength(text) + 1;
        }
        break;
      case KeyCode::F4:
        // A fill saves the row it came from too: Esc afterwards keeps what was filled from.
        if (FillBelow(d) && SaveRow(d, d.Cursor()) != SaveOutcome::Dropped) entryText = d.Text(d.row(), f);
        startIndex = endIndex;
        break;
      case KeyCode::F6:
        DescriptionsFromDisk(d);
        entryText = d.Text(d.row(), d.Field());
        startIndex = 1;
        break;
      default:
        startIndex = endIndex;
        break;
    }
  }
}

}  // namespace qz9
