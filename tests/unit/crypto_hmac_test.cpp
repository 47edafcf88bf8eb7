/*
 * Tests HMAC-SHA256 creation and verification, the constant-time comparison, and the SHA-256 and
 * SHA-512 digests. hmac_sha256 returns the MAC directly with no error path, and hmac_sha256_verify
 * answers with a plain bool. Expected values come from published vectors and fixed constants.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/constant_time.h"
#include "crypto/hmac.h"
#include "crypto/sha2.h"
#include "unit/crypto_test_support.h"
#include "util/hex.h"

namespace quillory::crypto {
namespace {

using test::unhex;
using Bytes = std::vector<std::uint8_t>;

// A view over the caller's characters, valid only as long as they are.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The file also has 128-bit tags: the MAC's first 16 bytes must match them
// (or not, for the invalid ones), while hmac_sha256_verify only ever takes a
// full 32-byte tag and refuses every shortened one.
TEST(CryptoHmac, WycheproofVectors) {
  test::run_wycheproof(
      "hmac_sha256_test.json", [](const auto& group, const auto& t) -> std::string {
        const Bytes key = unhex(t["key"]), msg = unhex(t["msg"]), tag = unhex(t["tag"]);
        const std::size_t tag_size = group["tagSize"].template get<std::size_t>() / 8;
        const bool valid = t["result"] == "valid";
        const util::SecretBytes mac = hmac_sha256(key, msg);
        // The size is checked first because taking the first tag_size bytes of a shorter span
        // would be undefined behaviour.
        if (mac.size() != 32) return "mac is not 32 bytes";
        const bool prefix_matches = test::same(mac.span().first(tag_size), tag);
        // Valid vectors must match and invalid ones must not, so a single comparison catches both
        // kinds of disagreement.
        if (prefix_matches != valid) return valid ? "mac differs" : "modified tag matches";
        const bool verified = hmac_sha256_verify(key, msg, tag);
        // A valid 128-bit tag gives tag_size 16: its prefix matches above, yet verification must
        // still say no. Only a valid vector with a 32-byte tag may verify.
        if (verified != (valid && tag_size == 32)) return "hmac_sha256_verify disagrees";
        return "";
      });
}

TEST(CryptoHmac, EmptyKeyAndVerifyEdges) {
  // Independent value (Python's cryptography): HMAC-SHA256("", "message_key").
  const util::SecretBytes mac = hmac_sha256({}, bytes_of("message_key"));
  EXPECT_EQ(util::hex_encode(mac.span()),
            "1591a304bb30e4e811ceb629b0eb0eaab79e722899cef14841972c073e7e15bb");
  EXPECT_TRUE(hmac_sha256_verify({}, bytes_of("message_key"), mac.span()));
  // The last letter differs, so the tag is genuine but belongs to another message.
  EXPECT_FALSE(hmac_sha256_verify({}, bytes_of("message_kez"), mac.span()));
  EXPECT_FALSE(hmac_sha256_verify({}, bytes_of("message_key"), {}));
  // Thirty-three bytes whose first 32 are the right MAC: verification must take the length into
  // account, not just the leading bytes.
  Bytes longer(mac.span().begin(), mac.span().end());
  longer.push_back(0);
  EXPECT_FALSE(hmac_sha256_verify({}, bytes_of("message_key"), longer));
}

TEST(CryptoConstantTime, Equal) {
  const Bytes a{1, 2, 3}, b{1, 2, 3}, c{1, 2, 4}, d{1, 2};
  EXPECT_TRUE(memory::constant_time_equal(a, b));
  EXPECT_FALSE(memory::constant_time_equal(a, c));
  // The shorter input is a prefix of the longer one, so equality has to include the lengths.
  EXPECT_FALSE(memory::constant_time_equal(a, d));
  EXPECT_TRUE(memory::constant_time_equal({}, {}));
}

TEST(CryptoSha2, KnownDigests) {
  struct Case {
    std::string input, sha256, sha512;
  };
  // FIPS 180-2 examples and the empty string.
  for (const Case& c : {
           Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
           Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
       }) {
    // Each input is hashed as a string and as a byte span, and both forms must give the same
    // digest.
    EXPECT_EQ(util::hex_encode(sha256(c.input)), c.sha256) << c.input;
    EXPECT_EQ(util::hex_encode(sha256(bytes_of(c.input))), c.sha256) << c.input;
    EXPECT_EQ(util::hex_encode(sha512(c.input)), c.sha512) << c.input;
    EXPECT_EQ(util::hex_encode(sha512(bytes_of(c.input))), c.sha512) << c.input;
  }
}

}  // namespace
}  // namespace quillory::crypto
