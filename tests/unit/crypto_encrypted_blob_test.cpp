/*
 * Tests sealing a secret into a self-contained blob and opening it again, plus the random source
 * that supplies keys and nonces. A blob is a 12-byte nonce, the ciphertext and a 16-byte tag, and
 * the tests check that layout, then damage it by flipping bits, cutting it short or using another
 * key. Blobs too short for nonce and tag get a different error from those that fail
 * authentication.
 */
#include <gtest/gtest.h>

#include <vector>

#include "crypto/aes_gcm.h"
#include "crypto/encrypted_blob.h"
#include "crypto/random.h"
#include "unit/crypto_test_support.h"

namespace quillory::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture for each test, so every test gets its own random key and seed
// and no expectation may depend on their values.
class CryptoEncryptedBlob : public ::testing::Test {
 protected:
  util::SecretBytes key = random_key32();
  util::SecretBytes seed = random_secret(32);
};

TEST_F(CryptoEncryptedBlob, RoundTripHasNonceThenCiphertextThenTag) {
  auto blob = seal_blob(key.span(), seed.span());
  ASSERT_TRUE(blob) << blob.error();
  // 12 bytes of nonce, 32 of ciphertext and 16 of tag add up to 60.
  ASSERT_EQ(blob->size(), 60u);  // a sealed 32-byte seed
  auto opened = open_blob(key.span(), *blob);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, seed);

  // The layout is the plain AES-256-GCM output behind its nonce.
  const std::span<const std::uint8_t> all(*blob);
  auto direct = aes256_gcm_decrypt(key.span(), all.first(12), all.subspan(12));
  ASSERT_TRUE(direct);
  EXPECT_EQ(*direct, seed);

  // A fresh nonce every time: the same plaintext never seals the same way.
  auto again = seal_blob(key.span(), seed.span());
  ASSERT_TRUE(again);
  EXPECT_NE(Bytes(blob->begin(), blob->begin() + 12), Bytes(again->begin(), again->begin() + 12));
  EXPECT_NE(*blob, *again);
}

TEST_F(CryptoEncryptedBlob, EmptyPlaintextRoundTrips) {
  auto blob = seal_blob(key.span(), {});
  ASSERT_TRUE(blob);
  // With nothing to encrypt, the nonce and tag are all that is left.
  EXPECT_EQ(blob->size(), kBlobOverhead);
  auto opened = open_blob(key.span(), *blob);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->empty());
}

TEST_F(CryptoEncryptedBlob, AnyFlippedBitIsRefused) {
  const Bytes blob = *seal_blob(key.span(), seed.span());
  // Walks all 60 bytes: 0 to 11 are nonce, 12 to 43 ciphertext and 44 to 59 tag. Trying the lowest
  // and highest bit of each gives 120 attempts.
  for (std::size_t i = 0; i < blob.size(); ++i) {
    for (std::uint8_t bit : {0x01, 0x80}) {
      // A new copy each time keeps the damage to a single bit; flips would otherwise pile up.
      Bytes tampered = blob;
      tampered[i] ^= bit;
      auto opened = open_blob(key.span(), tampered);
      ASSERT_FALSE(opened) << "byte " << i;
      EXPECT_EQ(test::error_of(opened), "decryption failed") << "byte " << i;
    }
  }
}

TEST_F(CryptoEncryptedBlob, ShortBlobsAreRefused) {
  const Bytes blob = *seal_blob(key.span(), seed.span());
  // The sizes sit around the boundaries: 11 and 12 around the nonce, and 27 one below the 28-byte
  // minimum.
  for (std::size_t size : {0u, 1u, 11u, 12u, 27u}) {
    auto opened = open_blob(key.span(), std::span(blob).first(size));
    ASSERT_FALSE(opened) << size;
    EXPECT_EQ(test::error_of(opened), "encrypted blob too short") << size;
  }
  // Long enough to hold nonce and tag, but cut from a longer blob.
  for (std::size_t size : {28u, 59u}) {
    // At 28 bytes the last 16 are really the start of the ciphertext but get read as the tag; at
    // 59 only the final tag byte is gone.
    auto opened = open_blob(key.span(), std::span(blob).first(size));
    ASSERT_FALSE(opened) << size;
    EXPECT_EQ(test::error_of(opened), "decryption failed") << size;
  }
}

TEST_F(CryptoEncryptedBlob, WrongKeyIsRefused) {
  const Bytes blob = *seal_blob(key.span(), seed.span());
  const util::SecretBytes other = random_key32();
  EXPECT_EQ(test::error_of(open_blob(other.span(), blob)), "decryption failed");
  EXPECT_EQ(test::error_of(open_blob(std::span(key.span()).first(31), blob)), "invalid key length");
  // Sixteen bytes would be a proper AES-128 key, but blobs take 32-byte keys only.
  EXPECT_EQ(test::error_of(seal_blob(std::span(key.span()).first(16), seed.span())),
            "invalid key length");
}

TEST(CryptoRandom, FillsAndDiffers) {
  // Catches a generator that returns zeros or repeats itself; the output's
  // quality is OpenSSL's business.
  std::vector<std::uint8_t> a(4096), b(4096);
  random_bytes(a);
  random_bytes(b);
  // Two buffers of 4096 random bytes have no realistic chance of matching, so this does not make
  // the test flaky.
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::vector<std::uint8_t>(4096, 0));
  EXPECT_NE(random_nonce(), random_nonce());
  EXPECT_EQ(random_key32().size(), 32u);
  EXPECT_FALSE(random_key32() == random_key32());
  random_bytes({});  // an empty request is fine
}

}  // namespace
}  // namespace quillory::crypto
