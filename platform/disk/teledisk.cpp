// The LZHUF decoder of Teledisk's advanced compression: a 4096-byte ring buffer, matches of
// 3 to 60 bytes, characters and match lengths coded by an adaptive Huffman tree, match
// positions by a fixed code for their upper 6 bits. The tree's shape never depends on the
// input, only the path taken through it, so damaged data gives garbage, never a wild access.
#include "platform/disk/teledisk.h"

#include <array>
#include <cstring>

#include "platform/disk/little_endian.h"

namespace qz9 {

namespace {

constexpr unsigned RingSize = 4096;
constexpr unsigned LongestMatch = 60;
constexpr unsigned Threshold = 2;
constexpr unsigned Symbols = 256 - Threshold + LongestMatch;  // characters and match lengths
constexpr unsigned TableSize = Symbols * 2 - 1;               // nodes of the tree
constexpr unsigned Root = TableSize - 1;
constexpr unsigned MaxFrequency = 0x8000;
constexpr std::size_t HeaderSize = 12;

class BitReader {
 public:
  explicit BitReader(const Bytes& bytes, std::size_t from) : bytes_(bytes), at_(from) {}
  bool AtEnd() const { return at_ >= bytes_.size() && bits_ == 0; }
  // Past the end, zeros.
  unsigned Bit() {
    if (bits_ == 0) {
      buffer_ = at_ < bytes_.size() ? bytes_[at_] : 0;
      ++at_;
      bits_ = 8;
    }
    --bits_;
    return (buffer_ >> bits_) & 1;
  }
  unsigned Byte() {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 1) | Bit();
    return v;
  }

 private:
  const Bytes& bytes_;
  std::size_t at_;
  unsigned buffer_ = 0;
  unsigned bits_ = 0;
};

class AdaptiveTree {
 public:
  AdaptiveTree() {
    for (unsigned i = 0; i < Symbols; ++i) {
      freq_[i] = 1;
      son_[i] = i + TableSize;
      parent_[i + TableSize] = i;
    }
    for (unsigned i = 0, j = Symbols; j <= Root; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    freq_[TableSize] = 0xFFFF;
    parent_[Root] = 0;
  }

  unsigned Decode(BitReader& in) {
    unsigned c = son_[Root];
    while (c < TableSize) c = son_[c + in.Bit()];
    c -= TableSize;
    Update(c);
    return c;
  }

 private:
  // Halves the frequencies and rebuilds the tree when the root's count gets too large.
  void Rebuild() {
    unsigned j = 0;
    for (unsigned i = 0; i < TableSize; ++i) {
      if (son_[i] >= TableSize) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (unsigned i = 0, k = Symbols; k < TableSize; i += 2, ++k) {
      unsigned f = freq_[i] + freq_[i + 1];
      freq_[k] = f;
      unsigned at = k;
      while (f < freq_[at - 1]) --at;
      for (unsigned m = k; m > at; --m) {
        freq_[m] = freq_[m - 1];
        son_[m] = son_[m - 1];
      }
      freq_[at] = f;
      son_[at] = i;
    }
    for (unsigned i = 0; i < TableSize; ++i) {
      unsigned k = son_[i];
      if (k >= TableSize) parent_[k] = i;
      else parent_[k] = parent_[k + 1] = i;
    }
  }

  void Update(unsigned c) {
    if (freq_[Root] == MaxFrequency) Rebuild();
    c = parent_[c + TableSize];
    do {
      unsigned k = ++freq_[c];
      unsigned l = c + 1;
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = k;
        unsigned i = son_[c];
        parent_[i] = l;
        if (i < TableSize) parent_[i + 1] = l;
        unsigned j = son_[l];
        son_[l] = i;
        parent_[j] = c;
        if (j < TableSize) parent_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
      c = parent_[c];
    } while (c != 0);
  }

  std::array<unsigned, TableSize + 1> freq_{};
  std::array<unsigned, TableSize + Symbols> parent_{};
  std::array<unsigned, TableSize> son_{};
};

// The fixed code of a match position's upper 6 bits: 1 value of 3 bits, 3 of 4, 8 of 5,
// 12 of 6, 24 of 7 and 16 of 8. From the first byte of the code, the value and the length.
struct PositionCodes {
  std::array<std::uint8_t, 256> value{}, length{};
  PositionCodes() {
    const unsigned counts[] = {1, 3, 8, 12, 24, 16};
    unsigned byte = 0, v = 0;
    for (unsigned len = 3; len <= 8; ++len) {
      for (unsigned n = 0; n < counts[len - 3]; ++n, ++v) {
        for (unsigned k = 0; k < (256u >> len); ++k, ++byte) {
          value[byte] = static_cast<std::uint8_t>(v);
          length[byte] = static_cast<std::uint8_t>(len);
        }
      }
    }
  }
};

unsigned DecodePosition(BitReader& in) {
  static const PositionCodes codes;
  unsigned i = in.Byte();
  unsigned upper = codes.value[i];
  for (unsigned j = codes.length[i] - 2; j > 0; --j) i = (i << 1) | in.Bit();
  return (upper << 6) | (i & 0x3F);
}

}  // namespace

std::uint16_t TeleDiskCrc(const std::uint8_t* data, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<unsigned>(data[i]) << 8;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? ((crc << 1) ^ 0xA097) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

std::optional<Bytes> ExpandAdvancedTeleDisk(const Bytes& image, std::size_t limit, std::string& problem) {
  if (image.size() < HeaderSize || image[0] != 't' || image[1] != 'd') {
    problem = "its Teledisk header is missing";
    return std::nullopt;
  }
  if (TeleDiskCrc(image.data(), 10) != Le16(image.data() + 10)) {
    problem = "its Teledisk header is damaged";
    return std::nullopt;
  }
  Bytes out(image.begin(), image.begin() + HeaderSize);
  out[0] = 'T', out[1] = 'D';
  Put16(out.data() + 10, TeleDiskCrc(out.data(), 10));

  std::array<std::uint8_t, RingSize> ring;
  ring.fill(' ');
  unsigned r = RingSize - LongestMatch;
  AdaptiveTree tree;
  BitReader in(image, HeaderSize);
  auto put = [&](std::uint8_t byte) {
    out.push_back(byte);
    ring[r] = byte;
    r = (r + 1) % RingSize;
  };
  while (!in.AtEnd()) {
    unsigned c = tree.Decode(in);
    if (c < 256) {
      put(static_cast<std::uint8_t>(c));
    } else {
      unsigned from = (r - DecodePosition(in) - 1) % RingSize;
      unsigned length = c - 255 + Threshold;
      for (unsigned k = 0; k < length; ++k) put(ring[(from + k) % RingSize]);
    }
    if (out.size() > limit + HeaderSize) {
      problem = "it unpacks to more than " + std::to_string(limit >> 20) + " MB, more than any diskette holds";
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace qz9
