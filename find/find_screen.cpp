// The Find screen: every key typed in the query field searches again; a bar over the results;
// Enter shows the found file's disk as option 5 of the 'Disk Read' program shows it.
#include "find/find_screen.h"

#include <algorithm>

#include "console/pager.h"
#include "find/copy_out.h"
#include "console/status_row.h"
#include "store/record_text.h"
#include "app/context.h"
#include "store/store.h"
#include "app/listings.h"
#include "platform/machine_set.h"
#include "reader/reader.h"

namespace qz9 {

namespace {

constexpr int FieldRow = 3;
constexpr int LabelColumn = 5;
constexpr int FieldColumn = LabelColumn + 6;
constexpr int HeadingRow = 4;
constexpr int FirstResultRow = 5;
constexpr int CountRow = 23;
constexpr int KeysRow = UpperStatusRow;
constexpr int F2 = 60;
constexpr int MessageWidth = StatusWidth;

// The widths repeat those of ResultLine(), so a change in one needs the same in the other. Both
// forms fill 79 columns: the catalogue name takes 9 with its blank, and the description gives up 9
// (30 to 21).
std::string ColumnHeadings(bool named) {
  return (named ? Fit("Catalog", 8) + " " : std::string()) + Fit("File name", 12) + " " + Fit("Disk", 8) + " " +
         Fit("Category", 10) + " " + Fit("Description", named ? 21 : 30) + " " + Fit("Date", 8) + "   Size";
}

bool Printable(int code) { return (code >= 32 && code <= 126) || (code >= 128 && code <= 254); }

class FindScreen {
 public:
  FindScreen(Context& p, FindCatalogs& catalogs, bool all) : p_(p), catalogs_(catalogs), all_(all) {}

  void Run() {
    Search();
    for (;;) {
      Draw();
      Present(p_);
      // The first page was shown before every row was put in order: the rest now, before a key
      // (the same rows on the page, the bar where it is).
      if (firstPageOnly_) {
        result_ = catalogs_.Table().All();
        firstPageOnly_ = false;
      }
      std::optional<Key> key = p_.machine.keyboard.ReadKey(LockPollMs(p_.machine.keyboard));
      if (!key) continue;
      // A message stays until the next key.
      message_.clear();
      if (key->extended) {
        Extended(key->code);
        continue;
      }
      if (key->code == KeyCode::Esc) {
        if (query_.empty()) return;
        query_.clear();
        cursor_ = 0;
        Search();
      } else if (key->code == KeyCode::Enter) {
        if (!result_.rows.empty()) ShowDisk();
      } else {
        Character(key->code);
      }
    }
  }

 private:
  // The results of the query over the catalogues as their files hold them now.
  void Search() {
    const FindCatalogs::Outcome outcome = catalogs_.Update(p_, all_, true);
    notice_ = outcome == FindCatalogs::Outcome::Failed ? catalogs_.Message() : "";
    QueryParse parse = ParseQuery(query_);
    error_ = parse.error;
    const SearchTable& table = catalogs_.Table();
    firstPageOnly_ = false;
    if (!parse.query) {
      result_ = SearchResult{};
    } else if (parse.query->terms.empty() && !table.Ordered()) {
      // Every row, in a table not yet in order: its first page is found without the order.
      result_ = table.FirstOfAll(ResultRows);
      firstPageOnly_ = true;
    } else {
      result_ = table.Search(*parse.query);
    }
    found_ = firstPageOnly_ ? table.Rows().size() : result_.rows.size();
    top_ = bar_ = 0;
  }

  void Character(int code) {
    if (code == KeyCode::Backspace) {
      if (cursor_ == 0) return;
      query_.erase(static_cast<std::size_t>(--cursor_), 1);
    } else if (Printable(code)) {
      const auto at = static_cast<std::size_t>(cursor_);
      const char ch = static_cast<char>(code);
      // Insertion stops at 60 characters, while overtyping still works in a full field until the
      // cursor reaches its end. A key that finds no room returns before the cursor moves or a
      // search starts.
      if (insert_) {
        if (query_.size() >= static_cast<std::size_t>(QueryWidth)) return;
        query_.insert(at, 1, ch);
      } else if (at < query_.size()) {
        query_[at] = ch;
      } else if (at < static_cast<std::size_t>(QueryWidth)) {
        query_ += ch;
      } else {
        return;
      }
      ++cursor_;
    } else {
      return;
    }
    Search();
  }

