#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crypto/ed25519.h"
#include "crypto/x25519.h"
#include "unit/crypto_test_support.h"
#include "util/hex.h"

namespace quillory::crypto {
namespace {

using test::unhex;
using Bytes = std::vector<std::uint8_t>;

Bytes hex(std::string_view text) { return *util::hex_decode(text); }

// Wycheproof rates the low-order public keys "acceptable" with an all-zero
// shared secret (flags LowOrderPublic / ZeroSharedSecret). x25519_shared_secret
// refuses exactly those results, so for every vector whose expected secret is
// all zeros the wrapper must answer an error; every other vector, valid or
// acceptable (twist points, non-canonical encodings), must give the expected
// secret.
TEST(CryptoX25519, WycheproofVectors) {
  test::run_wycheproof("x25519_test.json", [](const auto&, const auto& t) -> std::string {
    const Bytes expected = unhex(t["shared"]);
    auto shared = x25519_shared_secret(unhex(t["private"]), unhex(t["public"]));
    const bool all_zero =
        std::all_of(expected.begin(), expected.end(), [](auto b) { return b == 0; });
    if (all_zero) {
      if (shared) return "all-zero shared secret was returned";
      return shared.error() == "all-zero shared secret" ? "" : "wrong error: " + shared.error();
    }
    if (!shared) return "refused: " + shared.error();
    return test::same(shared->span(), expected) ? "" : "shared secret differs";
  });
}

TEST(CryptoX25519, ZeroSharedSecretIsRefused) {
  const X25519KeyPair ours = x25519_generate();
  // Points of order 1, 2, 4 and 8 (and a non-canonical form of one).
  for (const char* peer : {"0000000000000000000000000000000000000000000000000000000000000000",
                           "0100000000000000000000000000000000000000000000000000000000000000",
                           "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                           "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
                           "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"}) {
    auto shared = x25519_shared_secret(ours.secret_key.span(), hex(peer));
    ASSERT_FALSE(shared) << peer;
    EXPECT_EQ(test::error_of(shared), "all-zero shared secret") << peer;
  }
}

TEST(CryptoX25519, AgreementIsSymmetric) {
  const X25519KeyPair a = x25519_generate(), b = x25519_generate();
  EXPECT_EQ(*x25519_public_key(a.secret_key.span()), a.public_key);
  auto ab = x25519_shared_secret(a.secret_key.span(), b.public_key);
  auto ba = x25519_shared_secret(b.secret_key.span(), a.public_key);
  ASSERT_TRUE(ab && ba);
  EXPECT_EQ(*ab, *ba);
  EXPECT_EQ(ab->size(), 32u);

  EXPECT_EQ(test::error_of(x25519_shared_secret(Bytes(31, 1), b.public_key)),
            "invalid secret key length");
  EXPECT_EQ(test::error_of(x25519_shared_secret(a.secret_key.span(), Bytes(33, 9))),
            "invalid public key length");
  EXPECT_EQ(test::error_of(x25519_public_key(Bytes(16, 1))), "invalid secret key length");
}

// Expected values from an independent implementation (Python's cryptography
// for Ed25519 and X25519, the map u = (1 + y) / (1 - y) mod p written out):
// seed, Ed25519 public key, X25519 secret, X25519 public key.
struct IdentityVector {
  const char *seed, *ed_public, *x_secret, *x_public;
};
constexpr IdentityVector kIdentities[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",
     "307c83864f2833cb427a2ef1c00a013cfdff2768d980c0a3a520f006904de94f",
     "d85e07ec22b0ad881537c2f44d662d1a143cf830c57aca4305d85c7a90f6b62e"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8",
     "3894eea49c580aef816935762be049559d6d1440dede12e6a125f1841fff8e6f",
     "4701d08488451f545a409fb58ae3e58581ca40ac3f7f114698cd71deac73ca01"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "76a1592044a6e4f511265bca73a604d90b0529d1df602be30a19a9257660d1f5",
     "20cd6935864716a79d74dd5fabbd8964304051ca41a31c4659158ebb7c3d0b57",
     "d1fa3f01826bd8b78e057c086c7b22c7ad4358ca918099cd7b7e5d3acd7e285b"},
};

TEST(CryptoX25519, Ed25519IdentityConvertsToMatchingPair) {
  for (const IdentityVector& v : kIdentities) {
    const Bytes seed = hex(v.seed);
    auto ed_public = ed25519_public_key_from_seed(seed);
    ASSERT_TRUE(ed_public);
    EXPECT_EQ(util::hex_encode(*ed_public), v.ed_public);
    auto x_secret = ed25519_seed_to_x25519_secret(seed);
    ASSERT_TRUE(x_secret) << x_secret.error();
    EXPECT_EQ(util::hex_encode(x_secret->span()), v.x_secret);
    auto x_public = ed25519_public_key_to_x25519(*ed_public);
    ASSERT_TRUE(x_public) << x_public.error();
    EXPECT_EQ(util::hex_encode(*x_public), v.x_public);
    // The converted secret belongs to the converted public key.
    EXPECT_EQ(*x25519_public_key(x_secret->span()), *x_public);
  }

  // Two identities agree on one secret from their own seed and the other's
  // Ed25519 public key (expected value from Python's cryptography).
  const Bytes seed_a = hex(kIdentities[1].seed), seed_b = hex(kIdentities[2].seed);
  auto ab = x25519_shared_secret(ed25519_seed_to_x25519_secret(seed_a)->span(),
                                 *ed25519_public_key_to_x25519(hex(kIdentities[2].ed_public)));
  auto ba = x25519_shared_secret(ed25519_seed_to_x25519_secret(seed_b)->span(),
                                 *ed25519_public_key_to_x25519(hex(kIdentities[1].ed_public)));
  ASSERT_TRUE(ab && ba);
  EXPECT_EQ(util::hex_encode(ab->span()),
            "73d82fb43703cf7ff02ab232b2bef24bd0957664e664836e1ca4c1b057151729");
  EXPECT_EQ(*ab, *ba);
}

TEST(CryptoX25519, Ed25519ConversionRefusesBadKeys) {
  struct Case {
    const char* what;
    Bytes key;
    const char* error;
  };
  const Case cases[] = {
      {"31 bytes", Bytes(31, 1), "invalid public key length"},
      {"not on the curve", hex("0200000000000000000000000000000000000000000000000000000000000000"),
       "not a valid Ed25519 public key"},
      {"identity", hex("0100000000000000000000000000000000000000000000000000000000000000"),
       "not a valid Ed25519 public key"},
  };
  for (const Case& c : cases) {
    auto converted = ed25519_public_key_to_x25519(c.key);
    ASSERT_FALSE(converted) << c.what;
    EXPECT_EQ(test::error_of(converted), c.error) << c.what;
  }
  EXPECT_EQ(test::error_of(ed25519_seed_to_x25519_secret(Bytes(31, 1))), "invalid seed length");
}

}  // namespace
}  // namespace quillory::crypto
