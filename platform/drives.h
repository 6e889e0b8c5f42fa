// Drives A to H as the PC saw them: file drives (host folders) and diskette drives
// (raw images, several per drive make a disk changer). Files are named the DOS way.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/diskette.h"
#include "platform/drive_results.h"
#include "platform/machine.h"
#include "platform/options.h"

namespace qz9 {

class Fat12Volume;

// A DOS file name split into its drive letter (upper case, 0 for none) and its name.
struct DosName {
  char drive = 0;
  std::string name;
};
DosName SplitDosName(const std::string& dosName);
// File names compared as DOS compares them: letters without regard to case.
bool SameDosName(const std::string& a, const std::string& b);
// True when the name stays inside its drive: no path separators, no "..", not empty.
bool IsPlainFileName(const std::string& name);

class Drives {
 public:
  Drives(HostFs& fs, int dosMajorVersion);
  ~Drives();
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  // The host storage the drives are kept on.
  HostFs& Host() { return fs_; }

  // A file drive: nothing is opened through a symlink that leads out of dir.
  void MapFolder(char letter, const std::string& dir);
  // A diskette drive: each image added goes into the drive's changer, opened only when read.
  void AddImage(char letter, const std::string& imagePath);
  void AddImage(char letter, const ImageSource& image);
  // Removes what a killed save left in the file drives' folders (start-up calls it).
  void RemoveStrayTemporaries();
  // The clusters of the diskette in the drive that no directory entry claims (what a write
  // killed half-way leaves): whether there are any, and giving them back (false when nothing
  // could be done: no diskette, not writable, an unsound layout or FAT).
  bool HasLostClusters(char letter);
  bool ReclaimLostClusters(char letter);
  // The drive used for names without a drive letter.
  void SetCurrent(char letter);
  char Current() const { return current_; }

  // What a drive is asked, whatever holds its files. Whether the letter names a drive at all.
  bool Mapped(char letter) const;
  // Whether it holds a place for files now: a folder, or a diskette in its drive.
  bool HoldsFiles(char letter);
  // Whether its medium can be taken out or changed under the program (a diskette drive's); a
  // folder's cannot.
  bool RemovableMedium(char letter) const;
  // Whether its files share one fixed room (a diskette's clusters) that every write must fit:
  // a commit counts the room first and writes the index whole.
  bool FixedRoom(char letter) const;
  // The diskette image in the drive (a changer's loaded one); nothing for other drives.
  const ImageSource* LoadedImage(char letter) const;
  // The host folder of a file drive; empty for any other drive.
  std::string Folder(char letter) const;
  // Ctrl-F4: every drive with several images moves on to the next one.
  void ChangeDisks();
  // "A: 3/250 DISK003.IMD  B: NAME.IMG" for the status row.
  std::string StatusText() const;
  // The images in a diskette drive's changer (none for other drives), and the one loaded.
  const std::vector<ImageSource>& Images(char letter) const;
  std::size_t Loaded(char letter) const;
  // Why the diskette in drive 0 (A) to 7 cannot be read at all (a flux image, a damaged
  // container...), one line or two; empty when it can, or when the drive holds none.
  std::string DisketteProblem(int driveIndex);

  // Absolute read of one 512-byte logical sector of drive 0 (A) to 3 (D); the BIOS status.
  std::uint8_t SectorReader(int driveIndex, unsigned sector, std::uint8_t* buffer);
  // count sectors from first in one read (Fat12Volume::ReadSectorRun); false when they cannot
  // be had so, and each is to be read alone.
  bool SectorRunReader(int driveIndex, unsigned first, std::size_t count, std::uint8_t* buffer);
  // driveNumber 1 for A, 2 for B, ...; all zeros when there is no diskette.
  FreeSpace FreeSpaceQuery(int driveNumber);

