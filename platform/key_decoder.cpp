// Terminal bytes to PC keys: escape sequences by table, Alt letters by scan code,
// UTF-8 characters back to code page 437.
#include "platform/key_decoder.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/text/utf8.h"

namespace qz9 {

namespace {

constexpr std::uint8_t Esc = 0x1B;
// The character key of a typed character outside code page 437 (console KeyCode::NotPcCharacter).
constexpr int NotPcCharacter = 256;
constexpr std::size_t LongestSequence = 32;

// The last byte of a control sequence (rxvt ends its Shift forms with a dollar sign).
bool IsFinal(std::uint8_t b) { return b == '$' || (b >= 0x40 && b <= 0x7E); }

DecodedKey Character(int code) { return {DecodedKey::Kind::Pc, {code, false}}; }
DecodedKey Extended(int code) { return {DecodedKey::Kind::Pc, {code, true}}; }

// Extended codes of a key alone (or with Shift), with Ctrl and with Alt.
struct PcCodes {
  int plain, shift, ctrl, alt;
};

PcCodes CodesOf(TermKey key) {
  switch (key) {
    case TermKey::Up: return {72, 72, 141, 152};
    case TermKey::Down: return {80, 80, 145, 160};
    case TermKey::Left: return {75, 75, 115, 155};
    case TermKey::Right: return {77, 77, 116, 157};
    case TermKey::Home: return {71, 71, 119, 151};
    case TermKey::End: return {79, 79, 117, 159};
    case TermKey::PgUp: return {73, 73, 132, 153};
    case TermKey::PgDn: return {81, 81, 118, 161};
    case TermKey::Ins: return {82, 82, 146, 162};
    case TermKey::Del: return {83, 83, 147, 163};
    case TermKey::F11: return {133, 135, 137, 139};
    case TermKey::F12: return {134, 136, 138, 140};
    case TermKey::BackTab: return {15, 15, 148, 165};
    default: break;
  }
  int n = static_cast<int>(key) - static_cast<int>(TermKey::F1);  // F1 to F10
  return {59 + n, 84 + n, 94 + n, 104 + n};
}

// Scan codes of the letter keys A to Z.
constexpr std::array<int, 26> LetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::string Csi(const std::string& body) { return std::string("\x1b[") + body; }
std::string Ss3(const std::string& body) { return std::string("\x1bO") + body; }

}  // namespace

DecodedKey PcKey(TermKey key, int modifiers) {
  PcCodes codes = CodesOf(key);
  if (modifiers & (Modifier::Alt | Modifier::Meta)) return Extended(codes.alt);
  if (modifiers & Modifier::Ctrl) {
    if (key == TermKey::F4) return {DecodedKey::Kind::ChangeDisks, {}};
    return Extended(codes.ctrl);
  }
  return Extended(modifiers & Modifier::Shift ? codes.shift : codes.plain);
}

std::optional<int> AltCode(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return LetterScanCodes[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return LetterScanCodes[ch - 'A'];
  if (ch >= '1' && ch <= '9') return 120 + (ch - '1');
  switch (ch) {
    case '0': return 129;
    case '-': return 130;
    case '=': return 131;
    case 0x7F:
    case 0x08: return 14;  // Alt-Backspace
    default: return std::nullopt;
  }
}

const std::vector<KeyCapability>& KeyCapabilities() {
  static const std::vector<KeyCapability> caps = {
      {"kcuu1", TermKey::Up, 0},        {"kcud1", TermKey::Down, 0},      {"kcub1", TermKey::Left, 0},
      {"kcuf1", TermKey::Right, 0},     {"khome", TermKey::Home, 0},      {"kend", TermKey::End, 0},
      {"kich1", TermKey::Ins, 0},       {"kdch1", TermKey::Del, 0},       {"knp", TermKey::PgDn, 0},
      {"kpp", TermKey::PgUp, 0},        {"kf1", TermKey::F1, 0},          {"kf2", TermKey::F2, 0},
      {"kf3", TermKey::F3, 0},          {"kf4", TermKey::F4, 0},          {"kf5", TermKey::F5, 0},
      {"kf6", TermKey::F6, 0},          {"kf7", TermKey::F7, 0},          {"kf8", TermKey::F8, 0},
      {"kf9", TermKey::F9, 0},          {"kf10", TermKey::F10, 0},        {"kf11", TermKey::F11, 0},
      {"kf12", TermKey::F12, 0},        {"kcbt", TermKey::BackTab, 0},    {"kLFT5", TermKey::Left, Modifier::Ctrl},
      {"kRIT5", TermKey::Right, Modifier::Ctrl}, {"kEND5", TermKey::End, Modifier::Ctrl},
      {"kHOM5", TermKey::Home, Modifier::Ctrl},  {"kUP5", TermKey::Up, Modifier::Ctrl},
      {"kDN5", TermKey::Down, Modifier::Ctrl},   {"kPRV5", TermKey::PgUp, Modifier::Ctrl},
      {"kNXT5", TermKey::PgDn, Modifier::Ctrl},  {"kf28", TermKey::F4, Modifier::Ctrl},
  };
  return caps;
}

KeyTable StandardKeySequences() {
  KeyTable t;
  // Keys ending in a letter: ESC [ x and ESC O x alone, ESC [ 1 ; m x with modifiers.
  const std::pair<char, TermKey> lettered[] = {{'A', TermKey::Up},   {'B', TermKey::Down}, {'C', TermKey::Right},
                                               {'D', TermKey::Left}, {'F', TermKey::End},  {'H', TermKey::Home},
                                               {'P', TermKey::F1},   {'Q', TermKey::F2},   {'R', TermKey::F3},
                                               {'S', TermKey::F4}};
  for (auto [final, key] : lettered) {
    std::string f(1, final);
    t[Ss3(f)] = PcKey(key, 0);
    if (key < TermKey::F1) t[Csi(f)] = PcKey(key, 0);
    for (int m = 2; m <= 16; ++m) t[Csi("1;" + std::to_string(m) + f)] = PcKey(key, m - 1);
  }
  // Keys ending in a tilde: ESC [ n ~, ESC [ n ; m ~, and rxvt's ^ (Ctrl), $ (Shift), @ (both).
  const std::pair<int, TermKey> numbered[] = {
      {1, TermKey::Home}, {2, TermKey::Ins}, {3, TermKey::Del},  {4, TermKey::End},  {5, TermKey::PgUp},
      {6, TermKey::PgDn}, {7, TermKey::Home}, {8, TermKey::End},  {11, TermKey::F1}, {12, TermKey::F2},
      {13, TermKey::F3},  {14, TermKey::F4}, {15, TermKey::F5}, {17, TermKey::F6}, {18, TermKey::F7},
      {19, TermKey::F8},  {20, TermKey::F9}, {21, TermKey::F10}, {23, TermKey::F11}, {24, TermKey::F12}};
  for (auto [number, key] : numbered) {
    std::string n = std::to_string(number);
    t[Csi(n + "~")] = PcKey(key, 0);
    for (int m = 2; m <= 16; ++m) t[Csi(n + ";" + std::to_string(m) + "~")] = PcKey(key, m - 1);
    t[Csi(n + "^")] = PcKey(key, Modifier::Ctrl);
    t[Csi(n + "$")] = PcKey(key, Modifier::Shift);
    t[Csi(n + "@")] = PcKey(key, Modifier::Ctrl | Modifier::Shift);
  }
  // Linux console F1 to F5.
  for (int i = 0; i < 5; ++i)
    t[Csi(std::string("[") + static_cast<char>('A' + i))] = PcKey(static_cast<TermKey>(static_cast<int>(TermKey::F1) + i), 0);
  // rxvt: Ctrl-arrows as ESC O a-d, Shift-arrows as ESC [ a-d.
  const std::pair<char, TermKey> rxvtArrows[] = {{'a', TermKey::Up}, {'b', TermKey::Down}, {'c', TermKey::Right}, {'d', TermKey::Left}};
  for (auto [final, key] : rxvtArrows) {
    t[Ss3(std::string(1, final))] = PcKey(key, Modifier::Ctrl);
    t[Csi(std::string(1, final))] = PcKey(key, Modifier::Shift);
  }
  t[Csi("Z")] = PcKey(TermKey::BackTab, 0);
  // The numeric keypad in application mode sends its characters as ESC O x.
  t[Ss3("M")] = Character(13);
  const char keypad[] = "*+,-./0123456789";
  for (int i = 0; keypad[i]; ++i) t[Ss3(std::string(1, static_cast<char>('j' + i)))] = Character(keypad[i]);
  t[Ss3("X")] = Character('=');
  return t;
}

KeyTable BuildKeyTable(const std::function<std::optional<std::string>(const char*)>& lookup) {
  KeyTable t = StandardKeySequences();
  for (const KeyCapability& cap : KeyCapabilities()) {
    std::optional<std::string> s = lookup(cap.name);
    // Only escape sequences: a terminal whose key sends a plain byte keeps that byte's meaning.
    if (!s || s->size() < 2 || (*s)[0] != '\x1b' || ((*s)[1] != '[' && (*s)[1] != 'O')) continue;
    // The modified keys (kf28 is Ctrl-F4 in xterm's numbering) only add what is unknown:
    // rxvt numbers its function keys otherwise, and its kf28 is Ctrl-F6.
    if (cap.modifiers != 0 && t.count(*s)) continue;
    t[*s] = PcKey(cap.key, cap.modifiers);
  }
  return t;
}

KeyDecoder::KeyDecoder(KeyTable table) : table_(std::move(table)) {}

void KeyDecoder::Reset() {
  state_ = State::Ground;
  sequence_.clear();
  continuations_ = 0;
}

void KeyDecoder::Ground(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (b == Esc) {
    state_ = State::Escape;
    sequence_.assign(1, static_cast<char>(b));
  } else if (b == 3) {
    out.push_back({DecodedKey::Kind::Break, {}});
  } else if (b == '\r' || b == '\n') {
    out.push_back(Character(13));
  } else if (b == 0x7F || b == 0x08) {
    out.push_back(Character(8));
  } else if (b == 0) {
    // Ctrl-@ means nothing here.
  } else if (b < 0x80) {
    out.push_back(Character(b));
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::Utf8;
    continuations_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    sequence_.assign(1, static_cast<char>(b));
  }
  // Other bytes from 128 up are no character.
}

void KeyDecoder::Abandon(std::uint8_t byte, std::vector<DecodedKey>& out) {
  Reset();
  Ground(byte, out);
}

void KeyDecoder::Finish(std::uint8_t final, std::vector<DecodedKey>& out) {
  sequence_ += static_cast<char>(final);
  auto it = table_.find(sequence_);
  if (it != table_.end()) out.push_back(it->second);
  Reset();
}

void KeyDecoder::Feed(std::uint8_t b, std::vector<DecodedKey>& out) {
  switch (state_) {
    case State::Ground:
      Ground(b, out);
      return;
    case State::Escape:
      if (b == '[') {
        state_ = State::Csi;
        sequence_ += static_cast<char>(b);
      } else if (b == 'O') {
        state_ = State::Ss3;
        sequence_ += static_cast<char>(b);
      } else if (b == Esc) {
        out.push_back(Character(27));  // the first Esc stands alone; the second may start a sequence
      } else if (b == '\t') {
        out.push_back(Extended(15));  // the linux console's Shift-Tab
        Reset();
      } else if (std::optional<int> alt = AltCode(b)) {
        out.push_back(Extended(*alt));
        Reset();
      } else if (b < 0x20 || b >= 0x80) {
        out.push_back(Character(27));
        Abandon(b, out);
      } else {
        Reset();  // Alt with a key the PC gives no code
      }
      return;
    case State::Csi:
      if (sequence_.size() == 2 && b == '[') {
        state_ = State::CsiBracket;
        sequence_ += static_cast<char>(b);
      } else if (IsFinal(b)) {
        Finish(b, out);
      } else if (b >= 0x20 && b <= 0x3F) {
        sequence_ += static_cast<char>(b);
        if (sequence_.size() > LongestSequence) state_ = State::Discard;
      } else {
        Abandon(b, out);
      }
      return;
    case State::CsiBracket:
      if (b >= 0x20 && b <= 0x7E) {
        Finish(b, out);
      } else {
        Abandon(b, out);
      }
      return;
    case State::Ss3:
      if (b >= 0x40 && b <= 0x7E) {
        Finish(b, out);
      } else if (b >= 0x30 && b <= 0x3F && sequence_.size() < LongestSequence) {
        sequence_ += static_cast<char>(b);
      } else {
        Abandon(b, out);
      }
      return;
    case State::Utf8:
      if ((b & 0xC0) != 0x80) {
        Abandon(b, out);
        return;
      }
      sequence_ += static_cast<char>(b);
      if (--continuations_ == 0) {
        // The strict decoder judges the whole sequence: an overlong form, a surrogate or a
        // value past U+10FFFF is no character. A character the PC lacks still arrives, so
        // that a field can refuse it aloud.
        if (std::optional<Utf8Char> ch = DecodeUtf8(sequence_, 0)) {
          std::optional<std::uint8_t> code = UnicodeToCp437(ch->code);
          out.push_back(Character(code ? *code : NotPcCharacter));
        }
        Reset();
      }
      return;
    case State::Discard:
      if (IsFinal(b)) Reset();
      else if (b < 0x20 || b >= 0x80) Abandon(b, out);
      return;
  }
}

void KeyDecoder::TimePassed(std::vector<DecodedKey>& out) {
  if (state_ == State::Escape) out.push_back(Character(27));
  if (state_ == State::Ss3 && sequence_ == "\x1bO") out.push_back(Extended(*AltCode('O')));
  Reset();
}

}  // namespace qz9
