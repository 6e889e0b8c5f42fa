// lsar and unar run in a child process of their own group, bounded in time, memory and
// file writes; their JSON read by a small parser that keeps every entry that arrived whole.
#include "platform/disk/unar_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>

#include "platform/host/isolated_child.h"
#include "platform/text/utf8.h"

namespace qz9 {

namespace {

// Runs an archive program in a confined child process and turns the JSON listing it prints into
// entries. RunWithArchive puts the archive into a memory file and forks; StartChild sets the
// limits and descriptors and executes the program, while the parent polls the pipe, hands the
// output on piece by piece, then kills what is left and reaps the child. ParseLsarJson works
// separately on the collected text: JsonParser reads one list element at a time and EntryOf picks
// the known keys out of it. Exit status 127 links the two processes: StartChild leaves with it
// when it cannot run the program, and the parent reads it as "not started".
[[noreturn]] void StartChild(int input, int outputWrite, char* const* argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::setpgid(0, 0);
  // An ignored signal stays ignored across exec, so the defaults are put back. SIGXFSZ at its
  // default ends a program that tries to write to a file under the zero size limit below.
  for (int sig : {SIGPIPE, SIGXFSZ, SIGALRM, SIGTERM, SIGINT}) ::signal(sig, SIG_DFL);
  // No file may grow by a byte: whatever the archive names, nothing is written anywhere.
  struct rlimit none {0, 0};
  ::setrlimit(RLIMIT_FSIZE, &none);
  ::setrlimit(RLIMIT_CORE, &none);
  // 1 GiB of address space: an archive that needs more makes allocations fail in the child, not in
  // this process.
  struct rlimit memory {1ull << 30, 1ull << 30};
  ::setrlimit(RLIMIT_AS, &memory);
  // The copy dup2 makes has no close-on-exec flag. When the archive already is descriptor 3, dup2
  // would do nothing and leave the flag set, so it is cleared by hand.
  if (input != 3) {
    if (::dup2(input, 3) < 0) ::_exit(127);
  } else {
    ::fcntl(3, F_SETFD, 0);
  }
  if (::dup2(outputWrite, STDOUT_FILENO) < 0) ::_exit(127);
  // The program finds no terminal on its standard input, and its messages stay out of ours.
  if (int null = ::open("/dev/null", O_RDWR); null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  // Comes after the dup2 calls, as it closes the descriptors they copied from; 0 to 3 stay open.
  for (int fd = 4; fd < 1024; ++fd) ::close(fd);
  if (::chdir("/") != 0) ::_exit(127);
  ::execvp(argv[0], argv);
  ::_exit(127);
}

}  // namespace

// Tries the folders of PATH in order. Without PATH the answer is no.
bool ProgramOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  std::size_t from = 0;
  // With <=, a colon at the end still yields its empty entry: for "/bin:" (size 5) the second
  // round starts at 5 and takes "".
  while (from <= dirs.size()) {
    std::size_t end = dirs.find(':', from);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(from, end - from);
    // An empty PATH entry means the current directory.
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    from = end + 1;
  }
  return false;
}

// Blocks until the child is reaped, calling output on this thread. When the memory file, the pipe
// or the fork fails, the result keeps its defaults, with started false.
ChildRun RunWithArchive(const std::string& program, const std::vector<std::string>& args, const Bytes& input,
                        double seconds, const std::function<bool(const std::uint8_t*, std::size_t)>& output) {
  ChildRun run;
  int memory = ::memfd_create("archive", MFD_CLOEXEC);
  if (memory < 0) return run;
  // Writing leaves the offset at the end, and the child shares it; rewound so that descriptor 3
  // reads from the first byte.
  if (!WriteAll(memory, input.data(), input.size()) || ::lseek(memory, 0, SEEK_SET) != 0) {
    ::close(memory);
    return run;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ::close(memory);
    return run;
  }
  // Built before the fork so that the child has nothing to allocate. argv points into words, which
  // must stay unchanged until the exec.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // StartChild does not return. The parent then closes its own write end, as otherwise the pipe
  // would never report its end. Both processes call setpgid, so the group exists whichever runs
  // first.
  pid_t pid = ::fork();
  if (pid == 0) StartChild(memory, pipeFds[1], argv.data());
  ::close(pipeFds[1]);
  ::close(memory);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return run;
  }
  ::setpgid(pid, pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::uint8_t> buffer(1 << 16);
  bool open = true;
  while (open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    struct pollfd p {pipeFds[0], POLLIN, 0};
    // Waits a second at most, then looks at the deadline again: 2500 ms left gives waits of 1000,
    // 1000 and 500.
    int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t n = ::read(pipeFds[0], buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero is the end of the output. Clearing open is what later tells this from a run broken off.
    if (n <= 0) {
      open = false;
      break;
    }
    if (!output(buffer.data(), static_cast<std::size_t>(n))) {
      run.stopped = true;
      break;
    }
  }
  ::close(pipeFds[0]);
  // Still open means a timeout, a stop by the reader or a failed poll. The second kill reaches the
  // child even if it has no group of its own.
  if (open) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the child started in its group goes with it.
  ::kill(-pid, SIGKILL);
  run.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
  // A run broken off keeps -1, and so does a child ended by a signal.
  if (!open) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

namespace {

// JSON values as far as lsar's listing needs them.
struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // An object's members: their names, and their values at the same places (a vector of the
  // type being defined is allowed; a pair holding it is not).
  std::vector<std::string> keys;
  std::vector<Json> values;
  // The first of duplicate names wins. Null when the name is absent or this is no object; the
  // pointer lasts as long as this value is unchanged.
  const Json* Get(const std::string& key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return &values[i];
    return nullptr;
  }
};

// A recursive descent parser over text it does not copy, so the text must outlive it. The cursor
// is public because ParseLsarJson starts it in the middle of a document.
class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : s_(text) {}
  std::size_t at = 0;

  void Blank() {
    while (at < s_.size() && (s_[at] == ' ' || s_[at] == '\n' || s_[at] == '\r' || s_[at] == '\t')) ++at;
  }
  // Skips blanks even when it answers false; the character itself is consumed on a match.
  bool Take(char c) {
    Blank();
    if (at < s_.size() && s_[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool Peek(char c) {
    Blank();
    return at < s_.size() && s_[at] == c;
  }

  // Nothing when the closing quote is missing, so a string cut short is not taken for a whole one.
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at < s_.size()) {
      char c = s_[at++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= s_.size()) return std::nullopt;
      char e = s_[at++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          auto unit = Hex4();
          if (!unit) return std::nullopt;
          char32_t ch = *unit;
          if (ch >= 0xD800 && ch < 0xDC00 && at + 6 <= s_.size() && s_[at] == '\\' && s_[at + 1] == 'u') {
            at += 2;
            auto low = Hex4();
            if (!low) return std::nullopt;
            ch = (*low >= 0xDC00 && *low < 0xE000) ? 0x10000 + ((ch - 0xD800) << 10) + (*low - 0xDC00) : 0xFFFD;
          } else if (ch >= 0xD800 && ch < 0xE000) {
            // A surrogate on its own has no UTF-8 form, so the replacement character stands in.
            ch = 0xFFFD;
          }
          AppendUtf8(out, ch);
          break;
        }
        default: out += e;
      }
    }
    return std::nullopt;
  }

  // The depth limit bounds the recursion, and with it the stack. A failure inside fails the values
  // around it too, so a returned object or array is complete.
  std::optional<Json> Value(int depth) {
    if (depth > 32) return std::nullopt;
    Blank();
    if (at >= s_.size()) return std::nullopt;
    Json v;
    char c = s_[at];
    if (c == '"') {
      auto text = String();
      if (!text) return std::nullopt;
      v.type = Json::Type::String;
      v.text = std::move(*text);
      return v;
    }
    if (c == '{') {
      ++at;
      v.type = Json::Type::Object;
      // Handled before the loop, which demands a key; a comma before the closing brace therefore
      // fails.
      if (Take('}')) return v;
      do {
        auto key = String();
        if (!key || !Take(':')) return std::nullopt;
        auto item = Value(depth + 1);
        if (!item) return std::nullopt;
        v.keys.push_back(std::move(*key));
        v.values.push_back(std::move(*item));
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
      return v;
    }
    if (c == '[') {
      ++at;
      v.type = Json::Type::Array;
      if (Take(']')) return v;
      do {
        auto item = Value(depth + 1);
        if (!item) return std::nullopt;
        v.items.push_back(std::move(*item));
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
      return v;
    }
    for (const char* word : {"true", "false", "null"})
      if (s_.compare(at, std::char_traits<char>::length(word), word) == 0) {
        at += std::char_traits<char>::length(word);
        v.type = *word == 'n' ? Json::Type::Null : Json::Type::Bool;
        v.boolean = *word == 't';
        return v;
      }
    // Takes the run of number characters and lets strtod read it. A number cut off at the end of
    // the text passes here, but the object around it then fails for want of its brace.
    std::size_t end = at;
    while (end < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[end])) || s_[end] == '-' || s_[end] == '+' ||
                               s_[end] == '.' || s_[end] == 'e' || s_[end] == 'E'))
      ++end;
    if (end == at) return std::nullopt;
    v.type = Json::Type::Number;
    v.number = std::strtod(s_.substr(at, end - at).c_str(), nullptr);
    at = end;
    return v;
  }

 private:
  std::optional<char32_t> Hex4() {
    if (at + 4 > s_.size()) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[at++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<char32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<char32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<char32_t>(c - 'A' + 10);
      else return std::nullopt;
    }
    return v;
  }
  const std::string& s_;
};

// Accepts a flag given as a boolean or as a number; absent or of another type, it counts as false.
bool Truthy(const Json* v) {
  if (!v) return false;
  if (v->type == Json::Type::Bool) return v->boolean;
  if (v->type == Json::Type::Number) return v->number != 0;
  return false;
}

// A key that is missing or of the wrong type leaves the field's default, such as index -1.
LsarEntry EntryOf(const Json& object) {
  LsarEntry e;
  if (const Json* v = object.Get("XADIndex"); v && v->type == Json::Type::Number) e.index = static_cast<long>(v->number);
  if (const Json* v = object.Get("XADFileName"); v && v->type == Json::Type::String) e.name = v->text;
  if (const Json* v = object.Get("XADFileSize"); v && v->type == Json::Type::Number && v->number >= 0)
    e.size = static_cast<std::uint64_t>(v->number);
  // Keeps the 19 characters of date and time, dropping what follows, and puts the T at index 10,
  // right after the date.
  if (const Json* v = object.Get("XADLastModificationDate"); v && v->type == Json::Type::String && v->text.size() >= 19) {
    e.time = v->text.substr(0, 19);
    e.time[10] = 'T';
  }
  if (const Json* v = object.Get("XADCompressionName"); v && v->type == Json::Type::String) e.method = v->text;
  // lsar writes some of them signed (ARJ's CRC-32 as -84440723): taken modulo their width.
  const auto crc = [&](const char* key, double span) -> std::optional<std::uint32_t> {
    const Json* v = object.Get(key);
    // Accepts -span/2 up to span - 1. With a span of 4294967296, -84440723 becomes 4210526573.
    if (!v || v->type != Json::Type::Number || v->number < -span / 2 || v->number >= span) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(v->number < 0 ? v->number + span : v->number));
  };
  for (const char* key : {"ZipCRC32", "ARJCRC32"})
    if (auto c = crc(key, 4294967296.0)) e.crc32 = *c;
  for (const char* key : {"ARCCRC16", "ZooCRC16"})
    if (auto c = crc(key, 65536.0)) e.crc16 = static_cast<std::uint16_t>(*c);
  e.directory = Truthy(object.Get("XADIsDirectory"));
  e.encrypted = Truthy(object.Get("XADIsEncrypted"));
  return e;
}

}  // namespace

