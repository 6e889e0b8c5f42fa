// The commit of an operation's record changes and its index, whose writes grow with what
// the operation changed, not with the catalogue.
//
// The rule: an operation changes the record file only in memory. Its save
//  1. writes the undo journal NAME.dtj whole (the old record-file length, the old bytes of
//     every record the change overwrites, and a fingerprint of the old and the new index);
//  2. writes the changed records in place in NAME.dta (new records past its end grow it);
//  3. replaces the index NAME.dt2 whole, atomically: the moment of commit;
//  4. removes the journal.
// Where the new index differs from the old one in a few places and is no shorter (an add
// appends its line and changes the counts, whose widths stay), step 3 writes those places in
// place instead: the journal (version 2) then also holds the index's old length and the old
// bytes every such write overwrites, and the last of them, the one that makes the index the
// journal's new one, is the moment of commit. An index found neither old nor new beside such a
// journal is put back from it, exactly as the record file is.
// Between steps 2 and 3 the collection file (NAME.db) gets the change's rows in one SQLite
// transaction of its own.
// An operation whose index stays byte for byte the same commits at step 4 instead. Whoever
// finds a journal later (only ever under the exclusive lock, so no live program is in the
// middle of its commit): the index is the journal's new one, and differs from the old one:
// the commit happened, the journal goes; otherwise the journaled records are put back, the
// record file is cut to its old length, and then the journal goes. So the pair of files is
// always the old pair or the new pair. An operation that changed no record writes only the
// index.
//
// Commits of earlier versions wrote whole temporaries (NAME.dt$, NAME.di$) and a marker
// (NAME.dtc); such leftovers are still finished (marker present) or dropped (no marker).
#include <algorithm>
#include <cstring>
#include <vector>

#include "store/store.h"
#include "store/catalog.h"

namespace qz9 {

namespace {

std::string DataName(const Store& p, const char* extension) {
  return DataFileName(p.names, extension);
}

// ---- the commits of earlier versions ----

struct Move {
  std::string from;
  std::string to;
};

std::array<Move, 2> Moves(const Store& p) {
  return {{{PendingRecordFileName(p), RecordFileName(p)}, {PendingIndexFileName(p), IndexFileName(p)}}};
}

// Puts a temporary over its file: a rename where the drive offers one, else a copy.
bool MoveOver(Drives& d, const Move& m) {
  if (d.RenameFile(m.from, m.to)) return true;
  std::optional<Bytes> bytes = d.ReadFile(m.from);
  if (!bytes || !Written(d.WriteFile(m.to, *bytes))) return false;
  return d.DeleteFile(m.from);
}

bool FinishEarlierCommit(Store& p) {
  Drives& d = p.drives;
  const std::string marker = CommitMarkerName(p);
  if (!d.FileExists(marker)) {
    for (const Move& m : Moves(p))
      if (d.FileExists(m.from)) d.DeleteFile(m.from);
    return true;
  }
  for (const Move& m : Moves(p))
    if (d.FileExists(m.from) && !MoveOver(d, m)) return false;
  return d.DeleteFile(marker) || !d.FileExists(marker);
}

// ---- the journal ----

std::string Hex(std::uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 15];
  return s;
}

// One region of the record file: its offset and bytes.
struct Run {
  std::uint64_t offset = 0;
  Bytes bytes;
};

struct Journal {
  std::uint64_t oldLength = 0;
  std::string oldIndex;  // size and fingerprint of the index before and after
  std::string newIndex;
  std::vector<Run> before;  // the old bytes the change overwrites, inside oldLength
  // An index written in place: its old length and the old bytes its writes overwrite.
  bool indexInPlace = false;
  std::uint64_t oldIndexLength = 0;
  std::vector<Run> indexBefore;
};

// FNV-1a over the index's 64-bit little-endian words (the last one padded with zeros), each
// step folding the high half down so that every bit reaches the low ones: eight bytes a
// multiplication, where the index of 9,999 disks is half a megabyte printed twice a commit.
std::uint64_t WordFingerprint(const Bytes& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto step = [&h](std::uint64_t w) {
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 32;
  };
  const std::size_t n = bytes.size(), whole = n / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t w = 0;
    for (std::size_t k = 0; k < 8; ++k) w |= std::uint64_t{bytes[i + k]} << (8 * k);
    step(w);
  }
  if (whole < n) {
    std::uint64_t w = 0;
    for (std::size_t k = 0; whole + k < n; ++k) w |= std::uint64_t{bytes[whole + k]} << (8 * k);
    step(w);
  }
  return h;
}

