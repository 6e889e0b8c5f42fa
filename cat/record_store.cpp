// One record of the record file read again and written back in place, on a file drive and on
// a diskette drive alike.
#include <algorithm>

#include "cat/categories.h"
#include "platform/drives.h"

namespace qz9 {

namespace {

std::uint64_t Offset(int n) { return static_cast<std::uint64_t>(n - 1) * RecordSize; }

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
    default: return "the write failed";
  }
}

// Why a diskette drive gave no record file: no diskette at all, or one without the file.
std::string MissingFileReason(Context& p, const std::string& dosName) {
  Drives& drives = p.machine.drives;
  const char letter = DriveOf(p, dosName);
  if (!drives.IsDisketteDrive(letter)) return "the record file is not there";
  if (drives.FreeSpaceQuery(letter - 'A' + 1).bytesPerSector == 0) return Reason(p, WriteResult::NoDiskette, dosName);
  if (drives.FileExists(dosName)) return "the record file cannot be read";
  return "the record file is not on the disk in drive " + DriveText(p, dosName);
}

}  // namespace

RecordRead ReadRecordAgain(Context& p, int n) {
  Drives& drives = p.machine.drives;
  const std::string name = RecordFileName(p);
  RecordRead out;
  if (n < 1) return {false, {}, "no such record"};
  if (drives.IsFileDrive(DriveOf(p, name))) {
    std::optional<std::string> path = drives.HostPath(name);
    if (!path) return {false, {}, "the record file is not there"};
    std::optional<Bytes> bytes = drives.Host().ReadAt(*path, Offset(n), RecordSize);
    if (!bytes) return {false, {}, "the record file cannot be read"};
    return {true, std::string(bytes->begin(), bytes->end()), {}};
  }
  std::optional<Bytes> file = drives.ReadFile(name);
  if (!file) return {false, {}, MissingFileReason(p, name)};
  const std::uint64_t offset = Offset(n);
  if (offset < file->size()) {
    std::size_t count = std::min<std::size_t>(RecordSize, file->size() - offset);
    out.bytes.assign(file->begin() + static_cast<std::ptrdiff_t>(offset),
                     file->begin() + static_cast<std::ptrdiff_t>(offset + count));
  }
  out.ok = true;
  return out;
}

std::string WriteRecordInPlace(Context& p, int n, const std::string& bytes) {
  Drives& drives = p.machine.drives;
  const std::string name = RecordFileName(p);
  if (n < 1 || bytes.empty() || bytes.size() > static_cast<std::size_t>(RecordSize)) return "no such record";
  const Bytes data(bytes.begin(), bytes.end());
  if (drives.IsFileDrive(DriveOf(p, name))) {
    std::optional<std::string> path = drives.HostPath(name);
    if (!path) return "the record file is not there";
    HostFs& fs = drives.Host();
    if (!fs.Writable(*path)) return "the record file is read-only";
    if (fs.WriteAt(*path, Offset(n), data)) return "";
    if (fs.Stat(*path) != HostFs::Kind::File) return "the record file is not there";
    return "the write to drive " + DriveText(p, name) + " failed";
  }
  // A diskette: the record's bytes written in place in the file's own clusters, under the
  // image's lock, so that a kill leaves the old record or the new one and never the file half
  // rewritten.
  if (!drives.FileExists(name)) return MissingFileReason(p, name);
  WriteResult r = drives.WriteFileAt(name, Offset(n), data);
  return Written(r) ? "" : Reason(p, r, name);
}

}  // namespace qz9
