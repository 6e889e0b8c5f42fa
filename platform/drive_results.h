// What a drive answers: its free space, and what became of a file written to it. Both the
// drives and the FAT12 volumes of diskette images give these.
#pragma once

namespace qz9 {

struct FreeSpace {
  int sectorsPerCluster = 0;
  int availableClusters = 0;
  int bytesPerSector = 0;
  int totalClusters = 0;
};

// SavedSpaceNotFreed: the file is written and reads back, but the clusters of the file it
// replaced could not be given back (they stay allocated until the disk is checked).
// UnsoundLayout: the diskette's layout is not a sound FAT12 one (FAT count, parts outside the
// image, a parameter block that disagrees with the layout the disk is read with).
// InconsistentFat: its FAT and directories disagree (a cluster claimed twice, a chain broken
// or too short or long for its file). InUse: another program holds the image locked.
enum class WriteResult {
  Ok,
  SavedSpaceNotFreed,
  NoDrive,
  NoDiskette,
  NotFound,
  DiskFull,
  DirectoryFull,
  ReadOnly,
  Failed,
  UnsoundLayout,
  InconsistentFat,
  InUse,
};
// True when the new file is in place.
inline bool Written(WriteResult r) { return r == WriteResult::Ok || r == WriteResult::SavedSpaceNotFreed; }

}  // namespace qz9