// The journal's print of an index: its size, ":", "w" and the word fingerprint's 16 hex digits.
// A journal an earlier build left holds the size, ":" and FNV-1a over the bytes.
std::string IndexPrint(const Bytes& index) {
  // A commit's new index is the next commit's old one: the print of the last bytes printed is
  // kept, and given again only for the very same bytes.
  thread_local Bytes printed;
  thread_local std::string print;
  if (print.empty() || index != printed) {
    print = std::to_string(index.size()) + ":w" + Hex(WordFingerprint(index));
    printed = index;
  }
  return print;
}

// Whether an index has a journal's print, of whichever kind the journal holds.
bool HasPrint(const Bytes& index, const std::string& print) {
  const std::size_t colon = print.find(':');
  if (colon != std::string::npos && colon + 1 < print.size() && print[colon + 1] == 'w')
    return IndexPrint(index) == print;
  return std::to_string(index.size()) + ":" + Hex(Fingerprint(index)) == print;
}

Bytes FormatJournal(const Journal& j) {
  std::string head = std::string(j.indexInPlace ? "QZ9 JOURNAL 2" : "QZ9 JOURNAL 1") + "\r\n" +
                     std::to_string(j.oldLength) + " " + j.oldIndex + " " + j.newIndex + " " +
                     std::to_string(j.before.size());
  if (j.indexInPlace) head += " " + std::to_string(j.oldIndexLength) + " " + std::to_string(j.indexBefore.size());
  head += "\r\n";
  Bytes out(head.begin(), head.end());
  for (const std::vector<Run>* runs : {&j.before, &j.indexBefore})
    for (const Run& r : *runs) {
      std::string line = std::to_string(r.offset) + " " + std::to_string(r.bytes.size()) + "\r\n";
      out.insert(out.end(), line.begin(), line.end());
      out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
  // The last line vouches for everything before it.
  std::string end = "END " + Hex(Fingerprint(out)) + "\r\n";
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// Reads the journal back; nothing when it is not whole.
std::optional<Journal> ParseJournal(const Bytes& b) {
  constexpr std::size_t EndLine = 4 + 16 + 2;
  if (b.size() < EndLine) return std::nullopt;
  const Bytes body(b.begin(), b.end() - static_cast<long>(EndLine));
  const std::string end(b.end() - static_cast<long>(EndLine), b.end());
  if (end != "END " + Hex(Fingerprint(body)) + "\r\n") return std::nullopt;
  std::size_t pos = 0;
  auto line = [&]() -> std::optional<std::string> {
    std::size_t at = pos;
    while (at + 1 < body.size() && !(body[at] == '\r' && body[at + 1] == '\n')) ++at;
    if (at + 1 >= body.size()) return std::nullopt;
    std::string text(body.begin() + static_cast<long>(pos), body.begin() + static_cast<long>(at));
    pos = at + 2;
    return text;
  };
  auto words = [](const std::string& text) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t j = text.find(' ', i);
      if (j == std::string::npos) j = text.size();
      w.push_back(text.substr(i, j - i));
      i = j + 1;
    }
    return w;
  };
  auto number = [](const std::string& text) -> std::optional<std::uint64_t> {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
  };
  const std::optional<std::string> version = line();
  Journal j;
  j.indexInPlace = version == std::optional<std::string>("QZ9 JOURNAL 2");
  if (!j.indexInPlace && version != std::optional<std::string>("QZ9 JOURNAL 1")) return std::nullopt;
  auto head = line();
  if (!head) return std::nullopt;
  std::vector<std::string> w = words(*head);
  if (w.size() != (j.indexInPlace ? 6u : 4u)) return std::nullopt;
  auto length = number(w[0]), runs = number(w[3]);
  if (!length || !runs) return std::nullopt;
  j.oldLength = *length;
  j.oldIndex = w[1];
  j.newIndex = w[2];
  std::optional<std::uint64_t> indexRuns = 0;
  if (j.indexInPlace) {
    std::optional<std::uint64_t> indexLength = number(w[4]);
    indexRuns = number(w[5]);
    if (!indexLength || !indexRuns) return std::nullopt;
    j.oldIndexLength = *indexLength;
  }
  // Each run's offset and size line, then its bytes, inside the old length of its file.
  auto readRuns = [&](std::uint64_t count, std::uint64_t limit, std::vector<Run>& into) {
    for (std::uint64_t k = 0; k < count; ++k) {
      auto runLine = line();
      if (!runLine) return false;
      std::vector<std::string> rw = words(*runLine);
      if (rw.size() != 2) return false;
      auto offset = number(rw[0]), size = number(rw[1]);
      if (!offset || !size || *size > body.size() - pos || *offset + *size > limit) return false;
      Run r;
      r.offset = *offset;
      r.bytes.assign(body.begin() + static_cast<long>(pos), body.begin() + static_cast<long>(pos + *size));
      pos += static_cast<std::size_t>(*size);
      into.push_back(std::move(r));
    }
    return true;
  };
  if (!readRuns(*runs, j.oldLength, j.before) || !readRuns(*indexRuns, j.oldIndexLength, j.indexBefore))
    return std::nullopt;
  if (pos != body.size()) return std::nullopt;
  return j;
}