  std::optional<Bytes> ReadFile(const std::string& dosName);
  // The whole file without a copy where its drive's storage can map it (HostFs::View);
  // nothing where ReadFile gives nothing.
  std::unique_ptr<FileView> ViewFile(const std::string& dosName);
  bool FileExists(const std::string& dosName);
  // Creates or replaces the whole file at once.
  WriteResult WriteFile(const std::string& dosName, const Bytes& bytes);
  bool DeleteFile(const std::string& dosName);
  // On a file drive without waiting for the removal to reach the disk (HostFs::RemoveUnflushed).
  bool DeleteFileUnflushed(const std::string& dosName);
  // Writes bytes into an existing file at offset (at most its size), in place and flushed;
  // the file grows when they reach past its end.
  WriteResult WriteFileAt(const std::string& dosName, std::uint64_t offset, const Bytes& bytes);
  // Reads up to count bytes of a file from offset (fewer at its end).
  std::optional<Bytes> ReadFileAt(const std::string& dosName, std::uint64_t offset, std::size_t count);
  // Cuts an existing file to length bytes (never longer).
  bool TruncateFile(const std::string& dosName, std::uint64_t length);
  bool RenameFile(const std::string& from, const std::string& to);
  // The advisory lock of a file: on a file drive the file of that name in the drive's folder
  // (created when missing), on a diskette drive the image in it. Nothing when it was not had
  // within waitMs or the drive holds nothing to lock.
  // *refusal as HostFs::Lock gives it (empty when another holder keeps the lock).
  std::unique_ptr<FileLock> Lock(const std::string& dosName, LockMode mode, int waitMs,
                                 std::string* refusal = nullptr);
  // On a file drive, what stands at the name when it is no file a program can use: "is a
  // folder", "is not a regular file" (a FIFO, a device), "is a link that leads out of its
  // folder"; empty when it is a regular file or nothing (and on a diskette drive).
  std::string NotAFile(const std::string& dosName);
  // The spellings a file drive's folder holds of the name, joined by ", ", when it holds more
  // than one (QZ9.dt2, Qz9.Dt2): such a name is ambiguous, and no call reads or writes it.
  // Empty otherwise.
  std::string AmbiguousName(const std::string& dosName);
  // The host folder of a file drive; nothing for other drives.
  std::optional<std::string> FolderOf(char letter) const;
  // What changes whenever the file changes, on a file drive; nothing elsewhere.
  std::optional<std::string> Stamp(const std::string& dosName);
  // The names of the files on a file drive; nothing for a diskette drive or an unmapped one.
  std::optional<std::vector<std::string>> FileNames(char letter);
  // The host path of an existing file on a file drive, found case-insensitively.
  std::optional<std::string> HostPath(const std::string& dosName);
  // The host path a file of that name on a file drive has or would have (the existing spelling
  // when one matches), for a library that opens it itself: nothing on other drives, or where
  // the host storage is not the host's own file system.
  std::optional<std::string> NativePath(const std::string& dosName);

 private:
  // One drive's files, a folder's or a diskette's: every call above goes to the drive its name
  // names, which alone knows what holds them.
  class Drive;
  class FolderDrive;
  class DisketteDrive;
  Drive* Find(char letter) const;
  // The drive of a DOS name (the current one without a letter), and the name on it.
  Drive* DriveOf(const std::string& dosName, std::string& name) const;
  Fat12Volume* Volume(char letter);
  bool Delete(const std::string& dosName, bool flushed);

  HostFs& fs_;
  int dosMajorVersion_;
  char current_ = 'C';
  std::map<char, std::unique_ptr<Drive>> drives_;
  // The images this program holds a lock on through Lock (a catalogue on a diskette):
  // writing to them takes no lock of its own, which would wait on that one.
  std::shared_ptr<std::map<std::string, int>> heldImageLocks_ = std::make_shared<std::map<std::string, int>>();
};

// Maps the --drive options onto the drives: a folder makes a file drive; any other value is
// expanded (a pattern, @LIST: image_paths.h) and every diskette each path holds (an archive's
// images: diskette.h) joins the drive's changer, in order. The current drive is the working
// directory unless mapped. One line per problem (a pattern matching nothing, a missing file
// of a list, an archive without images), for standard error before the screen is touched;
// the caller ends the program when there are any.
std::vector<std::string> MapDrives(Drives& drives, const MachineOptions& options, const std::string& workingDirectory);

}  // namespace qz9
