// SecureTransferProtocol: the desktop side of pairing with the owner's phone.
//
// initiate_handshake() makes a signed HandshakeInit with a fresh X25519
// ephemeral key; complete_handshake() checks the phone's HandshakeResponse
// (time, challenge, identity key, expected key, signature), agrees the
// shared secret and opens a protocol session; decrypt_message() checks and
// opens the phone's SecureMessages under per-message keys
// (HMAC-SHA256(shared secret, be64(sequence) || "message_key")) with
// sequence and nonce replay protection.
//
// Copies of one protocol object share the identity key and the session
// table. The table has its own mutex: complete_handshake() holds it only to
// insert, decrypt_message() for its whole run (the checks and the updates
// after acceptance are one atomic step), close_session() to remove. No other
// lock is taken while it is held. Safe to use from several threads.
//
// Sessions live 300 999 ms from creation (activity does not extend them);
// after that their messages fail with SessionExpired. Five minutes later
// they are purged from the table, so their secrets do not stay in memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/ed25519.h"
#include "platform/clock.h"
#include "secure_transfer/protocol/records.h"
#include "secure_transfer/protocol/transfer_error.h"
#include "util/secret_bytes.h"

namespace quillory::secure_transfer {

// Largest accepted |now - timestamp| of a response or a message.
inline constexpr std::int64_t kMaxClockSkewMs = 30'999;
// Largest accepted age of a protocol session.
inline constexpr std::int64_t kSessionLifetimeMs = 300'999;
// How long an expired session is kept (still answering SessionExpired)
// before it is purged.
inline constexpr std::int64_t kExpiredSessionGraceMs = 300'000;
// Seen nonces older than this are forgotten.
inline constexpr std::int64_t kNonceMemoryMs = 300'000;

struct SessionState {
  std::string session_id;
  std::map<std::string, std::int64_t, std::less<>> seen_nonces;  // nonce text -> accepted at, ms
  util::SecretBytes shared_secret;                               // 32 bytes
  std::int64_t created_at = 0;                                   // ms
  std::uint64_t expected_sequence = 0;
  crypto::Ed25519PublicKey peer_key{};
};

struct InitiatedHandshake {
  HandshakeInit init;
  util::SecretBytes ephemeral_secret;  // 32 bytes
};

struct CompletedHandshake {
  HandshakeComplete complete;
  std::string session_id;
};

// True when |a - b| > limit, without overflow for any two values.
bool abs_difference_exceeds(std::int64_t a, std::int64_t b, std::uint64_t limit);

class SecureTransferProtocol {
 public:
  // `clock` must outlive the object and its copies.
  SecureTransferProtocol(crypto::Ed25519SigningKey identity, const platform::Clock& clock);

  // Does not fail.
  InitiatedHandshake initiate_handshake() const;

  // `ephemeral_secret` is consumed (wiped) whatever the outcome. Nothing is
  // stored unless every check passes.
  [[nodiscard]] std::expected<CompletedHandshake, TransferError> complete_handshake(
      const HandshakeResponse& response, std::string_view pending_challenge, util::SecretBytes ephemeral_secret,
      const std::optional<crypto::Ed25519PublicKey>& expected_peer_key) const;

  // The plaintext, or why the message was refused. A refused message
  // changes nothing in its session.
  [[nodiscard]] std::expected<util::SecretBytes, TransferError> decrypt_message(const SecureMessage& message) const;

  static util::SecretBytes derive_message_key(std::span<const std::uint8_t> shared_secret, std::uint64_t sequence);

  // Removes the session if present.
  void close_session(std::string_view session_id) const;

  // Number of sessions in the table (purged ones excluded).
  std::size_t session_count() const;
  bool has_session(std::string_view session_id) const;

 private:
  struct Table {
    std::mutex mutex;
    std::map<std::string, SessionState, std::less<>> sessions;
  };

  // Drops sessions whose lifetime and grace have both passed. Table locked.
  void purge_locked(std::int64_t now_ms) const;

  std::shared_ptr<const crypto::Ed25519SigningKey> identity_;
  std::string identity_public_key_b64_;
  std::shared_ptr<Table> table_;
  const platform::Clock* clock_;
};

}  // namespace quillory::secure_transfer
