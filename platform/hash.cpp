// Streaming checksums over zlib's crc32 and libcrypto's EVP digests. libcrypto (the largest
// library of the programs, thousands of relocations) is loaded when the first digest is
// taken, never before main; its functions are called through one table typed from its header.
#include "platform/hash.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/shared_library.h"

namespace qz9 {

namespace {

#define QZ9_LIBCRYPTO_FUNCTIONS(X)                                                                \
  X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_DigestFinal_ex) \
  X(EVP_sha256) X(EVP_sha1) X(EVP_md5)

struct Libcrypto {
  QZ9_LIBCRYPTO_FUNCTIONS(QZ9_FUNCTION_POINTER)
};

// libcrypto's functions. A digest asked for is never left out: without the library (a broken
// installation, as if the loader had refused to start the program) the program stops, saying
// which package holds it, as a crash does (the terminal given back).
const Libcrypto& Crypto() {
  static LazyApi<Libcrypto> library("libcrypto.so.3", "libssl3",
                                    [](Libcrypto& a, SharedLibrary& l) { QZ9_LIBCRYPTO_FUNCTIONS(QZ9_RESOLVE_FUNCTION) });
  std::string problem;
  const Libcrypto* api = library.Get(problem);
  if (!api) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return *api;
}

const EVP_MD* DigestAt(const Libcrypto& c, std::size_t i) {
  return i == 0 ? c.EVP_sha256() : i == 1 ? c.EVP_sha1() : c.EVP_md5();
}

}  // namespace

struct StreamHash::Contexts {
  const Libcrypto* crypto = nullptr;  // looked up once, when a digest is asked for
  std::array<EVP_MD_CTX*, 3> ctx{};   // SHA-256, SHA-1, MD5
  ~Contexts() {
    for (EVP_MD_CTX* c : ctx)
      if (c) crypto->EVP_MD_CTX_free(c);
  }
};

std::string HexOf(const std::uint8_t* bytes, std::size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::uint32_t Crc32Of(std::uint32_t crc, const void* data, std::size_t size) {
  auto p = static_cast<const Bytef*>(data);
  // zlib takes at most a uInt at a time.
  for (std::size_t done = 0; done < size;) {
    std::size_t part = std::min<std::size_t>(size - done, 1u << 30);
    crc = static_cast<std::uint32_t>(::crc32(crc, p + done, static_cast<uInt>(part)));
    done += part;
  }
  return crc;
}

std::uint16_t Crc16Arc(std::uint16_t crc, const void* data, std::size_t size) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
      t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  const auto* b = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ b[i]) & 0xFF]);
  return crc;
}

std::string Crc32Hex(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

StreamHash::StreamHash(unsigned digests) : contexts_(std::make_unique<Contexts>()) {
  crc_ = static_cast<std::uint32_t>(::crc32(0L, Z_NULL, 0));
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(digests & (1u << i))) continue;
    if (!contexts_->crypto) contexts_->crypto = &Crypto();
    const Libcrypto& crypto = *contexts_->crypto;
    EVP_MD_CTX* c = crypto.EVP_MD_CTX_new();
    if (c && crypto.EVP_DigestInit_ex(c, DigestAt(crypto, i), nullptr) != 1) {
      crypto.EVP_MD_CTX_free(c);
      c = nullptr;
    }
    contexts_->ctx[i] = c;
  }
}

StreamHash::~StreamHash() = default;

void StreamHash::Update(const void* data, std::size_t size) {
  bytes_ += size;
  crc_ = Crc32Of(crc_, data, size);
  for (EVP_MD_CTX* c : contexts_->ctx)
    if (c) contexts_->crypto->EVP_DigestUpdate(c, data, size);
}

void StreamHash::Finish() {
  std::string* texts[3] = {&sha256_, &sha1_, &md5_};
  for (std::size_t i = 0; i < 3; ++i) {
    EVP_MD_CTX*& c = contexts_->ctx[i];
    if (!c) continue;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (contexts_->crypto->EVP_DigestFinal_ex(c, digest, &length) == 1) *texts[i] = HexOf(digest, length);
    contexts_->crypto->EVP_MD_CTX_free(c);
    c = nullptr;
  }
}

std::string Sha256Of(const void* data, std::size_t size) {
  StreamHash h;
  h.Update(data, size);
  h.Finish();
  return h.Sha256Hex();
}

}  // namespace qz9
