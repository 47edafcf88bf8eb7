// The records of the pairing handshake and of the phone's messages, as JSON.
//
// The desktop writes HandshakeInit and HandshakeComplete as compact JSON with
// their keys in declared order. It reads HandshakeResponse and SecureMessage
// from the phone: an object with every field (any order; unknown keys
// ignored; a key given twice refused), or an array of exactly the field
// values in declared order. Numbers must be integers within their type.
//
// Signed texts are plain concatenations of the field texts as they travel
// (base64 and hex stay text, numbers are their decimal digits).
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <string>
#include <string_view>

namespace quillory::secure_transfer {

struct HandshakeInit {
  std::string ephemeral_public_key;  // base64, 32 bytes of X25519
  std::string identity_public_key;   // base64, 32 bytes of Ed25519
  std::uint32_t version = 1;
  std::int64_t timestamp = 0;  // ms since 1970
  std::string challenge;       // 48 lower-case hex digits
  std::string signature;       // base64, 64 bytes
};

struct HandshakeResponse {
  std::string ephemeral_public_key;
  std::string identity_public_key;
  std::string challenge_response;
  std::string challenge;
  std::int64_t timestamp = 0;
  std::string signature;
};

struct HandshakeComplete {
  std::string challenge_response;
  std::string session_id;
  std::int64_t timestamp = 0;
  std::string signature;
};

struct SecureMessage {
  std::uint32_t version = 0;
  std::string session_id;
  std::uint64_t sequence = 0;
  std::int64_t timestamp = 0;
  std::string nonce;              // hex
  std::string signature;          // base64
  std::string encrypted_payload;  // base64, ciphertext without tag
  std::string auth_tag;           // base64, 16 bytes
};

// Compact JSON in declared key order. Errors carry the writer's text.
[[nodiscard]] std::expected<std::string, std::string> to_json(const HandshakeInit& init);
[[nodiscard]] std::expected<std::string, std::string> to_json(const HandshakeComplete& complete);

// Errors carry the reader's text, such as "missing field `challenge`".
[[nodiscard]] std::expected<HandshakeResponse, std::string> parse_handshake_response(std::string_view json);
[[nodiscard]] std::expected<SecureMessage, std::string> parse_secure_message(std::string_view json);

// The useful part of a JSON library error: its message without the
// "[json.exception.<name>.<id>] " prefix.
std::string json_error_text(const std::exception& e);

std::string signed_text(const HandshakeInit& init);
std::string signed_text(const HandshakeResponse& response);
std::string signed_text(const HandshakeComplete& complete);
std::string signed_text(const SecureMessage& message);

}  // namespace quillory::secure_transfer
