/*
 * Turns a refusal into text for display. debug_form() builds on the two helpers: one names the
 * kind, the other decides whether the text is shown at all.
 */
#include "secure_transfer/protocol/transfer_error.h"

namespace quillory::secure_transfer {

std::string_view kind_name(TransferErrorKind kind) {
  switch (kind) {
    case TransferErrorKind::AuthenticationFailed: return "AuthenticationFailed";
    case TransferErrorKind::DecryptionFailed: return "DecryptionFailed";
    case TransferErrorKind::InvalidSignature: return "InvalidSignature";
    case TransferErrorKind::ReplayAttack: return "ReplayAttack";
    case TransferErrorKind::SessionExpired: return "SessionExpired";
    case TransferErrorKind::InvalidTimestamp: return "InvalidTimestamp";
    case TransferErrorKind::NonceReused: return "NonceReused";
    case TransferErrorKind::ProtocolError: return "ProtocolError";
  }
  // Reached only for a value that is none of the enumerators.
  return "ProtocolError";
}

bool kind_has_text(TransferErrorKind kind) {
  switch (kind) {
    case TransferErrorKind::SessionExpired:
    case TransferErrorKind::InvalidTimestamp:
    case TransferErrorKind::NonceReused:
      return false;
    // A new kind counts as having text unless it is listed above.
    default:
      return true;
  }
}

std::string TransferError::debug_form() const {
  std::string out(kind_name(kind));
  if (!kind_has_text(kind)) return out;
  out += "(\"";
  for (char c : text) {
    // The text a"b comes out as a\"b; other characters, line breaks included, pass unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += "\")";
  return out;
}

}  // namespace quillory::secure_transfer