// The index as the journal's undo leaves it: its overwritten bytes put back, cut to its old
// length (an index not written in place stays as it is).
Bytes IndexAfterUndo(const Journal& j, Bytes index) {
  if (!j.indexInPlace) return index;
  if (index.size() < j.oldIndexLength) index.resize(j.oldIndexLength, 0);
  for (const Run& r : j.indexBefore) std::copy(r.bytes.begin(), r.bytes.end(), index.begin() + static_cast<long>(r.offset));
  index.resize(j.oldIndexLength);
  return index;
}

// Puts the journaled bytes of an index written in place back and cuts it to its old length.
bool RollBackIndex(Store& p, const Journal& j) {
  if (!j.indexInPlace) return true;
  Drives& d = p.drives;
  const std::string dt2 = IndexFileName(p);
  for (const Run& r : j.indexBefore)
    if (!Written(d.WriteFileAt(dt2, r.offset, r.bytes))) return false;
  return d.TruncateFile(dt2, j.oldIndexLength);
}

// Puts the journaled bytes back and cuts the record file to its old length.
bool RollBack(Store& p, const Journal& j) {
  if (!RollBackIndex(p, j)) return false;
  Drives& d = p.drives;
  const std::string dta = RecordFileName(p);
  if (!d.FileExists(dta)) return j.before.empty() && j.oldLength == 0;
  for (const Run& r : j.before)
    if (!Written(d.WriteFileAt(dta, r.offset, r.bytes))) return false;
  return d.TruncateFile(dta, j.oldLength);
}

// The journal on the data drive beside the index as it is now: whether the index is the
// journal's new one, and whether undoing the journal gives its old one.
struct JournalStanding {
  std::optional<Journal> journal;  // nothing when there is none that is whole
  bool isNew = false;
  bool undoable = false;
};

JournalStanding StandingOf(Store& p) {
  Drives& d = p.drives;
  JournalStanding s;
  std::optional<Bytes> bytes = d.ReadFile(JournalFileName(p));
  if (bytes) s.journal = ParseJournal(*bytes);
  if (!s.journal) return s;
  const Bytes indexNow = d.ReadFile(IndexFileName(p)).value_or(Bytes{});
  s.isNew = HasPrint(indexNow, s.journal->newIndex);
  s.undoable = HasPrint(IndexAfterUndo(*s.journal, indexNow), s.journal->oldIndex);
  return s;
}

// A journal found on the data drive: the commit finished or undone, then the journal removed.
// False when it cannot be done (the journal stays and nothing else is touched when it is not
// whole or the index is neither its old nor its new one).
bool FinishJournal(Store& p) {
  Drives& d = p.drives;
  const std::string name = JournalFileName(p);
  if (!d.FileExists(name)) return true;
  const JournalStanding s = StandingOf(p);
  if (!s.journal) return false;
  if (!(s.isNew && s.journal->newIndex != s.journal->oldIndex)) {
    if (!s.undoable) return false;
    if (!RollBack(p, *s.journal)) return false;
  }
  return d.DeleteFile(name) || !d.FileExists(name);
}

std::string Describe(WriteResult r, const std::string& name) {
  switch (r) {
    case WriteResult::Ok:
    case WriteResult::SavedSpaceNotFreed: return "";
    case WriteResult::NoDrive: return "there is no drive for " + name;
    case WriteResult::NoDiskette: return "there is no diskette in the drive for " + name;
    case WriteResult::NotFound: return name + " is not a usable file name";
    case WriteResult::DiskFull: return "the disk is full writing " + name;
    case WriteResult::DirectoryFull: return "the directory is full writing " + name;
    case WriteResult::ReadOnly: return name + " cannot be written (read-only)";
    default: return name + " could not be written";
  }
}

