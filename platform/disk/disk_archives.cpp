// Archives on a disk: recognised by signature, read by libarchive from memory where it knows
// the format and the method, otherwise by lsar and unar through a pipe; every member's bytes
// hashed as they stream, bounded in size and time, kept only when they are what is wanted,
// the FILE_ID.DIZ, or an archive nested one level down.
#include "platform/disk/disk_archives.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/cp437.h"
#include "platform/description_files.h"
#include "platform/disk/fat12_volume.h"
#include "platform/disk/libarchive.h"
#include "platform/disk/unar_tool.h"
#include "platform/hash.h"
#include "platform/text/wildcard.h"

namespace qz9 {

namespace {

// A FILE_ID.DIZ keeps its bytes for the title up to this size; past it the member is still hashed
// to its end, but being a FILE_ID.DIZ no longer holds its bytes in memory.
constexpr std::size_t MaxDizBytes = 64u << 10;
// lsar's listing of the largest archive a disk may hold fits well within this.
constexpr std::size_t MaxListingBytes = 32u << 20;
// The most libarchive hands over in one piece; one buffer of this size serves all members of an
// archive.
constexpr std::size_t Block = 64u << 10;

// The length test comes first, so memcmp stays inside the bytes. The length is passed because some
// signatures hold zero bytes, which would end a C string early.
bool At(const std::uint8_t* b, std::size_t count, std::size_t offset, const char* signature, std::size_t length) {
  return offset + length <= count && std::memcmp(b + offset, signature, length) == 0;
}

// at is the header's first byte, its size, not the '-' of the method, which stands two bytes
// later. The method's digit, at + 5, may be anything.
bool LzhHeaderAt(const std::uint8_t* b, std::size_t count, std::size_t at) {
  // "-lh5-" or "-lz4-" two bytes into the header, and a header size to match.
  return at + 22 <= count && b[at + 2] == '-' && b[at + 3] == 'l' && (b[at + 4] == 'h' || b[at + 4] == 'z') &&
         b[at + 6] == '-' && b[at] >= 20;
}

bool ArjHeaderAt(const std::uint8_t* b, std::size_t count, std::size_t at) {
  // HoldsArchive calls this with as few as 8 bytes left, so the header needs its own bounds check.
  if (at + 10 > count || b[at] != 0x60 || b[at + 1] != 0xEA) return false;
  // Low byte first: 2C 00 is 44, within the range below.
  unsigned size = b[at + 2] | (b[at + 3] << 8);
  // The basic header: 30 bytes and more, at most 2600; its first part says so too.
  return size >= 30 && size <= 2600 && b[at + 4] >= 30 && b[at + 4] <= size;
}

// A single fixed byte would match many files, so the method number and the name field are tested
// too.
bool ArcHeaderAt(const std::uint8_t* b, std::size_t count) {
  if (count < 29 || b[0] != 0x1A || b[1] < 1 || b[1] > 11) return false;
  // A name of 1 to 12 printable characters, ended by a zero, in 13 bytes.
  std::size_t n = 0;
  // The name field starts at b[2]. "A.TXT" and its zero stop the count at 5; a field without a
  // zero runs to 13 and is refused below, as is an empty name with 0.
  while (n < 13 && b[2 + n] != 0) {
    if (b[2 + n] < 0x21 || b[2 + n] > 0x7E) return false;
    ++n;
  }
  return n >= 1 && n < 13;
}

// The signature stands at offset 20, so at least 24 bytes are needed; the text before it is not
// looked at.
bool ZooHeader(const std::uint8_t* b, std::size_t count) {
  return At(b, count, 20, "\xDC\xA7\xC4\xFD", 4);
}

// Where a signature of an archive follows the code of a DOS program.
bool HoldsArchive(const std::uint8_t* b, std::size_t count) {
  // Paired by index with lengths. The zeros in the MSCF entry count, so strlen would compare too
  // little.
  static const char* const signatures[] = {"PK\x03\x04", "Rar!\x1A\x07", "MSCF\0\0\0\0", "7z\xBC\xAF\x27\x1C"};
  static const std::size_t lengths[] = {4, 6, 8, 6};
  // Starting at 2 passes over the program's own two-letter mark and keeps at - 2 below from
  // wrapping. Stopping 8 bytes before the end leaves room for the longest signature.
  for (std::size_t at = 2; at + 8 <= count; ++at) {
    const std::uint8_t c = b[at];
    // One look at the first letter spares most positions the four comparisons.
    if (c == 'P' || c == 'R' || c == 'M' || c == '7')
      for (std::size_t k = 0; k < 4; ++k)
        if (At(b, count, at, signatures[k], lengths[k])) return true;
    if (c == '-' && at >= 2 && LzhHeaderAt(b, count, at - 2)) return true;
    if (c == 0x60 && ArjHeaderAt(b, count, at)) return true;
  }
  return false;
}

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: C3 >> 5 is 6, so 2 bytes; E2 >> 4 is 14, so 3; F0 >> 3 is
    // 30, so 4. A byte such as 84 where a lead byte is due gives 0, and the text is not UTF-8.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Checked before the following bytes are read: a sequence cut off by the end of the name is
    // invalid.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A member's name as a path below its archive, "\"-separated; what is odd about it in problem.
std::string MemberPath(const std::string& raw, std::string& problem) {
  std::string name = raw;
  // Names from DOS archivers come in code page 437: a lone byte 81 is no UTF-8 and becomes a u
  // with two dots. A name that happens to be valid UTF-8 is taken as it stands.
  if (!ValidUtf8(name)) {
    name.clear();
    AppendCp437(name, raw);
  }
  for (char& c : name)
    if (c == '/') c = '\\';
  bool absolute = false;
  // "C:\DOS\A.TXT" loses "C:" here and its backslash in the next loop, leaving "DOS\A.TXT".
  // "C:A.TXT" counts as absolute too.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    name.erase(0, 2);
    absolute = true;
  }
  while (!name.empty() && name.front() == '\\') {
    name.erase(0, 1);
    absolute = true;
  }
  std::string out;
  bool leadsOut = false;
  std::size_t from = 0;
  // An empty name or a trailing separator gives one empty part, which is skipped; after the last
  // part, from is size + 1 and ends the loop. "A\.\\B" comes out as "A\B".
  while (from <= name.size()) {
    std::size_t end = name.find('\\', from);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(from, end - from);
    from = end + 1;
    if (part.empty() || part == ".") continue;
    // The ".." stays in the path, so the row shows what the archive says; it is reported, not
    // resolved.
    if (part == "..") leadsOut = true;
    if (!out.empty()) out += '\\';
    out += part;
  }
  if (absolute) problem = "its name in the archive is absolute";
  // Assigned after the other text, so this reason replaces it when a name is both absolute and
  // leads out.
  if (leadsOut) problem = "its name in the archive leads out of it (..)";
  // A name of separators or dots alone, such as "/" or ".", still gets a last part, so its row's
  // path does not end in a bare separator.
  return out.empty() ? std::string("(no name)") : out;
}

std::string LastPart(const std::string& path) {
  auto cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A name DOS could give the file itself: 8.3 in capitals.
bool DosName(const std::string& name) {
  // Both tests must hold: "readme.txt" differs from its capitals, so Begin stores it as a long
  // name.
  auto encoded = DirectoryName(name);
  return encoded && UpperAscii(name) == name;
}

// Local time of the machine, without a zone; empty when the time cannot be converted.
std::string LocalStamp(std::time_t t) {
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Whole MiB, rounded down: a limit of 1.5 MiB would read as 1.
std::string SizeLimitText(const DeepLimits& limits) {
  return "over the size limit of " + std::to_string(limits.maxMemberBytes >> 20) + " MiB";
}

std::string TimeLimitText(const DeepLimits& limits) {
  char text[48];
  std::snprintf(text, sizeof text, "over the time limit of %g s", limits.maxMemberSeconds);
  return text;
}

// The rows of one archive as its members come, whichever reader they come from.
class Members {
 public:
  // For each member the reader calls Begin, then Data as long as both return true, then End once,
  // even after a refused Begin, since End is what adds the row. The request and the rows are held
  // by reference and must outlive this object. The archive's time limit counts from here.
  Members(const std::string& archivePath, ArchiveRequest& request, int nesting, ArchiveRows& out)
      : archivePath_(archivePath), request_(request), nesting_(nesting), out_(out),
        archiveStart_(std::chrono::steady_clock::now()) {}

  // No room for more rows: one past the room is kept, for the disk to say it was cut.
  bool Full() const { return out_.rows.size() > request_.room; }

  // Starts a member; whether its bytes are to be read.
  bool Begin(const std::string& rawName, bool directory, std::optional<std::uint64_t> size, std::string time,
             bool encrypted) {
    row_ = DeepRow{};
    std::string problem;
    row_.path = archivePath_ + "\\" + MemberPath(rawName, problem);
    const std::string own = LastPart(row_.path);
    // The long name is filled only where DOS could not have given the name, so an ordinary 8.3
    // name leaves it empty.
    if (!DosName(own)) row_.longName = own;
    row_.inArchive = archivePath_;
    row_.directory = directory;
    row_.size = size.value_or(0);
    // An unknown size is stored as 0 in the row, so this flag has to tell it from a real 0;
    // otherwise End would compare the bytes read with a size nobody gave.
    sizeKnown_ = size.has_value();
    row_.time = std::move(time);
    // 0x10 is the directory bit of a FAT attribute byte.
    row_.attributes = directory ? 0x10 : 0;
    row_.problem = problem;
    hash_ = std::make_unique<StreamHash>();
    kept_.clear();
    done_ = 0;
    whole_ = true;
    stopReason_.clear();
    // Matches at the top of an archive that lies on the disk itself: "DOCS\FILE_ID.DIZ", or one
    // inside a nested archive, does not describe it here.
    isDiz_ = nesting_ == 0 && UpperAscii(row_.path.substr(archivePath_.size() + 1)) == "FILE_ID.DIZ";
    wantedHere_ = request_.wanted && *request_.wanted == row_.path;
    // True when the wanted file lies inside this member. For a row "A.ZIP\B.ZIP",
    // "A.ZIP\B.ZIP\C.TXT" is below it, but "A.ZIP\B.ZIPX" is not, as the next character is no
    // separator. The longer size makes that character exist.
    const bool below = request_.wanted && request_.wanted->size() > row_.path.size() &&
                       request_.wanted->compare(0, row_.path.size(), row_.path) == 0 &&
                       (*request_.wanted)[row_.path.size()] == '\\';
    // A full listing may open any nested archive; a search for one file opens just those on its
    // path. At nesting 1 this is false, which ends the recursion.
    keepForNesting_ = nesting_ == 0 && (!request_.wanted || below);
    started_ = std::chrono::steady_clock::now();
    if (directory) return false;
    // whole_ is cleared in this and the next refusals so that End writes no CRC or hash for bytes
    // that were not read.
    if (encrypted) {
      AddProblem(row_.problem, "it is encrypted");
      whole_ = false;
      return false;
    }
    if (request_.wanted && !wantedHere_ && !below) {
      whole_ = false;
      return false;
    }
    // A listed size over the limit saves unpacking; Data catches members whose size is unknown or
    // listed too small.
    if (sizeKnown_ && row_.size > request_.limits.maxMemberBytes) {
      AddProblem(row_.problem, SizeLimitText(request_.limits));
      whole_ = false;
      return false;
    }
    // Tested between members. One already being read is bounded by its own time limit, and the
    // members after the deadline still get rows, with this reason.
    if (ArchiveOutOfTime()) {
      AddProblem(row_.problem, "the archive's time limit was reached before it");
      whole_ = false;
      return false;
    }
    return true;
  }

  // One piece of the member's bytes; false once it is past a limit (stop reading it).
  bool Data(const std::uint8_t* data, std::size_t size) {
    if (!whole_) return false;
    // Counted before hashing, so done_ stays within the limit; a member of exactly the limit
    // passes.
    if (done_ + size > request_.limits.maxMemberBytes) {
      Stop(SizeLimitText(request_.limits));
      return false;
    }
    // The first piece settles whether the member can be an archive, so plain files are not
    // gathered in memory for nothing.
    if (done_ == 0 && keepForNesting_ && !MayBeArchive(data, size)) keepForNesting_ = false;
    hash_->Update(data, size);
    done_ += size;
    // done_ already includes this piece and only grows, so once the bytes are let go they are not
    // gathered again: kept_ is the member from its start, or empty, and has no gaps. A wanted file
    // is kept at any size within the member limit.
    const bool keep = wantedHere_ || (isDiz_ && done_ <= MaxDizBytes) || (keepForNesting_ && done_ <= MaxArchiveBytes);
    if (keep)
      kept_.insert(kept_.end(), data, data + size);
    else if (!kept_.empty())
      Bytes().swap(kept_);
    if (keepForNesting_ && done_ > MaxArchiveBytes) keepForNesting_ = false;
    // Looked at after each piece, so a reader that delivers nothing is not stopped here; for unar
    // the child's own limit does that.
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() > request_.limits.maxMemberSeconds) {
      Stop(TimeLimitText(request_.limits));
      return false;
    }
    return true;
  }

  // The member read to its end (problem empty) or not.
  void End(const std::string& problem) {
    // Stop keeps the first reason, so a reader's complaint after Data has stopped on a limit
    // changes nothing.
    if (!problem.empty()) Stop(problem);
    if (whole_ && !row_.directory) {
      // With 100 bytes listed and 60 read, the row keeps size 100, says "gives 60 of its 100
      // bytes" and gets no CRC. From here on, a CRC in the row means the member was read whole.
      if (sizeKnown_ && done_ != row_.size) {
        Stop("the archive gives " + std::to_string(done_) + " of its " + std::to_string(row_.size) + " bytes");
      } else {
        row_.size = done_;
        hash_->Finish();
        row_.crc32 = hash_->Crc32();
        row_.sha256 = hash_->Sha256Hex();
      }
    }
    AddProblem(row_.problem, stopReason_);
    // Where several members share the wanted path, the first one counts. If it was not read whole,
    // found stays unset and foundProblem says why; an empty file gives found with no bytes.
    if (wantedHere_ && !request_.foundRow) {
      request_.foundRow = true;
      request_.foundProblem = row_.problem;
      if (row_.crc32) request_.found = std::move(kept_);
    }
    // Copied before the row is moved away, as the nested archive needs it as its own path.
    const std::string path = row_.path;
    const bool dizHere = isDiz_ && row_.crc32;
    // A later FILE_ID.DIZ with a title replaces an earlier one, hence the clear before appending.
    if (dizHere)
      if (auto title = FileIdDizTitle(std::string(kept_.begin(), kept_.end()))) {
        out_.description.clear();
        AppendCp437(out_.description, *title);
      }
    out_.rows.push_back(std::move(row_));
    // An index, not a reference: adding the nested rows below may move the vector's storage.
    const std::size_t index = out_.rows.size() - 1;
    if (keepForNesting_ && out_.rows[index].crc32 && !kept_.empty() && !Full() && RecogniseArchive(kept_)) {
      Bytes inner;
      inner.swap(kept_);
      // Full() was false, so the subtraction cannot wrap. With room for 100 and 40 rows present
      // the nested archive gets 60; it may return 61, which makes 101 here and marks this archive
      // as full too.
      ArchiveRequest nested{request_.limits, request_.room - out_.rows.size(), request_.wanted};
      ArchiveRows rows = ReadArchive(inner, path, nested, nesting_ + 1);
      // The nested reading has its own request, so what it found has to be handed up to the
      // caller's.
      if (nested.foundRow && !request_.foundRow) {
        request_.foundRow = true;
        request_.found = std::move(nested.found);
        request_.foundProblem = nested.foundProblem;
      }
      // Trouble inside the nested archive belongs to its own row here, not to the outer archive.
      AddProblem(out_.rows[index].problem, rows.problem);
      if (out_.rows[index].description.empty()) out_.rows[index].description = rows.description;
      for (DeepRow& r : rows.rows) out_.rows.push_back(std::move(r));
    }
    Bytes().swap(kept_);
  }

  // Nested archives are read within End, so their time counts against this archive as well; each
  // also has a clock of its own.
  bool ArchiveOutOfTime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - archiveStart_).count() >
           request_.limits.maxArchiveSeconds;
  }

