// ArgsObject: the arguments object of one command call, read lazily.
//
// A call carries one JSON object. We validate the whole text once, remember
// where each member's value lies, and convert a value only when a command
// asks for it by key. This keeps large byte arrays (file uploads arrive as
// arrays of numbers) off any DOM: a byte array is converted straight from its
// text in one pass.
//
// An ArgsObject holds views into the text it was parsed from: the text must
// outlive it. Values are immutable; the object may be read from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::commands {

// The exact text of one JSON value inside the call.
struct RawValue {
  std::string_view text;

  bool is_null() const { return text == "null"; }
  // A short name of the JSON type for error messages ("a string", "null", ...).
  std::string_view type_name() const;
};

class ArgsObject {
 public:
  // Validates `json` as one JSON object (surrounding whitespace allowed).
  static std::expected<ArgsObject, std::string> parse(std::string_view json);

  // The members of an object value taken from a parsed ArgsObject (so known
  // to be valid JSON), without validating it again.
  static ArgsObject parse_trusted(RawValue object);

  // The value of `key`, or nothing when the key is missing. With duplicate
  // keys the last one wins, as in the page's own JSON.
  std::optional<RawValue> find(std::string_view key) const;

 private:
  std::vector<std::pair<std::string, RawValue>> members_;
};

// The elements of an array value, in order, or an error when `value` is not
// an array. The value must come from an ArgsObject (it is known valid JSON).
std::expected<std::vector<RawValue>, std::string> array_elements(RawValue value);

// Conversions of a validated value. Errors describe what was expected and
// what was found ("expected a string, found null"); callers add the key.
std::expected<std::string, std::string> to_text(RawValue value);
std::expected<std::int64_t, std::string> to_i64(RawValue value);
std::expected<std::int32_t, std::string> to_i32(RawValue value);
std::expected<std::vector<std::uint8_t>, std::string> to_bytes(RawValue value);

}  // namespace quillory::commands
