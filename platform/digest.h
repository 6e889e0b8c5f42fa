// Checksums of bytes as lower-case hex text: SHA-256 through OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz9 {

// A SHA-256 fed in pieces; Hex() ends it and gives the 64 hex digits.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(const void* data, std::size_t size);
  void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
  std::string Hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The SHA-256 of bytes, 64 lower-case hex digits.
std::string Sha256Hex(const void* data, std::size_t size);
inline std::string Sha256Hex(std::string_view bytes) { return Sha256Hex(bytes.data(), bytes.size()); }

// Bytes as lower-case hex text, two digits a byte.
std::string HexText(const unsigned char* bytes, std::size_t size);

}  // namespace qz9