 private:
  void Stop(const std::string& why) {
    // Once whole_ is false a reason has been given or the member was skipped, and later ones are
    // ignored.
    if (whole_) stopReason_ = why;
    whole_ = false;
  }

  const std::string archivePath_;
  ArchiveRequest& request_;
  const int nesting_;
  ArchiveRows& out_;
  const std::chrono::steady_clock::time_point archiveStart_;
  DeepRow row_;
  std::unique_ptr<StreamHash> hash_;
  // Swapped with an empty vector rather than cleared where it is let go, as clear() would hold on
  // to the memory.
  Bytes kept_;
  std::uint64_t done_ = 0;
  bool sizeKnown_ = false, whole_ = true, isDiz_ = false, wantedHere_ = false, keepForNesting_ = false;
  std::string stopReason_;
  std::chrono::steady_clock::time_point started_;
};

// libarchive's functions are reached through a table, so the deleter carries the table with it.
// unique_ptr does not call it for a null handle.
struct ArchiveDeleter {
  const Libarchive* api = nullptr;
  void operator()(struct archive* a) const { api->archive_read_free(a); }
};

// libarchive over the bytes. False when it could not read the archive or one of its
// members' methods: the rows it gave are then a second choice.
bool ReadWithLibarchive(const Bytes& bytes, const std::string& archivePath, ArchiveRequest& request, int nesting,
                        ArchiveRows& out) {
  // Without the library its reason goes into the problem text, and false lets ReadArchive turn to
  // unar.
  std::string unloaded;
  const Libarchive* api = LoadLibarchive(unloaded);
  if (!api) {
    AddProblem(out.problem, unloaded);
    return false;
  }
  std::unique_ptr<struct archive, ArchiveDeleter> a(api->archive_read_new(), ArchiveDeleter{api});
  if (!a) return false;
  // Just these formats are enabled, and no compression filters, so a file in another format fails
  // at the open or the first header.
  api->archive_read_support_format_zip(a.get());
  api->archive_read_support_format_7zip(a.get());
  api->archive_read_support_format_rar(a.get());
  api->archive_read_support_format_rar5(a.get());
  api->archive_read_support_format_cab(a.get());
  api->archive_read_support_format_lha(a.get());
  // libarchive reads straight from this memory and takes no copy, so bytes must stay unchanged
  // until the handle is freed.
  if (api->archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    out.problem = std::string("libarchive: ") + (api->archive_error_string(a.get()) ? api->archive_error_string(a.get()) : "cannot open it");
    return false;
  }
  Members members(archivePath, request, nesting, out);
  bool sound = true;
  std::vector<std::uint8_t> buffer(Block);
  for (;;) {
    // Stopping for lack of room is no failure: sound stays true, and unar is not asked to read the
    // archive again.
    if (members.Full()) break;
    struct archive_entry* entry = nullptr;
    int r = api->archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // Lesser results than fatal, such as a warning, go on with the entry. The rows gathered so far
    // stay in out in case unar does no better.
    if (r == ARCHIVE_FATAL || !entry) {
      AddProblem(out.problem, std::string("libarchive: ") + (api->archive_error_string(a.get()) ? api->archive_error_string(a.get()) : "damaged"));
      return false;
    }
    const char* name = api->archive_entry_pathname(entry);
    const bool directory = api->archive_entry_filetype(entry) == AE_IFDIR;
    std::optional<std::uint64_t> size;
    // Some archives give a member's size only after its data. It then stays unset, and End takes
    // the count of bytes read.
    if (api->archive_entry_size_is_set(entry) && api->archive_entry_size(entry) >= 0)
      size = static_cast<std::uint64_t>(api->archive_entry_size(entry));
    std::string time = api->archive_entry_mtime_is_set(entry) ? LocalStamp(api->archive_entry_mtime(entry)) : std::string();
    const bool encrypted = api->archive_entry_is_encrypted(entry) != 0;
    // End still has to add the row; the next header call passes over the unread data.
    if (!members.Begin(name ? name : "", directory, size, time, encrypted)) {
      members.End("");
      continue;
    }
    std::string problem;
    for (;;) {
      la_ssize_t n = api->archive_read_data(a.get(), buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) {
        problem = std::string("libarchive: ") + (api->archive_error_string(a.get()) ? api->archive_error_string(a.get()) : "cannot unpack it");
        sound = false;
        break;
      }
      // A limit reached here says nothing against libarchive, so sound stays true and reading goes
      // on with the next member.
      if (!members.Data(buffer.data(), static_cast<std::size_t>(n))) break;
    }
    members.End(problem);
    // One member libarchive cannot unpack ends its reading, so that unar may try the whole
    // archive.
    if (!sound) return false;
  }
  return sound;
}

