#include "crypto/hmac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "memory/constant_time.h"

namespace quillory::crypto {
namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "quillory: OpenSSL HMAC failed (%s)\n", what);
  std::abort();
}

// Fetched once and kept for the life of the process; EVP_MAC objects are
// shareable between threads, their contexts are not (one per call).
EVP_MAC* hmac_algorithm() {
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  if (mac == nullptr) die("fetch");
  return mac;
}

struct MacCtxFree {
  void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};

}  // namespace

util::SecretBytes hmac_sha256(std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> data) {
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(hmac_algorithm()));
  if (!ctx) die("context");
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end()};
  // An empty key is a valid HMAC key; EVP_MAC_init only treats a null
  // pointer as "keep the previous key", so always hand it a real one.
  static const std::uint8_t kEmpty = 0;
  if (EVP_MAC_init(ctx.get(), key.empty() ? &kEmpty : key.data(), key.size(), params) != 1) {
    die("init");
  }
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  while (!data.empty()) {
    const std::size_t chunk = std::min(data.size(), kChunk);
    if (EVP_MAC_update(ctx.get(), data.data(), chunk) != 1) die("update");
    data = data.subspan(chunk);
  }
  util::SecretBytes out(kHmacSha256Size);
  std::size_t out_len = 0;
  if (EVP_MAC_final(ctx.get(), out.data(), &out_len, out.size()) != 1 ||
      out_len != kHmacSha256Size) {
    die("final");
  }
  return out;
}

bool hmac_sha256_verify(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                        std::span<const std::uint8_t> tag) {
  if (tag.size() != kHmacSha256Size) return false;
  const util::SecretBytes expected = hmac_sha256(key, data);
  return memory::constant_time_equal(expected.span(), tag);
}

}  // namespace quillory::crypto
