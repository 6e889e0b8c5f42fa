// The all-at-once commit of an operation's record file and index.
//
// The rule: an operation changes the record file only in memory. Its save writes the whole
// new record file as NAME.dt$ and the new index as NAME.di$ on the data drive, then the
// marker NAME.dtc; the marker's arrival is the moment of commit. Then NAME.dt$ is renamed
// over NAME.dta, NAME.di$ over NAME.dt2, and the marker is removed. Whoever finds the
// files later (every open of the catalogue, and start-up before the index is read):
// - marker present: the commit happened; rename whatever temporary is still there over its
//   file (roll forward), then remove the marker;
// - no marker: the commit never happened; remove any temporaries (roll back).
// So the pair of files is always the old pair or the new pair. An operation that changed
// no record writes only the index, which the drive replaces atomically.
#include "catalog/store.h"
#include "app/context.h"

namespace qz9 {

namespace {

std::string DataName(const Context& p, const char* extension) {
  return DataFileName(p.ParameterTable, extension);
}

struct Move {
  std::string from;
  std::string to;
};

std::array<Move, 2> Moves(const Context& p) {
  return {{{PendingRecordFileName(p), RecordFileName(p)}, {PendingIndexFileName(p), IndexFileName(p)}}};
}

// Puts a temporary over its file: a rename where the drive offers one, else a copy.
bool MoveOver(Drives& d, const Move& m) {
  if (d.RenameFile(m.from, m.to)) return true;
  std::optional<Bytes> bytes = d.ReadFile(m.from);
  if (!bytes || !Written(d.WriteFile(m.to, *bytes))) return false;
  return d.DeleteFile(m.from);
}

// Before the marker: removes the temporaries (and a marker a failed write may have left).
void RollBack(Context& p) {
  Drives& d = p.machine.drives;
  for (const Move& m : Moves(p))
    if (d.FileExists(m.from)) d.DeleteFile(m.from);
  if (d.FileExists(CommitMarkerName(p))) d.DeleteFile(CommitMarkerName(p));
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

}  // namespace

std::string PendingRecordFileName(const Context& p) { return DataName(p, ".dt$"); }
std::string PendingIndexFileName(const Context& p) { return DataName(p, ".di$"); }
std::string CommitMarkerName(const Context& p) { return DataName(p, ".dtc"); }

bool FinishPendingCommit(Context& p) {
  Drives& d = p.machine.drives;
  const std::string marker = CommitMarkerName(p);
  if (!d.FileExists(marker)) {
    // Temporaries without a marker are a commit that never happened; a new commit
    // rewrites both before its marker, so one that cannot be removed does no harm.
    for (const Move& m : Moves(p))
      if (d.FileExists(m.from)) d.DeleteFile(m.from);
    return true;
  }
  for (const Move& m : Moves(p))
    if (d.FileExists(m.from) && !MoveOver(d, m)) return false;
  return d.DeleteFile(marker) || !d.FileExists(marker);
}

void RecoverCatalog(Context& p) { FinishPendingCommit(p); }

std::string CommitCatalog(Context& p, const Bytes* records, const Bytes& index) {
  Drives& d = p.machine.drives;
  if (!FinishPendingCommit(p)) return "an earlier change to the catalog could not be finished";
  if (!records) return Describe(d.WriteFile(IndexFileName(p), index), IndexFileName(p));

  const std::string marker = CommitMarkerName(p);
  std::string markerText;
  for (const Move& m : Moves(p)) markerText += m.from + " " + m.to + "\r\n";
  const std::array<Move, 2> moves = Moves(p);
  const Bytes* contents[] = {records, &index};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    WriteResult r = d.WriteFile(moves[i].from, *contents[i]);
    if (!Written(r)) {
      RollBack(p);
      return Describe(r, moves[i].to);
    }
  }
  WriteResult r = d.WriteFile(marker, Bytes(markerText.begin(), markerText.end()));
  if (!Written(r)) {
    RollBack(p);
    return Describe(r, IndexFileName(p));
  }
  // Committed. What cannot be renamed now is finished by the next open or start-up.
  FinishPendingCommit(p);
  return "";
}

}  // namespace qz9
