// Whole-program runs: the watched store, the answering user, the catalogue read back
// independently, and the model of what it should hold.
#include "support/catalog_model.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "console/console.h"
#include "params/params.h"
#include "read/shell.h"
#include "support/disk_images.h"
#include "support/test_program.h"

// Whole runs of the program are driven over a store in memory, and the files they leave are then
// judged by parsers and a model kept apart from the program's own code. ProofRig sets up the
// drives, and User answers each screen as the program asks for a key, splitting the run into
// segments at the main menu. CatalogueState settles an unfinished commit, ViewCatalogue parses the
// files, WholenessProblems checks them against themselves, and CatalogModel::Differences checks
// them against the expected disks. The function declared here is weak, so its address is null
// unless a sanitizer runtime supplies it; HeapInUse relies on that.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

namespace qz9::test {

namespace {

// Also cuts: a string longer than width loses its end, so the result has exactly width characters.
std::string Pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// A longer string keeps its last characters. SizeOf needs this: " 100000" in 6 columns drops its
// leading blank and becomes "100000".
std::string Right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s.substr(s.size() - width) : std::string(width - s.size(), ' ') + s;
}

std::string Upper(std::string s) {
  // The cast to unsigned char matters, because toupper is undefined for the negative values that
  // characters above 0x7F can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

// ---- the store ----

bool ProofFs::Changed(bool ok) {
  // The caller's operation has already run when this is entered, since it is the argument. The
  // snapshot therefore shows the store after the change, and a failed operation is recorded too.
  if (keepSnapshots) snapshots.push_back(files);
  return ok;
}

bool ProofFs::ReplaceAtomically(const std::string& path, const Bytes& bytes) {
  return Changed(MemoryFs::ReplaceAtomically(path, bytes));
}
bool ProofFs::WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) {
  return Changed(MemoryFs::WriteAt(path, offset, bytes));
}
bool ProofFs::Rename(const std::string& from, const std::string& to) { return Changed(MemoryFs::Rename(from, to)); }
bool ProofFs::Remove(const std::string& path) { return Changed(MemoryFs::Remove(path)); }

ProofRig::ProofRig(const World& world)
    : machine{mm.display, keyboard, mm.speaker, mm.clock, mm.printer, mm.launcher, drives, mm.options}, p(machine) {
  // Folders are made before they are mapped to drive letters. B is a folder only when the world
  // asks for it; otherwise that letter is free for an image.
  fs.AddDirectory("/");
  fs.AddDirectory("/c");
  fs.files = world.files;
  drives.MapFolder('C', "/c");
  drives.SetCurrent('C');
  if (world.folderB) {
    fs.AddDirectory("/b");
    drives.MapFolder('B', "/b");
  }
  for (const auto& [letter, path] : world.images) drives.AddImage(letter, path);
}

// ---- the user ----

bool IsFaultText(const std::string& row) {
  static const char* const marks[] = {"not changed", "could not", "cannot",  "not saved",  "Not added",
                                      "Not updated", "Error reading drive",  "NO MATCH", "unchanged",
                                      "left out",    "given up"};
  // Matching is by part of a row and by exact case, which is why the list has both "not changed"
  // and "Not added".
  for (const char* m : marks)
    if (row.find(m) != std::string::npos) return true;
  return false;
}

User::User(ProofRig& rig, std::function<std::optional<Step>(int)> next) : rig_(rig), next_(std::move(next)) {
  // The first segment covers the start-up before any menu, and it makes segments.back() valid from
  // the first key on.
  segments.emplace_back();
  // The hook holds this object's address, so the User must stay where it is until Run has cleared
  // it.
  rig_.keyboard.onRead = [this] { Answer(); };
}

User::User(ProofRig& rig, std::vector<Step> plan)
    : User(rig, [plan](int i) -> std::optional<Step> {
        // The plan is copied into the function, so the caller's vector may go. Past its last step
        // nothing is returned, which makes Answer quit the program.
        if (i < static_cast<int>(plan.size())) return plan[static_cast<std::size_t>(i)];
        return std::nullopt;
      }) {}

void User::Type(const std::string& keys) { rig_.mm.keyboard.Type(keys); }

std::string User::Run() {
  std::string ending;
  try {
    RunProgram(rig_.p);
  } catch (const KeysExhausted&) {
    ending = "the keys ran out";
  } catch (const FatalCalled& f) {
    ending = std::string("stopped: ") + f.what();
  }
  rig_.keyboard.onRead = nullptr;
  // The unanswered screen is reported first, because it is the cause: no key was typed for it, so
  // the run usually ends with the keys running out. An empty string means the program left by the
  // q that Answer typed.
  if (!stuck.empty()) return "no answer for the screen:\n" + stuck;
  if (!ending.empty()) return ending;
  if (!quit) return "the program ended before it was told to quit";
  return "";
}

void User::Answer() {
  // Keys still waiting belong to an earlier answer, so nothing is added until they are used up.
  // Once a screen has had no answer, the user types nothing more.
  if (!rig_.mm.keyboard.keys.empty() || !stuck.empty()) return;
  const Program& p = rig_.p;
  const Screen& s = p.console.Screen;
  const int page = s.ActivePage();
  const int row = s.CursorRow();
  std::vector<std::string> rows(ScreenRows + 1);
  for (int r = 1; r <= ScreenRows; ++r) rows[static_cast<std::size_t>(r)] = RowText(p, r, page);
  // Most prompts are looked for in the cursor's row alone, as older text may still stand elsewhere
  // on the page. Rows count from 1, and the clamp keeps an odd cursor position inside the vector.
  const std::string& at = rows[static_cast<std::size_t>(std::clamp(row, 1, ScreenRows))];
  auto shows = [&rows](const char* text) {
    return std::any_of(rows.begin(), rows.end(), [text](const std::string& r) { return r.find(text) != std::string::npos; });
  };

  Segment& seg = segments.back();
  // A message that stays on the screen over several keys is noted once per segment.
  for (const std::string& text : rows)
    if (IsFaultText(text) && std::find(seg.failures.begin(), seg.failures.end(), text) == seg.failures.end())
      seg.failures.push_back(text);
  const Step* step = step_ ? &*step_ : nullptr;

  if (shows("Enter drive containing QZ9-PGM.DTA")) {
    stuck = PageText(p, page);
  } else if (at.find("Drive containing ") != std::string::npos) {
    Type("\x1b");  // no index: a new catalogue
  } else if (at.find("to continue") != std::string::npos) {
    Type("\r");
  } else if (at.find("data is in drive") != std::string::npos) {
    ++seg.dataDiskPrompts;
    // The hook runs before the key is chosen, so a test can change the disks at this very prompt.
    // The step's characters are then used one per prompt, and Esc follows when they run out.
    if (step && step->atDataDisk) step->atDataDisk(rig_);
    if (step && dataDiskAnswered_ < step->dataDisk.size())
      Type(std::string(1, step->dataDisk[dataDiskAnswered_++]));
    else
      Type("\x1b");
  } else if (row == 18 && at.find("Select an option.") != std::string::npos) {
    // Being back at the menu ends the previous step, so its files are saved before the next step's
    // hook can alter them.
    if (keepFiles) seg.filesAtEnd = rig_.fs.files;
    step_ = next_(++stepIndex_);
    // The counters hold for one step only; without the reset a second add would answer its first
    // drive prompt with Esc.
    namesTyped_ = drivesAnswered_ = 0;
    dataDiskAnswered_ = 0;
    codeTyped_ = false;
    if (!step_) {
      quit = true;
      Type("q");
      return;
    }
    if (step_->atMenu) step_->atMenu(rig_);
    // This may move the segments in memory, so seg must not be used after it in this branch.
    segments.emplace_back();
    Type(std::string(1, step_->option));
  } else if (!step) {
    stuck = PageText(p, page);
  } else if (at.find("Which drive (A,B,etc.)") != std::string::npos) {
    // The drive is given once and a repeated prompt gets Esc, so a refused drive cannot keep the
    // run going round forever.
    Type(drivesAnswered_++ == 0 ? std::string(1, step->drive) : std::string("\x1b"));
  } else if (at.find("Name or Number of disk being read:") != std::string::npos) {
    // The name is typed up to step->names times, which lets a step run into "Name already used."
    // and try again before it gives up.
    Type(namesTyped_++ < step->names ? step->name + "\r" : std::string("\x1b"));
  } else if (shows("Name already used.") && row == 16) {
    Type(std::string(1, step->nameUsed));
  } else if (at.find("Delete files already in the catalog") != std::string::npos) {
    Type("Y");
  } else if (at.find("No entries were read: mark every entry of") != std::string::npos) {
    Type("Y");
  } else if (at.find("Add to catalog?") != std::string::npos) {
    if (step->atConfirm) step->atConfirm(rig_);
    Type("Y");
  } else if (at.find("Disk name:") != std::string::npos) {
    // After a failed search the same prompt returns; typing the name again would fail in the same
    // way, so Esc leaves it.
    Type(shows("NO MATCH.") ? std::string("\x1b") : step->name + "\r");
  } else if (at.find("Sort by <1>") != std::string::npos) {
    Type(std::string(1, step->sortBy));
  } else if (at.find("enter the drive spec.") != std::string::npos) {
    Type(std::string(1, step->drive));
  } else if (at.find("Print hardcopy?") != std::string::npos) {
    Type("N");
  } else if (at.find("Make changes permanent?") != std::string::npos) {
    Type("Y");
  } else if (shows("Printer set-up.") && s.CursorColumn() == 33) {
    // Field 10, 8 lines per inch, is on row 16; every other field is left as it is.
    if (row == 16 && !codeTyped_ && !step->printerCode.empty()) {
      codeTyped_ = true;
      Type(step->printerCode + "\r");
    } else {
      Type("\r");
    }
  } else {
    // An unknown screen is kept as text for Run's report, and no key is guessed for it.
    stuck = PageText(p, page);
  }
}

// ---- the catalogue's files ----

CatalogueFiles ReadCatalogueFiles(const Files& files, char dataDrive, const World& world) {
  std::map<std::string, Bytes> found;  // by upper-case name
  if (dataDrive == 'C') {
    // Dropping the three characters of "/c/" leaves the bare name. It is put in upper case so that
    // folder files and image files are looked up alike.
    for (const auto& [path, bytes] : files)
      if (path.rfind("/c/", 0) == 0) found[Upper(path.substr(3))] = bytes;
  } else {
    auto image = files.find(world.images.at(dataDrive));
    if (image != files.end()) {
      // The same image comes back many times in a fault loop: mtools reads each one once.
      static std::unordered_map<std::size_t, std::map<std::string, Bytes>> seen;
      const std::size_t key = std::hash<std::string_view>()(
          std::string_view(reinterpret_cast<const char*>(image->second.data()), image->second.size()));
      auto cached = seen.find(key);
      if (cached == seen.end()) {
        TempDir dir;
        WriteBytes(dir.File("disk.img"), image->second);
        std::filesystem::create_directory(dir.File("out"));
        // The quotes keep the pattern from the shell, so it is matched inside the image. The
        // target folder must exist before the copy.
        RunTool("mcopy -n -i " + ShellQuote(dir.File("disk.img")) + " '::QZ9.*' " + ShellQuote(dir.File("out")));
        std::map<std::string, Bytes> read;
        for (const auto& e : std::filesystem::directory_iterator(dir.File("out")))
          read[Upper(e.path().filename().string())] = ReadBytes(e.path().string());
        cached = seen.emplace(key, std::move(read)).first;
      }
      found = cached->second;
    }
  }
  // A missing file gives no value, while an empty one gives empty bytes; CatalogueState treats the
  // two differently.
  auto get = [&found](const char* name) -> std::optional<Bytes> {
    auto it = found.find(name);
    if (it == found.end()) return std::nullopt;
    return it->second;
  };
  return {get("QZ9.DTA"), get("QZ9.DT2"), get("QZ9.DT$"), get("QZ9.DI$"), get("QZ9.DTC"), get("QZ9.DTJ")};
}

namespace {

// Whether an index has a journal's print: the size, ":" and 16 hex digits of FNV-1a (64 bits)
// over its bytes, as earlier builds wrote it; or the size, ":w" and 16 hex digits of FNV-1a over
// its 64-bit little-endian words (the last one padded with zeros), each step followed by
// h ^= h >> 32, as journals are written now.
bool HasIndexPrint(const Bytes& bytes, const std::string& print) {
  const bool words = print.find(":w") != std::string::npos;
  std::uint64_t h = 0xcbf29ce484222325ull;
  if (words) {
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      std::uint64_t w = 0;
      // The first byte goes lowest. With 10 bytes the second word holds two of them, and its upper
      // six bytes stay zero.
      for (std::size_t k = 0; k < 8 && i + k < bytes.size(); ++k) w |= std::uint64_t{bytes[i + k]} << (8 * k);
      h = (h ^ w) * 0x100000001b3ull;
      h ^= h >> 32;
    }
  } else {
    // The product is meant to overflow: unsigned 64-bit arithmetic wraps, and the hash is defined
    // that way.
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::to_string(bytes.size()) + (words ? ":w" : ":") + hex == print;
}

// The record file as a journal's rule leaves it: "QZ9 JOURNAL 1", then the old length, the old
// and new index prints and the count of regions, then each region's offset and size line and
// its old bytes, then "END" and the print of all before it. "QZ9 JOURNAL 2" (an index written
// in place) adds the index's old length and its count of regions to the head line, and those
// regions after the record file's; undone, they put the index back too.
std::optional<Bytes> AfterJournal(const Bytes& journal, const std::optional<Bytes>& dta, std::optional<Bytes>& dt2) {
  std::string text = ToString(journal);
  std::size_t pos = 0;
  // Each call takes one line and leaves pos just behind its CR LF. Everything below therefore has
  // to be read in the order in which the journal stores it.
  auto line = [&] {
    std::size_t end = text.find("\r\n", pos);
    std::string l = text.substr(pos, end - pos);
    pos = end + 2;
    return l;
  };
  const std::string version = line();
  const bool inPlace = version == "QZ9 JOURNAL 2";
  if (!inPlace && version != "QZ9 JOURNAL 1") throw std::runtime_error("not a journal");
  std::istringstream head(line());
  std::uint64_t oldLength = 0, regions = 0, oldIndexLength = 0, indexRegions = 0;
  std::string oldIndex, newIndex;
  head >> oldLength >> oldIndex >> newIndex >> regions;
  if (inPlace) head >> oldIndexLength >> indexRegions;
  // An index with the new print means the change was completed, so the record file stands as it
  // is. If both prints are equal the index cannot tell, and the old bytes are put back.
  if (newIndex != oldIndex && HasIndexPrint(dt2.value_or(Bytes{}), newIndex)) return dta;
  auto undo = [&](Bytes& out, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) {
      std::istringstream region(line());
      std::size_t offset = 0, size = 0;
      region >> offset >> size;
      // The file may be shorter than the region's end; it is filled with blanks to that point so
      // the copy has room.
      if (out.size() < offset + size) out.resize(offset + size, ' ');
      std::copy(journal.begin() + static_cast<long>(pos), journal.begin() + static_cast<long>(pos + size),
                out.begin() + static_cast<long>(offset));
      // The old bytes are skipped by their size and not searched for a line end, as they may hold
      // CR LF themselves. The next region's line follows directly.
      pos += size;
    }
  };
  Bytes out = dta.value_or(Bytes{});
  undo(out, regions);
  if (inPlace) {
    Bytes index = dt2.value_or(Bytes{});
    // The index regions come after the record file's, so this works only once those have been
    // read. The length is cut afterwards, which removes what the change had added.
    undo(index, indexRegions);
    index.resize(oldIndexLength);
    dt2 = index;
  }
  // Checked after the undo, so it covers both kinds of journal: the index left in dt2 must now be
  // the one from before the change.
  if (!HasIndexPrint(dt2.value_or(Bytes{}), oldIndex))
    throw std::runtime_error("the index is neither the journal's old nor its new one");
  if (line().rfind("END ", 0) != 0) throw std::runtime_error("a journal without its end");
  // Appended records are not among the regions; cutting to the old length is what removes them. A
  // file that did not exist and is empty after this counts as none.
  out.resize(oldLength);
  if (!dta && out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::string CatalogueState(const CatalogueFiles& f) {
  std::optional<Bytes> dta = f.dta, dt2 = f.dt2;
  // The marker decides: with it the pending files are the new state, without it they belong to a
  // commit that never happened and are ignored.
  if (f.marker) {
    if (f.pendingDta) dta = f.pendingDta;
    if (f.pendingDt2) dt2 = f.pendingDt2;
  }
  if (f.journal) dta = AfterJournal(*f.journal, dta, dt2);
  // An empty record file without an index holds no catalogue, so it compares equal to having
  // neither file.
  if (!dt2 && dta && dta->empty()) dta.reset();
  return "record file:\n" + (dta ? ToString(*dta) : std::string("<none>")) + "\nindex file:\n" +
         (dt2 ? ToString(*dt2) : std::string("<none>"));
}

bool HasLeftovers(const CatalogueFiles& f) { return f.pendingDta || f.pendingDt2 || f.marker || f.journal; }

// ---- the catalogue read back ----

std::string RecordText(const std::string& fileName, const std::string& disk, const std::string& category,
                       const std::string& description, const std::string& date, const std::string& size) {
  // The widths add up to 80: 12 + 8 + 10 + 36 + 8 + 6. In the file CR LF follows, which makes the
  // 82 bytes per record used below.
  return Pad(fileName, 12) + Pad(disk, 8) + Pad(category, 10) + Pad(description, 36) + Pad(date, 8) +
         Right(size, 6);
}

namespace {

// Lines of a text file ending in CR LF, up to its end byte.
std::vector<std::string> Lines(const Bytes& bytes) {
  std::string text = ToString(bytes);
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    // A last line without CR LF still counts, and a text that ends in CR LF gives no empty line
    // after it.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

int Number(const std::string& text) {
  std::string t = Trim(text);
  // Blank text, a sign or any other character gives -1, which no valid count or record number can
  // be.
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return std::stoi(t);
}

}  // namespace

CatalogueView ViewCatalogue(const std::optional<Bytes>& dta, const std::optional<Bytes>& dt2) {
  CatalogueView v;
  if (dt2) {
    std::vector<std::string> lines = Lines(*dt2);
    if (lines.size() < 2) {
      v.problems.push_back("the index has no counts");
      return v;
    }
    v.diskCount = Number(lines[0]);
    v.recordCount = Number(lines[1]);
    // There must be one line per disk after the two counts. If not, the lines cannot be told apart
    // reliably, so reading stops with what was found.
    if (v.diskCount < 0 || v.recordCount < 0 || static_cast<int>(lines.size()) != v.diskCount + 2) {
      v.problems.push_back("the index counts do not fit its lines");
      return v;
    }
    for (int i = 0; i < v.diskCount; ++i) {
      const std::string& line = lines[static_cast<std::size_t>(i + 2)];
      // 50 characters are the two quotes around 38 of disk text, 5 for the first record and 5 for
      // the last. Those numbers therefore start at 39 and 44.
      if (line.size() != 50 || line.front() != '"' || line.back() != '"') {
        v.problems.push_back("index line " + std::to_string(i + 1) + " is not 48 quoted characters");
        continue;
      }
      v.disks.push_back({line.substr(1, 38), Number(line.substr(39, 5)), Number(line.substr(44, 5))});
    }
  }
  const std::string records = dta ? ToString(*dta) : std::string();
  for (int n = 1; n <= v.recordCount; ++n) {
    std::size_t at = static_cast<std::size_t>(n - 1) * 82;
    if (at + 82 > records.size()) {
      v.problems.push_back("record " + std::to_string(n) + " is missing");
      break;
    }
    const std::string record = records.substr(at, 80);
    const std::string disk = record.substr(12, 8);
    // Deleted records and those with the z mark still take up a number, but they belong to no
    // disk.
    if (disk == "////////" || disk == "zzzzzzzz") continue;
    if (record[0] == '\\' && record[1] == '\x1A') {
      v.problems.push_back("an end marker at record " + std::to_string(n));
      continue;
    }
    v.entries[disk].push_back(record);
    // Numbers are added in rising order, so front and back are the disk's lowest and highest
    // record. They do not pair up with the entries, which are sorted below.
    v.recordNumbers[disk].push_back(n);
  }
  for (auto& [disk, list] : v.entries) std::sort(list.begin(), list.end());
  if (dta && !records.empty()) {
    // The marker must come right after the counted records: with 5 records it starts at byte 5 *
    // 82 = 410.
    std::size_t at = static_cast<std::size_t>(v.recordCount) * 82;
    if (records.size() < at + 82 || records.compare(at, 2, "\\\x1A") != 0)
      v.problems.push_back("no end marker at record " + std::to_string(v.recordCount + 1));
  }
  return v;
}

// Without exactRanges a range need only cover the disk's records, as an update or a deletion can
// leave it wider than they are. With it, both ends must be records of the disk.
std::vector<std::string> WholenessProblems(const CatalogueView& view, bool exactRanges) {
  std::vector<std::string> problems = view.problems;
  // The map points into view.disks, so it is good only while view is unchanged.
  std::map<std::string, const CatalogueView::Disk*> byName;
  for (const CatalogueView::Disk& d : view.disks)
    if (!byName.emplace(d.text.substr(0, 8), &d).second) problems.push_back("disk " + d.text.substr(0, 8) + " twice");
  for (const auto& [name, d] : byName) {
    auto numbers = view.recordNumbers.find(name);
    if (numbers == view.recordNumbers.end()) {
      // A disk left without records: a purge gives it the range 9999 to 0.
      if (exactRanges && (d->first != 9999 || d->last != 0))
        problems.push_back(name + " has no records but the range " + std::to_string(d->first) + " to " +
                           std::to_string(d->last));
      continue;
    }
    const int low = numbers->second.front(), high = numbers->second.back();
    if (low < d->first || high > d->last)
      problems.push_back(name + ": records " + std::to_string(low) + " to " + std::to_string(high) +
                         " outside the range " + std::to_string(d->first) + " to " + std::to_string(d->last));
    else if (exactRanges && (low != d->first || high != d->last))
      problems.push_back(name + ": range " + std::to_string(d->first) + " to " + std::to_string(d->last) +
                         " is not exactly records " + std::to_string(low) + " to " + std::to_string(high));
  }
  for (const auto& [disk, list] : view.entries) {
    if (!byName.count(disk)) problems.push_back("records of " + disk + ", which is not in the index");
    // The entries are sorted and begin with the 12-character name, so equal names stand side by
    // side and comparing neighbours finds them.
    for (std::size_t i = 1; i < list.size(); ++i)
      if (list[i].compare(0, 12, list[i - 1], 0, 12) == 0)
        problems.push_back(disk + ": " + list[i].substr(0, 12) + " twice");
  }
  return problems;
}

// ---- the model ----

namespace {

std::string TwoDigits(int n) {
  // Years from 2000 on need the remainder: 20 years after 1980 gives 100, which is written as 00.
  n %= 100;
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// MM/DD/YY from a DOS date word: year from 1980 in bits 9-15, month 5-8, day 0-4.
std::string DateOf(std::uint16_t date) {
  return TwoDigits((date >> 5) & 15) + "/" + TwoDigits(date & 31) + "/" + TwoDigits((date >> 9) + 80);
}

// The size column: right-justified in 6 with a leading blank up to 99999.
std::string SizeOf(std::uint32_t size) { return Right(" " + std::to_string(size), 6); }

}  // namespace

std::map<std::string, CatalogModel::Entry> CatalogModel::Rows(const std::string& name, bool labelled,
                                                              const std::vector<File>& files, bool withMadeUpRow) {
  // The key is the 12-character name field, so a later file of the same name replaces the earlier
  // one. A real label takes 11 characters and a blank; a file takes 8, a dot and 3.
  std::map<std::string, Entry> rows;
  const std::string blank36(36, ' ');
  if (labelled)
    rows[Pad(name, 11) + " "] = {DateOf(DefaultLabelDate), SizeOf(0), "Vol. Name ", blank36};
  else if (withMadeUpRow)
    rows[Pad(name, 12)] = {std::string(8, ' '), std::string(6, ' '), "Vol. Name ", blank36};
  for (const File& f : files)
    rows[f.name11.substr(0, 8) + "." + f.name11.substr(8, 3)] = {DateOf(f.date), SizeOf(f.size), std::string(10, ' '),
                                                                   blank36};
  return rows;
}

void CatalogModel::Add(const std::string& name, bool labelled, const std::vector<File>& files) {
  Disk d;
  d.labelled = labelled;
  // An unlabelled disk gets its made-up row only when other disks exist, so the first disk of a
  // new catalogue goes without one.
  d.entries = Rows(name, labelled, files, !disks.empty());
  disks[Pad(name, 8)] = d;
}

void CatalogModel::Update(const std::string& name, const std::vector<File>& files) {
  Disk& d = disks.at(Pad(name, 8));
  // Here the made-up row is always asked for, so an unlabelled first disk gains it at its first
  // update. A name the model does not know throws in the line above.
  std::map<std::string, Entry> rows = Rows(name, d.labelled, files, true);
  for (auto& [key, row] : rows) {
    auto old = d.entries.find(key);
    if (old == d.entries.end()) continue;
    row.category = old->second.category;
    row.description = old->second.description;
  }
  // Replacing the whole map drops the files missing from the new listing. Those found again have
  // taken over their old category and description, with the new date and size.
  d.entries = rows;
}

void CatalogModel::Delete(const std::string& name) { disks.erase(Pad(name, 8)); }

std::vector<std::string> CatalogModel::Differences(const CatalogueView& view) const {
  std::vector<std::string> out;
  std::set<std::string> indexed;
  for (const CatalogueView::Disk& d : view.disks) indexed.insert(d.text.substr(0, 8));
  for (const auto& [name, disk] : disks) {
    if (!indexed.count(name)) out.push_back(name + " is missing from the index");
    std::vector<std::string> expected;
    for (const auto& [key, e] : disk.entries)
      expected.push_back(RecordText(key, name, e.category, e.description, e.date, e.size));
    // The binary searches below need both lists sorted; the actual one was sorted by
    // ViewCatalogue.
    std::sort(expected.begin(), expected.end());
    auto it = view.entries.find(name);
    const std::vector<std::string> actual = it == view.entries.end() ? std::vector<std::string>() : it->second;
    if (actual == expected) continue;
    for (const std::string& r : expected)
      if (!std::binary_search(actual.begin(), actual.end(), r)) out.push_back(name + " lacks  [" + r + "]");
    for (const std::string& r : actual)
      if (!std::binary_search(expected.begin(), expected.end(), r)) out.push_back(name + " has   [" + r + "]");
    // The searches miss a record that is there twice, since each copy is found in the other list.
    // The counts reveal it.
    if (actual.size() != expected.size())
      out.push_back(name + ": " + std::to_string(actual.size()) + " records, expected " +
                    std::to_string(expected.size()));
  }
  for (const std::string& name : indexed)
    if (!disks.count(name)) out.push_back(name + " is in the index but was deleted");
  return out;
}

// ---- diskettes ----

const Bytes& BlankDiskette() {
  // Built once and then shared, as many diskettes start from it; DisketteWith changes a copy.
  static const Bytes blank = MakeImage(DiskLayout(360));
  return blank;
}

Bytes DisketteWith(const std::string& label, const std::vector<CatalogModel::File>& files) {
  Bytes image = BlankDiskette();
  auto le16 = [&image](std::size_t at) { return static_cast<unsigned>(image[at] | (image[at + 1] << 8)); };
  // Boot sector: reserved sectors at 14, FAT count at 16, root entries at 17, sectors per FAT at 22.
  const std::size_t root = (le16(14) + image[16] * le16(22)) * 512u;
  const std::size_t entries = le16(17);
  // The whole root directory is zeroed first, and a zero first byte marks the end of the entries
  // in use. The FATs and the data area stay as on the blank disk.
  std::fill(image.begin() + static_cast<long>(root), image.begin() + static_cast<long>(root + entries * 32), 0);
  std::size_t slot = 0;
  auto put = [&](const std::array<std::uint8_t, 32>& e) {
    // The slot moves on with each entry, so the label takes the first one when there is a label.
    // Label and files together must fit in the root's entries.
    std::copy(e.begin(), e.end(), image.begin() + static_cast<long>(root + 32 * slot++));
  };
  if (!label.empty()) put(EntryBytes(Pad(label, 11), 0x08, CatalogModel::DefaultLabelDate, 0));
  for (const CatalogModel::File& f : files) put(EntryBytes(f.name11, 0x20, f.date, f.size));
  return image;
}

long HeapInUse() {
  if (&__sanitizer_get_current_allocated_bytes) return static_cast<long>(__sanitizer_get_current_allocated_bytes());
  // glibc counts large blocks, which it maps separately, in hblkhd and not in uordblks, so both
  // are needed for the total.
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>(m.uordblks + m.hblkhd);
}

}  // namespace qz9::test
