// A forked child, its reply through a pipe, and the parent's deadline for it.
#include "platform/host/isolated_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// Under a sanitizer, what runs when it stops the process; absent otherwise.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace qz9 {

namespace {

constexpr std::uint32_t ReplyMagic = 0x51394453;  // what the child writes first
// No reply is larger than the largest image and its statuses.
constexpr std::uint64_t MaxReplyBytes = 512ull * 1024 * 1024;

// Reads exactly size bytes before the deadline; false on a short reply or time out.
bool ReadFully(int fd, void* data, std::size_t size, const timespec& deadline) {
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

[[noreturn]] void RunChild(int replyFd, const std::function<Bytes()>& work, int seconds) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A fault of the work ends this process alone, quietly: it is the parent's "failed" answer,
  // whatever handlers the parent had (a test harness, a sanitizer).
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM, SIGPIPE}) ::signal(sig, SIG_DFL);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback([] { ::_exit(70); });
  if (int null = ::open("/dev/null", O_WRONLY); null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  ::alarm(static_cast<unsigned>(seconds));
  const Bytes reply = work();
  const std::uint64_t header[2] = {ReplyMagic, reply.size()};
  const bool ok = WriteAll(replyFd, header, sizeof header) && WriteAll(replyFd, reply.data(), reply.size());
  ::_exit(ok ? 0 : 1);
}

}  // namespace

std::optional<Bytes> RunIsolated(const std::function<Bytes()>& work, int seconds) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    RunChild(pipeFds[1], work, seconds);
  }
  ::close(pipeFds[1]);
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += seconds + 1;

  std::optional<Bytes> result;
  std::uint64_t header[2] = {};
  if (ReadFully(pipeFds[0], header, sizeof header, deadline) && header[0] == ReplyMagic && header[1] <= MaxReplyBytes) {
    Bytes reply(static_cast<std::size_t>(header[1]));
    if (ReadFully(pipeFds[0], reply.data(), reply.size(), deadline)) result = std::move(reply);
  }
  ::close(pipeFds[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  auto p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t put = ::write(fd, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace qz9
