/*
 * Checks HKDF-SHA256 against published vectors, against constants computed elsewhere, and at the
 * limits of its output length. The result carries either the derived bytes or an error text, and a
 * length out of range is the refusal tested here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/hkdf.h"
#include "unit/crypto_test_support.h"
#include "util/hex.h"

namespace quillory::crypto {
namespace {

using test::unhex;
using Bytes = std::vector<std::uint8_t>;

// Returns a view, not a copy, so the text must outlive the span. The string literals passed in
// this file do.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The invalid vectors ask for more than 255 blocks of output.
TEST(CryptoHkdf, WycheproofVectors) {
  test::run_wycheproof("hkdf_sha256_test.json", [](const auto&, const auto& t) -> std::string {
    const Bytes ikm = unhex(t["ikm"]), salt = unhex(t["salt"]), info = unhex(t["info"]);
    auto okm = hkdf_sha256(ikm, salt, info, t["size"].template get<std::size_t>());
    if (t["result"] == "valid") {
      if (!okm) return "hkdf: " + okm.error();
      if (!test::same(okm->span(), unhex(t["okm"]))) return "output differs";
    } else if (okm) {
      return "invalid size accepted";
    }
    return "";
  });
}

TEST(CryptoHkdf, NoSaltMeansThirtyTwoZeroBytes) {
  Bytes ikm(32);
  // Key material is the byte run 00, 01 up to 1f, easy to reproduce in another implementation.
  for (std::size_t i = 0; i < ikm.size(); ++i) ikm[i] = static_cast<std::uint8_t>(i);
  const auto info = bytes_of("dek-encryption-v1");
  // The salt is the HMAC key of the extract step, and HMAC pads short keys with zeros to its block
  // size, so an empty salt and 32 zero bytes must give the same output.
  auto unsalted = hkdf_sha256(ikm, {}, info, 32);
  auto zero_salt = hkdf_sha256(ikm, Bytes(32, 0), info, 32);
  ASSERT_TRUE(unsalted && zero_salt);
  EXPECT_EQ(*unsalted, *zero_salt);
  // Independent value (Python's cryptography, salt None).
  EXPECT_EQ(util::hex_encode(unsalted->span()),
            "cc2fa3a90a0b6d341c94f603aba5f7266a7f653123ba41ba52089a54cdb2553d");
}

TEST(CryptoHkdf, EmptyInputKeyAndLengthLimits) {
  const auto info = bytes_of("dek-encryption-v1");
  auto empty_ikm = hkdf_sha256({}, {}, info, 32);
  ASSERT_TRUE(empty_ikm) << empty_ikm.error();
  // Independent value (Python's cryptography).
  EXPECT_EQ(util::hex_encode(empty_ikm->span()),
            "6151a603afe54a46ac9f26743923841386e34a0a4c57c5a96214ed55fed804e0");

  auto longest = hkdf_sha256(Bytes(32, 1), {}, {}, kHkdfSha256MaxOutput);
  ASSERT_TRUE(longest) << longest.error();
  // 255 blocks of 32 bytes make 8160, the most HKDF-SHA256 can produce. The next length up, 8161,
  // is refused, and so is zero.
  EXPECT_EQ(longest->size(), 8160u);
  EXPECT_EQ(test::error_of(hkdf_sha256(Bytes(32, 1), {}, {}, 8161)), "invalid hkdf output length");
  EXPECT_EQ(test::error_of(hkdf_sha256(Bytes(32, 1), {}, {}, 0)), "invalid hkdf output length");
}

}  // namespace
}  // namespace quillory::crypto
