// Terminal bytes to PC keys: sequences of xterm, rxvt, screen and the linux console,
// Alt letters against a lone Esc, split and unknown sequences, UTF-8 characters.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <map>

namespace qz9 {
namespace {

DecodedKey Ch(int code) { return {DecodedKey::Kind::Pc, {code, false}}; }
DecodedKey Ext(int code) { return {DecodedKey::Kind::Pc, {code, true}}; }
const DecodedKey ChangeDisks{DecodedKey::Kind::ChangeDisks, {}};
const DecodedKey Break{DecodedKey::Kind::Break, {}};

std::string Describe(const std::vector<DecodedKey>& keys) {
  std::string s;
  for (const DecodedKey& k : keys) {
    if (!s.empty()) s += ' ';
    if (k.kind == DecodedKey::Kind::ChangeDisks) s += "change-disks";
    else if (k.kind == DecodedKey::Kind::Break) s += "break";
    else s += (k.key.extended ? "x" : "c") + std::to_string(k.key.code);
  }
  return s;
}

// Feeds the bytes in one go; then, as a terminal would, lets the escape time pass.
std::vector<DecodedKey> Decode(KeyDecoder& d, const std::string& bytes, bool thenPause = true) {
  std::vector<DecodedKey> out;
  for (char c : bytes) d.Feed(static_cast<std::uint8_t>(c), out);
  if (thenPause && d.Pending()) d.TimePassed(out);
  return out;
}

std::vector<DecodedKey> Decode(const std::string& bytes) {
  KeyDecoder d(StandardKeySequences());
  return Decode(d, bytes);
}

struct Row {
  std::string bytes;
  std::vector<DecodedKey> keys;
};

void Check(const std::vector<Row>& rows, KeyDecoder* decoder = nullptr) {
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.bytes));
    auto got = decoder ? Decode(*decoder, r.bytes) : Decode(r.bytes);
    EXPECT_EQ(Describe(got), Describe(r.keys));
  }
}

