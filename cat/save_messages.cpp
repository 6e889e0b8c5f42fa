// Why a row was not saved, in the page's own words: the record file's drive, a diskette that
// is missing or full, a file that is read-only or gone.
#include "cat/categories.h"
#include "platform/drives.h"

namespace qz9 {

namespace {

// A name without a drive letter of its own stands for the machine's current drive, so the answer
// follows a change of that drive.
char DriveOf(Context& p, const std::string& dosName) {
  DosName d = SplitDosName(dosName);
  return d.drive ? d.drive : p.machine.drives.Current();
}

std::string DriveText(Context& p, const std::string& dosName) { return std::string(1, DriveOf(p, dosName)) + ":"; }

std::string Reason(Context& p, WriteResult result, const std::string& dosName) {
  const std::string drive = DriveText(p, dosName);
  switch (result) {
    case WriteResult::NoDrive: return "there is no drive " + drive;
    case WriteResult::NoDiskette: return "no diskette in drive " + drive;
    case WriteResult::NotFound: return "the record file is not there";
    case WriteResult::DiskFull: return "the disk in drive " + drive + " is full";
    case WriteResult::DirectoryFull: return "the disk's directory is full";
    case WriteResult::ReadOnly: return "the disk is write-protected";
    case WriteResult::InUse: return "the disk in drive " + drive + " is in use by another program";
    case WriteResult::UnsoundLayout: return "the disk in drive " + drive + " does not have a sound FAT12 layout";
    case WriteResult::InconsistentFat: return "the FAT of the disk in drive " + drive + " is inconsistent";
    // Results not listed above, Failed among them, get this general text. A success would get it
    // too, so call this only for a write that went wrong.
    default: return "the write failed";
  }
}

// Why a diskette drive gave no record file: no diskette at all, or one without the file.
std::string MissingFileReason(Context& p, const std::string& dosName) {
  Drives& drives = p.machine.drives;
  const char letter = DriveOf(p, dosName);
  if (!drives.RemovableMedium(letter)) return "the record file is not there";
  // Drive numbers count from 1 (A is 1, B is 2), and the sum needs a capital letter. The empty
  // drive is tested before the file, or it would pass for a diskette that lacks the file.
  if (drives.FreeSpaceQuery(letter - 'A' + 1).bytesPerSector == 0) return Reason(p, WriteResult::NoDiskette, dosName);
  if (drives.FileExists(dosName)) return "the record file cannot be read";
  return "the record file is not on the disk in drive " + DriveText(p, dosName);
}

}  // namespace

// No result is passed in: the reason is worked out from the state of the drive after the failed
// read.
std::string RecordReadFailure(Context& p) {
  Drives& drives = p.machine.drives;
  const std::string name = RecordFileName(p);
  if (drives.RemovableMedium(DriveOf(p, name))) return MissingFileReason(p, name);
  return drives.HostPath(name) ? "the record file cannot be read" : "the record file is not there";
}

std::string RecordWriteFailure(Context& p, WriteResult result) {
  Drives& drives = p.machine.drives;
  const std::string name = RecordFileName(p);
  if (drives.RemovableMedium(DriveOf(p, name))) {
    // A missing diskette or file outranks the result, which words the failure only while the file
    // is still there.
    if (!drives.FileExists(name)) return MissingFileReason(p, name);
    return Reason(p, result, name);
  }
  std::optional<std::string> path = drives.HostPath(name);
  if (!path) return "the record file is not there";
  switch (result) {
    // On a drive with host paths the read-only state is the file's own, where Reason would name
    // the whole disk.
    case WriteResult::ReadOnly: return "the record file is read-only";
    case WriteResult::Failed:
      // A plain failure is told apart by looking again whether the file still exists.
      if (drives.Host().Stat(*path) == HostFs::Kind::File) return "the write to drive " + DriveText(p, name) + " failed";
      return "the record file is not there";
    default: return "the record file is not there";
  }
}

}  // namespace qz9