  void Extended(int code) {
    const int length = static_cast<int>(query_.size());
    switch (code) {
      case KeyCode::Up: return MoveBar(-1);
      case KeyCode::Down: return MoveBar(1);
      case KeyCode::PgUp: return MoveBar(-ResultRows);
      case KeyCode::PgDn: return MoveBar(ResultRows);
      case KeyCode::Left: cursor_ = std::max(0, cursor_ - 1); return;
      case KeyCode::Right: cursor_ = std::min(length, cursor_ + 1); return;
      case KeyCode::Home: cursor_ = 0; return;
      case KeyCode::End: cursor_ = length; return;
      case KeyCode::CtrlLeft:
        while (cursor_ > 0 && query_[static_cast<std::size_t>(cursor_ - 1)] == ' ') --cursor_;
        while (cursor_ > 0 && query_[static_cast<std::size_t>(cursor_ - 1)] != ' ') --cursor_;
        return;
      case KeyCode::CtrlRight:
        while (cursor_ < length && query_[static_cast<std::size_t>(cursor_)] != ' ') ++cursor_;
        while (cursor_ < length && query_[static_cast<std::size_t>(cursor_)] == ' ') ++cursor_;
        return;
      case KeyCode::Ins: insert_ = !insert_; return;
      case KeyCode::Del:
        if (cursor_ >= length) return;
        query_.erase(static_cast<std::size_t>(cursor_), 1);
        return Search();
      case KeyCode::CtrlEnd:
        if (cursor_ >= length) return;
        query_.resize(static_cast<std::size_t>(cursor_));
        return Search();
      case F2:
        all_ = !all_;
        return Search();
      case KeyCode::F3:
        catalogs_.SetRootOnly(!catalogs_.RootOnly());
        return Search();
      case KeyCode::F5: return Copy();
      default: return;
    }
  }

  void MoveBar(int delta) {
    const int count = static_cast<int>(result_.rows.size());
    if (count == 0) return;
    PageWindow window{ResultRows, count, top_, std::clamp(bar_ + delta, 0, count - 1)};
    // A page key moves the page with the bar.
    if (delta == ResultRows || delta == -ResultRows) window.Scroll(delta);
    window.FollowBar();
    top_ = window.top;
    bar_ = window.bar;
  }

  // SetNormalColours() has to follow the reversed text, or the next text printed would be reversed
  // too.
  void Reverse() {
    const ScreenColours& c = p_.console.ScreenColours;
    p_.console.Screen.SetColours(c.Background, c.Foreground);
  }

  void Draw() {
    Screen& s = p_.console.Screen;
    SetNormalColours(p_);
    s.Clear();
    PrintCentred(p_, 1, "KORAVEL  Find");
    PrintAt(p_, FieldRow, LabelColumn, "Find: ");
    Reverse();
    PrintAt(p_, FieldRow, FieldColumn, Fit(query_, QueryWidth));
    SetNormalColours(p_);
    const bool named = all_;
    // Row 4: what each column of the results holds.
    s.SetForeground(p_.console.ScreenColours.Highlight);
    PrintAt(p_, HeadingRow, 1, ColumnHeadings(named));
    SetNormalColours(p_);
    for (int k = 0; k < ResultRows; ++k) {
      const int index = top_ + k;
      if (index >= static_cast<int>(result_.rows.size())) break;
      const SearchRow& row = catalogs_.Table().Rows()[static_cast<std::size_t>(result_.rows[static_cast<std::size_t>(index)])];
      if (index == bar_) Reverse();
      PrintAt(p_, FirstResultRow + k, 1, ResultLine(row, named ? &catalogs_.CatalogOf(row).name : nullptr));
      SetNormalColours(p_);
    }
    const std::string& said = !error_.empty() ? error_ : notice_;
    PrintAt(p_, CountRow, 1, said.empty() ? CountText(found_, result_.disks) : said.substr(0, 79));
    const std::string keys = std::string("|\x18\x19| choose |Enter| its disk |F2| ") +
                             (all_ ? "this catalog" : "all catalogs") + " |F3| " +
                             (catalogs_.RootOnly() ? "every file" : "records only") + " |F5| copy |Esc| end";
    s.MoveCursor(KeysRow, 2);
    HighlightText(p_, keys);
    if (!message_.empty()) PrintAt(p_, BottomRow, 1, message_.substr(0, MessageWidth));
    ShowLockIndicator(p_.console, p_.machine.keyboard.LockState());
    SetNormalColours(p_);
    s.MoveCursor(FieldRow, FieldColumn + cursor_);
    s.SetCursor(true);
    if (insert_) s.SetCursorShape(4, 7);
    else s.SetCursorShape(7);
  }