// Finds the keys by text search instead of parsing the document whole, since one cut short would
// fail as a whole.
std::optional<LsarListing> ParseLsarJson(const std::string& text) {
  LsarListing listing;
  // The format's name may come before or after the list; looked for on its own.
  if (auto name = text.find("\"lsarFormatName\""); name != std::string::npos) {
    JsonParser p(text);
    p.at = name;
    p.String();
    if (p.Take(':'))
      if (auto v = p.String()) listing.format = *v;
  }
  auto list = text.find("\"lsarContents\"");
  // A format name without a list still counts as a listing, with no entries.
  if (list == std::string::npos) return listing.format.empty() ? std::nullopt : std::optional<LsarListing>(listing);
  JsonParser p(text);
  p.at = list;
  p.String();
  if (!p.Take(':') || !p.Take('[')) return std::nullopt;
  if (p.Take(']')) return listing;
  for (;;) {
    // Parsing element by element keeps what came before a cut: two whole objects and half a third
    // give two entries and cut set. Text that ends after a comma fails here too.
    auto item = p.Value(0);
    if (!item) {
      listing.cut = true;
      return listing;
    }
    if (item->type == Json::Type::Object) listing.entries.push_back(EntryOf(*item));
    if (p.Take(',')) continue;
    if (!p.Take(']')) listing.cut = true;
    return listing;
  }
}

}  // namespace qz9