// lsar's listing and unar's bytes, member by member.
bool ReadWithUnar(const Bytes& bytes, const std::string& archivePath, ArchiveRequest& request, int nesting,
                  ArchiveRows& out) {
  const DeepLimits& limits = request.limits;
  std::string text;
  bool cut = false;
  // -j asks for JSON, -nr leaves nested archives closed, as Members opens those itself, and -e
  // gives the encoding of the names. The archive is the child's descriptor 3.
  ChildRun run = RunWithArchive("lsar", {"-j", "-nr", "-e", "IBM437", "/dev/fd/3"}, bytes, limits.maxMemberSeconds,
                                [&](const std::uint8_t* data, std::size_t size) {
                                  if (text.size() + size > MaxListingBytes) {
                                    cut = true;
                                    return false;
                                  }
                                  text.append(reinterpret_cast<const char*>(data), size);
                                  return true;
                                });
  if (!run.started) {
    out.problem = "lsar (the unar package) is not installed; its members are not listed";
    return false;
  }
  // Parsed even after a timeout or an overlong listing, since the entries that did arrive can
  // still be read.
  std::optional<LsarListing> listing = ParseLsarJson(text);
  if (run.timedOut) AddProblem(out.problem, "lsar " + TimeLimitText(limits) + " and was stopped");
  if (cut) AddProblem(out.problem, "lsar's listing of it is too long");
  // No entries with status 0 is an empty archive, not a failure; entries with another status are
  // used.
  if (!listing || (listing->entries.empty() && run.status != 0)) {
    AddProblem(out.problem, "lsar cannot read it");
    return false;
  }
  // Said only where neither the time limit nor the length limit already explains the early end.
  if (listing->cut && !run.timedOut && !cut) AddProblem(out.problem, "lsar's listing of it ends early");
  Members members(archivePath, request, nesting, out);
  for (const LsarEntry& e : listing->entries) {
    if (members.Full()) break;
    // A refused member costs no child process, as unar is started once for each member that is
    // read.
    if (!members.Begin(e.name, e.directory, e.size, e.time, e.encrypted)) {
      members.End("");
      continue;
    }
    bool more = true;
    // unar hands over what it unpacked and may end with status 0 even when the archive's own
    // check of the member fails: the bytes are checked here against the CRC lsar listed.
    std::uint32_t crc32 = 0;
    std::uint16_t crc16 = 0;
    std::uint64_t given = 0;
    // The member is chosen by its index in lsar's listing, so double or odd names do not matter.
    // The extra second lets the clock in Members stop a slow stream first, with its own reason;
    // this limit is for a child that delivers nothing.
    ChildRun unpack = RunWithArchive("unar", {"-o", "-", "-nr", "-e", "IBM437", "-i", "/dev/fd/3", std::to_string(e.index)},
                                     bytes, limits.maxMemberSeconds + 1, [&](const std::uint8_t* data, std::size_t size) {
                                       if (e.crc32) crc32 = Crc32Of(crc32, data, size);
                                       if (e.crc16) crc16 = Crc16Arc(crc16, data, size);
                                       given += size;
                                       more = members.Data(data, size);
                                       return more;
                                     });
    // The CRC is judged only on a full count of bytes. With 60 of 100 bytes and status 0 no
    // problem is set here, and End reports the shortfall; with all 100 and a wrong CRC, the CRC is
    // the reason.
    const bool whole = more && !unpack.timedOut && given == e.size;
    const bool checked = whole && (e.crc32 || e.crc16);
    // A sum lsar did not list counts as passed, so this means something only together with
    // checked.
    const bool sound = (!e.crc32 || *e.crc32 == crc32) && (!e.crc16 || *e.crc16 == crc16);
    std::string problem;
    if (!unpack.started) problem = "unar (the unar package) is not installed";
    else if (unpack.timedOut) problem = TimeLimitText(limits);
    else if (checked && !sound) problem = "its bytes fail the archive's CRC";
    // Whole bytes that pass the archive's CRC are the member's, whatever unar said of the rest.
    else if (more && unpack.status != 0 && !checked)
      problem = "unar cannot unpack it" + (e.method.empty() ? std::string() : " (" + e.method + ")");
    // When Data has stopped the member, its reason stands and this one is ignored.
    members.End(problem);
  }
  // True also when members failed, as each row tells its own trouble; ReadArchive then looks at
  // whether there are rows.
  return true;
}

}  // namespace

