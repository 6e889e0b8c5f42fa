// libdsk in a child process: the container is handed over in an anonymous memory file (never
// written to any folder), its sectors come back through a pipe.
#include "platform/disk/container_image.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// libdsk.h uses size_t without including its header.
#include <libdsk.h>

#include "platform/disk/image_formats.h"
#include "platform/disk/unar_tool.h"

// Under a sanitizer, what runs when it stops the process; absent otherwise.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace qz9 {

namespace {

constexpr std::uint32_t ReplyMagic = 0x51394453;  // what the child writes first
constexpr std::size_t MaxSectors = MaxImageBytes / ImageSectorSize;

void Quiet(const char*) {}
void QuietEnd() {}

std::uint8_t StatusOf(dsk_err_t e) {
  switch (e) {
    case DSK_ERR_OK: return SectorOk;
    case DSK_ERR_DATAERR: return SectorBadCrc;
    default: return SectorNotFound;
  }
}

// The reply: magic, a text length and text (empty on success), the geometry, then the
// statuses and the sectors.
[[noreturn]] void Reply(int fd, const std::string& problem, const DecodedContainer& d) {
  std::uint32_t header[5] = {ReplyMagic, static_cast<std::uint32_t>(problem.size()), d.geometry.cylinders,
                             d.geometry.heads, d.geometry.sectorsPerTrack};
  bool ok = WriteAll(fd, header, sizeof header) && WriteAll(fd, problem.data(), problem.size());
  if (ok && problem.empty()) ok = WriteAll(fd, d.statuses.data(), d.statuses.size()) && WriteAll(fd, d.sectors.data(), d.sectors.size());
  ::_exit(ok ? 0 : 1);
}

// In the child: libdsk over the bytes, every sector of our geometry read.
[[noreturn]] void DecodeInChild(int replyFd, const Bytes& image, const char* libdskType) {
  DecodedContainer d;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // libdsk failing on a damaged file ends this process alone, quietly: its faults are the
  // parent's "damaged" answer, whatever handlers the parent had (a test harness, a sanitizer).
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM, SIGPIPE}) ::signal(sig, SIG_DFL);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback([] { ::_exit(70); });
  if (int null = ::open("/dev/null", O_WRONLY); null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  ::alarm(ContainerDecodeSeconds);
  // libdsk unpacks its own compressions into temporary files: there is nowhere to put them.
  ::setenv("TMPDIR", "/nonexistent/qz9-no-temporary-files", 1);
  dsk_reportfunc_set(Quiet, QuietEnd);
  int fd = ::memfd_create("qz9-container", 0);
  if (fd < 0 || !WriteAll(fd, image.data(), image.size())) Reply(replyFd, "no memory for the image", d);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  DSK_PDRIVER drive = nullptr;
  dsk_err_t e = dsk_open(&drive, path.c_str(), libdskType, nullptr);
  if (e != DSK_ERR_OK || !drive) Reply(replyFd, std::string("libdsk cannot read it (") + dsk_strerror(e) + ")", d);

  DSK_GEOMETRY g{};
  if (dsk_getgeom(drive, &g) != DSK_ERR_OK) {
    std::memset(&g, 0, sizeof g);
    g.dg_sidedness = SIDES_ALT;
    g.dg_cylinders = 80, g.dg_heads = 2, g.dg_sectors = 9;
  }
  g.dg_secbase = 1;
  g.dg_secsize = ImageSectorSize;
  Geometry container{static_cast<unsigned>(g.dg_cylinders), static_cast<unsigned>(g.dg_heads),
                     static_cast<unsigned>(g.dg_sectors)};
  Bytes boot(ImageSectorSize, 0), fat(ImageSectorSize, 0);
  if (dsk_pread(drive, &g, boot.data(), 0, 0, 1) != DSK_ERR_OK) boot.clear();
  if (dsk_pread(drive, &g, fat.data(), 0, 0, 2) != DSK_ERR_OK) fat.clear();
  d.geometry = DecideGeometry(boot, fat, container);
  Geometry& geo = d.geometry;
  geo.heads = std::clamp(geo.heads, 1u, 2u);
  geo.sectorsPerTrack = std::clamp(geo.sectorsPerTrack, 1u, 255u);
  std::size_t track = static_cast<std::size_t>(geo.heads) * geo.sectorsPerTrack;
  geo.cylinders = static_cast<unsigned>(std::min<std::size_t>(geo.cylinders, MaxSectors / track));
  if (geo.cylinders == 0) Reply(replyFd, "it holds no tracks", d);
  g.dg_cylinders = geo.cylinders, g.dg_heads = geo.heads, g.dg_sectors = geo.sectorsPerTrack;

  std::size_t count = geo.cylinders * track;
  d.statuses.assign(count, SectorNotFound);
  d.sectors.assign(count * ImageSectorSize, 0);
  std::size_t n = 0;
  for (unsigned c = 0; c < geo.cylinders; ++c)
    for (unsigned h = 0; h < geo.heads; ++h)
      for (unsigned s = 1; s <= geo.sectorsPerTrack; ++s, ++n)
        d.statuses[n] = StatusOf(dsk_pread(drive, &g, d.sectors.data() + n * ImageSectorSize, c, h, s));
  Reply(replyFd, "", d);
}

