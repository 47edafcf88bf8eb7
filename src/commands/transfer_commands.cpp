/*
 * Pairs this device with a mobile one and serves the encrypted session that follows.
 * initiate_secure_handshake leaves one pending handshake behind; complete_secure_handshake takes
 * it out and opens a session under the same id in the protocol object and in the session table.
 * Later commands that take a session id check it against that table before doing anything else,
 * and terminate_transfer_session removes it from both places. The protocol object and the pending
 * handshake are shared between commands, each behind its own mutex. Only initiate_secure_handshake
 * creates the protocol object, so it has to come first.
 */
#include "commands/transfer_commands.h"

#include <mutex>

#include "crypto/ed25519.h"
#include "crypto/sha2.h"
#include "ids/uuid.h"
#include "paths/app_paths.h"
#include "secure_transfer/payload/mobile_payload.h"
#include "secure_transfer/transfer_state.h"
#include "security/identity.h"
#include "util/base64.h"
#include "util/hex.h"
#include "util/utf8.h"
#include "util/result.h"

namespace quillory::commands {
namespace {

namespace st = secure_transfer;

constexpr const char* kProtocolNotInitialized = "Protocol not initialized";

// Lets the protocol slot hold a protocol object, made from the loaded
// signing key. An object already there is kept.
[[nodiscard]] std::expected<void, std::string> init_protocol(CommandContext& ctx) {
  auto& slot = ctx.transfer.protocol();
  // Held from the check to the emplace, so two simultaneous calls cannot both create an object and
  // have the second replace the first together with its sessions.
  std::lock_guard lock(slot.mutex);
  if (slot.protocol) return {};
  // If the signing key cannot be had, the slot stays empty and the next handshake tries again.
  auto key = TRY(ctx.signing_key.get());
  slot.protocol.emplace(std::move(key), ctx.clock);
  return {};
}

// The decoder's complaint: where the valid prefix ends.
std::string utf8_error_text(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is 0xE, so
    // 3; 0xF0 >> 3 is 0x1E, so 4. A continuation byte such as 0x80 matches none and gives 0, which
    // ends the scan.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Also stops at a sequence cut off by the end. For "ab" followed by a lone 0xC3, at is 2 and
    // len is 2, beyond the size of 3, so byte 2 is reported.
    if (len == 0 || at + len > bytes.size() || !util::is_valid_utf8(bytes.substr(at, len))) break;
    at += len;
  }
  return "invalid utf-8 sequence at byte " + std::to_string(at);
}

// The audit log may be absent; then nothing is written and the command carries on with the same
// outcome.
void audit_if_open(CommandContext& ctx, auto&& write) {
  if (st::AuditLogger* log = ctx.transfer.audit()) write(*log);
}

}  // namespace

Reply initiate_secure_handshake(CommandContext& ctx, std::string device_id) {
  // Comes first, so a refused device neither creates the protocol object nor replaces a handshake
  // that is still pending.
  if (auto allowed = ctx.transfer.rate_limiter().check_rate_limit(device_id); !allowed) {
    audit_if_open(ctx, [&](st::AuditLogger& log) { log.log_rate_limit_exceeded(device_id); });
    return std::unexpected(allowed.error());  // after the audit line (source-rules: allow)
  }
  TRY(init_protocol(ctx));

  auto& slot = ctx.transfer.protocol();
  std::lock_guard protocol_lock(slot.mutex);
  // init_protocol released the mutex when it returned, so the slot is checked again under this
  // lock.
  if (!slot.protocol) return std::unexpected(kProtocolNotInitialized);
  st::InitiatedHandshake started = slot.protocol->initiate_handshake();

  // There is a single pending slot for all devices. A second initiate therefore makes the answer
  // to the first one useless, because completion will use the newer challenge.
  auto& pending = ctx.transfer.active_handshake();
  std::lock_guard pending_lock(pending.mutex);
  // Replacing a pending handshake wipes its secret.
  pending.pending.emplace(st::HandshakeState{started.init.challenge, std::move(started.ephemeral_secret),
                                             ctx.clock.wall_millis(), ctx.clock.monotonic()});
  audit_if_open(ctx, [&](st::AuditLogger& log) { log.log_handshake_initiated(device_id); });

  auto json = st::to_json(started.init);
  if (!json) return std::unexpected("Serialization failed: " + json.error());
  return Json(std::move(*json));
}

