// Turns the bytes a terminal sends into the keys of the PC keyboard: characters, extended
// codes, and the machine's own keys (disk change, break). A pure parser: the caller feeds
// bytes and tells it when a short time passed without one (a lone Esc against Alt-x).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace qz9 {

struct DecodedKey {
  enum class Kind { Pc, ChangeDisks, Break };
  Kind kind = Kind::Pc;
  Key key;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// The keys terminals send as sequences, and their modifiers (as xterm counts them).
enum class TermKey { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, BackTab };
namespace Modifier {
constexpr int Shift = 1;
constexpr int Alt = 2;
constexpr int Ctrl = 4;
constexpr int Meta = 8;  // taken as Alt
}  // namespace Modifier

// What the PC keyboard delivers for a key with modifiers (Ctrl-F4 is the disk change).
DecodedKey PcKey(TermKey key, int modifiers);
// Alt and a character key: its extended code (Alt-E 18, Alt-1 120, ...), if the PC has one.
std::optional<int> AltCode(std::uint8_t ch);

// Escape sequences and the keys they stand for.
using KeyTable = std::map<std::string, DecodedKey>;

// The terminfo capabilities asked for at start, and the keys they name.
struct KeyCapability {
  const char* name;
  TermKey key;
  int modifiers;
};
const std::vector<KeyCapability>& KeyCapabilities();

// The common xterm, rxvt, linux console and vt220 forms, with their modifier variants.
KeyTable StandardKeySequences();
// The standard forms overlaid with what the terminal's own description names
// (lookup answers a capability's string or nothing). Only escape sequences are taken.
KeyTable BuildKeyTable(const std::function<std::optional<std::string>(const char*)>& lookup);

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr int EscapeTimeoutMs = 25;

  explicit KeyDecoder(KeyTable table);

  // Takes one byte; the keys it completes are appended to out.
  void Feed(std::uint8_t byte, std::vector<DecodedKey>& out);
  // EscapeTimeoutMs went by without a byte: what is pending is finished or dropped.
  void TimePassed(std::vector<DecodedKey>& out);
  // True while a sequence or a character is incomplete.
  bool Pending() const { return state_ != State::Ground; }
  void Reset();

 private:
  enum class State { Ground, Escape, Csi, CsiBracket, Ss3, Utf8, Discard };
  void Ground(std::uint8_t byte, std::vector<DecodedKey>& out);
  // The sequence ends with this byte: its key, if the table knows it.
  void Finish(std::uint8_t final, std::vector<DecodedKey>& out);
  // The sequence so far is dropped and the byte starts afresh.
  void Abandon(std::uint8_t byte, std::vector<DecodedKey>& out);

  KeyTable table_;
  State state_ = State::Ground;
  std::string sequence_;
  int continuations_ = 0;
};

}  // namespace qz9
