// The argument reader of the command bridge with every argument type of the
// command table. Each input is one call's JSON text, with two byte runs
// beside it as the page channel sends them ({"$bytes": 0} and 1).
//
// Beyond "no crash, no hang": every command's argument check runs on the
// call, and every member of the arguments object is read as each argument
// type; what the reader answers is compared with nlohmann-json's reading of
// the same text (a DOM parser written by others), so the one validating
// pass, its byte-array fast path and its string decoder are held to the
// JSON standard.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/arg_types.h"
#include "commands/command_table.h"
#include "commands/json_args.h"
#include "fuzz_support.h"

namespace {

using namespace quillory;
using namespace quillory::commands;
using fuzz::text_of;
using nlohmann::json;

// The deepest nesting the reader takes (an object holding objects 128 deep).
constexpr int kReaderDepth = 128;

int depth_of(const json& v) {
  if (!v.is_structured()) return 0;
  int deepest = 0;
  for (const auto& child : v) deepest = std::max(deepest, depth_of(child));
  return deepest + 1;
}

// nlohmann's parse, with the last of duplicate keys kept as the reader does.
json dom_of(std::string_view text) {
  return json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

void compare_text(const RawValue& raw, const json& v) {
  const auto text = to_text(raw);
  if (v.is_string()) {
    FUZZ_CHECK(text.has_value(), "a JSON string reads as text");
    FUZZ_CHECK(*text == v.get_ref<const std::string&>(), "a string decodes as nlohmann decodes it");
  } else {
    FUZZ_CHECK(!text.has_value(), "only strings read as text");
  }
}

void compare_integers(const RawValue& raw, const json& v) {
  const auto i64 = to_i64(raw);
  const auto i32 = to_i32(raw);
  std::optional<std::int64_t> want;
  if (v.is_number_integer() && !v.is_number_unsigned()) want = v.get<std::int64_t>();
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
    want = static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  FUZZ_CHECK(i64.has_value() == want.has_value(), "a 64-bit integer reads exactly when it is one");
  if (want) FUZZ_CHECK(*i64 == *want, "the 64-bit integer has the same value");
  const bool fits32 = want && *want >= INT32_MIN && *want <= INT32_MAX;
  FUZZ_CHECK(i32.has_value() == fits32, "a 32-bit integer reads exactly when it is one");
  if (fits32) FUZZ_CHECK(*i32 == *want, "the 32-bit integer has the same value");
}

void compare_bytes(const RawValue& raw, const json& v) {
  const auto bytes = to_bytes(raw);
  bool all_bytes = v.is_array();
  std::vector<std::uint8_t> want;
  if (all_bytes) {
    for (const auto& e : v) {
      // A byte is written as 0 to 255 without sign, fraction or exponent:
      // nlohmann reads such a token as an unsigned integer.
      if (!e.is_number_unsigned() || e.get<std::uint64_t>() > 255) {
        all_bytes = false;
        break;
      }
      want.push_back(static_cast<std::uint8_t>(e.get<std::uint64_t>()));
    }
  }
  // {"$bytes": N} names a byte run; only such an object may read as bytes
  // without being an array.
  const bool run_reference = v.is_object() && v.size() == 1 && v.contains("$bytes");
  if (!run_reference) {
    // "-0", "1.0" and "1e2" are numbers nlohmann keeps apart; the reader's
    // byte rule (digits only) sees them the same way.
    FUZZ_CHECK(bytes.has_value() == all_bytes, "a byte array reads exactly when every element is a byte");
    if (all_bytes) {
      FUZZ_CHECK(std::vector<std::uint8_t>(bytes->span().begin(), bytes->span().end()) == want,
                 "the bytes are the array's values");
    }
  } else if (bytes) {
    FUZZ_CHECK(bytes->size() == 3 || bytes->size() == 0, "a byte run is one of the call's runs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = text_of(data, size);
  static const std::uint8_t kRun[] = {1, 2, 3};
  std::vector<util::SharedBytes> runs = {util::SharedBytes::copy_of(kRun), util::SharedBytes()};
  auto args = ArgsObject::parse(text, std::move(runs));

  // nlohmann stops reading at a NUL byte as at the end of the text; JSON
  // allows no NUL outside a string, and none raw inside one.
  const json dom = text.find('\0') == std::string_view::npos ? dom_of(text) : json(json::value_t::discarded);
  const bool dom_object = !dom.is_discarded() && dom.is_object();
  if (dom_object && depth_of(dom) <= kReaderDepth) {
    FUZZ_CHECK(args.has_value(), "an object nlohmann reads is read (within the depth limit)");
  }
  if (!args) {
    FUZZ_CHECK(!args.error().empty(), "a refusal says why");
    return 0;
  }

  // Every command's argument check: the error names the key and the command.
  for (const Command& command : command_table()) {
    auto checked = command.check_args(*args);
    if (!checked) {
      FUZZ_CHECK(checked.error().find(std::string(command.name)) != std::string::npos,
                 "an argument error names the command");
    }
  }

  // Every member read as every argument type. The reader accepted the text,
  // so nlohmann must have read it too, unless a string holds what JSON does
  // not allow (invalid UTF-8, a lone surrogate): the reader validates
  // strings only when one is read as text.
  if (!dom_object) return 0;
  for (const auto& [key, value] : dom.items()) {
    const auto raw = args->find(key);
    FUZZ_CHECK(raw.has_value(), "every key nlohmann sees is found");
    compare_text(*raw, value);
    compare_integers(*raw, value);
    compare_bytes(*raw, value);
    (void)arg::TextArray::convert(*raw);
    (void)arg::Upload::convert(*raw);
    (void)arg::Shares::convert(*raw);
  }
  return 0;
}
