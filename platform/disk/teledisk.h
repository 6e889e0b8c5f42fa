// Teledisk images with "advanced compression": everything after the 12-byte header is one
// LZSS stream with adaptive Huffman codes (the LZHUF method). Unpacked here, in memory, into
// the plain Teledisk image that libdsk reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace qz9 {

// The CRC of Teledisk headers (polynomial 0xA097, starting from 0).
std::uint16_t TeleDiskCrc(const std::uint8_t* data, std::size_t size);

// The plain ("TD") image of an advanced-compression ("td") one; nothing, with the reason in
// problem, when the header is damaged or the stream unpacks to more than limit bytes.
std::optional<Bytes> ExpandAdvancedTeleDisk(const Bytes& image, std::size_t limit, std::string& problem);

}  // namespace qz9