TEST(KeyDecoder, PlainCharactersAndControlBytes) {
  Check({{"a", {Ch('a')}},
         {"Z~ ", {Ch('Z'), Ch('~'), Ch(' ')}},
         {"\r", {Ch(13)}},
         {"\n", {Ch(13)}},
         {"\x7f", {Ch(8)}},
         {"\b", {Ch(8)}},
         {"\t", {Ch(9)}},
         {"\x03", {Break}},
         {std::string("\0x", 2), {Ch('x')}}});
  KeyDecoder d(StandardKeySequences());
  std::vector<DecodedKey> out;
  d.Feed(0, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, CursorAndEditingKeysInEveryCommonForm) {
  Check({// xterm normal and application cursor mode
         {"\x1b[A", {Ext(72)}}, {"\x1bOA", {Ext(72)}}, {"\x1b[B", {Ext(80)}}, {"\x1b[C", {Ext(77)}},
         {"\x1b[D", {Ext(75)}}, {"\x1b[H", {Ext(71)}}, {"\x1bOH", {Ext(71)}}, {"\x1b[F", {Ext(79)}},
         {"\x1bOF", {Ext(79)}},
         // vt220 / screen / linux / rxvt tilde keys
         {"\x1b[1~", {Ext(71)}}, {"\x1b[7~", {Ext(71)}}, {"\x1b[4~", {Ext(79)}}, {"\x1b[8~", {Ext(79)}},
         {"\x1b[2~", {Ext(82)}}, {"\x1b[3~", {Ext(83)}}, {"\x1b[5~", {Ext(73)}}, {"\x1b[6~", {Ext(81)}},
         // Ctrl forms the field editor uses: xterm modifiers and rxvt
         {"\x1b[1;5D", {Ext(115)}}, {"\x1b[1;5C", {Ext(116)}}, {"\x1b[1;5F", {Ext(117)}},
         {"\x1bOd", {Ext(115)}}, {"\x1bOc", {Ext(116)}}, {"\x1b[8^", {Ext(117)}}, {"\x1b[4;5~", {Ext(117)}},
         // Shift alone gives the plain PC code; Alt its own
         {"\x1b[1;2A", {Ext(72)}}, {"\x1b[a", {Ext(72)}}, {"\x1b[1;3A", {Ext(152)}}, {"\x1b[3;5~", {Ext(147)}},
         {"\x1b[Z", {Ext(15)}}, {"\x1b\t", {Ext(15)}}});
}

TEST(KeyDecoder, FunctionKeysAndTheDiskChangeKey) {
  Check({{"\x1bOP", {Ext(59)}},      {"\x1bOS", {Ext(62)}},       {"\x1b[[A", {Ext(59)}},     {"\x1b[[E", {Ext(63)}},
         {"\x1b[11~", {Ext(59)}},    {"\x1b[15~", {Ext(63)}},     {"\x1b[17~", {Ext(64)}},    {"\x1b[21~", {Ext(68)}},
         {"\x1b[23~", {Ext(133)}},   {"\x1b[24~", {Ext(134)}},    {"\x1b[1;2P", {Ext(84)}},   {"\x1b[1;5P", {Ext(94)}},
         {"\x1b[1;3P", {Ext(104)}},  {"\x1b[21;5~", {Ext(103)}},
         // Ctrl-F4: xterm, xterm's tilde form, rxvt
         {"\x1b[1;5S", {ChangeDisks}}, {"\x1b[14;5~", {ChangeDisks}}, {"\x1b[14^", {ChangeDisks}},
         {"\x1b[1;3S", {Ext(107)}}});
}

TEST(KeyDecoder, AltLettersByScanCodeAndALoneEsc) {
  const std::map<char, int> scan = {{'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22},
                                    {'i', 23}, {'o', 24}, {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33},
                                    {'g', 34}, {'h', 35}, {'j', 36}, {'k', 37}, {'l', 38}, {'z', 44}, {'x', 45},
                                    {'c', 46}, {'v', 47}, {'b', 48}, {'n', 49}, {'m', 50}};
  for (auto [letter, code] : scan) {
    SCOPED_TRACE(letter);
    EXPECT_EQ(Describe(Decode(std::string("\x1b") + letter)), Describe({Ext(code)}));
    EXPECT_EQ(Describe(Decode(std::string("\x1b") + static_cast<char>(letter - 32))), Describe({Ext(code)}));
  }
  Check({{"\x1b", {Ch(27)}},
         {"\x1bO", {Ext(24)}},  // ESC O with nothing after it is Alt-O, not half a sequence
         {"\x1b\x1b", {Ch(27), Ch(27)}},
         {"\x1b\x1b[A", {Ch(27), Ext(72)}},
         {"\x1b\r", {Ch(27), Ch(13)}},
         {"\x1b\x03", {Ch(27), Break}},
         {"\x1b" "1", {Ext(120)}},
         {"\x1b" "0", {Ext(129)}},
         {"\x1b\x7f", {Ext(14)}},
         {"\x1b!", {}}});
}

TEST(KeyDecoder, EscWaitsForTheRestOnlyUntilTimePasses) {
  KeyDecoder d(StandardKeySequences());
  std::vector<DecodedKey> out;
  d.Feed(0x1b, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  d.TimePassed(out);
  EXPECT_EQ(Describe(out), "c27");
  EXPECT_FALSE(d.Pending());
  // After the pause, "[A" are two ordinary characters.
  out.clear();
  d.Feed('[', out);
  d.Feed('A', out);
  EXPECT_EQ(Describe(out), "c91 c65");
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeTheSame) {
  for (std::string seq : {"\x1b[1;5D", "\x1bOP", "\x1b[[B", "\x1b[14^", "\xe2\x96\x88"}) {
    SCOPED_TRACE(testing::PrintToString(seq));
    KeyDecoder whole(StandardKeySequences()), split(StandardKeySequences());
    std::vector<DecodedKey> a = Decode(whole, seq), b;
    for (char c : seq) {
      auto part = Decode(split, std::string(1, c), false);
      b.insert(b.end(), part.begin(), part.end());
      if (b.size() < a.size()) {
        EXPECT_TRUE(split.Pending());
      }
    }
    EXPECT_EQ(Describe(b), Describe(a));
    EXPECT_EQ(a.size(), 1u);
  }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  Check({{"\x1b[99~x", {Ch('x')}},
         {"\x1b[1;5Xy", {Ch('y')}},
         {"\x1b[200~hi", {Ch('h'), Ch('i')}},  // bracketed-paste marker
         {"\x1b[?1;2cz", {Ch('z')}},
         {"\x1bOzq", {Ch('q')}},
         {"\x1b[[Zq", {Ch('q')}},
         {"\x1b[12$", {Ext(85)}},
         // a sequence cut short by a control byte leaves that byte its meaning
         {"\x1b[1;\r", {Ch(13)}},
         {"\x1b[1\x03", {Break}}});
  // A run of parameters beyond any real key is dropped up to its final byte.
  std::string longRun = "\x1b[" + std::string(100, '1') + "~k";
  EXPECT_EQ(Describe(Decode(longRun)), "c107");
}

TEST(KeyDecoder, Utf8CharactersOfTheCodePageBecomeItsBytes) {
  Check({{"\xc3\xa9", {Ch(0x82)}},          // é
         {"\xe2\x96\x88", {Ch(219)}},       // full block
         {"\xc2\xa3", {Ch(0x9c)}},          // pound sign
         {"\xe2\x82\xac", {Ch(256)}},       // euro: not in the code page, a key to refuse
         {"\xf0\x9f\x98\x80z", {Ch(256), Ch('z')}},  // emoji: the same
         {"\xe2\x8c\x82", {Ch(256)}},       // the house glyph is code 127, which is no character
         {"\xff\xfe", {}},                  // stray bytes
         {"\xc3z", {Ch('z')}},              // broken character, next byte kept
         {"\xc3", {}}});                    // cut off by the pause
}

// Malformed sequences are no character, whole: the next byte after them is kept.
TEST(KeyDecoder, OverlongFormsSurrogatesAndValuesPastUnicodeAreNoCharacter) {
  Check({{"\xc0\xafz", {Ch('z')}},               // 2-byte overlong "/"
         {"\xc1\xbfz", {Ch('z')}},               // 2-byte overlong
         {"\xe0\x80\xafz", {Ch('z')}},           // 3-byte overlong "/"
         {"\xe0\x9f\xbfz", {Ch('z')}},           // 3-byte overlong, the largest
         {"\xf0\x80\x80\xafz", {Ch('z')}},       // 4-byte overlong "/"
         {"\xf0\x8f\xbf\xbfz", {Ch('z')}},       // 4-byte overlong, the largest
         {"\xed\xa0\x80z", {Ch('z')}},           // surrogate D800
         {"\xed\xbf\xbfz", {Ch('z')}},           // surrogate DFFF
         {"\xf4\x90\x80\x80z", {Ch('z')}},       // past U+10FFFF
         {"\xe0\xa0\x80", {Ch(256)}},            // U+0800, the first 3-byte character
         {"\xed\x9f\xbf", {Ch(256)}},            // U+D7FF, the last before the surrogates
         {"\xf0\x90\x80\x80", {Ch(256)}},        // U+10000, the first 4-byte character
         {"\xf4\x8f\xbf\xbf", {Ch(256)}}});      // U+10FFFF
}

TEST(KeyDecoder, TerminalDescriptionOverridesAndAdds) {
  std::map<std::string, std::string> caps = {
      {"kf1", "\x1b[[A"}, {"kcuu1", "\x1bOA"}, {"kdch1", "\x7f"},  // plain byte: ignored
      {"kf5", "\x1b[15~"}, {"kf28", "\x1b[40~"}, {"kLFT5", "\x1b[77~"}};
  KeyDecoder d(BuildKeyTable([&](const char* name) -> std::optional<std::string> {
    auto it = caps.find(name);
    if (it == caps.end()) return std::nullopt;
    return it->second;
  }));
  Check({{"\x1b[40~", {ChangeDisks}},
         {"\x1b[77~", {Ext(115)}},
         {"\x1b[[A", {Ext(59)}},
         {"\x7f", {Ch(8)}},
         {"\x1b[3~", {Ext(83)}},
         {"\x1b[1;5S", {ChangeDisks}}},
        &d);
}

TEST(KeyDecoder, RxvtFunctionKeyNumberingKeepsCtrlF4) {
  // rxvt calls Ctrl-F6 its F28; the disk change stays on Ctrl-F4.
  KeyDecoder d(BuildKeyTable([](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "kf28") return "\x1b[17^";
    if (std::string(name) == "kLFT5") return "\x1bOd";
    return std::nullopt;
  }));
  Check({{"\x1b[17^", {Ext(99)}}, {"\x1b[14^", {ChangeDisks}}, {"\x1bOd", {Ext(115)}}}, &d);
}

TEST(KeyDecoder, ResetDropsAHalfSequence) {
  KeyDecoder d(StandardKeySequences());
  std::vector<DecodedKey> out;
  for (char c : std::string("\x1b[1;")) d.Feed(static_cast<std::uint8_t>(c), out);
  d.Reset();
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Describe(Decode(d, "5D")), "c53 c68");
}

}  // namespace
}  // namespace qz9
