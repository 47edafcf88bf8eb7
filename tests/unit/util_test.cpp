/*
 * Pins down the exact results of small text, time and memory helpers: base64 and hex coding, UTF-8
 * repair, UTC timestamps, buffers for secrets and reusable scratch memory. Much of it is
 * table-driven: a loop feeds rows of input and expected output to a helper, so a new edge case is
 * usually one more row. The decoders return either bytes or an error text, and the tests assert
 * which one came back before reading it. The buffer tests watch addresses as well as contents, to
 * tell a handover of memory from a copy. The scratch buffer test depends on a stock shared by the
 * whole process, so it first takes out what earlier tests left there.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/base64.h"
#include "util/hex.h"
#include "util/scratch_buffer.h"
#include "util/secret_bytes.h"
#include "util/time_text.h"
#include "util/utf8.h"

namespace quillory::util {
namespace {

// The braces pick the vector's iterator-range constructor, since iterators do not convert to
// bytes. Embedded zero bytes survive because the view carries its own length.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// ---------------------------------------------------------------- base64

struct Base64Vector {
  std::string_view plain;
  std::string_view encoded;
};

// Lengths 0 to 6 meet each remainder modulo 3 at least twice, so no fill, one "=" and two "=" are
// all covered.
TEST(Base64Test, Rfc4648VectorsEncodeAndDecode) {
  const Base64Vector cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(base64_encode(c.plain), c.encoded);
    // Covers the byte-span overload. The temporary vector lives until the end of this full
    // expression, so the span stays valid for the call.
    EXPECT_EQ(base64_encode(std::span<const std::uint8_t>(bytes_of(c.plain))), c.encoded);
    auto decoded = base64_decode(c.encoded);
    // ASSERT leaves the test on failure, so the dereference below is not reached without a value.
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, bytes_of(c.plain));
  }
}

TEST(Base64Test, UsesWholeAlphabetAndRoundTripsEveryByte) {
  // The bits 11111011 11111111 10111111 regroup into sixes as 62, 63, 62, 63, the last two symbols
  // of the alphabet, which ordinary text seldom reaches.
  EXPECT_EQ(base64_encode(std::string_view("\xfb\xff\xbf", 3)), "+/+/");
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  // Every length modulo 3, so each fill case meets every byte value.
  for (std::size_t len : {256u, 255u, 254u}) {
    // 256 leaves remainder 1 (two fill characters), 255 leaves 0 (none) and 254 leaves 2 (one).
    std::vector<std::uint8_t> input(all.begin(), all.begin() + len);
    auto decoded = base64_decode(base64_encode(input));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, input);
  }
}

TEST(Base64Test, AcceptsZeroTrailingBits) {
  // Both Q's stand for 010000. The first eight bits give 01000001, "A", and the four bits left
  // over are zero, as the decoder demands. "QUI=" below leaves two such bits.
  auto one = base64_decode("QQ==");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(*one, bytes_of("A"));
  auto two = base64_decode("QUI=");
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(*two, bytes_of("AB"));
}

struct Base64Refusal {
  std::string_view text;
  std::string_view reason;  // a word the message must contain
};

TEST(Base64Test, RefusesAnythingAnEncoderWouldNotWrite) {
  // Some rows break two rules at once and so fix which complaint wins: the line break row has nine
  // characters and must report the length, not the alphabet. In "QR==" the R is 010001, so the
  // four dropped bits are 0001. The row with a zero byte needs its explicit length, or the text
  // would end after "Zm".
  const Base64Refusal cases[] = {
      {"Zg", "multiple of 4"},             // fill left out
      {"Zm8", "multiple of 4"},
      {"Q", "multiple of 4"},              // one character
      {"Zm9vY", "multiple of 4"},          // five characters
      {"Zm9v\nYmFy", "multiple of 4"},     // line break
      {"Zm9v YmF", "alphabet"},            // space, length still a multiple of 4
      {"Zm9v\tYmF", "alphabet"},
      {" Zg=", "alphabet"},
      {"Zm9vYmFy\r\n\r\n", "alphabet"},
      {"-_-_", "alphabet"},                // URL alphabet
      {"Zm9-", "alphabet"},
      {"Zm9_", "alphabet"},
      {std::string_view("Zm\0v", 4), "alphabet"},
      {"Zm\xc3\xa9", "alphabet"},
      {"QR==", "trailing bits"},           // 'R' leaves a 1 in the dropped bits
      {"QUJ=", "trailing bits"},
      {"Zm9=", "trailing bits"},
      {"Zg=a", "\"=\""},                   // fill in the middle
      {"Zg==Zg==", "\"=\""},
      {"=Zg=", "\"=\""},
      {"Z===", "fill"},                    // too much fill
      {"====", "fill"},
      {"Zm9vYg===", "multiple of 4"},
  };
  for (const auto& c : cases) {
    // PrintToString escapes control and zero bytes, so a failing row can be recognised in the log.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    auto decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_TRUE(decoded.error().starts_with("invalid base64: ")) << decoded.error();
    EXPECT_NE(decoded.error().find(c.reason), std::string::npos) << decoded.error();
  }
}

// ---------------------------------------------------------------- hex

TEST(HexTest, EncodesLowerCaseHighNibbleFirst) {
  EXPECT_EQ(hex_encode({}), "");
  // 0x01 and 0x10 together catch swapped nibbles, and 0x00 and 0x01 catch a lost leading zero.
  const std::vector<std::uint8_t> bytes = {0x00, 0x01, 0xab, 0xcd, 0xef, 0x10, 0xff};
  EXPECT_EQ(hex_encode(bytes), "0001abcdef10ff");
}

TEST(HexTest, DecodesEitherCase) {
  const std::vector<std::uint8_t> expected = {0xab, 0xcd, 0xef, 0x09};
  for (std::string_view text : {"abcdef09", "ABCDEF09", "aBcDeF09"}) {
    auto decoded = hex_decode(text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, expected) << text;
  }
  // Empty text is a success with no bytes, not a refusal.
  auto empty = hex_decode("");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(HexTest, RefusesOddLengthAndNonHex) {
  // "0g" and "g0" put the bad digit in either nibble. "ab cd0", "0x12" and "+1" have even length,
  // so only the character check can refuse them; a general number parser might accept the prefix
  // or the sign.
  const std::string_view cases[] = {"a", "abc", "0g", "g0", "ab cd0", "0x12", "+1", "ab\n"};
  for (std::string_view text : cases) {
    auto decoded = hex_decode(text);
    ASSERT_FALSE(decoded.has_value()) << text;
    EXPECT_TRUE(decoded.error().starts_with("invalid hex: ")) << decoded.error();
  }
}

// ---------------------------------------------------------------- UTF-8

#define R "\xEF\xBF\xBD"  // U+FFFD as UTF-8

struct LossyCase {
  std::string_view input;
  std::string_view expected;
};

// One U+FFFD per maximal subpart: the longest start of a sequence that could
// still have become a valid character, or a single byte when none could.
TEST(Utf8LossyTest, ReplacesEachMaximalSubpart) {
  // R is a macro so that it can join neighbouring string literals. Pieces such as "\xC2" "a" are
  // split because a hex escape would otherwise swallow the "a" as another digit. Compare two rows:
  // E2 82 could still become a character, so it yields one replacement, while E0 cannot be
  // followed by 9F, so E0, 9F and BF yield one each.
  const LossyCase cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
      {"\xC3\xA9", "\xC3\xA9"},                        // é
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                // €
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},        // 😀
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},                // U+D7FF, last before surrogates
      {"\xEE\x80\x80", "\xEE\x80\x80"},                // U+E000, first after
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},                // U+FFFF
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},        // U+10FFFF
      {"\x80", R},                                      // lone continuation
      {"\xBF\x80", R R},
      {"\xFF", R},
      {"\xFE\xFE\xFF\xFF", R R R R},
      {"\xC2", R},                                      // truncated at the end
      {"\xC2" "a", R "a"},
      {"\xE2\x82", R},                                  // one subpart of two bytes
      {"\xE2\x82" "a", R "a"},
      {"\xF0\x9F\x98", R},                              // truncated emoji
      {"\xF0\x9F\x98" "a", R "a"},
      {"\xF0\x80\x80", R R R},                          // F0 80 starts nothing
      {"\xE0\x80\x80", R R R},                          // overlong
      {"\xE0\x9F\xBF", R R R},
      {"\xC0\xAF", R R},                                // overlong '/'
      {"\xC1\xBF", R R},
      {"\xED\xA0\x80", R R R},                          // surrogate U+D800
      {"\xED\xBF\xBF", R R R},
      {"\xF4\x90\x80\x80", R R R R},                    // above U+10FFFF
      {"\xF5\x80\x80\x80", R R R R},
      {"\xF8\x88\x80\x80\x80", R R R R R},              // old 5-byte form
      {"a\xC3(b", "a" R "(b"},
      // The worked example of the Unicode standard (maximal subparts).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" R R R "b" R "c" R R "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(utf8_lossy(c.input), c.expected);
    // Text is valid exactly when the repair changes nothing, so the one table checks both
    // functions.
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.input)));
  }
}

#undef R

// ---------------------------------------------------------------- time

SystemTime at(std::int64_t seconds, std::int64_t nanos = 0) {
  // The sum is counted in nanoseconds and either part may be negative: at(-1, 500'000'000) is half
  // a second before the epoch.
  return SystemTime(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos));
}

SystemTime civil(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t nanos = 0) {
  using namespace std::chrono;
  // sys_days turns the calendar date into days since the epoch. The month must be a real one, and
  // the result must fit the 64-bit nanosecond range, roughly 1677 to 2262.
  return SystemTime(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) +
                    seconds(s) + nanoseconds(nanos));
}

struct TimeCase {
  SystemTime time;
  std::string_view expected;
};

TEST(Rfc3339UtcTest, FormatsExactText) {
  // The fraction loses its trailing zeros, and vanishes with its dot when it is zero: 10'000 ns is
  // 000010000 in nine digits, written as .00001. Times before the epoch round down to the second:
  // -1 ns is second -1 plus 999999999 ns, where rounding towards zero would leave a negative
  // fraction.
  const TimeCase cases[] = {
      {at(0), "1970-01-01T00:00:00Z"},
      {at(0, 1), "1970-01-01T00:00:00.000000001Z"},
      {at(0, 250'000'000), "1970-01-01T00:00:00.25Z"},
      {at(0, 100'000'000), "1970-01-01T00:00:00.1Z"},
      {at(0, 123'456'789), "1970-01-01T00:00:00.123456789Z"},
      {at(0, 10'000), "1970-01-01T00:00:00.00001Z"},
      {at(0, -1), "1969-12-31T23:59:59.999999999Z"},
      {at(-1), "1969-12-31T23:59:59Z"},
      {at(-1, 500'000'000), "1969-12-31T23:59:59.5Z"},
      {at(-14'182'940), "1969-07-20T20:17:40Z"},
      {at(951'782'400), "2000-02-29T00:00:00Z"},
      {at(1'700'000'000), "2023-11-14T22:13:20Z"},
      {civil(2026, 12, 17, 3, 24, 5, 250'000'000), "2026-12-17T03:24:05.25Z"},
      {civil(1900, 2, 28, 23, 59, 59), "1900-02-28T23:59:59Z"},
      {civil(1800, 1, 1, 0, 0, 0, 7), "1800-01-01T00:00:00.000000007Z"},
      // The two ends of the 64-bit nanosecond range.
      {SystemTime::min(), "1677-09-21T00:12:43.145224192Z"},
      {SystemTime::max(), "2262-04-11T23:47:16.854775807Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rfc3339_utc(c.time), c.expected);
  }
}

// ---------------------------------------------------------------- SecretBytes

TEST(SecretBytesTest, ConstructsFromSizeSpanAndText) {
  SecretBytes zeros(5);
  EXPECT_EQ(zeros.size(), 5u);
  for (std::size_t i = 0; i < zeros.size(); ++i) EXPECT_EQ(zeros[i], 0);

  const std::vector<std::uint8_t> raw = {1, 2, 3};
  SecretBytes copy(raw);
  // std::span has no equality operator, so the contents are compared as a vector.
  EXPECT_EQ(std::vector<std::uint8_t>(copy.span().begin(), copy.span().end()), raw);

  // The explicit length keeps the zero byte and the "x" after it; a bare literal would stop after
  // "key".
  SecretBytes text = SecretBytes::from_string(std::string_view("key\0x", 5));
  EXPECT_EQ(text.size(), 5u);
  EXPECT_EQ(text.view(), std::string_view("key\0x", 5));
  EXPECT_TRUE(SecretBytes().empty());
}

TEST(SecretBytesTest, CloneIsIndependent) {
  SecretBytes a = SecretBytes::from_string("secret");
  SecretBytes b = a.clone();
  EXPECT_TRUE(a == b);
  // Equal contents at different addresses show that the clone owns its own memory; the write below
  // then confirms that it does not reach the original.
  EXPECT_NE(a.data(), b.data());
  b[0] = 'S';
  EXPECT_EQ(a.view(), "secret");
  EXPECT_FALSE(a == b);
}

TEST(SecretBytesTest, MoveLeavesSourceEmpty) {
  SecretBytes a = SecretBytes::from_string("secret");
  // Remembered before the move, to show that the same allocation changes hands and no second copy
  // of the secret is made.
  const std::uint8_t* buffer = a.data();
  SecretBytes b(std::move(a));
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): checking the moved-from state
  EXPECT_EQ(b.data(), buffer);
  EXPECT_EQ(b.view(), "secret");

  // Here the target already holds contents, which the assignment has to replace.
  SecretBytes c = SecretBytes::from_string("old");
  c = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(c.view(), "secret");

  // Going through a reference avoids the compiler's self-move warning. An assignment that released
  // its own buffer before taking over the source's would lose the text here.
  SecretBytes& alias = c;
  c = std::move(alias);  // self-move keeps the contents
  EXPECT_EQ(c.view(), "secret");
}

TEST(SecretBytesTest, ClearEmpties) {
  SecretBytes a = SecretBytes::from_string("secret");
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.view(), "");
}

TEST(SecretBytesTest, EqualityComparesSizeAndContent) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // The differences sit in the first byte, in the last byte and in the length. The pair starting
  // with a zero byte would look equal to a comparison that stops at the terminator.
  const Case cases[] = {
      {"", "", true},          {"abc", "abc", true},  {"abc", "abd", false},
      {"abc", "ab", false},    {"", "a", false},
      {std::string_view("\0\1", 2), std::string_view("\0\2", 2), false},
      {"xbc", "abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecretBytes::from_string(c.a) == SecretBytes::from_string(c.b), c.equal)
        << c.a << " vs " << c.b;
  }
}

TEST(SecretBytesTest, WipeZeroesContainersInPlace) {
  // Wiping overwrites but does not shrink: the eight letters become eight zero bytes, whereas
  // clear() leaves a size of 0.
  std::string text = "password";
  wipe(text);
  EXPECT_EQ(text, std::string(8, '\0'));

  // Three elements take twelve bytes. A wipe that took size() for a byte count would clear only
  // three of them and leave 1 and 2 untouched.
  std::array<std::uint32_t, 3> words = {0xdeadbeef, 1, 2};
  wipe(words);  // wipes every byte, not just one per element
  // The extra parentheses keep the macro from splitting its argument at the commas.
  EXPECT_EQ(words, (std::array<std::uint32_t, 3>{0, 0, 0}));

  std::vector<std::uint8_t> none;
  wipe(none);  // empty container: nothing to do, no crash
  wipe(nullptr, 0);
}

}  // namespace
}  // namespace quillory::util

namespace quillory::util {
namespace {

// A scratch buffer given back is wiped before anyone else gets its memory,
// and the next taker of a size that fits gets that same memory.
TEST(ScratchBufferTest, GivenBackWipedAndReused) {
  // Hold whatever spares earlier cases of this process left in the stock, so
  // that the buffer given back below is the only one.
  const auto held_first = ScratchBuffer::take(0);
  // Both holds last until the test ends, so the spares they took cannot return midway. Two holds
  // cover at most two leftovers; a stock that keeps more would need more holds here.
  const auto held_second = ScratchBuffer::take(0);
  // Outlives the buffer it points into, so it may only be compared, not read through.
  const std::uint8_t* first = nullptr;
  {
    // The larger size must come first: the 1 MiB request below fits into these 3 MiB, but not the
    // other way round.
    auto a = ScratchBuffer::take(3 << 20);
    ASSERT_EQ(a.size(), std::size_t{3} << 20);
    // A nonzero pattern makes bytes that escaped the wipe visible. Leaving the block then gives
    // the buffer back.
    std::fill(a.span().begin(), a.span().end(), std::uint8_t{0xAB});
    first = a.span().data();
  }
  auto b = ScratchBuffer::take(1 << 20);
  // This has to hold before the count below means anything, since zeros in other memory would not
  // prove that this one was wiped.
  ASSERT_EQ(b.span().data(), first) << "the spare is handed out again";
  EXPECT_EQ(std::count(b.span().begin(), b.span().end(), std::uint8_t{0}), 1 << 20) << "and it was wiped";
  // A request for nothing is valid and gives an empty buffer, even while another one is in use.
  EXPECT_EQ(ScratchBuffer::take(0).size(), 0u);
}

}  // namespace
}  // namespace quillory::util
