/*
 * Converts the handshake and message records to and from JSON, and builds the texts their
 * signatures cover. Parsing takes two steps: read_fields() checks the overall shape and lines the
 * values up with a list of names, then the as_ helpers convert them one by one, so the first
 * unsuitable field in declared order ends the parse with its error text. The signed_text()
 * overloads work on the finished structs, and signatures are neither made nor checked here.
 */
#include "secure_transfer/protocol/records.h"

#include <array>
#include <limits>
#include <optional>
#include <set>
#include <span>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace quillory::secure_transfer {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string type_text(const json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a boolean";
  if (v.is_number_float()) return "a floating-point number";
  // Must come before the next test, which is also true for unsigned values: 18446744073709551615
  // would there be reported as -1.
  if (v.is_number_unsigned()) return "integer " + std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return "integer " + std::to_string(v.get<std::int64_t>());
  if (v.is_string()) return "a string";
  if (v.is_array()) return "an array";
  return "an object";
}

// The values of a record's fields, in declared order.
template <std::size_t N>
[[nodiscard]] std::expected<std::array<json, N>, std::string> read_fields(
    std::string_view text, const std::array<std::string_view, N>& names) {
  // The parsed object holds one value per key, so a repeated name could not be noticed afterwards;
  // the callback sees each key as it is read.
  std::set<std::string> seen;
  std::optional<std::string> duplicate;
  json::parser_callback_t watch_keys = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 means a key of the outermost object, so repeats inside a nested value do not count.
    // Only the first repeated name is kept for the message.
    if (event == json::parse_event_t::key && depth == 1 && parsed.is_string()) {
      if (!seen.insert(parsed.get<std::string>()).second && !duplicate) duplicate = parsed.get<std::string>();
    }
    // Returning false would drop the element from the document.
    return true;
  };
  json doc;
  try {
    doc = json::parse(text.begin(), text.end(), watch_keys);
  } catch (const json::exception& e) {
    return std::unexpected(json_error_text(e));
  }

  std::array<json, N> out;
  if (doc.is_object()) {
    // This also covers names the record does not know: one unknown field is ignored, but the same
    // one given twice is an error.
    if (duplicate) return std::unexpected("duplicate field `" + *duplicate + "`");
    for (std::size_t i = 0; i < N; ++i) {
      auto it = doc.find(std::string(names[i]));
      if (it == doc.end()) return std::unexpected("missing field `" + std::string(names[i]) + "`");
      out[i] = std::move(*it);
    }
    return out;
  }
  // An array carries no names, so its values are taken by position and must stand in declared
  // order. For a handshake response, five values give "invalid length 5, expected an array of 6
  // values".
  if (doc.is_array()) {
    if (doc.size() != N) {
      return std::unexpected("invalid length " + std::to_string(doc.size()) + ", expected an array of " +
                             std::to_string(N) + " values");
    }
    for (std::size_t i = 0; i < N; ++i) out[i] = std::move(doc[i]);
    return out;
  }
  // Any other valid JSON ends here: the text 7 gives "invalid type: integer 7, expected a JSON
  // object or array".
  return std::unexpected("invalid type: " + type_text(doc) + ", expected a JSON object or array");
}

std::string wrong_type(std::string_view field, const json& v, std::string_view expected) {
  return "invalid type for field `" + std::string(field) + "`: " + type_text(v) + ", expected " +
         std::string(expected);
}

[[nodiscard]] std::expected<std::string, std::string> as_text(std::string_view field, json& v) {
  if (!v.is_string()) return std::unexpected(wrong_type(field, v, "a string"));
  // Moves the string out of v, so the caller must not use that value again.
  return std::move(v.get_ref<std::string&>());
}

[[nodiscard]] std::expected<std::int64_t, std::string> as_i64(std::string_view field, const json& v) {
  // The parser holds ordinary non-negative integers as unsigned, so the range is checked before
  // the cast: 9223372036854775807 passes, and one more is refused instead of turning negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(wrong_type(field, v, "a signed 64-bit integer"));
    }
    return static_cast<std::int64_t>(u);
  }
  // Takes the negative numbers. A number written as 5.0 is a floating-point value and is refused,
  // though it is whole.
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::unexpected(wrong_type(field, v, "a signed 64-bit integer"));
}

[[nodiscard]] std::expected<std::uint64_t, std::string> as_u64(std::string_view field, const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // Text such as -0 is held as a signed integer although its value is not negative; it is accepted
  // as 0.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::uint64_t>();
  return std::unexpected(wrong_type(field, v, "an unsigned 64-bit integer"));
}

