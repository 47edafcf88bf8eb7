/*
 * Checks the AES-GCM wrappers against published test vectors and then against hand-made edge
 * cases. The vector test hands run_wycheproof a callback that returns an empty string on agreement
 * or a short reason, so one run can report several disagreeing vectors. The remaining tests fix a
 * key and nonce, vary one input at a time, and pin the exact error text that comes back through
 * test::error_of.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/aes_gcm.h"
#include "crypto/encrypted_blob.h"
#include "unit/crypto_test_support.h"

namespace quillory::crypto {
namespace {

using test::concat;
using test::same;
using test::unhex;
using Bytes = std::vector<std::uint8_t>;

// Every vector goes through the any-shape entry points; those with the
// program's own shape (32-byte key, 12-byte nonce, 16-byte tag) also go
// through aes256_gcm_* and, without associated data, through open_blob.
TEST(CryptoAesGcm, WycheproofVectors) {
  // The return type is spelled out because the returns mix string literals with std::string sums,
  // which lambda return type deduction would reject.
  test::run_wycheproof("aes_gcm_test.json", [](const auto& group, const auto& t) -> std::string {
    const Bytes key = unhex(t["key"]), iv = unhex(t["iv"]), aad = unhex(t["aad"]);
    const Bytes msg = unhex(t["msg"]);
    // The vectors hold ciphertext and tag apart, while the wrappers take and return one buffer
    // with the tag at the end.
    const Bytes sealed = concat(unhex(t["ct"]), unhex(t["tag"]));
    // The vector file counts tags in bits and the wrappers in bytes, so 128 becomes 16.
    const std::size_t tag_size = group["tagSize"].template get<std::size_t>() / 8;
    const bool valid = t["result"] == "valid";

    // OpenSSL keeps at most 128 bytes of GCM nonce, so the wrapper refuses
    // longer ones outright (the file's 257-byte nonce) rather than
    // processing something else.
    if (iv.size() > 128) {
      // Either call succeeding is a failure here, whatever result the vector itself carries.
      if (aes_gcm_encrypt_any(key, iv, msg, aad, tag_size) ||
          aes_gcm_decrypt_any(key, iv, sealed, aad, tag_size)) {
        return "nonce longer than 128 bytes was not refused";
      }
      return "";
    }

    // Decryption runs for valid and invalid vectors alike, as both branches below judge it.
    // Encryption is compared only for valid ones, since an invalid vector's message need not
    // belong to its altered ciphertext or tag.
    auto opened = aes_gcm_decrypt_any(key, iv, sealed, aad, tag_size);
    if (valid) {
      auto enc = aes_gcm_encrypt_any(key, iv, msg, aad, tag_size);
      if (!enc) return "encrypt: " + enc.error();
      if (!same(*enc, sealed)) return "ciphertext differs";
      if (!opened) return "decrypt: " + opened.error();
      if (!same(opened->span(), msg)) return "plaintext differs";
    } else if (opened) {
      return "invalid ciphertext was opened";
    }

    if (key.size() == 32 && iv.size() == 12 && tag_size == 16) {
      auto dec = aes256_gcm_decrypt(key, iv, sealed, aad);
      // One comparison covers both directions: a valid vector refused and an invalid one opened.
      // Past it, a valid vector implies that dec holds a value, which the plaintext check below
      // relies on.
      if (dec.has_value() != valid) return "aes256_gcm_decrypt disagrees";
      if (valid) {
        auto enc = aes256_gcm_encrypt(key, iv, msg, aad);
        if (!enc || !same(*enc, sealed)) return "aes256_gcm_encrypt disagrees";
        if (!same(dec->span(), msg)) return "aes256_gcm_decrypt plaintext differs";
      }
      // open_blob has no parameter for associated data, so only vectors without it can be
      // replayed. The nonce goes in front because that is where a blob carries it.
      if (aad.empty() && open_blob(key, concat(iv, sealed)).has_value() != valid) {
        return "open_blob disagrees";
      }
    }
    return "";
  });
}

TEST(CryptoAesGcm, RefusesWrongKeyAndNonceLengths) {
  const Bytes key(32, 7), nonce(12, 1), text{1, 2, 3};
  const Bytes sealed = *aes256_gcm_encrypt(key, nonce, text);
  struct Case {
    std::size_t key_size, nonce_size;
    const char* error;
  };
  // 16- and 24-byte keys are valid AES keys but not the program's shape.
  for (const Case& c : {Case{0, 12, "invalid key length"}, Case{16, 12, "invalid key length"},
                        Case{24, 12, "invalid key length"}, Case{33, 12, "invalid key length"},
                        Case{32, 0, "invalid nonce length"}, Case{32, 11, "invalid nonce length"},
                        Case{32, 16, "invalid nonce length"}}) {
    // The fill bytes repeat those of the good key and nonce, so length is the only difference.
    // Case{32, 11} is the working call with its nonce one byte short.
    const Bytes k(c.key_size, 7), n(c.nonce_size, 1);
    auto enc = aes256_gcm_encrypt(k, n, text);
    auto dec = aes256_gcm_decrypt(k, n, sealed);
    ASSERT_FALSE(enc) << c.key_size << "/" << c.nonce_size;
    ASSERT_FALSE(dec) << c.key_size << "/" << c.nonce_size;
    EXPECT_EQ(test::error_of(enc), c.error);
    EXPECT_EQ(test::error_of(dec), c.error);
  }
}

TEST(CryptoAesGcm, EmptyPlaintextIsTagAlone) {
  const Bytes key(32, 9), nonce(12, 3);
  auto sealed = aes256_gcm_encrypt(key, nonce, {});
  ASSERT_TRUE(sealed);
  // GCM ciphertext is as long as its plaintext, so zero bytes in leave just the tag.
  EXPECT_EQ(sealed->size(), kAeadTagSize);
  auto opened = aes256_gcm_decrypt(key, nonce, *sealed);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->empty());
}

TEST(CryptoAesGcm, AuthenticationFailuresShareOneText) {
  const Bytes key(32, 9), nonce(12, 3), aad{'h', 'd', 'r'}, text{'s', 'e', 'c', 'r', 'e', 't'};
  const Bytes sealed = *aes256_gcm_encrypt(key, nonce, text, aad);
  // The untouched inputs must open first; otherwise the refusals below could not be put down to
  // the one thing each of them changes.
  ASSERT_TRUE(aes256_gcm_decrypt(key, nonce, sealed, aad));

  Bytes other_key = key;
  other_key[31] ^= 1;
  Bytes other_nonce = nonce;
  other_nonce[0] ^= 1;
  // Six bytes of text and a 16-byte tag make 22, cut here to 21. That still has room for a tag, so
  // it must fail authentication, whereas the 15-byte buffer further down fails on length.
  const Bytes truncated(sealed.begin(), sealed.end() - 1);
  EXPECT_EQ(test::error_of(aes256_gcm_decrypt(other_key, nonce, sealed, aad)), "decryption failed");
  EXPECT_EQ(test::error_of(aes256_gcm_decrypt(key, other_nonce, sealed, aad)), "decryption failed");
  EXPECT_EQ(test::error_of(aes256_gcm_decrypt(key, nonce, sealed)),
            "decryption failed");  // aad dropped
  EXPECT_EQ(test::error_of(aes256_gcm_decrypt(key, nonce, truncated, aad)), "decryption failed");
  EXPECT_EQ(test::error_of(aes256_gcm_decrypt(key, nonce, Bytes(15, 0), aad)),
            "ciphertext too short");
}

TEST(CryptoAesGcm, AnyShapeRefusesUnsupportedSizes) {
  const Bytes msg{1};
  EXPECT_EQ(test::error_of(aes_gcm_encrypt_any(Bytes(20, 0), Bytes(12, 0), msg, {}, 16)),
            "invalid key length");
  EXPECT_EQ(test::error_of(aes_gcm_encrypt_any(Bytes(16, 0), Bytes(129, 0), msg, {}, 16)),
            "invalid nonce length");
  // Eleven is refused although 8 is accepted below, so the rule is not a plain minimum and
  // maximum. Seventeen is one more than the full 16-byte tag.
  for (std::size_t tag : {0u, 1u, 7u, 11u, 17u}) {
    EXPECT_EQ(test::error_of(aes_gcm_encrypt_any(Bytes(16, 0), Bytes(12, 0), msg, {}, tag)),
              "invalid tag length")
        << tag;
  }
  // A short tag round-trips at its own length.
  auto sealed = aes_gcm_encrypt_any(Bytes(16, 0), Bytes(12, 0), msg, {}, 8);
  ASSERT_TRUE(sealed);
  // One message byte plus an 8-byte tag. The output does not record the tag length, so decryption
  // has to be given 8 again.
  EXPECT_EQ(sealed->size(), 9u);
  EXPECT_TRUE(aes_gcm_decrypt_any(Bytes(16, 0), Bytes(12, 0), *sealed, {}, 8));
}

}  // namespace
}  // namespace quillory::crypto
