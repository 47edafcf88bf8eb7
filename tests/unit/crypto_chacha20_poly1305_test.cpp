/*
 * Runs the ChaCha20-Poly1305 wrappers through published vectors, then through an empty message and
 * one example of each refusal. Sealed data is a single buffer, ciphertext first and tag last, in
 * both tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/chacha20_poly1305.h"
#include "unit/crypto_test_support.h"

namespace quillory::crypto {
namespace {

using test::concat;
using test::same;
using test::unhex;
using Bytes = std::vector<std::uint8_t>;

// Invalid vectors include nonces of other lengths than 12 bytes, which the
// wrapper refuses in both directions.
TEST(CryptoChaCha20Poly1305, WycheproofVectors) {
  test::run_wycheproof(
      "chacha20_poly1305_test.json", [](const auto&, const auto& t) -> std::string {
        const Bytes key = unhex(t["key"]), iv = unhex(t["iv"]), aad = unhex(t["aad"]);
        const Bytes msg = unhex(t["msg"]);
        const Bytes sealed = concat(unhex(t["ct"]), unhex(t["tag"]));
        // Both directions run before the result is looked at, because invalid vectors put a
        // condition on encryption too.
        auto opened = chacha20_poly1305_decrypt(key, iv, sealed, aad);
        auto enc = chacha20_poly1305_encrypt(key, iv, msg, aad);
        if (t["result"] == "valid") {
          if (!enc) return "encrypt: " + enc.error();
          if (!same(*enc, sealed)) return "ciphertext differs";
          if (!opened) return "decrypt: " + opened.error();
          if (!same(opened->span(), msg)) return "plaintext differs";
          return "";
        }
        if (opened) return "invalid ciphertext was opened";
        // Encryption is judged only when the nonce length is wrong. An invalid vector with a
        // 12-byte nonce may have just an altered tag, and encrypting its message then rightly
        // succeeds.
        if (iv.size() != 12 && enc) return "nonce of " + std::to_string(iv.size()) + " bytes used";
        return "";
      });
}

TEST(CryptoChaCha20Poly1305, ErrorsAndEmptyMessage) {
  const Bytes key(32, 5), nonce(12, 6);
  auto sealed = chacha20_poly1305_encrypt(key, nonce, {});
  ASSERT_TRUE(sealed);
  ASSERT_EQ(sealed->size(), 16u);
  auto opened = chacha20_poly1305_decrypt(key, nonce, *sealed);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->empty());

  EXPECT_EQ(test::error_of(chacha20_poly1305_encrypt(Bytes(31, 0), nonce, {})),
            "invalid key length");
  EXPECT_EQ(test::error_of(chacha20_poly1305_decrypt(key, Bytes(8, 0), *sealed)),
            "invalid nonce length");
  // Ten bytes cannot hold the 16-byte tag, so this is reported as a length error and not as a
  // failed decryption.
  EXPECT_EQ(test::error_of(chacha20_poly1305_decrypt(key, nonce, Bytes(10, 0))),
            "ciphertext too short");
  Bytes forged = *sealed;
  // Flipping a bit in the last tag byte keeps the length at 16, so the refusal has to come from
  // authentication.
  forged.back() ^= 0x80;
  EXPECT_EQ(test::error_of(chacha20_poly1305_decrypt(key, nonce, forged)), "decryption failed");
}

}  // namespace
}  // namespace quillory::crypto
