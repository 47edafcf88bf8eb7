/*
 * Covers Ed25519 signing, verification, key derivation from a seed and public key validation.
 * Published vectors and an RFC example pin the exact bytes, while freshly generated keys are used
 * for round trips and refusals. Wrong lengths, mismatched signatures and unusable public keys each
 * have their own error text, and the tests tell them apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/ed25519.h"
#include "unit/crypto_test_support.h"
#include "util/hex.h"

namespace quillory::crypto {
namespace {

using test::unhex;
using Bytes = std::vector<std::uint8_t>;

// Dereferences the decoded result without a check, so it is only for well-formed literals in this
// file; vector fields go through unhex, which records a test failure on bad input.
Bytes hex(std::string_view text) { return *util::hex_decode(text); }

TEST(CryptoEd25519, WycheproofVectors) {
  test::run_wycheproof("ed25519_test.json", [](const auto& group, const auto& t) -> std::string {
    // The public key belongs to the group, and the tests in that group share it.
    const Bytes pk = unhex(group["publicKey"]["pk"]);
    auto verified = ed25519_verify(pk, unhex(t["msg"]), unhex(t["sig"]));
    if (t["result"] == "valid")
      return verified ? "" : "valid signature refused: " + verified.error();
    return verified ? "invalid signature accepted" : "";
  });
}

// RFC 8032, section 7.1, TEST 1.
TEST(CryptoEd25519, Rfc8032KnownAnswer) {
  const Bytes seed = hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  auto key = Ed25519SigningKey::from_seed(seed);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(util::hex_encode(key->public_key()),
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  // The standalone derivation and the key object must agree on the public key for one seed.
  EXPECT_EQ(util::hex_encode(*ed25519_public_key_from_seed(seed)),
            util::hex_encode(key->public_key()));
  EXPECT_TRUE(test::same(key->seed(), seed));
  // TEST 1 signs an empty message. Ed25519 uses no randomness when signing, so the whole 64-byte
  // signature can be compared with a constant.
  EXPECT_EQ(util::hex_encode(key->sign(std::string_view{})),
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bac"
            "c61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
}

TEST(CryptoEd25519, SignVerifyAndRefusals) {
  const Ed25519SigningKey key = Ed25519SigningKey::generate();
  const Ed25519SigningKey copy = key.clone();
  // Adjacent literals join without separators, so the signed text is one run:
  // ephemeralidentity1700000000000challenge.
  const std::string message =
      "ephemeral"
      "identity"
      "1700000000000"
      "challenge";
  const Ed25519Signature sig = key.sign(message);
  EXPECT_EQ(copy.public_key(), key.public_key());
  EXPECT_EQ(copy.sign(message), sig);  // deterministic
  EXPECT_TRUE(ed25519_verify(key.public_key(), message, sig));

  Ed25519Signature bad_sig = sig;
  // Byte 10 lies in the first 32 bytes of the signature, the encoded point R, and the second half
  // stays as it was.
  bad_sig[10] ^= 1;
  const Ed25519SigningKey other = Ed25519SigningKey::generate();
  EXPECT_EQ(test::error_of(ed25519_verify(key.public_key(), message + "x", sig)),
            "signature does not match");
  EXPECT_EQ(test::error_of(ed25519_verify(key.public_key(), message, bad_sig)),
            "signature does not match");
  EXPECT_EQ(test::error_of(ed25519_verify(other.public_key(), message, sig)),
            "signature does not match");
  // One byte is cut from the 32-byte key here and from the 64-byte signature below, so each length
  // check is met just under its limit.
  EXPECT_EQ(test::error_of(ed25519_verify(std::span(key.public_key()).first(31), message, sig)),
            "invalid public key length");
  EXPECT_EQ(test::error_of(ed25519_verify(key.public_key(), message, std::span(sig).first(63))),
            "invalid signature length");
  EXPECT_EQ(test::error_of(Ed25519SigningKey::from_seed(Bytes(31, 0))), "invalid seed length");
  EXPECT_EQ(test::error_of(ed25519_public_key_from_seed(Bytes(33, 0))), "invalid seed length");
}

TEST(CryptoEd25519, ValidatePublicKey) {
  EXPECT_TRUE(ed25519_validate_public_key(Ed25519SigningKey::generate().public_key()));
  // The RFC example's public key, as a fixed valid point beside the random one.
  EXPECT_TRUE(ed25519_validate_public_key(
      hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")));
  struct Case {
    const char* what;
    Bytes key;
    const char* error;
  };
  // The last three keys are 32 bytes long, so they get past the length check and must be refused
  // for their content. Encodings are little-endian: a leading 02 followed by zeros means y = 2.
  const Case cases[] = {
      {"31 bytes", Bytes(31, 1), "invalid public key length"},
      {"33 bytes", Bytes(33, 1), "invalid public key length"},
      // y = 2 has no x on the curve.
      {"not on the curve", hex("0200000000000000000000000000000000000000000000000000000000000000"),
       "not a valid Ed25519 public key"},
      // The neutral element: small order, would verify forged signatures.
      {"identity", hex("0100000000000000000000000000000000000000000000000000000000000000"),
       "not a valid Ed25519 public key"},
      // y = p, a non-canonical encoding.
      {"non-canonical", hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
       "not a valid Ed25519 public key"},
  };
  for (const Case& c : cases) {
    auto checked = ed25519_validate_public_key(c.key);
    ASSERT_FALSE(checked) << c.what;
    EXPECT_EQ(test::error_of(checked), c.error) << c.what;
  }
}

}  // namespace
}  // namespace quillory::crypto
