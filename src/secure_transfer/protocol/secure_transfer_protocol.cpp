/*
 * Pairs the desktop with a phone through a signed key exchange, then opens the phone's encrypted
 * messages. initiate_handshake() stores nothing: its caller keeps the challenge and the ephemeral
 * secret and hands both to complete_handshake(), which puts a session in the shared table.
 * decrypt_message() finds that session by id and relies on the peer key, shared secret, next
 * sequence number and nonces held there. No timer runs here; old sessions are purged in passing by
 * these last two and by close_session().
 */
#include "secure_transfer/protocol/secure_transfer_protocol.h"

#include <array>

#include "crypto/chacha20_poly1305.h"
#include "crypto/hmac.h"
#include "crypto/random.h"
#include "crypto/x25519.h"
#include "ids/uuid.h"
#include "util/base64.h"
#include "util/hex.h"
#include "util/result.h"

namespace quillory::secure_transfer {
namespace {

constexpr std::size_t kCipherNonceSize = 12;
constexpr std::size_t kChallengeBytes = 24;

// a - b > limit, for a later than b; false when a is not later.
bool later_by_more_than(std::int64_t a, std::int64_t b, std::uint64_t limit) {
  // After the clock is set back, a stamp can lie in the future; it then counts as not yet old.
  if (a <= b) return false;
  // Both values become unsigned before the subtraction, because a signed one can overflow:
  // INT64_MAX minus -1 is 2^63, which fits in uint64 but not in int64.
  return static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b) > limit;
}

// Decodes and checks a phone's signature over `text` with `peer_key`.
[[nodiscard]] std::expected<void, TransferError> check_signature(std::span<const std::uint8_t> peer_key,
                                                                 std::string_view text,
                                                                 std::string_view signature_b64) {
  auto signature = util::base64_decode(signature_b64);
  if (!signature) return std::unexpected(TransferError::invalid_signature("Invalid signature encoding: " + signature.error()));
  if (signature->size() != crypto::kEd25519SignatureSize) {
    return std::unexpected(TransferError::invalid_signature("Invalid signature length"));
  }
  auto verified = crypto::ed25519_verify(peer_key, text, *signature);
  if (!verified) {
    return std::unexpected(TransferError::invalid_signature("Signature verification failed: " + verified.error()));
  }
  return {};
}

}  // namespace

bool abs_difference_exceeds(std::int64_t a, std::int64_t b, std::uint64_t limit) {
  // The difference of two int64 values always fits in uint64.
  const std::uint64_t diff = a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                                    : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  return diff > limit;
}

// identity_ is declared before identity_public_key_b64_, so it is initialised first and the public
// key can be read through it; the parameter is already moved from. The table sits behind a
// pointer, so copies share it and const methods can change it.
SecureTransferProtocol::SecureTransferProtocol(crypto::Ed25519SigningKey identity, const platform::Clock& clock)
    : identity_(std::make_shared<const crypto::Ed25519SigningKey>(std::move(identity))),
      identity_public_key_b64_(util::base64_encode(identity_->public_key())),
      table_(std::make_shared<Table>()),
      clock_(&clock) {}

InitiatedHandshake SecureTransferProtocol::initiate_handshake() const {
  crypto::X25519KeyPair ephemeral = crypto::x25519_generate();
  HandshakeInit init;
  init.ephemeral_public_key = util::base64_encode(ephemeral.public_key);
  init.identity_public_key = identity_public_key_b64_;
  init.version = 1;
  init.timestamp = clock_->wall_millis();
  init.challenge = util::hex_encode(crypto::random_array<kChallengeBytes>());
  // Signed last, because the signed text is built from the fields set above.
  init.signature = util::base64_encode(identity_->sign(signed_text(init)));
  return InitiatedHandshake{std::move(init), std::move(ephemeral.secret_key)};
}

