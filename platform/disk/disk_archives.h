// The archives among a disk's files: told by their bytes (never their names), their members
// listed as rows and hashed as they stream, one nested level. libarchive reads what it can
// (ZIP, 7z, RAR, CAB, LZH, and self-extracting forms of these); the unar package's lsar and
// unar, run as child processes with a time limit, read the rest and the methods libarchive
// lacks (Shrink, Reduce, Implode, ARC's Squeeze and Crunch, ARJ, ZOO, PAK). Members are
// never written anywhere: unar hands them over through a pipe, the archive itself reaches
// it as an anonymous memory file, and it may write no file bytes at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/disk/deep_reader.h"
#include "platform/machine.h"

namespace qz9 {

// An archive is opened from memory up to this size; a larger file is only hashed.
constexpr std::size_t MaxArchiveBytes = 16u << 20;

enum class ArchiveKind { Zip, SevenZip, Rar, Cab, Lzh, Arc, Arj, Zoo, SelfExtracting };
// The kind of archive the bytes are, from their content; nothing for other files. A program
// (a DOS one, or an ELF one of the archivers' ports) counts when an archive's signature
// follows its code, and is read as an archive when a reader finds one there.
std::optional<ArchiveKind> RecogniseArchive(const Bytes& bytes);
// Whether the first bytes of a file may begin an archive (or a program that may hold one).
bool MayBeArchive(const std::uint8_t* head, std::size_t count);

// What reading one archive gave.
struct ArchiveRows {
  std::vector<DeepRow> rows;  // its members, each nested archive's members after its row
  std::string problem;        // for the archive's own row: why members are missing
  std::string description;    // the first line of its FILE_ID.DIZ, as UTF-8
};

// How one archive is read: the limits, the rows there is still room for, and, for reading
// one file (ReadDeepFile), the path wanted and what was found there.
struct ArchiveRequest {
  ArchiveRequest(const DeepLimits& limits_, std::size_t room_, const std::string* wanted_ = nullptr)
      : limits(limits_), room(room_), wanted(wanted_) {}
  const DeepLimits& limits;
  std::size_t room;
  const std::string* wanted = nullptr;
  bool foundRow = false;
  std::optional<Bytes> found;
  std::string foundProblem;
};

// Adds a reason to a row's problem text, "; " between reasons, each reason once.
void AddProblem(std::string& problem, const std::string& more);

// The members of the archive whose bytes these are, at archivePath (a row's path).
// nesting: 0 for an archive on the disk, 1 for one inside it (whose archives are not opened).
ArchiveRows ReadArchive(const Bytes& bytes, const std::string& archivePath, ArchiveRequest& request, int nesting = 0);

}  // namespace qz9
