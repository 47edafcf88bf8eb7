#include "crypto/hkdf.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

namespace quillory::crypto {
namespace {

struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

// Fetched once for the life of the process; the algorithm object is
// shareable between threads, a context is made per call.
EVP_KDF* hkdf_algorithm() {
  static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
  return kdf;
}

// OSSL_PARAM wants non-const pointers; OpenSSL copies and never writes them.
OSSL_PARAM octets(const char* name, std::span<const std::uint8_t> bytes) {
  static std::uint8_t empty = 0;
  return OSSL_PARAM_construct_octet_string(
      name, bytes.empty() ? &empty : const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

std::expected<util::SecretBytes, std::string> hkdf_sha256(std::span<const std::uint8_t> ikm,
                                                          std::span<const std::uint8_t> salt,
                                                          std::span<const std::uint8_t> info,
                                                          std::size_t length) {
  if (length == 0 || length > kHkdfSha256MaxOutput) {
    return std::unexpected("invalid hkdf output length");
  }
  EVP_KDF* kdf = hkdf_algorithm();
  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(kdf ? EVP_KDF_CTX_new(kdf) : nullptr);
  if (!ctx) {
    ERR_clear_error();
    return std::unexpected("hkdf failed");
  }
  char digest_name[] = "SHA256";
  OSSL_PARAM params[5];
  std::size_t n = 0;
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest_name, 0);
  params[n++] = octets(OSSL_KDF_PARAM_KEY, ikm);
  // Without a salt parameter OpenSSL uses the zero-length salt, which HMAC
  // pads to the same 32 zero bytes RFC 5869 specifies.
  if (!salt.empty()) params[n++] = octets(OSSL_KDF_PARAM_SALT, salt);
  params[n++] = octets(OSSL_KDF_PARAM_INFO, info);
  params[n] = OSSL_PARAM_construct_end();

  util::SecretBytes out(length);
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) {
    ERR_clear_error();
    return std::unexpected("hkdf failed");
  }
  return out;
}

}  // namespace quillory::crypto