[[nodiscard]] std::expected<std::uint32_t, std::string> as_u32(std::string_view field, const json& v) {
  auto u = as_u64(field, v);
  // The error from as_u64() is replaced, so the message names the 32-bit range in either case.
  // 4294967295 passes and 4294967296 is refused.
  if (!u || *u > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(wrong_type(field, v, "an unsigned 32-bit integer"));
  }
  return static_cast<std::uint32_t>(*u);
}

[[nodiscard]] std::expected<std::string, std::string> dump(const ordered_json& doc) {
  try {
    return doc.dump();
  } catch (const json::exception& e) {
    return std::unexpected(json_error_text(e));
  }
}

}  // namespace

std::string json_error_text(const std::exception& e) {
  std::string_view text = e.what();
  // Cuts the library's tag, so "[json.exception.parse_error.101] parse error" becomes "parse
  // error". The 2 skips the bracket and the space; text without such a tag is returned whole.
  if (text.starts_with("[json.exception.")) {
    if (const auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

std::expected<std::string, std::string> to_json(const HandshakeInit& init) {
  ordered_json doc;
  doc["ephemeral_public_key"] = init.ephemeral_public_key;
  doc["identity_public_key"] = init.identity_public_key;
  doc["version"] = init.version;
  doc["timestamp"] = init.timestamp;
  doc["challenge"] = init.challenge;
  doc["signature"] = init.signature;
  return dump(doc);
}

std::expected<std::string, std::string> to_json(const HandshakeComplete& complete) {
  ordered_json doc;
  doc["challenge_response"] = complete.challenge_response;
  doc["session_id"] = complete.session_id;
  doc["timestamp"] = complete.timestamp;
  doc["signature"] = complete.signature;
  return dump(doc);
}

std::expected<HandshakeResponse, std::string> parse_handshake_response(std::string_view text) {
  // This order fixes both the layout of the array form and the indexes used below, so the list and
  // the conversions must change together.
  static constexpr std::array<std::string_view, 6> kNames = {
      "ephemeral_public_key", "identity_public_key", "challenge_response", "challenge", "timestamp", "signature"};
  auto f = TRY(read_fields(text, kNames));
  HandshakeResponse r;
  r.ephemeral_public_key = TRY(as_text(kNames[0], f[0]));
  r.identity_public_key = TRY(as_text(kNames[1], f[1]));
  r.challenge_response = TRY(as_text(kNames[2], f[2]));
  r.challenge = TRY(as_text(kNames[3], f[3]));
  r.timestamp = TRY(as_i64(kNames[4], f[4]));
  r.signature = TRY(as_text(kNames[5], f[5]));
  return r;
}

std::expected<SecureMessage, std::string> parse_secure_message(std::string_view text) {
  // The signature stands before the payload here, and a message sent as an array must follow the
  // same order.
  static constexpr std::array<std::string_view, 8> kNames = {"version", "session_id", "sequence", "timestamp",
                                                             "nonce", "signature", "encrypted_payload", "auth_tag"};
  auto f = TRY(read_fields(text, kNames));
  SecureMessage m;
  m.version = TRY(as_u32(kNames[0], f[0]));
  m.session_id = TRY(as_text(kNames[1], f[1]));
  m.sequence = TRY(as_u64(kNames[2], f[2]));
  m.timestamp = TRY(as_i64(kNames[3], f[3]));
  m.nonce = TRY(as_text(kNames[4], f[4]));
  m.signature = TRY(as_text(kNames[5], f[5]));
  m.encrypted_payload = TRY(as_text(kNames[6], f[6]));
  m.auth_tag = TRY(as_text(kNames[7], f[7]));
  return m;
}


// The parts are joined in a fixed order with the timestamp in plain decimal. Signer and checker
// must build the same bytes, so any change here has to be made on both sides.
std::string signed_text(const HandshakeInit& init) {
  return init.ephemeral_public_key + init.identity_public_key + std::to_string(init.timestamp) + init.challenge;
}

// The timestamp comes last here, after the challenge, while the text for HandshakeInit puts it
// before.
std::string signed_text(const HandshakeResponse& r) {
  return r.ephemeral_public_key + r.identity_public_key + r.challenge_response + r.challenge +
         std::to_string(r.timestamp);
}

std::string signed_text(const HandshakeComplete& c) {
  return c.challenge_response + c.session_id + std::to_string(c.timestamp);
}

// The payload goes in still encrypted, so this text can be built before anything is decrypted.
std::string signed_text(const SecureMessage& m) {
  return m.session_id + std::to_string(m.sequence) + std::to_string(m.timestamp) + m.nonce + m.encrypted_payload;
}

}  // namespace quillory::secure_transfer
