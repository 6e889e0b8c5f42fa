// Code page 437: the full table of the PC's 256 glyphs.
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text/utf8.h"

namespace qz9 {

namespace {

// Turns PC bytes into Unicode characters and back, using one table indexed by the byte. Going out,
// AppendCp437 looks up the bytes outside printable ASCII and encodes them as UTF-8. Coming back,
// Utf8ToCp437 passes single-byte characters through and searches a sorted copy of the table's
// upper half for the others. The graphic forms of control codes therefore have no way back: byte 1
// shows as ☺, but ☺ is not found.
constexpr std::array<char32_t, 256> Glyphs = {
    // 0x00: blank, then the graphic forms of the control codes
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7E: ASCII; 0x7F: house
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80: accented letters and currency
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0: shades and box drawing
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0: Greek letters and mathematics
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// An entry left out would shift the later ones and leave a zero at the end, which this catches at
// compile time.
static_assert(Glyphs[255] == U'\u00A0' && Glyphs[127] == U'⌂');

// The upper half sorted by character, for the way back.
struct Reverse {
  std::array<std::pair<char32_t, std::uint8_t>, 128> pairs{};
  Reverse() {
    for (int code = 128; code < 256; ++code) pairs[code - 128] = {Glyphs[code], static_cast<std::uint8_t>(code)};
    // Pairs sort by character first, the order the binary search in UnicodeToCp437 relies on.
    std::sort(pairs.begin(), pairs.end());
  }
};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return Glyphs[code]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  static const Reverse reverse;
  // Code 0 is below every stored code, so the search lands on the character's own pair if there is
  // one: é gives {é, 130}.
  auto it = std::lower_bound(reverse.pairs.begin(), reverse.pairs.end(), std::pair<char32_t, std::uint8_t>{ch, 0});
  if (it == reverse.pairs.end() || it->first != ch) return std::nullopt;
  return it->second;
}

void AppendCp437(std::string& out, std::string_view pcText) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < pcText.size(); ++i) {
    const auto b = static_cast<unsigned char>(pcText[i]);
    if (b >= 32 && b < 127) continue;
    // Flushes the pending ASCII run in one piece before the converted byte. For "a", 0x82, "b"
    // this appends "a", then é, and the "b" follows after the loop.
    out.append(pcText.substr(from, i - from));
    AppendUtf8(out, Cp437ToUnicode(b));
    from = i + 1;
  }
  out.append(pcText.substr(from));
}

std::string Cp437ToUtf8(std::string_view pcText) {
  std::string out;
  out.reserve(pcText.size());
  AppendCp437(out, pcText);
  return out;
}

PcText Utf8ToCp437(std::string_view utf8, char replacement) {
  PcText result;
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<Utf8Char> ch = DecodeUtf8(utf8, i);
    // A zero replacement means strict: the first failure ends the conversion with text unset.
    // Otherwise one undecodable byte is replaced and decoding resumes at the next.
    if (!ch && replacement) {
      out += replacement;
      ++i;
      continue;
    }
    if (!ch) {
      result.error = "The query is not UTF-8 text.";
      return result;
    }
    const std::size_t length = ch->length;
    if (length == 1) {
      out += static_cast<char>(ch->code);
      ++i;
      continue;
    }
    std::optional<std::uint8_t> code = UnicodeToCp437(ch->code);
    if (!code && !replacement) {
      result.error = "The character " + std::string(utf8.substr(i, length)) + " is not in the PC character set.";
      return result;
    }
    // One replacement stands for the whole character, however many UTF-8 bytes it took.
    out += code ? static_cast<char>(*code) : replacement;
    i += length;
  }
  result.text = std::move(out);
  return result;
}

}  // namespace qz9