  // F5: the found file copied out of its image into a host folder asked for on row 25 (the
  // folder of the last copy proposed, at first the current drive's); what came of it said there.
  void Copy() {
    if (result_.rows.empty()) return;
    const SearchTable& table = catalogs_.Table();
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(result_.rows[static_cast<std::size_t>(bar_)])];
    const CollectionRow* deep = table.CollectionRowOf(row);
    const CollectionDisk* disk = deep ? catalogs_.CollectionDiskOf(row) : nullptr;
    if (!deep || !disk) {
      message_ = "This disk's files are not in the collection file: nothing to copy from.";
      return;
    }
    Console& c = p_.console;
    Screen& s = c.Screen;
    Draw();
    SetNormalColours(p_);
    const std::string label = "Copy to: ";
    StatusRow(p_).Show(label);
    s.MoveCursor(BottomRow, 1 + static_cast<int>(label.size()));
    c.FieldMode = MessageWidth - static_cast<int>(label.size());
    c.FieldPreset = copyFolder_.empty()
                        ? Utf8ToCp437(p_.machine.drives.Folder(p_.machine.drives.Current()), '?').text.value_or("")
                        : copyFolder_;
    EditField(p_);
    c.FieldPreset.clear();
    if (c.LastKey == KeyCode::Esc) return;
    std::string folder = c.FieldResult;
    while (!folder.empty() && folder.back() == ' ') folder.pop_back();
    folder.erase(0, std::min(folder.size(), folder.find_first_not_of(' ')));
    if (folder.empty()) return;
    copyFolder_ = folder;
    const CopyOutcome copy = CopyOut(p_.machine.drives.Host(), disk->image, deep->row, Cp437ToUtf8(folder),
                                     p_.DosMajorVersion != 2);
    message_ = Utf8ToCp437(copy.message, '?').text.value_or("");
  }

  // The found file's disk, as option 5 shows a disk, from the catalogue as it was searched.
  void ShowDisk() {
    const SearchRow& row =
        catalogs_.Table().Rows()[static_cast<std::size_t>(result_.rows[static_cast<std::size_t>(bar_)])];
    const LoadedCatalog& catalog = catalogs_.CatalogOf(row);
    std::string& dataFiles = p_.ParameterTable.entry[Entry::DataFiles];
    const std::string ownName = dataFiles;
    dataFiles = catalog.name;
    p_.catalog.DiskIndex = catalog.index;
    p_.catalog.OpenRecords = std::make_unique<RecordFile>(RecordFileName(p_), *catalog.recordBytes);
    const std::string diskName(row.record.diskName());
    p_.console.Screen.SetCursor(false);
    const bool left = GatherDiskEntries(p_, list_, FindDiskByName(p_, diskName), diskName,
                                        DiskListView{row.recordNumber, true});
    if (!left) PauseAtBottom(p_);
    p_.catalog.OpenRecords.reset();
    dataFiles = ownName;
  }

  Context& p_;
  FindCatalogs& catalogs_;
  bool all_;
  std::string query_;  // PC characters
  int cursor_ = 0;     // 0 to the query's length
  bool insert_ = false;
  std::string error_;   // why the query cannot be read
  std::string notice_;  // why a catalogue could not be read
  std::string message_;  // row 25 until the next key: what a copy did
  std::string copyFolder_;  // the folder last typed for a copy (PC text), proposed again
  SearchResult result_;
  std::size_t found_ = 0;        // the rows the query finds (result_ may hold only the first page)
  bool firstPageOnly_ = false;  // result_ holds the first page of every row alone
  int top_ = 0;
  int bar_ = 0;
  EntryList list_;
};

}  // namespace

std::string ResultLine(const SearchRow& row, const std::string* catalog) {
  const CatalogRecord& r = row.record;
  std::string line;
  if (catalog) line += Fit(*catalog, 8) + " ";
  line.append(r.fileName()).append(" ").append(r.diskName()).append(" ").append(r.category()).append(" ");
  line.append(r.description().substr(0, catalog ? 21 : 30)).append(" ").append(r.date()).append(" ").append(r.size());
  return line;
}

std::string CountText(std::size_t files, int disks) {
  if (files == 0) return "No files found.";
  return std::to_string(files) + (files == 1 ? " file" : " files") + " found on " + std::to_string(disks) +
         (disks == 1 ? " disk" : " disks");
}

// F2 changes only the screen's own copy of allCatalogs, but what the screen loads stays in the
// caller's catalogs.
void RunFindScreen(Context& p, FindCatalogs& catalogs, bool allCatalogs) {
  FindScreen screen(p, catalogs, allCatalogs);
  screen.Run();
}

}  // namespace qz9
