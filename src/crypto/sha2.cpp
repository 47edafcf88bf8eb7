/*
 * Hashes a byte span or string view in one call, with the public overloads sharing one template
 * that checks OpenSSL's result.
 */
#include "crypto/sha2.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace quillory::crypto {
namespace {

// N must be the digest length of `md`, 32 or 64 here: EVP_Digest writes the full digest into `out`
// before out_len can be compared.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* md, const void* data, std::size_t size) {
  // An empty view may carry a null pointer; this supplies a real address, and with size 0 the byte
  // is not read.
  static const std::uint8_t kEmpty = 0;
  std::array<std::uint8_t, N> out;
  unsigned int out_len = 0;
  if (EVP_Digest(size == 0 ? &kEmpty : data, size, out.data(), &out_len, md, nullptr) != 1 ||
      out_len != N) {
    std::fputs("quillory: OpenSSL digest failed\n", stderr);
    std::abort();
  }
  return out;
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data) {
  return digest<32>(EVP_sha256(), data.data(), data.size());
}
std::array<std::uint8_t, 32> sha256(std::string_view data) {
  return digest<32>(EVP_sha256(), data.data(), data.size());
}
std::array<std::uint8_t, 64> sha512(std::span<const std::uint8_t> data) {
  return digest<64>(EVP_sha512(), data.data(), data.size());
}
std::array<std::uint8_t, 64> sha512(std::string_view data) {
  return digest<64>(EVP_sha512(), data.data(), data.size());
}

}  // namespace quillory::crypto