// Finishes the handshake in the pending slot and opens the session. Its age is measured on the
// monotonic clock, so changing the system time neither extends nor shortens it, and an age exactly
// equal to the lifetime still passes.
Reply complete_secure_handshake(CommandContext& ctx, std::string response_json,
                                std::optional<std::string> expected_mobile_public_key_b64) {
  std::optional<st::HandshakeState> handshake;
  {
    auto& pending = ctx.transfer.active_handshake();
    // Released before the protocol mutex is taken. initiate_secure_handshake holds the protocol
    // mutex while it takes this one, so holding both here in the opposite order could deadlock.
    std::lock_guard lock(pending.mutex);
    // Swapping with an empty optional takes the handshake and clears the slot in one step, so of
    // two simultaneous calls only one gets it. A plain move would leave the slot looking full.
    handshake.swap(pending.pending);
  }
  if (!handshake) return std::unexpected("No active handshake found");
  // From here on the pending handshake is used up, whatever the outcome.
  if (ctx.clock.monotonic() - handshake->started_monotonic > st::kPendingHandshakeLifetime) {
    audit_if_open(ctx, [](st::AuditLogger& log) { log.log_handshake_failed("Handshake timeout"); });
    return std::unexpected("Handshake timeout");
  }

  auto response = st::parse_handshake_response(response_json);
  if (!response) return std::unexpected("Invalid response format: " + response.error());

  // Stays empty when the caller names no key, and the protocol is then given none to compare with.
  std::optional<crypto::Ed25519PublicKey> expected;
  if (expected_mobile_public_key_b64) {
    auto bytes = util::base64_decode(*expected_mobile_public_key_b64);
    if (!bytes) return std::unexpected("Invalid mobile public key: " + bytes.error());
    // Must come before the copy below, which writes into a fixed-size array and would run past its
    // end with a longer key.
    if (bytes->size() != crypto::kEd25519PublicKeySize) return std::unexpected("Invalid key length");
    if (auto valid = crypto::ed25519_validate_public_key(*bytes); !valid) {
      return std::unexpected("Invalid key: " + valid.error());
    }
    expected.emplace();
    std::copy(bytes->begin(), bytes->end(), expected->begin());
  }

  auto& slot = ctx.transfer.protocol();
  std::lock_guard protocol_lock(slot.mutex);
  if (!slot.protocol) return std::unexpected(kProtocolNotInitialized);
  auto completed = slot.protocol->complete_handshake(*response, handshake->challenge,
                                                     std::move(handshake->ephemeral_secret), expected);
  // Drops what is left of the handshake before the result is examined, on success and failure
  // alike.
  handshake.reset();
  if (!completed) {
    const std::string debug = completed.error().debug_form();
    audit_if_open(ctx, [&](st::AuditLogger& log) { log.log_handshake_failed(debug); });
    return std::unexpected("Handshake completion failed: " + debug);
  }

  // The transfer session is known by the protocol session's id, which the
  // caller holds from the HandshakeComplete.
  auto session = ctx.transfer.sessions().create_session("mobile_" + ids::uuid_v4(), completed->session_id);
  if (!session) {
    // Nobody could ever use the protocol session now: drop its secret.
    slot.protocol->close_session(completed->session_id);
    return std::unexpected("Session creation failed: " + session.error());
  }

  // The audit log gets a fingerprint of the mobile identity key, 64 hex characters, in place of
  // the key itself.
  const std::string key_hash = util::hex_encode(crypto::sha256(response->identity_public_key));
  audit_if_open(ctx, [&](st::AuditLogger& log) { log.log_handshake_completed(completed->session_id, key_hash); });

  auto json = st::to_json(completed->complete);
  if (!json) return std::unexpected("Serialization failed: " + json.error());
  return Json(std::move(*json));
}

Reply receive_mobile_message(CommandContext& ctx, std::string session_id, std::string encrypted_message_json) {
  if (auto valid = ctx.transfer.sessions().validate_session(session_id); !valid) {
    return std::unexpected("Invalid session: " + valid.error());
  }
  auto message = st::parse_secure_message(encrypted_message_json);
  if (!message) return std::unexpected("Invalid message format: " + message.error());
  // decrypt_message is given only the message and so goes by the id inside it. Without this
  // comparison, a caller could pass the check above with one live session and have a message of
  // another decrypted.
  if (message->session_id != session_id) return std::unexpected(std::string("Invalid session: ") + kMessageSessionMismatch);

  auto& slot = ctx.transfer.protocol();
  std::lock_guard protocol_lock(slot.mutex);
  if (!slot.protocol) return std::unexpected(kProtocolNotInitialized);
  auto plaintext = slot.protocol->decrypt_message(*message);
  if (!plaintext) {
    const std::string debug = plaintext.error().debug_form();
    audit_if_open(ctx, [&](st::AuditLogger& log) {
      // A replay produces two audit lines, its own and the general violation; other failures
      // produce only the second.
      if (plaintext.error().kind == st::TransferErrorKind::ReplayAttack) log.log_replay_attack(session_id, debug);
      log.log_security_violation("message_decryption", debug);
    });
    return std::unexpected("Decryption failed: " + debug);
  }
  // The message is accepted at this point, even if its text is refused.
  if (!util::is_valid_utf8(plaintext->view())) {
    return std::unexpected("Invalid UTF-8 in decrypted data: " + utf8_error_text(plaintext->view()));
  }
  return Json(std::string(plaintext->view()));
}

Reply send_transfer_data(CommandContext& ctx, std::string session_id, std::string encrypted_message_json) {
  if (auto valid = ctx.transfer.sessions().validate_session(session_id); !valid) {
    return std::unexpected("Invalid session: " + valid.error());
  }
  return Json(std::move(encrypted_message_json));
}

// Removes the session from the table first, so calls arriving in between are already refused by
// validate_session. The outcome of the removal is not examined, and the answer is null even if no
// protocol object exists.
Reply terminate_transfer_session(CommandContext& ctx, std::string session_id) {
  ctx.transfer.sessions().terminate_session(session_id);
  auto& slot = ctx.transfer.protocol();
  std::lock_guard protocol_lock(slot.mutex);
  if (slot.protocol) slot.protocol->close_session(session_id);
  return Json(nullptr);
}

// Goes by the session count alone: it is true while at least one session is active, whichever
// device it belongs to.
Reply check_mobile_connection(CommandContext& ctx) {
  return Json(ctx.transfer.sessions().active_session_count() > 0);
}

// The session id serves only as the gate; it is not passed on, so the payload does not depend on
// which live session asked.
Reply prepare_mobile_transfer(CommandContext& ctx, std::string session_id) {
  // The payload hands over the owner's sealed private key: only to a caller
  // holding a live transfer session.
  if (auto valid = ctx.transfer.sessions().validate_session(session_id); !valid) {
    return std::unexpected("Invalid session: " + valid.error());
  }
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  return Json(TRY(st::prepare_mobile_transfer_payload(paths, ctx.clock, ctx.signing_key, st::raw_host_name())));
}

}  // namespace quillory::commands
