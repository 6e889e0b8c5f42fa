// The unar package's lsar and unar as child processes: the archive handed over as an
// anonymous memory file (/dev/fd/3, never a file in a folder), standard output read through a
// pipe, a time limit past which the child's whole process group is killed, and no right to
// write a single byte to any file (RLIMIT_FSIZE 0).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace qz9 {

struct ChildRun {
  bool started = false;   // the program was found and run
  bool timedOut = false;  // killed at the time limit
  bool stopped = false;   // killed because the reader wanted no more
  int status = -1;        // exit status when it ended by itself
};

// Runs program (found on PATH) with args, the input readable as /dev/fd/3, for at most
// seconds. Each piece of its standard output goes to output, which answers false to stop it.
ChildRun RunWithArchive(const std::string& program, const std::vector<std::string>& args, const Bytes& input,
                        double seconds, const std::function<bool(const std::uint8_t*, std::size_t)>& output);


// Whether program can be found on PATH.
bool ProgramOnPath(const std::string& program);

// One member as `lsar -j` lists it.
struct LsarEntry {
  long index = -1;
  std::string name;  // UTF-8, "/"-separated
  std::uint64_t size = 0;
  std::string time;  // "YYYY-MM-DDTHH:MM:SS" as lsar gives it in the local zone; empty if none
  bool directory = false;
  bool encrypted = false;
  std::string method;
  // The member's check as the archive keeps it, where lsar gives one: a CRC-32 (ZIP, ARJ)
  // or a CRC-16 (ARC, PAK, Zoo) of its plain bytes.
  std::optional<std::uint32_t> crc32;
  std::optional<std::uint16_t> crc16;
};
struct LsarListing {
  std::string format;  // lsarFormatName
  std::vector<LsarEntry> entries;
  bool cut = false;  // the output ended inside the list
};
// The entries of lsar's JSON text, as many as are whole when it is cut short; nothing when it
// is no lsar listing at all.
std::optional<LsarListing> ParseLsarJson(const std::string& text);

}  // namespace qz9
