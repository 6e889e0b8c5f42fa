// Checksums of file bytes as they stream: CRC32 (zlib's) and SHA-256, SHA-1 and MD5 (OpenSSL's
// libcrypto), as lower-case hex text, the form collectors publish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qz9 {

// Lower-case hex of bytes.
std::string HexOf(const std::uint8_t* bytes, std::size_t count);
// A CRC32 as its 8 lower-case hex digits.
std::string Crc32Hex(std::uint32_t crc);

class StreamHash {
 public:
  enum Digests : unsigned { Sha256 = 1, Sha1 = 2, Md5 = 4 };
  // Which digests beside the CRC32 are taken.
  explicit StreamHash(unsigned digests = Sha256);
  ~StreamHash();
  StreamHash(const StreamHash&) = delete;
  StreamHash& operator=(const StreamHash&) = delete;

  void Update(const void* data, std::size_t size);
  // Ends the digests; the texts are empty for digests not taken. Update is no more used after.
  void Finish();

  std::uint64_t Bytes() const { return bytes_; }
  std::uint32_t Crc32() const { return crc_; }
  const std::string& Sha256Hex() const { return sha256_; }
  const std::string& Sha1Hex() const { return sha1_; }
  const std::string& Md5Hex() const { return md5_; }

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
  std::uint32_t crc_ = 0;
  std::uint64_t bytes_ = 0;
  std::string sha256_, sha1_, md5_;
};

// zlib's CRC32 carried on from crc (0 to start) over more bytes.
std::uint32_t Crc32Of(std::uint32_t crc, const void* data, std::size_t size);

// CRC-16 as ARC, Zoo and LHA keep it for a member (polynomial 0xA001 reflected, starting
// from 0), carried on from crc over more bytes.
std::uint16_t Crc16Arc(std::uint16_t crc, const void* data, std::size_t size);

// SHA-256 of bytes, lower-case hex.
std::string Sha256Of(const void* data, std::size_t size);

}  // namespace qz9
