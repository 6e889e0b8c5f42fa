// A FAT12 diskette volume on a sector device: sector reads in the numbering of the DOS in
// use, free space, and the files of the root directory (read, create, replace, delete,
// both FAT copies kept equal).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/disk/disk_format.h"
#include "platform/disk/sector_device.h"
#include "platform/drive_results.h"
#include "platform/machine.h"

namespace qz9 {

// An 8.3 name ("README.TXT", "dir-list") as the 11 bytes of a directory entry, in capitals;
// nothing when it is no valid DOS name.
std::optional<std::array<std::uint8_t, 11>> DirectoryName(const std::string& name);

// A DOS date and time word pair.
struct DosStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
// The host's local time now, as DOS stores it (years clamped to 1980-2107).
DosStamp DosStampNow();

class Fat12Volume {
 public:
  // dos1Numbering: logical sectors of the kinds the first DOS knew numbered as it did
  // (8 per track, side 0 first); every other kind is numbered linearly.
  Fat12Volume(std::unique_ptr<SectorDevice> device, bool dos1Numbering);
  // A raw image file on the host.
  Fat12Volume(HostFs& fs, std::string imagePath, bool dos1Numbering);

  // 0 success; 0x80 no diskette; 0x04 beyond the end; 0x10 host read error.
  std::uint8_t ReadSector(unsigned logical, std::uint8_t* buffer);
  // count logical sectors from logical in one read, where they lie one after another in the
  // image (linear numbering); false when they may not, or any of them cannot be read (each is
  // then read alone with ReadSector, for its own status).
  bool ReadSectorRun(unsigned logical, std::size_t count, std::uint8_t* buffer);
  FreeSpace QueryFreeSpace();
  std::optional<Fat12Layout> Layout();
  SectorDevice& Device() { return *device_; }
  // count sectors from first, numbered as the image stores them (as the layout places the
  // FATs, the root and the clusters); nothing when any of them cannot be read.
  std::optional<Bytes> ReadSectors(std::uint64_t first, std::size_t count);

  // name: a DOS 8.3 name such as "DIR-LIST" or "README.TXT", matched case-insensitively.
  std::optional<Bytes> ReadFile(const std::string& name);
  bool Exists(const std::string& name);
  WriteResult WriteFile(const std::string& name, const Bytes& bytes);
  bool DeleteFile(const std::string& name);
  // Gives back the clusters the FAT holds allocated that no entry claims (what a write killed
  // half-way leaves), when the disk is otherwise sound; true when nothing is left to do.
  bool ReclaimLostClusters();
  // Whether the FAT gives clusters to no file (what a write killed half-way leaves); false
  // for a disk whose layout or FAT is not sound, which nothing here mends.
  bool HasLostClusters();
  // Whether a write may go ahead: a sound FAT12 layout and chains that agree with the
  // directories. Every write needs it and leaves it so.
  bool Writable();
  // Overwrites bytes of an existing file in place from offset (at most its size), growing it
  // into free clusters when they reach past its end; a kill leaves the file's old size.
  WriteResult WriteAt(const std::string& name, std::uint64_t offset, const Bytes& bytes);
  // Cuts an existing file to size bytes (never longer), freeing the clusters past it.
  bool Truncate(const std::string& name, std::uint64_t size);

  // The date and time given to files written from now on; the host's clock when unset.
  void SetStamp(std::optional<DosStamp> stamp) { stamp_ = stamp; }

 private:
  struct Loaded;
  std::optional<Loaded> Load();
  struct Change;
  // Opens a change to the named file: the lock held and the volume loaded, or why not.
  std::variant<Change, WriteResult> BeginChange(const std::string& name);
  bool ChangeFile(const std::string& name, const std::function<bool(Loaded& v, unsigned slot, std::uint8_t* entry)>& body);
  bool WriteFats(const Loaded& v);
  bool WriteRootSector(const Loaded& v, unsigned sector);
  // Writing is refused unless the layout is a sound FAT12 one: one or two FATs, every part
  // inside the image, and for the four 5.25-inch kinds the standard places they are read at.
  bool SoundForWriting(const Loaded& v);
  // The clusters the chains of every entry (subdirectories walked) claim; nothing when a
  // chain is broken, loops, runs into another's cluster or is too short for its file.
  std::optional<std::vector<bool>> ClaimedClusters(const Loaded& v);
  // Frees allocated clusters that nothing claims, in the FAT in memory; true when any.
  bool FreeLostClusters(Loaded& v, const std::vector<bool>& claimed);
  // The image sector of a logical sector; nothing when it lies on a side the disk lacks.
  std::optional<std::uint64_t> ImageSector(unsigned logical);

  std::unique_ptr<SectorDevice> device_;
  bool dos1_;
  std::optional<DosStamp> stamp_;
};

}  // namespace qz9
