/*
 * The tests feed small hand-written JSON profiles to get_str, get_count and collect_indices and
 * pin down which keys and values each one accepts. A profile can hold the same dotted name as one
 * flat key or as nested objects, and the three readers differ in which form they see: get_str
 * tries the flat key and then walks, while the other two look at flat keys alone. Unusable input
 * answers an empty string, zero or an empty list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/profile_reader.h"

namespace quillory::pdf {
namespace {

using nlohmann::json;

TEST(PdfReaderTest, GetStrPrefersTheDottedMemberAndAnswersOnlyStrings) {
  const json profile = json::parse(R"({
    "contact.email": "dotted@example.org",
    "contact": {"email": "nested@example.org", "mobile": "021 555", "n": 5},
    "personal.fullName": 5,
    "personal": {"fullName": "hidden by the dotted number"},
    "flag": true, "nothing": null, "list": ["a"], "obj": {"a": "b"},
    "a": [{"b": "in an array"}],
    "deep": {"er": {"still": "found"}}
  })");
  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"contact.email", "dotted@example.org"},
      {"contact.mobile", "021 555"},
      {"deep.er.still", "found"},
      {"personal.fullName", ""},  // the dotted member is a number: no walk
      {"contact.n", ""},
      {"flag", ""},
      {"nothing", ""},
      {"list", ""},
      {"obj", ""},
      {"a.0.b", ""},  // array elements are never reached
      {"missing", ""},
      {"contact.missing", ""},
      {"contact.email.more", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The trace adds the key to a failure message, which would otherwise show only the two
    // strings.
    SCOPED_TRACE(c.key);
    EXPECT_EQ(get_str(profile, c.key), c.expected);
  }
  // The root is not an object here, so even a key that looks like an index finds nothing.
  EXPECT_EQ(get_str(json::array({"x"}), "0"), "");
  EXPECT_EQ(get_str(json("text"), "a"), "");
}

TEST(PdfReaderTest, GetCountReadsOnlyUnsignedIntegers) {
  struct Case {
    const char* name;
    // Held as json so that one table can mix strings, numbers, booleans, null and arrays.
    json value;
    std::uint64_t expected;
  };
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Text may carry one leading plus and leading zeros, but no spaces, sign or fraction. The JSON
  // number one above the maximum is parsed by nlohmann as floating point, so it answers 0 just as
  // 2.0 does.
  const Case cases[] = {
      {"text 2", "2", 2},
      {"number 2", 2, 2},
      {"text +2", "+2", 2},
      {"text 0", "0", 0},
      {"leading zeros", "007", 7},
      {"largest", "18446744073709551615", max},
      {"largest number", json(max), max},
      {"overflow", "18446744073709551616", 0},
      {"overflow number", json::parse("18446744073709551616"), 0},
      {"text -1", "-1", 0},
      {"number -1", -1, 0},
      {"text 2.5", "2.5", 0},
      {"number 2.5", 2.5, 0},
      {"number 2.0", 2.0, 0},
      {"empty text", "", 0},
      {"plus only", "+", 0},
      {"leading space", " 2", 0},
      {"trailing space", "2 ", 0},
      {"double plus", "++2", 0},
      {"non-ASCII digit", "\xD9\xA3", 0},
      {"boolean", true, 0},
      {"null", nullptr, 0},
      {"array", json::array({2}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A braced pair that starts with a string becomes an object with one member, so the dotted
    // name is a flat key here.
    EXPECT_EQ(get_count(json{{"family.children.count", c.value}}, "family.children.count"), c.expected);
  }
  // Only the exact member counts: no walk into nested objects.
  EXPECT_EQ(get_count(json::parse(R"({"family": {"children": {"count": "3"}}})"), "family.children.count"), 0u);
  EXPECT_EQ(get_count(json::object(), "family.children.count"), 0u);
  EXPECT_EQ(get_count(json::array(), "x"), 0u);
}

TEST(PdfReaderTest, CollectIndicesGathersDistinctNumbersInOrder) {
  const json profile = json::parse(R"({
    "advisors.2.type": "x", "advisors.2.name": "x", "advisors.0.name": "x",
    "advisors.10.firm": "x", "advisors.+4.name": "x", "advisors.007.name": "x",
    "advisors.3": "no field part", "advisors..name": "empty number",
    "advisors.x.name": "not a number", "advisors.-1.name": "negative",
    "advisors.99999999999999999999.name": "overflow",
    "advisorsX.5.name": "other prefix", "advisor.6.name": "other prefix",
    "advisors.18446744073709551615.name": "largest",
    "advisors": {"8": {"name": "nested is not a key"}}
  })");
  // An index counts only when a further dot and field follow it, so "advisors.3" is left out. The
  // two keys for 2 give one entry, and "+4" and "007" read as 4 and 7. Key order would put
  // "advisors.10" before "advisors.2", so the expected order is numeric.
  EXPECT_EQ(collect_indices(profile, "advisors"),
            (std::vector<std::uint64_t>{0, 2, 4, 7, 10, std::numeric_limits<std::uint64_t>::max()}));
  EXPECT_EQ(collect_indices(profile, "assets.realEstate"), std::vector<std::uint64_t>{});
  EXPECT_EQ(collect_indices(json::array({"advisors.1.name"}), "advisors"), std::vector<std::uint64_t>{});

  const json accounts = json::parse(R"({"assets.bank.0.accounts.3.balance": "1", "assets.bank.0.accounts.1.x": "1",
                                        "assets.bank.1.accounts.5.x": "1"})");
  // The prefix may itself contain an index: bank 0 yields 1 and 3, and the 5 under bank 1 stays
  // out.
  EXPECT_EQ(collect_indices(accounts, "assets.bank.0.accounts"), (std::vector<std::uint64_t>{1, 3}));
}

}  // namespace
}  // namespace quillory::pdf
