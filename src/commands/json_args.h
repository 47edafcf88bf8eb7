// ArgsObject: the arguments object of one command call.
//
// A call carries one JSON object, and from the page's binary channel also
// runs of bytes beside it: there the value {"$bytes": N} stands for the
// call's byte run N wherever a command takes a byte array. Any other caller
// sends byte arrays as JSON arrays of numbers.
//
// One validating pass over the text remembers where each member's value lies
// and which members every object has, and decodes each array made only of
// integers 0 to 255 as it goes, so a file sent as numbers is read once and
// never built into a DOM. Values are converted only when a command asks for
// them by key.
//
// An ArgsObject and the RawValues and nested objects taken from it are views
// into the text it was parsed from: the text and the root ArgsObject must
// outlive them. Byte arrays come out as SharedBytes, which live on their own.
// Everything is immutable once parsed and may be read from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/shared_bytes.h"

namespace quillory::commands {

// The reader's limits on the byte runs beside the JSON text: how many one
// call may carry, and how many bytes they may hold in all. Whoever takes
// runs in (the window's page channel, the devbridge) checks the sizes the
// caller announces against them before it maps or copies anything.
inline constexpr std::size_t kMaxByteRuns = 64;
inline constexpr std::uint64_t kMaxByteRunTotal = std::uint64_t{1} << 30;  // 1 GiB

// Why byte runs of these sizes break the limits above, or nothing. Inline:
// the page channel module in the web process checks it too.
inline std::optional<std::string> byte_runs_refusal(std::span<const std::uint64_t> sizes) {
  if (sizes.size() > kMaxByteRuns) return "a call carries at most " + std::to_string(kMaxByteRuns) + " byte runs";
  std::uint64_t total = 0;
  for (const std::uint64_t size : sizes) {
    if (size > kMaxByteRunTotal - total) {
      return "the byte runs of a call hold at most " + std::to_string(kMaxByteRunTotal >> 20) + " MiB in all";
    }
    total += size;
  }
  return std::nullopt;
}

namespace detail {
struct ParsedCall;
}

// The exact text of one JSON value inside the call, and the call it belongs to.
struct RawValue {
  std::string_view text;
  const detail::ParsedCall* call = nullptr;

  bool is_null() const { return text == "null"; }
  // A short name of the JSON type for error messages ("a string", "null", ...).
  std::string_view type_name() const;
};

using Members = std::vector<std::pair<std::string, RawValue>>;

class ArgsObject {
 public:
  // Validates `json` as one JSON object (surrounding whitespace allowed).
  // `attachments` are the call's byte runs, numbered from 0, within the
  // limits above.
  [[nodiscard]] static std::expected<ArgsObject, std::string> parse(std::string_view json,
                                                                    std::vector<util::SharedBytes> attachments = {});

  // The members of an object value of a parsed call (no second pass over
  // the text). An empty object when `object` is no object of that call.
  static ArgsObject nested(RawValue object);

  // The value of `key`, or nothing when the key is missing. With duplicate
  // keys the last one wins, as in the page's own JSON.
  std::optional<RawValue> find(std::string_view key) const;

 private:
  std::shared_ptr<const detail::ParsedCall> owner_;  // null for nested objects
  const Members* members_ = nullptr;
};

// The elements of an array value, in order, or an error when `value` is not
// an array. The value must come from an ArgsObject (it is known valid JSON).
[[nodiscard]] std::expected<std::vector<RawValue>, std::string> array_elements(RawValue value);

// Conversions of a validated value. Errors describe what was expected and
// what was found ("expected a string, found null"); callers add the key.
[[nodiscard]] std::expected<std::string, std::string> to_text(RawValue value);
[[nodiscard]] std::expected<std::int64_t, std::string> to_i64(RawValue value);
[[nodiscard]] std::expected<std::int32_t, std::string> to_i32(RawValue value);
// A JSON array of integers 0 to 255, or on the binary channel {"$bytes": N}.
[[nodiscard]] std::expected<util::SharedBytes, std::string> to_bytes(RawValue value);

}  // namespace quillory::commands