void AddProblem(std::string& problem, const std::string& more) {
  // A reason found anywhere in the text, even within a longer one, is not added again.
  if (more.empty() || problem.find(more) != std::string::npos) return;
  if (!problem.empty()) problem += "; ";
  problem += more;
}

bool MayBeArchive(const std::uint8_t* b, std::size_t count) {
  // A loose test on the first piece that decides whether to keep a member; RecogniseArchive judges
  // the whole bytes later. A kind added there needs its opening bytes here too, or such archives
  // would not be opened when nested.
  if (count < 4) return false;
  return At(b, count, 0, "PK", 2) || At(b, count, 0, "MZ", 2) || At(b, count, 0, "ZM", 2) || At(b, count, 0, "\x7F" "ELF", 4) || At(b, count, 0, "7z\xBC\xAF", 4) ||
         At(b, count, 0, "Rar!", 4) || At(b, count, 0, "MSCF", 4) || (b[0] == 0x60 && b[1] == 0xEA) || b[0] == 0x1A ||
         (count >= 7 && b[2] == '-' && b[3] == 'l') || (count >= 24 && ZooHeader(b, count)) || At(b, count, 0, "ZOO ", 4);
}

std::optional<ArchiveKind> RecogniseArchive(const Bytes& bytes) {
  const std::uint8_t* b = bytes.data();
  const std::size_t n = bytes.size();
  // The second signature is that of a ZIP without members, which begins with its end record.
  if (At(b, n, 0, "PK\x03\x04", 4) || At(b, n, 0, "PK\x05\x06", 4)) return ArchiveKind::Zip;
  if (At(b, n, 0, "7z\xBC\xAF\x27\x1C", 6)) return ArchiveKind::SevenZip;
  if (At(b, n, 0, "Rar!\x1A\x07", 6)) return ArchiveKind::Rar;
  if (At(b, n, 0, "MSCF\0\0\0\0", 8)) return ArchiveKind::Cab;
  if (LzhHeaderAt(b, n, 0)) return ArchiveKind::Lzh;
  if (ArjHeaderAt(b, n, 0)) return ArchiveKind::Arj;
  if (ZooHeader(b, n)) return ArchiveKind::Zoo;
  if (ArcHeaderAt(b, n)) return ArchiveKind::Arc;
  // DOS programs, and the self-extracting modules of the archivers' ports to this system.
  if ((At(b, n, 0, "MZ", 2) || At(b, n, 0, "ZM", 2) || At(b, n, 0, "\x7F" "ELF", 4)) && HoldsArchive(b, n))
    return ArchiveKind::SelfExtracting;
  return std::nullopt;
}