// Reads exactly size bytes before the deadline; false on a short reply or time out.
bool ReadAll(int fd, void* data, std::size_t size, const timespec& deadline) {
  auto p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long ms = (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
    if (ms <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = ::read(fd, p, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<DecodedContainer> DecodeContainer(const Bytes& image, const char* libdskType, std::string& problem) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    problem = "no pipe to read it through";
    return std::nullopt;
  }
  pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    problem = "no process to read it in";
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    DecodeInChild(pipeFds[1], image, libdskType);
  }
  ::close(pipeFds[1]);
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ContainerDecodeSeconds + 1;

  std::optional<DecodedContainer> result;
  std::uint32_t header[5] = {};
  if (!ReadAll(pipeFds[0], header, sizeof header, deadline) || header[0] != ReplyMagic || header[1] > 4096) {
    problem = "it is damaged: libdsk failed on it";
  } else if (header[1] > 0) {
    std::string text(header[1], ' ');
    problem = ReadAll(pipeFds[0], text.data(), text.size(), deadline) ? text : "it is damaged: libdsk failed on it";
  } else {
    DecodedContainer d;
    d.geometry = Geometry{header[2], header[3], header[4]};
    std::size_t count = static_cast<std::size_t>(d.geometry.cylinders) * d.geometry.heads * d.geometry.sectorsPerTrack;
    if (count == 0 || count > MaxSectors) {
      problem = "it is damaged: libdsk failed on it";
    } else {
      d.statuses.resize(count);
      d.sectors.resize(count * ImageSectorSize);
      if (!ReadAll(pipeFds[0], d.statuses.data(), count, deadline) ||
          !ReadAll(pipeFds[0], d.sectors.data(), d.sectors.size(), deadline))
        problem = "it is damaged: libdsk failed on it";
      else if (std::find(d.statuses.begin(), d.statuses.end(), SectorOk) == d.statuses.end())
        problem = "it is cut short or damaged: not one sector of it can be read";
      else
        result = std::move(d);
    }
  }
  ::close(pipeFds[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

std::uint8_t ContainerDevice::Read(std::uint64_t first, std::size_t count, std::uint8_t* out) {
  std::uint64_t sectors = decoded_.statuses.size();
  if (first > sectors || count > sectors - first) return SectorNotFound;
  for (std::size_t i = 0; i < count; ++i)
    if (decoded_.statuses[first + i] != SectorOk) return decoded_.statuses[first + i];
  auto from = decoded_.sectors.begin() + static_cast<long>(first * ImageSectorSize);
  std::copy(from, from + static_cast<long>(count * ImageSectorSize), out);
  return SectorOk;
}

}  // namespace qz9
