// SHA-256 through OpenSSL's EVP interface.
#include "platform/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qz9 {

// Computes SHA-256 in an OpenSSL context kept behind State, so the header needs no OpenSSL types.
// The constructor starts the digest, Add feeds it in pieces, and Hex finalises it. Hex is
// therefore called once, after the last Add; Sha256Hex runs that whole sequence for one buffer.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::Add(const void* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(state_->context, data, size);
}

std::string Sha256::Hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest, &length);
  return HexText(digest, length);
}

std::string Sha256Hex(const void* data, std::size_t size) {
  Sha256 h;
  h.Add(data, size);
  return h.Hex();
}

std::string HexText(const unsigned char* bytes, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High four bits first, so 0xA7 becomes "a7".
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

}  // namespace qz9