std::expected<CompletedHandshake, TransferError> SecureTransferProtocol::complete_handshake(
    const HandshakeResponse& response, std::string_view pending_challenge, util::SecretBytes ephemeral_secret,
    const std::optional<crypto::Ed25519PublicKey>& expected_peer_key) const {
  // Taken by value: wiped when this call returns, whatever the outcome.
  const util::SecretBytes secret = std::move(ephemeral_secret);

  // The phone's clock may differ either way: 30999 ms passes, 31000 ms gives InvalidTimestamp.
  if (abs_difference_exceeds(clock_->wall_millis(), response.timestamp, kMaxClockSkewMs)) {
    return std::unexpected(TransferError::invalid_timestamp());
  }
  // The phone must return the exact text of the pending challenge, which ties the response to this
  // handshake and not to an earlier one.
  if (response.challenge_response != pending_challenge) {
    return std::unexpected(TransferError::authentication_failed("Challenge response mismatch"));
  }

  auto identity = util::base64_decode(response.identity_public_key);
  if (!identity) return std::unexpected(TransferError::authentication_failed("Invalid identity key: " + identity.error()));
  if (identity->size() != crypto::kEd25519PublicKeySize) {
    return std::unexpected(TransferError::authentication_failed("Invalid key length"));
  }
  if (auto valid = crypto::ed25519_validate_public_key(*identity); !valid) {
    return std::unexpected(TransferError::authentication_failed("Invalid key: " + valid.error()));
  }
  crypto::Ed25519PublicKey peer_key{};
  std::copy(identity->begin(), identity->end(), peer_key.begin());
  // Without an expected key this comparison is skipped and the response's key becomes the
  // session's peer key. The signature below is checked with that same key, so it shows possession
  // of the key; the comparison ties the key to a known phone.
  if (expected_peer_key && *expected_peer_key != peer_key) {
    return std::unexpected(TransferError::authentication_failed("Mobile public key mismatch"));
  }

  TRY(check_signature(peer_key, signed_text(response), response.signature));

  auto ephemeral = util::base64_decode(response.ephemeral_public_key);
  if (!ephemeral) return std::unexpected(TransferError::protocol_error("Invalid ephemeral key: " + ephemeral.error()));
  if (ephemeral->size() != crypto::kX25519KeySize) {
    return std::unexpected(TransferError::protocol_error("Invalid ephemeral key length"));
  }
  // A small-order ephemeral key from the phone would give an all-zero secret
  // that anyone can compute; x25519_shared_secret refuses it.
  auto shared = crypto::x25519_shared_secret(secret.span(), *ephemeral);
  if (!shared) return std::unexpected(TransferError::protocol_error("Key agreement failed: " + shared.error()));

  SessionState state;
  state.session_id = ids::uuid_v4();
  state.shared_secret = std::move(*shared);
  state.created_at = clock_->wall_millis();
  state.expected_sequence = 0;
  state.peer_key = peer_key;
  // Copied out because state is moved into the table below, while the id is still needed for the
  // record and the result.
  const std::string session_id = state.session_id;
  {
    std::lock_guard lock(table_->mutex);
    purge_locked(state.created_at);
    table_->sessions.insert_or_assign(session_id, std::move(state));
  }

  HandshakeComplete complete;
  complete.challenge_response = response.challenge;
  complete.session_id = session_id;
  complete.timestamp = clock_->wall_millis();
  complete.signature = util::base64_encode(identity_->sign(signed_text(complete)));
  return CompletedHandshake{std::move(complete), session_id};
}

// The HMAC input is 19 bytes: the sequence in big-endian order, then the 11 characters of the
// label. For sequence 258 the shifts give 0, 0, 0, 0, 0, 0, 1, 2. The sender must build the same
// bytes, or its messages will not decrypt. Changing the label or the byte order therefore breaks
// phones already in use.
util::SecretBytes SecureTransferProtocol::derive_message_key(std::span<const std::uint8_t> shared_secret,
                                                             std::uint64_t sequence) {
  static constexpr std::string_view kLabel = "message_key";
  std::array<std::uint8_t, 8 + kLabel.size()> data{};
  for (int i = 0; i < 8; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sequence >> (56 - 8 * i));
  std::copy(kLabel.begin(), kLabel.end(), data.begin() + 8);
  return crypto::hmac_sha256(shared_secret, data);
}