// What a change writes into the record file: the regions of changed records, and the old bytes
// of the same regions inside the file's old length.
struct Plan {
  std::vector<Run> writes;
  std::vector<Run> before;
  std::uint64_t oldLength = 0;
  std::uint64_t newLength = 0;
};

Plan PlanWrites(const RecordFile& records) {
  Plan plan;
  plan.oldLength = records.OriginalSize();
  plan.newLength = records.Size();
  std::vector<int> changed;
  for (int n : records.Touched())
    if (records.RecordChanged(n)) changed.push_back(n);
  for (std::size_t i = 0; i < changed.size();) {
    std::size_t k = i + 1;
    while (k < changed.size() && changed[k] == changed[k - 1] + 1) ++k;
    const std::uint64_t from = static_cast<std::uint64_t>(changed[i] - 1) * RecordSize;
    const std::uint64_t to = std::min<std::uint64_t>(static_cast<std::uint64_t>(changed[k - 1]) * RecordSize, plan.newLength);
    Run w;
    w.offset = from;
    w.bytes = records.Now(from, to - from);
    plan.writes.push_back(std::move(w));
    if (from < plan.oldLength) {
      Run b;
      b.offset = from;
      b.bytes = records.OriginalBytes(from, std::min(to, plan.oldLength) - from);
      plan.before.push_back(std::move(b));
    }
    i = k;
  }
  return plan;
}

