// libdsk in a child process: the container is handed over in an anonymous memory file (never
// written to any folder), its sectors come back through a pipe. libdsk is loaded when the first
// container is decoded, before the child is forked, its functions called through one table.
#include "platform/disk/container_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// libdsk.h uses size_t without including its header.
#include <libdsk.h>

#include "platform/disk/image_formats.h"
#include "platform/disk/little_endian.h"
#include "platform/disk/unar_tool.h"
#include "platform/host/isolated_child.h"
#include "platform/shared_library.h"

namespace qz9 {

namespace {

// Decodes a container image into sectors in two halves joined by one flat byte reply.
// DecodeContainer, in the parent, loads the library table, has RunIsolated run DecodeWithLibdsk,
// then checks the reply's sizes before unpacking it. The child settles a geometry, reads sector
// after sector and packs statuses and data through Reply, so the layout written there and the
// offsets read in DecodeContainer must change together. ContainerDevice later serves reads from
// the decoded result, with no further call to libdsk. The macro list below is expanded twice, once
// to declare the table's fields and once to resolve them.
#define QZ9_LIBDSK_FUNCTIONS(X) \
  X(dsk_reportfunc_set) X(dsk_open) X(dsk_getgeom) X(dsk_pread) X(dsk_strerror)

struct LibdskApi {
  QZ9_LIBDSK_FUNCTIONS(QZ9_FUNCTION_POINTER)
};

// libdsk's functions; null, with the reason, when the library cannot be loaded.
const LibdskApi* LoadLibdsk(std::string& problem) {
  static LazyApi<LibdskApi> library("libdsk.so.4", "libdsk4",
                                     [](LibdskApi& a, SharedLibrary& l) { QZ9_LIBDSK_FUNCTIONS(QZ9_RESOLVE_FUNCTION) });
  return library.Get(problem);
}

// Bounds both halves: the child trims its geometry to this many sectors, and the parent refuses a
// reply that claims more.
constexpr std::size_t MaxSectors = MaxImageBytes / ImageSectorSize;
constexpr std::size_t MaxProblemText = 4096;

void Quiet(const char*) {}
void QuietEnd() {}

// Only a data error keeps its own status; any other failure, whatever its cause, reads as a sector
// not found.
std::uint8_t StatusOf(dsk_err_t e) {
  switch (e) {
    case DSK_ERR_OK: return SectorOk;
    case DSK_ERR_DATAERR: return SectorBadCrc;
    default: return SectorNotFound;
  }
}

// The reply: a text length and text (empty on success), the geometry, then the statuses and
// the sectors.
Bytes Reply(const std::string& problem, const DecodedContainer& d) {
  // Four 32-bit numbers make the 16-byte head. An 80 x 2 x 9 disk has 1440 sectors, so its reply
  // is 16 + 1440 + 737280 = 738736 bytes.
  Bytes out(16);
  Put32(out.data(), static_cast<std::uint32_t>(problem.size()));
  Put32(out.data() + 4, d.geometry.cylinders);
  Put32(out.data() + 8, d.geometry.heads);
  Put32(out.data() + 12, d.geometry.sectorsPerTrack);
  out.insert(out.end(), problem.begin(), problem.end());
  // An empty text is the success signal, so each failure has to pass some wording.
  if (problem.empty()) {
    out.insert(out.end(), d.statuses.begin(), d.statuses.end());
    out.insert(out.end(), d.sectors.begin(), d.sectors.end());
  }
  return out;
}

// In the child: libdsk over the bytes, every sector of our geometry read.
Bytes DecodeWithLibdsk(const LibdskApi& dsk, const Bytes& image, const char* libdskType) {
  DecodedContainer d;
  // libdsk unpacks its own compressions into temporary files: there is nowhere to put them.
  ::setenv("TMPDIR", "/nonexistent/qz9-no-temporary-files", 1);
  dsk.dsk_reportfunc_set(Quiet, QuietEnd);
  int fd = ::memfd_create("qz9-container", 0);
  if (fd < 0 || !WriteAll(fd, image.data(), image.size())) return Reply("no memory for the image", d);
  // dsk_open takes a path, not a descriptor; this name leads to the memory file as long as fd
  // stays open in this process.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  DSK_PDRIVER drive = nullptr;
  dsk_err_t e = dsk.dsk_open(&drive, path.c_str(), libdskType, nullptr);
  if (e != DSK_ERR_OK || !drive) return Reply(std::string("libdsk cannot read it (") + dsk.dsk_strerror(e) + ")", d);

  DSK_GEOMETRY g{};
  if (dsk.dsk_getgeom(drive, &g) != DSK_ERR_OK) {
    // The failed call may have filled part of g, so it is cleared before the fallback of 80
    // cylinders, 2 heads and 9 sectors is set.
    std::memset(&g, 0, sizeof g);
    g.dg_sidedness = SIDES_ALT;
    g.dg_cylinders = 80, g.dg_heads = 2, g.dg_sectors = 9;
  }
  g.dg_secbase = 1;
  g.dg_secsize = ImageSectorSize;
  Geometry container{static_cast<unsigned>(g.dg_cylinders), static_cast<unsigned>(g.dg_heads),
                     static_cast<unsigned>(g.dg_sectors)};
  Bytes boot(ImageSectorSize, 0), fat(ImageSectorSize, 0);
  // Sectors count from 1 here, so 1 and 2 on the first track are the boot sector and the first FAT
  // sector. One that fails is handed on as an empty buffer, not as zeros.
  if (dsk.dsk_pread(drive, &g, boot.data(), 0, 0, 1) != DSK_ERR_OK) boot.clear();
  if (dsk.dsk_pread(drive, &g, fat.data(), 0, 0, 2) != DSK_ERR_OK) fat.clear();
  d.geometry = DecideGeometry(boot, fat, container);
  Geometry& geo = d.geometry;
  // Both clamps keep track at 1 or more, so the division by it below cannot be by zero.
  geo.heads = std::clamp(geo.heads, 1u, 2u);
  geo.sectorsPerTrack = std::clamp(geo.sectorsPerTrack, 1u, 255u);
  std::size_t track = static_cast<std::size_t>(geo.heads) * geo.sectorsPerTrack;
  geo.cylinders = static_cast<unsigned>(std::min<std::size_t>(geo.cylinders, MaxSectors / track));
  if (geo.cylinders == 0) return Reply("it holds no tracks", d);
  // The reads below must address the disk by the decided geometry, not by the one the container
  // reported.
  g.dg_cylinders = geo.cylinders, g.dg_heads = geo.heads, g.dg_sectors = geo.sectorsPerTrack;

  std::size_t count = geo.cylinders * track;
  d.statuses.assign(count, SectorNotFound);
  d.sectors.assign(count * ImageSectorSize, 0);
  // n equals (c * heads + h) * sectorsPerTrack + s - 1: with 2 heads and 9 sectors, cylinder 1,
  // head 1, sector 3 is 29. A failed read only marks its own sector, and the loop goes on.
  std::size_t n = 0;
  for (unsigned c = 0; c < geo.cylinders; ++c)
    for (unsigned h = 0; h < geo.heads; ++h)
      for (unsigned s = 1; s <= geo.sectorsPerTrack; ++s, ++n)
        d.statuses[n] = StatusOf(dsk.dsk_pread(drive, &g, d.sectors.data() + n * ImageSectorSize, c, h, s));
  return Reply("", d);
}

}  // namespace

std::optional<DecodedContainer> DecodeContainer(const Bytes& image, const char* libdskType, std::string& problem) {
  const std::string damaged = "it is damaged: libdsk failed on it";
  const LibdskApi* dsk = LoadLibdsk(problem);
  if (!dsk) return std::nullopt;
  std::optional<Bytes> reply =
      RunIsolated([&] { return DecodeWithLibdsk(*dsk, image, libdskType); }, ContainerDecodeSeconds);
  constexpr std::size_t Head = 16;
  // The size test comes before Le32, which needs the head's bytes to be there.
  if (!reply || reply->size() < Head || Le32(reply->data()) > MaxProblemText) {
    problem = damaged;
    return std::nullopt;
  }
  const std::size_t textSize = Le32(reply->data());
  if (textSize > 0) {
    problem = reply->size() >= Head + textSize ? std::string(reply->begin() + Head, reply->begin() + static_cast<long>(Head + textSize)) : damaged;
    return std::nullopt;
  }
  DecodedContainer d;
  d.geometry = Geometry{Le32(reply->data() + 4), Le32(reply->data() + 8), Le32(reply->data() + 12)};
  const std::size_t count = static_cast<std::size_t>(d.geometry.cylinders) * d.geometry.heads * d.geometry.sectorsPerTrack;
  // The size must match exactly, since the two copies below split the reply by count alone.
  if (count == 0 || count > MaxSectors || reply->size() != Head + count + count * ImageSectorSize) {
    problem = damaged;
    return std::nullopt;
  }
  d.statuses.assign(reply->begin() + Head, reply->begin() + static_cast<long>(Head + count));
  d.sectors.assign(reply->begin() + static_cast<long>(Head + count), reply->end());
  // One good sector is enough to accept the image; the bad ones keep their statuses for Read to
  // report.
  if (std::find(d.statuses.begin(), d.statuses.end(), SectorOk) == d.statuses.end()) {
    problem = "it is cut short or damaged: not one sector of it can be read";
    return std::nullopt;
  }
  return d;
}

std::uint8_t ContainerDevice::Read(std::uint64_t first, std::size_t count, std::uint8_t* out) {
  std::uint64_t sectors = decoded_.statuses.size();
  // Written as a subtraction because first + count could wrap. With 1440 sectors, a read of 4 from
  // 1438 fails as 4 > 2.
  if (first > sectors || count > sectors - first) return SectorNotFound;
  // All statuses are checked before anything is copied, so on failure out is untouched and the
  // first bad sector's status is returned.
  for (std::size_t i = 0; i < count; ++i)
    if (decoded_.statuses[first + i] != SectorOk) return decoded_.statuses[first + i];
  auto from = decoded_.sectors.begin() + static_cast<long>(first * ImageSectorSize);
  std::copy(from, from + static_cast<long>(count * ImageSectorSize), out);
  return SectorOk;
}

}  // namespace qz9