ArchiveRows ReadArchive(const Bytes& bytes, const std::string& archivePath, ArchiveRequest& request, int nesting) {
  ArchiveRows out;
  std::optional<ArchiveKind> kind = RecogniseArchive(bytes);
  // A file that is no archive gives no rows and no problem.
  if (!kind) return out;
  // ARC, ARJ and ZOO go straight to unar.
  const bool libarchiveKind = *kind == ArchiveKind::Zip || *kind == ArchiveKind::SevenZip || *kind == ArchiveKind::Rar ||
                              *kind == ArchiveKind::Cab || *kind == ArchiveKind::Lzh || *kind == ArchiveKind::SelfExtracting;
  if (libarchiveKind) {
    // A copy, so an attempt that fails leaves nothing in the caller's request; the results are
    // copied back once a reading is chosen.
    ArchiveRequest first = request;
    if (ReadWithLibarchive(bytes, archivePath, first, nesting, out)) {
      request.foundRow = first.foundRow;
      request.found = std::move(first.found);
      request.foundProblem = first.foundProblem;
      return out;
    }
    // What libarchive cannot read, unar may: its reading replaces this one when it lists any.
    ArchiveRows second;
    // Starts from the untouched request, so both readers get the same room. Their rows are never
    // mixed: one reading is returned whole.
    ArchiveRequest again = request;
    if (ReadWithUnar(bytes, archivePath, again, nesting, second) && !second.rows.empty()) {
      request.foundRow = again.foundRow;
      request.found = std::move(again.found);
      request.foundProblem = again.foundProblem;
      return second;
    }
    // A program that holds no archive libarchive or lsar knows is a program, not an archive.
    if (*kind == ArchiveKind::SelfExtracting && out.rows.empty()) return ArchiveRows{};
    // unar listed nothing, so libarchive's partial rows stand, with both readers' reasons.
    request.foundRow = first.foundRow;
    request.found = std::move(first.found);
    request.foundProblem = first.foundProblem;
    AddProblem(out.problem, second.problem);
    return out;
  }
  // With a single reader the caller's request can be filled directly; a failure shows in
  // out.problem.
  ReadWithUnar(bytes, archivePath, request, nesting, out);
  return out;
}

}  // namespace qz9