// The index's writes in place: the runs where the new index differs from the old one (runs
// closer than a few bytes joined) and its growth. Nothing when it is shorter than the old one,
// or when the runs inside the old length reach an eighth of it (an entry removed or sorted in
// shifts every later line): such an index is replaced whole.
std::optional<Plan> PlanIndexWrites(const Bytes& old, const Bytes& now) {
  constexpr std::size_t Join = 16;
  if (old.empty() || now.size() < old.size()) return std::nullopt;
  Plan plan;
  plan.oldLength = old.size();
  plan.newLength = now.size();
  std::uint64_t overwritten = 0;
  auto differs = [&](std::size_t at) { return at >= old.size() || old[at] != now[at]; };
  for (std::size_t at = 0; at < now.size();) {
    if (!differs(at)) {
      // An equal stretch skipped a block at a time.
      constexpr std::size_t Block = 64;
      const std::size_t common = std::min(old.size(), now.size());
      while (at + Block <= common && std::memcmp(old.data() + at, now.data() + at, Block) == 0) at += Block;
      while (at < common && old[at] == now[at]) ++at;
      continue;
    }
    std::size_t end = at + 1, quiet = 0;
    for (std::size_t k = end; k < now.size() && quiet < Join; ++k) {
      if (differs(k)) {
        end = k + 1;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    Run w;
    w.offset = at;
    w.bytes.assign(now.begin() + static_cast<long>(at), now.begin() + static_cast<long>(end));
    plan.writes.push_back(std::move(w));
    if (at < old.size()) {
      const std::size_t to = std::min(end, old.size());
      Run b;
      b.offset = at;
      b.bytes.assign(old.begin() + static_cast<long>(at), old.begin() + static_cast<long>(to));
      overwritten += to - at;
      plan.before.push_back(std::move(b));
    }
    at = end;
  }
  if (overwritten * 8 >= old.size()) return std::nullopt;
  return plan;
}

// On a diskette data drive, the room the commit needs beside the files as they are: the
// journal, the record file's growth and the new index, written before anything is freed.
std::string RoomProblem(Store& p, std::uint64_t journalSize, const Plan* plan, std::uint64_t indexSize) {
  Drives& d = p.drives;
  const char letter = DataDiskette(p);
  if (!letter) return "";
  const FreeSpace f = d.FreeSpaceQuery(letter - 'A' + 1);
  const std::uint64_t cluster = static_cast<std::uint64_t>(f.sectorsPerCluster) * static_cast<std::uint64_t>(f.bytesPerSector);
  if (cluster == 0) return "";  // no diskette: the writes say so
  auto clusters = [cluster](std::uint64_t bytes) { return (bytes + cluster - 1) / cluster; };
  std::uint64_t need = clusters(journalSize) + clusters(indexSize);
  if (plan) need += clusters(plan->newLength) - clusters(plan->oldLength);
  if (need <= static_cast<std::uint64_t>(f.availableClusters)) return "";
  return Describe(WriteResult::DiskFull, plan ? RecordFileName(p) : IndexFileName(p));
}

}  // namespace

std::uint64_t Fingerprint(const Bytes& bytes) {
  // FNV-1a, 64 bits.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string PendingRecordFileName(const Store& p) { return DataName(p, ".dt$"); }
std::string PendingIndexFileName(const Store& p) { return DataName(p, ".di$"); }
std::string CommitMarkerName(const Store& p) { return DataName(p, ".dtc"); }
std::string JournalFileName(const Store& p) { return DataName(p, ".dtj"); }

bool PendingCommitPresent(Store& p) {
  Drives& d = p.drives;
  return d.FileExists(JournalFileName(p)) || d.FileExists(CommitMarkerName(p)) ||
         d.FileExists(PendingRecordFileName(p)) || d.FileExists(PendingIndexFileName(p));
}

std::string UnfinishedCommitName(Store& p) {
  Drives& d = p.drives;
  if (d.FileExists(CommitMarkerName(p))) return CommitMarkerName(p);
  if (d.FileExists(JournalFileName(p))) return JournalFileName(p);
  return "";
}

bool FinishPendingCommit(Store& p) { return FinishEarlierCommit(p) && FinishJournal(p); }

bool JournalCannotBeFinished(Store& p) {
  Drives& d = p.drives;
  const std::string name = JournalFileName(p);
  if (d.FileExists(CommitMarkerName(p)) || !d.FileExists(name)) return false;
  const JournalStanding s = StandingOf(p);
  return !s.journal || (!s.undoable && !s.isNew);
}

std::string UnfinishedCommitText(Store& p) {
  const std::string left = UnfinishedCommitName(p);
  if (left.empty()) return "";
  if (JournalCannotBeFinished(p))
    return left + ", the journal of an interrupted change, is damaged or does not fit " + IndexFileName(p) +
           ": it can be neither finished nor undone; keep a copy of the catalog's files, then delete " + left;
  return IndexFileName(p) + ": an interrupted change to the catalog cannot be finished (" + left + " remains)";
}

std::string UnfinishedCommitRefusal(Store& p) {
  const std::string left = UnfinishedCommitText(p);
  return left.empty() ? "an earlier change to the catalog could not be finished" : left;
}

void RecoverCatalog(Store& p) {
  // Only under the exclusive lock: a commit of a live program is never touched.
  CatalogHold hold = HoldCatalog(p, LockMode::Exclusive);
  if (hold && p.catalog.lockMode == LockMode::Exclusive && FinishPendingCommit(p)) PruneCollection(p);
}

std::string CommitCatalog(Store& p, const Bytes* records, const Bytes& index) {
  Catalog& c = p.catalog;
  if (!records) return CommitCatalog(p, static_cast<const RecordFile*>(nullptr), index);
  if (c.OpenRecords && records == &c.OpenRecords->Contents()) return CommitCatalog(p, c.OpenRecords.get(), index);
  // Whole new bytes: the records that differ from the file as it is now are the change.
  const std::string name = RecordFileName(p);
  RecordFile diff(name, p.drives.ReadFile(name).value_or(Bytes{}));
  const Bytes& old = diff.Contents();
  for (std::size_t at = 0; at < records->size(); at += RecordSize) {
    const std::size_t count = std::min<std::size_t>(RecordSize, records->size() - at);
    if (at + count <= old.size() && std::equal(records->begin() + static_cast<long>(at),
                                                records->begin() + static_cast<long>(at + count),
                                                old.begin() + static_cast<long>(at)))
      continue;
    CatalogRecord r;
    std::copy(records->begin() + static_cast<long>(at), records->begin() + static_cast<long>(at + count), r.bytes.begin());
    diff.Write(static_cast<int>(at / RecordSize) + 1, r);
  }
  return CommitCatalog(p, &diff, index);
}

std::string CommitCatalog(Store& p, const RecordFile* records, const Bytes& index) {
  Drives& d = p.drives;
  // Whatever becomes of the commit, the collection change is for this one only.
  struct DropCollectionChange {
    Catalog& c;
    ~DropCollectionChange() { c.collectionChange.reset(); }
  } dropCollectionChange{p.catalog};
  p.catalog.lastCommitRecordBytes = 0;
  p.catalog.lastCommitJournalBytes = 0;
  p.catalog.lastCommitIndexBytes = 0;
  if (!FinishPendingCommit(p)) return UnfinishedCommitRefusal(p);
  Plan plan;
  if (records) plan = PlanWrites(*records);
  if (plan.writes.empty()) {
    if (std::string room = RoomProblem(p, 0, nullptr, index.size()); !room.empty()) return room;
    ApplyCollectionChange(p, index);
    WriteResult r = d.WriteFile(IndexFileName(p), index);
    if (Written(r)) p.catalog.lastCommitIndexBytes = static_cast<long>(index.size());
    return Describe(r, IndexFileName(p));
  }

  Journal j;
  j.oldLength = plan.oldLength;
  const Bytes oldIndex = d.ReadFile(IndexFileName(p)).value_or(Bytes{});
  j.oldIndex = IndexPrint(oldIndex);
  j.newIndex = IndexPrint(index);
  j.before = plan.before;
  // On a diskette data drive the index is still replaced whole, as its room check counts it.
  const std::optional<Plan> inPlace =
      j.newIndex == j.oldIndex || DataDiskette(p) ? std::nullopt : PlanIndexWrites(oldIndex, index);
  if (inPlace) {
    j.indexInPlace = true;
    j.oldIndexLength = inPlace->oldLength;
    j.indexBefore = inPlace->before;
  }
  const Bytes journal = FormatJournal(j);
  const std::uint64_t indexRoom = inPlace ? inPlace->newLength - inPlace->oldLength : index.size();
  if (std::string room = RoomProblem(p, journal.size(), &plan, indexRoom); !room.empty()) return room;

  const std::string name = JournalFileName(p);
  const std::string dta = RecordFileName(p);
  // Undoes whatever was written; the journal stays when that cannot be done, for the next start.
  auto giveUp = [&](const std::string& why) {
    if (RollBack(p, j)) d.DeleteFile(name);
    return why;
  };
  if (WriteResult r = d.WriteFile(name, journal); !Written(r)) {
    // Something that is no file at the journal's name: named, not the record file.
    if (std::string what = d.NotAFile(name); !what.empty()) return name + " " + what + ", not a journal: remove it";
    if (d.FileExists(name)) d.DeleteFile(name);
    return Describe(r, dta);
  }
  p.catalog.lastCommitJournalBytes = static_cast<long>(journal.size());
  if (!d.FileExists(dta) && !Written(d.WriteFile(dta, Bytes{}))) return giveUp(Describe(WriteResult::Failed, dta));
  for (const Run& w : plan.writes) {
    if (WriteResult r = d.WriteFileAt(dta, w.offset, w.bytes); !Written(r)) return giveUp(Describe(r, dta));
    p.catalog.lastCommitRecordBytes += static_cast<long>(w.bytes.size());
  }
  // The collection file's rows and their fingerprint, committed before the commit point: a
  // kill from here on leaves rows whose fingerprint matches nothing, or the new state.
  ApplyCollectionChange(p, index);
  if (inPlace) {
    // The last of these writes makes the index the journal's new one: the commit.
    for (const Run& w : inPlace->writes) {
      if (WriteResult r = d.WriteFileAt(IndexFileName(p), w.offset, w.bytes); !Written(r))
        return giveUp(Describe(r, IndexFileName(p)));
      p.catalog.lastCommitIndexBytes += static_cast<long>(w.bytes.size());
    }
    d.DeleteFileUnflushed(name);
    return "";
  }
  if (j.newIndex != j.oldIndex) {
    if (WriteResult r = d.WriteFile(IndexFileName(p), index); !Written(r)) return giveUp(Describe(r, IndexFileName(p)));
    p.catalog.lastCommitIndexBytes = static_cast<long>(index.size());
    // Committed, and durably so: the new index's rename reached the disk. A journal that comes
    // back after a crash (its removal not waited for) or cannot be removed now is removed by
    // the next start, which finds the index to be the journal's new one.
    d.DeleteFileUnflushed(name);
    return "";
  }
  // The index stays the same: removing the journal is the commit.
  if (!d.DeleteFile(name) && d.FileExists(name)) return giveUp(Describe(WriteResult::Failed, dta));
  return "";
}

}  // namespace qz9
