// libarchive over HostFs: reads in 64 KB blocks at any offset, so that zip's central
// directory is found by seeking rather than by reading the whole archive.
#include "platform/disk/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>

namespace qz9 {

namespace {

// Lists the members of an archive, or unpacks one of them into memory, by letting libarchive pull
// bytes through three callbacks over HostFs. A Source holds the read position that the callbacks
// share, and its size has to be found before the archive is opened, because seeking and skipping
// are measured against it. Both public functions then go the same way: size, open, walk the
// headers from the start. Nothing is kept between calls, so each one opens the archive anew.
constexpr std::size_t BlockSize = 64 * 1024;

struct Source {
  HostFs& fs;
  std::string path;
  std::int64_t size = 0;
  std::int64_t at = 0;
  Bytes block;
};

la_ssize_t ReadBlock(struct archive* a, void* data, const void** buffer) {
  auto* s = static_cast<Source*>(data);
  auto bytes = s->fs.ReadAt(s->path, static_cast<std::uint64_t>(s->at), BlockSize);
  if (!bytes) {
    archive_set_error(a, EIO, "the archive cannot be read");
    return -1;
  }
  // libarchive works directly in this buffer until it asks for the next block, so the bytes are
  // kept in the Source and not in a local. At the end of the file the block is empty and the 0
  // returned means end of input.
  s->block = std::move(*bytes);
  s->at += static_cast<std::int64_t>(s->block.size());
  *buffer = s->block.data();
  return static_cast<la_ssize_t>(s->block.size());
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* s = static_cast<Source*>(data);
  // Zip is looked for from the end: with a size of 1000, SEEK_END and an offset of -22 lead to
  // 978. A target equal to the size is allowed, one beyond it is refused.
  la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->at : s->size;
  la_int64_t to = base + offset;
  if (to < 0 || to > s->size) return ARCHIVE_FATAL;
  s->at = to;
  return to;
}

la_int64_t SkipBy(struct archive*, void* data, la_int64_t request) {
  auto* s = static_cast<Source*>(data);
  // Cut to what is left: at 900 of 1000, a request for 500 skips 100, and the caller is told 100.
  la_int64_t skip = std::min<la_int64_t>(request, s->size - s->at);
  if (skip < 0) skip = 0;
  s->at += skip;
  return skip;
}

// The size of the file by finding its end: HostFs tells sizes only through reads.
std::int64_t SizeOf(HostFs& fs, const std::string& path) {
  // Doubles high until the byte at high - 1 cannot be read, then halves the gap. For 5 bytes,
  // offsets 0, 1 and 3 answer and 7 does not, so the end lies in [4, 8); offset 5 fails, offset 4
  // answers, and the result is 5. An empty file gives 0. A failed read counts as past the end.
  std::uint64_t low = 0, high = 1;
  for (;;) {
    auto b = fs.ReadAt(path, high - 1, 1);
    if (!b || b->empty()) break;
    low = high;
    // Ends the doubling for a source that answers at every offset.
    if (high > (std::uint64_t{1} << 50)) return static_cast<std::int64_t>(high);
    high *= 2;
  }
  // The end lies in [low, high): the last readable offset plus one.
  while (low + 1 < high) {
    std::uint64_t mid = low + (high - low) / 2;
    auto b = fs.ReadAt(path, mid - 1, 1);
    if (b && !b->empty()) low = mid;
    else high = mid;
  }
  return static_cast<std::int64_t>(low);
}

struct ArchiveCloser {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveCloser>;

ArchivePtr Open(Source& source, std::string& problem) {
  ArchivePtr a(archive_read_new());
  if (!a) {
    problem = "libarchive could not start";
    return nullptr;
  }
  archive_read_support_filter_all(a.get());
  archive_read_support_format_all(a.get());
  // A compressed file that holds no archive (an image.bz2) reads as one member.
  archive_read_support_format_raw(a.get());
  // The callbacks and their data must be in place before archive_read_open1, which already reads
  // through them to recognise compression.
  archive_read_set_read_callback(a.get(), ReadBlock);
  archive_read_set_seek_callback(a.get(), SeekTo);
  archive_read_set_skip_callback(a.get(), SkipBy);
  archive_read_set_callback_data(a.get(), &source);
  if (archive_read_open1(a.get()) != ARCHIVE_OK) {
    // The text belongs to the archive object, so it is copied into problem before the return frees
    // that object.
    const char* why = archive_error_string(a.get());
    problem = std::string("libarchive cannot read it (") + (why ? why : "unknown format") + ")";
    return nullptr;
  }
  return a;
}

}  // namespace

std::optional<std::vector<ArchiveMember>> ListArchive(HostFs& fs, const std::string& path, std::string& problem) {
  // Declared before the archive, and so destroyed after it: libarchive holds a pointer to this
  // Source for as long as it is open.
  Source source{fs, path, 0, 0, {}};
  source.size = SizeOf(fs, path);
  ArchivePtr a = Open(source, problem);
  if (!a) return std::nullopt;
  std::vector<ArchiveMember> members;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r == ARCHIVE_FATAL) {
      const char* why = archive_error_string(a.get());
      problem = std::string("the archive is damaged (") + (why ? why : "unreadable") + ")";
      return std::nullopt;
    }
    // A member that only warns (an odd header field) is still listed.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* name = archive_entry_pathname(entry);
    // A size the archive does not state comes out as 0, so 0 need not mean an empty member.
    members.push_back({name ? name : "", static_cast<std::uint64_t>(archive_entry_size(entry))});
    // Bounds the memory a huge listing can take; exactly 100,000 members still pass.
    if (members.size() > 100000) {
      problem = "the archive holds more than 100,000 files";
      return std::nullopt;
    }
  }
  return members;
}

std::optional<Bytes> ReadArchiveMember(HostFs& fs, const std::string& path, const std::string& memberPath,
                                       std::size_t limit, std::string& problem) {
  Source source{fs, path, 0, 0, {}};
  source.size = SizeOf(fs, path);
  ArchivePtr a = Open(source, problem);
  if (!a) return std::nullopt;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) {
      problem = "it is no longer in the archive";
      return std::nullopt;
    }
    if (r == ARCHIVE_FATAL) {
      const char* why = archive_error_string(a.get());
      problem = std::string("the archive is damaged (") + (why ? why : "unreadable") + ")";
      return std::nullopt;
    }
    const char* name = archive_entry_pathname(entry);
    // Names are compared byte for byte. Going on to the next header passes over the data of a
    // member that does not match.
    if (archive_entry_filetype(entry) != AE_IFREG || !name || memberPath != name) continue;
    Bytes data;
    std::uint8_t chunk[65536];
    for (;;) {
      la_ssize_t n = archive_read_data(a.get(), chunk, sizeof chunk);
      // The end of the member's data. An empty member returns empty Bytes, which is a success and
      // differs from nullopt.
      if (n == 0) return data;
      if (n < 0) {
        const char* why = archive_error_string(a.get());
        problem = std::string("libarchive cannot unpack it (") + (why ? why : "unknown method") + ")";
        return std::nullopt;
      }
      // Tested before appending, so data never grows past limit. The count is of bytes really
      // unpacked, whatever size the header claims.
      if (data.size() + static_cast<std::size_t>(n) > limit) {
        problem = "it unpacks to more than " + std::to_string(limit >> 20) + " MB, more than any diskette holds";
        return std::nullopt;
      }
      data.insert(data.end(), chunk, chunk + n);
    }
  }
}

}  // namespace qz9
