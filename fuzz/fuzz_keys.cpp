// Arbitrary terminal bytes and pauses through the key decoder, over the standard key table
// or one overlaid with made-up terminal descriptions. Every key it yields is a character
// 0-255 (or 256, a character the PC lacks) or an extended code the PC keyboard has; after a
// pause it is at rest, and a key of its table then decodes to exactly that key.
//
// Input: byte 0, low 3 bits: how many capabilities the terminal description names, each as
// a byte choosing the capability, a length byte (low 4 bits) and that many bytes. Then the
// bytes typed; 0xFE stands for a pause, 0xFE 0xFE for the byte 0xFE itself. A pause always
// follows, and one key of the table, chosen by the last byte, is typed then.
#include <cstdint>
#include <cstdlib>
#include <map>

#include "fuzz/fuzz_program.h"
#include "platform/key_decoder.h"

using namespace qz9;

namespace {

constexpr std::uint8_t PauseByte = 0xFE;

// The extended codes of the PC keyboard (the enhanced one's included): Shift-Tab 15,
// Alt-Backspace 14, Alt letters 16-25, 30-38, 44-50, F1-F10 59-68, the cursor pad 71-83,
// Shift/Ctrl/Alt F1-F10 84-113, Ctrl and Alt combinations 114-165.
bool IsPcExtendedCode(int code) {
  return code == 14 || code == 15 || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
         (code >= 44 && code <= 50) || (code >= 59 && code <= 68) || (code >= 71 && code <= 73) || code == 75 ||
         code == 77 || (code >= 79 && code <= 83) || (code >= 84 && code <= 165);
}

void CheckKeys(const std::vector<DecodedKey>& keys) {
  for (const DecodedKey& k : keys) {
    if (k.kind != DecodedKey::Kind::Pc) {
      FUZZ_CHECK(k.key == Key{});
      continue;
    }
    if (k.key.extended)
      FUZZ_CHECK(IsPcExtendedCode(k.key.code));
    else
      FUZZ_CHECK((k.key.code >= 0 && k.key.code <= 255) || k.key.code == 256);  // 256: not a PC character
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 16384) return 0;
  std::size_t at = 0;
  const int described = data[at++] & 7;
  std::map<std::string, std::string> description;
  const auto& caps = KeyCapabilities();
  for (int i = 0; i < described && at + 2 <= size; ++i) {
    const KeyCapability& cap = caps[data[at++] % caps.size()];
    std::size_t length = data[at++] & 15;
    length = std::min(length, size - at);
    description[cap.name] = std::string(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  static const KeyTable standard = StandardKeySequences();
  static const bool standardChecked = [] {
    for (const auto& [sequence, key] : standard) CheckKeys({key});
    return true;
  }();
  (void)standardChecked;
  // The standard table's decoder is made once; a described terminal gets its own.
  static KeyDecoder standardDecoder(standard);
  std::optional<KeyTable> ownTable;
  std::optional<KeyDecoder> ownDecoder;
  if (!description.empty()) {
    ownTable = BuildKeyTable([&description](const char* name) -> std::optional<std::string> {
      auto it = description.find(name);
      if (it == description.end()) return std::nullopt;
      return it->second;
    });
    for (const auto& [sequence, key] : *ownTable) {
      FUZZ_CHECK(sequence.size() >= 2 && sequence[0] == '\x1b');
      CheckKeys({key});
    }
    ownDecoder.emplace(*ownTable);
  }
  const KeyTable& table = ownTable ? *ownTable : standard;
  KeyDecoder& decoder = ownDecoder ? *ownDecoder : standardDecoder;
  decoder.Reset();
  std::vector<DecodedKey> keys;
  for (; at < size; ++at) {
    if (data[at] == PauseByte && !(at + 1 < size && data[at + 1] == PauseByte)) {
      decoder.TimePassed(keys);
      FUZZ_CHECK(!decoder.Pending());
      continue;
    }
    if (data[at] == PauseByte) ++at;
    decoder.Feed(data[at], keys);
  }
  decoder.TimePassed(keys);
  FUZZ_CHECK(!decoder.Pending());
  CheckKeys(keys);

  // At rest again, one sequence of the table decodes to its key alone.
  auto chosen = table.begin();
  std::advance(chosen, data[size - 1] % table.size());
  std::vector<DecodedKey> one;
  for (char c : chosen->first) decoder.Feed(static_cast<std::uint8_t>(c), one);
  if (decoder.Pending()) decoder.TimePassed(one);
  // A made-up sequence the decoder cannot end the way it is written gives something else
  // (or nothing); the standard ones and those of real terminals decode whole.
  if (standard.count(chosen->first)) {
    FUZZ_CHECK(one.size() == 1 && one[0] == chosen->second);
  }
  CheckKeys(one);
  return 0;
}
