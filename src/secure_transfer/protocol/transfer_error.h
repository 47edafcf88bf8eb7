// TransferError: why the handshake or a message from the phone was refused.
// A kind, and for some kinds a text. debug_form() is how the commands show
// it: the kind's name alone, or Name("text") with every double quote and
// backslash of the text escaped by a backslash.
#pragma once

#include <string>
#include <string_view>

namespace quillory::secure_transfer {

enum class TransferErrorKind {
  AuthenticationFailed,  // with text
  DecryptionFailed,      // with text
  InvalidSignature,      // with text
  ReplayAttack,          // with text
  SessionExpired,
  InvalidTimestamp,
  NonceReused,
  ProtocolError,  // with text
};

std::string_view kind_name(TransferErrorKind kind);
bool kind_has_text(TransferErrorKind kind);

struct TransferError {
  TransferErrorKind kind;
  std::string text;  // empty for the kinds without text

  static TransferError authentication_failed(std::string t) { return {TransferErrorKind::AuthenticationFailed, std::move(t)}; }
  static TransferError decryption_failed(std::string t) { return {TransferErrorKind::DecryptionFailed, std::move(t)}; }
  static TransferError invalid_signature(std::string t) { return {TransferErrorKind::InvalidSignature, std::move(t)}; }
  static TransferError replay_attack(std::string t) { return {TransferErrorKind::ReplayAttack, std::move(t)}; }
  static TransferError protocol_error(std::string t) { return {TransferErrorKind::ProtocolError, std::move(t)}; }
  static TransferError session_expired() { return {TransferErrorKind::SessionExpired, {}}; }
  static TransferError invalid_timestamp() { return {TransferErrorKind::InvalidTimestamp, {}}; }
  static TransferError nonce_reused() { return {TransferErrorKind::NonceReused, {}}; }

  std::string debug_form() const;
  friend bool operator==(const TransferError&, const TransferError&) = default;
};

}  // namespace quillory::secure_transfer
