// Archives of diskette images (zip, 7z, tar and compressed tars) read through libarchive over
// the host storage: members are listed and read into memory, never extracted anywhere, so a
// member's name (even one holding "../") only ever names it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace qz9 {

struct ArchiveMember {
  std::string path;  // as the archive names it
  std::uint64_t size = 0;
  // Its place among the archive's regular files (0 for the first), and which of the members
  // of this same path it is (1 for the first, 2 for a second of one name ...): an archive may
  // hold several members of one name, each a file of its own.
  std::size_t index = 0;
  int occurrence = 1;
};

// One archive, read front to back by a reader that stays open: the members are listed once,
// and each member's bytes are had without reading the archive from its start again, so that
// an archive of n members costs one pass, not n.
//
// The listing keeps the bytes of the members it is told will be read (up to KeptBudget bytes
// in all, each up to the limit); the others are read by going on from where the reader
// stands, keeping on the way the next members to be asked for (Plan's order), as many as the
// budget holds. Only a member behind the reader and not kept makes it start again from the
// front (counted in Opens): an archive whose images pass the budget costs about one pass for
// each budget's worth of them, whatever the order they are asked for in.
class ArchiveReader {
 public:
  static constexpr std::size_t KeptBudget = 64u << 20;

  ArchiveReader(HostFs& fs, std::string path);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // The regular files of the archive, in the archive's order; nothing, with the reason in
  // problem, when libarchive cannot read it. wanted: the members that will be read (their
  // bytes, up to limit each, are kept as the listing passes them).
  std::optional<std::vector<ArchiveMember>> List(const std::function<bool(const ArchiveMember&)>& wanted,
                                                 std::size_t limit, std::string& problem);
  // The bytes of the member at index (as List numbers them), up to limit bytes; nothing, with
  // the reason (libarchive's own words for a method it cannot unpack, such as Implode), when
  // they cannot be had.
  std::optional<Bytes> Read(std::size_t index, std::size_t limit, std::string& problem);
  // The order the listed members will be read in (their indices), so that a pass keeps the
  // next ones to be asked for; the archive's order until told.
  void Plan(const std::vector<std::size_t>& order);
  // How many times the archive was opened from its start.
  int Opens() const { return opens_; }

 private:
  struct Open;
  bool Reopen(std::string& problem);
  std::optional<Bytes> ReadMember(std::size_t index, std::size_t limit, std::string& problem);
  // The members to keep while reading on to index: the next ones in the planned order, as many
  // as the budget holds (index itself among them).
  std::set<std::size_t> Window(std::size_t index) const;
  // Reads the current member's data into kept_, within the budget.
  void Keep(std::size_t index, std::size_t limit);
  // The member's data from the open archive; nothing (with problem) when over limit or unreadable.
  std::optional<Bytes> ReadData(std::size_t limit, std::string& problem);

  HostFs& fs_;
  std::string path_;
  std::unique_ptr<Open> open_;
  std::size_t next_ = 0;  // the index the next regular header read will have
  std::set<std::size_t> wanted_;  // listed to be read, and not read yet
  std::map<std::size_t, std::uint64_t> sizes_;
  std::vector<std::size_t> order_;
  std::map<std::size_t, std::size_t> orderPlace_;
  std::map<std::size_t, Bytes> kept_;
  std::size_t keptBytes_ = 0;
  // The member read last, for a second opening of the same image (its files read after its
  // directory).
  std::optional<std::pair<std::size_t, Bytes>> last_;
  int opens_ = 0;
};

}  // namespace qz9