std::expected<util::SecretBytes, TransferError> SecureTransferProtocol::decrypt_message(
    const SecureMessage& message) const {
  std::lock_guard lock(table_->mutex);
  // Purging comes before the lookup, so it cannot invalidate the reference taken below. For a
  // session created at 0, a message with a current timestamp gets SessionExpired from 301000 ms
  // and "Session not found" from 601000 ms.
  purge_locked(clock_->wall_millis());

  auto found = table_->sessions.find(message.session_id);
  if (found == table_->sessions.end()) return std::unexpected(TransferError::protocol_error("Session not found"));
  SessionState& session = found->second;

  if (abs_difference_exceeds(clock_->wall_millis(), message.timestamp, kMaxClockSkewMs)) {
    return std::unexpected(TransferError::invalid_timestamp());
  }
  const std::int64_t now = clock_->wall_millis();
  if (later_by_more_than(now, session.created_at, kSessionLifetimeMs)) {
    return std::unexpected(TransferError::session_expired());
  }
  // Messages must come in order without gaps, starting at 0. Once message 0 is accepted, sending
  // it again fails with "Expected sequence 1, got 0".
  if (message.sequence != session.expected_sequence) {
    return std::unexpected(TransferError::replay_attack("Expected sequence " + std::to_string(session.expected_sequence) +
                                                        ", got " + std::to_string(message.sequence)));
  }
  if (session.seen_nonces.contains(message.nonce)) return std::unexpected(TransferError::nonce_reused());
  TRY(check_signature(session.peer_key, signed_text(message), message.signature));

  const util::SecretBytes key = derive_message_key(session.shared_secret.span(), message.sequence);

  auto nonce = util::hex_decode(message.nonce);
  if (!nonce) return std::unexpected(TransferError::decryption_failed("Nonce decode failed: " + nonce.error()));
  if (nonce->size() < kCipherNonceSize) {
    return std::unexpected(TransferError::decryption_failed("Nonce too short: expected at least 12 bytes, got " +
                                                            std::to_string(nonce->size())));
  }
  auto sealed = util::base64_decode(message.encrypted_payload);
  if (!sealed) return std::unexpected(TransferError::decryption_failed("Payload decode failed: " + sealed.error()));
  auto tag = util::base64_decode(message.auth_tag);
  if (!tag) return std::unexpected(TransferError::decryption_failed("Auth tag decode failed: " + tag.error()));
  // The message carries ciphertext and tag apart, but the decrypt call takes one buffer with the
  // tag at the end.
  sealed->insert(sealed->end(), tag->begin(), tag->end());

  auto plaintext = crypto::chacha20_poly1305_decrypt(
      key.span(), std::span<const std::uint8_t>(*nonce).first(kCipherNonceSize), *sealed);
  if (!plaintext) return std::unexpected(TransferError::decryption_failed("Decryption failed: " + plaintext.error()));

  // Reached only after decryption succeeds, so a refused message uses up neither its sequence
  // number nor its nonce. Forgetting an old nonce below does not let its message back in, since
  // its sequence number is already behind the expected one.
  ++session.expected_sequence;
  session.seen_nonces.insert_or_assign(message.nonce, now);
  // Forget nonces accepted 300 000 ms or more before now.
  std::erase_if(session.seen_nonces,
                [now](const auto& entry) { return later_by_more_than(now, entry.second, kNonceMemoryMs - 1); });
  return std::move(*plaintext);
}

void SecureTransferProtocol::close_session(std::string_view session_id) const {
  std::lock_guard lock(table_->mutex);
  if (auto found = table_->sessions.find(session_id); found != table_->sessions.end()) table_->sessions.erase(found);
  purge_locked(clock_->wall_millis());
}

// Does not purge, so expired sessions still in the table are counted; has_session() likewise
// reports them as present.
std::size_t SecureTransferProtocol::session_count() const {
  std::lock_guard lock(table_->mutex);
  return table_->sessions.size();
}

bool SecureTransferProtocol::has_session(std::string_view session_id) const {
  std::lock_guard lock(table_->mutex);
  return table_->sessions.find(session_id) != table_->sessions.end();
}

// The limits add up to 600999 ms: a session of exactly that age stays, one of 601000 ms goes. The
// mutex is not recursive, so this must not lock it again.
void SecureTransferProtocol::purge_locked(std::int64_t now_ms) const {
  std::erase_if(table_->sessions, [now_ms](const auto& entry) {
    return later_by_more_than(now_ms, entry.second.created_at, kSessionLifetimeMs + kExpiredSessionGraceMs);
  });
}

}  // namespace quillory::secure_transfer
