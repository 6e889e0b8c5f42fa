// libarchive over HostFs: reads in 64 KB blocks at any offset, so that zip's central
// directory is found by seeking rather than by reading the whole archive; one reader kept
// open from member to member. libarchive (and the libraries it pulls in) is loaded when the
// first archive is opened, its functions called through one table typed from its header.
#include "platform/disk/archive_reader.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/disk/libarchive.h"

namespace qz9 {

namespace {

// Lists the members of an archive, or unpacks one of them into memory, by letting libarchive pull
// bytes through three callbacks over HostFs. A Source holds the read position that the callbacks
// share, and its size has to be found before the archive is opened, because seeking and skipping
// are measured against it. Both public functions then go the same way: size, open, walk the
// headers from the start. Nothing is kept between calls, so each one opens the archive anew.
constexpr std::size_t BlockSize = 64 * 1024;

struct Source {
  const Libarchive& api;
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
    s->api.archive_set_error(a, EIO, "the archive cannot be read");
    return -1;
  }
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
  const Libarchive* api = nullptr;
  void operator()(struct archive* a) const { api->archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveCloser>;

ArchivePtr OpenArchive(Source& source, std::string& problem) {
  const Libarchive& api = source.api;
  ArchivePtr a(api.archive_read_new(), ArchiveCloser{&api});
  if (!a) {
    problem = "libarchive could not start";
    return nullptr;
  }
  api.archive_read_support_filter_all(a.get());
  api.archive_read_support_format_all(a.get());
  // A compressed file that holds no archive (an image.bz2) reads as one member.
  api.archive_read_support_format_raw(a.get());
  api.archive_read_set_read_callback(a.get(), ReadBlock);
  api.archive_read_set_seek_callback(a.get(), SeekTo);
  api.archive_read_set_skip_callback(a.get(), SkipBy);
  api.archive_read_set_callback_data(a.get(), &source);
  if (api.archive_read_open1(a.get()) != ARCHIVE_OK) {
    const char* why = api.archive_error_string(a.get());
    problem = std::string("libarchive cannot read it (") + (why ? why : "unknown format") + ")";
    return nullptr;
  }
  return a;
}

std::string TooLarge(std::size_t limit) {
  return "it unpacks to more than " + std::to_string(limit >> 20) + " MB, more than any diskette holds";
}

std::string Damaged(const Libarchive& api, struct archive* a) {
  const char* why = api.archive_error_string(a);
  return std::string("the archive is damaged (") + (why ? why : "unreadable") + ")";
}

}  // namespace

struct ArchiveReader::Open {
  Open(const Libarchive& a, HostFs& fs, const std::string& path) : api(a), source{a, fs, path, 0, 0, {}} {}
  const Libarchive& api;
  Source source;
  ArchivePtr archive;
};

ArchiveReader::ArchiveReader(HostFs& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::Reopen(std::string& problem) {
  const Libarchive* api = LoadLibarchive(problem);
  if (!api) {
    open_.reset();
    return false;
  }
  open_ = std::make_unique<Open>(*api, fs_, path_);
  open_->source.size = SizeOf(fs_, path_);
  open_->archive = OpenArchive(open_->source, problem);
  ++opens_;
  next_ = 0;
  if (!open_->archive) open_.reset();
  return open_ != nullptr;
}

std::optional<Bytes> ArchiveReader::ReadData(std::size_t limit, std::string& problem) {
  const Libarchive& api = open_->api;
  struct archive* a = open_->archive.get();
  Bytes data;
  std::uint8_t chunk[65536];
  for (;;) {
    la_ssize_t n = api.archive_read_data(a, chunk, sizeof chunk);
    if (n == 0) return data;
    if (n < 0) {
      const char* why = api.archive_error_string(a);
      problem = std::string("libarchive cannot unpack it (") + (why ? why : "unknown method") + ")";
      return std::nullopt;
    }
    if (data.size() + static_cast<std::size_t>(n) > limit) {
      problem = TooLarge(limit);
      return std::nullopt;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
}

std::optional<std::vector<ArchiveMember>> ArchiveReader::List(const std::function<bool(const ArchiveMember&)>& wanted,
                                                              std::size_t limit, std::string& problem) {
  wanted_.clear();
  sizes_.clear();
  kept_.clear();
  keptBytes_ = 0;
  last_.reset();
  if (!Reopen(problem)) return std::nullopt;
  std::vector<ArchiveMember> members;
  std::vector<std::size_t> order;  // the members to be read, in the archive's order until planned
  std::map<std::string, int> seen;
  for (;;) {
    archive_entry* entry = nullptr;
    const Libarchive& api = open_->api;
    int r = api.archive_read_next_header(open_->archive.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r == ARCHIVE_FATAL) {
      problem = Damaged(api, open_->archive.get());
      open_.reset();
      return std::nullopt;
    }
    // A member that only warns (an odd header field) is still listed.
    if (api.archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* name = api.archive_entry_pathname(entry);
    ArchiveMember m{name ? name : "", static_cast<std::uint64_t>(api.archive_entry_size(entry)), next_++, 0};
    m.occurrence = ++seen[m.path];
    if (wanted && wanted(m)) {
      wanted_.insert(m.index);
      sizes_[m.index] = m.size;
      order.push_back(m.index);
      // Kept now, while the listing passes it, where the budget allows: read in this one pass.
      if (m.size <= limit && keptBytes_ + m.size <= KeptBudget) Keep(m.index, limit);
    }
    members.push_back(std::move(m));
    if (members.size() > 100000) {
      problem = "the archive holds more than 100,000 files";
      open_.reset();
      return std::nullopt;
    }
  }
  Plan(order);
  return members;
}

std::optional<Bytes> ArchiveReader::Read(std::size_t index, std::size_t limit, std::string& problem) {
  std::optional<Bytes> data = ReadMember(index, limit, problem);
  if (data) last_.emplace(index, *data);
  return data;
}

std::optional<Bytes> ArchiveReader::ReadMember(std::size_t index, std::size_t limit, std::string& problem) {
  const auto tooLarge = [&]() -> std::optional<Bytes> {
    problem = TooLarge(limit);
    return std::nullopt;
  };
  if (last_ && last_->first == index) return last_->second.size() <= limit ? std::optional<Bytes>(last_->second) : tooLarge();
  wanted_.erase(index);
  if (auto k = kept_.find(index); k != kept_.end()) {
    Bytes data = std::move(k->second);
    keptBytes_ -= data.size();
    kept_.erase(k);
    if (data.size() <= limit) return data;
    return tooLarge();
  }
  // On the way, the next members to be asked for are kept, as many as the budget holds;
  // kept members asked for later than those are let go to make room.
  const std::set<std::size_t> window = Window(index);
  for (auto k = kept_.begin(); k != kept_.end();) {
    if (window.count(k->first)) {
      ++k;
      continue;
    }
    keptBytes_ -= k->second.size();
    k = kept_.erase(k);
  }
  std::size_t first = index;
  for (std::size_t w : window)
    if (!kept_.count(w)) first = std::min(first, w);
  // A member behind the reader (or none opened yet): from the front again.
  if ((!open_ || next_ > first) && !Reopen(problem)) return std::nullopt;
  for (;;) {
    archive_entry* entry = nullptr;
    const Libarchive& api = open_->api;
    int r = api.archive_read_next_header(open_->archive.get(), &entry);
    if (r == ARCHIVE_EOF) {
      problem = "it is no longer in the archive";
      open_.reset();
      return std::nullopt;
    }
    if (r == ARCHIVE_FATAL) {
      problem = Damaged(api, open_->archive.get());
      open_.reset();
      return std::nullopt;
    }
    if (api.archive_entry_filetype(entry) != AE_IFREG) continue;
    const std::size_t at = next_++;
    if (at == index) {
      // A size the header tells past the limit is refused unread (a sparse member unpacks to
      // holes that read as nothing).
      if (api.archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(api.archive_entry_size(entry)) > limit)
        return tooLarge();
      return ReadData(limit, problem);
    }
    if (window.count(at) && !kept_.count(at)) Keep(at, limit);
  }
}

std::set<std::size_t> ArchiveReader::Window(std::size_t index) const {
  std::set<std::size_t> window{index};
  auto at = orderPlace_.find(index);
  if (at == orderPlace_.end()) return window;
  std::size_t bytes = 0;
  for (std::size_t k = at->second + 1; k < order_.size(); ++k) {
    const std::size_t member = order_[k];
    if (!wanted_.count(member)) continue;
    auto kept = kept_.find(member);
    const std::uint64_t size = kept != kept_.end() ? kept->second.size() : sizes_.at(member);
    if (bytes + size > KeptBudget) break;
    bytes += static_cast<std::size_t>(size);
    window.insert(member);
  }
  return window;
}

void ArchiveReader::Keep(std::size_t index, std::size_t limit) {
  if (keptBytes_ >= KeptBudget) return;
  std::string ignored;
  // A member whose header told no size, or a wrong one, never takes more than the budget left.
  if (std::optional<Bytes> data = ReadData(std::min(limit, KeptBudget - keptBytes_), ignored)) {
    keptBytes_ += data->size();
    kept_.emplace(index, std::move(*data));
  }
}

void ArchiveReader::Plan(const std::vector<std::size_t>& order) {
  order_ = order;
  orderPlace_.clear();
  for (std::size_t k = 0; k < order_.size(); ++k) orderPlace_[order_[k]] = k;
}

}  // namespace qz9
