// Plumbing for the device-transfer suites: a manual clock set to a fixed
// day, and a phone built from the crypto wrappers that answers a
// HandshakeInit and writes SecureMessages the way the records describe
// (the independent phone, in Node, lives in tests/transfer_phone/).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "crypto/chacha20_poly1305.h"
#include "crypto/ed25519.h"
#include "crypto/hmac.h"
#include "crypto/random.h"
#include "crypto/x25519.h"
#include "platform/clock.h"
#include "secure_transfer/protocol/records.h"
#include "util/base64.h"
#include "util/hex.h"

namespace quillory::test {

// 2026-12-14T00:00:00Z.
inline constexpr std::int64_t kDayStartMs = 1'797'206'400'000;

// Noon by default, a whole second. Tests that depend on where in a second they start pass their
// own wall time.
inline std::shared_ptr<platform::ManualClock> make_clock(std::int64_t wall_ms = kDayStartMs + 12 * 3'600'000) {
  auto clock = std::make_shared<platform::ManualClock>();
  clock->set_wall_millis(wall_ms);
  // Starts far from zero, so looking back an hour from the start still gives a positive time. Wall
  // and monotonic time are set separately, and a test can move either one.
  clock->set_monotonic(std::chrono::hours(1000));
  return clock;
}

// The error text of a result, or "" when it succeeded.
template <class T>
std::string error_or(const std::expected<T, std::string>& r) {
  // Lets a test build its expected message from the decoder's own error text, so a change of
  // wording there does not break it.
  return r ? std::string() : r.error();
}

// A phone with random keys of its own, so two instances never stand for the same device. `respond`
// must run before `message`, because it fills `shared_secret`. Only the latest secret is kept:
// after a second `respond`, messages are encrypted for the newer handshake.
struct TestPhone {
  crypto::Ed25519SigningKey identity = crypto::Ed25519SigningKey::generate();
  crypto::X25519KeyPair ephemeral = crypto::x25519_generate();
  util::SecretBytes shared_secret;

  std::string identity_b64() const { return util::base64_encode(identity.public_key()); }

  // A correctly signed answer to `init`, stamped `timestamp`. Also agrees
  // the shared secret from the desktop's ephemeral key.
  secure_transfer::HandshakeResponse respond(const secure_transfer::HandshakeInit& init, std::int64_t timestamp) {
    secure_transfer::HandshakeResponse r;
    r.ephemeral_public_key = util::base64_encode(ephemeral.public_key);
    r.identity_public_key = identity_b64();
    r.challenge_response = init.challenge;
    // The quotes force the JSON writer to escape this value.
    r.challenge = "phone-challenge-\"quoted\"";
    r.timestamp = timestamp;
    // Signing comes last because it covers the fields set above; a later change needs another
    // `sign`.
    sign(r);
    auto peer = util::base64_decode(init.ephemeral_public_key);
    // `peer` is used unchecked, so `init` must carry a valid base64 key.
    auto shared = crypto::x25519_shared_secret(ephemeral.secret_key.span(), *peer);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. After a failure the previous secret stays in place.
    EXPECT_TRUE(shared.has_value());
    if (shared) shared_secret = std::move(*shared);
    return r;
  }

  void sign(secure_transfer::HandshakeResponse& r) const {
    r.signature = util::base64_encode(identity.sign(secure_transfer::signed_text(r)));
  }

  // A message of `plaintext`, encrypted under the per-message key and signed.
  secure_transfer::SecureMessage message(std::string_view session_id, std::uint64_t sequence, std::int64_t timestamp,
                                         std::string_view plaintext, std::string nonce_hex = "") const {
    // An empty nonce asks for 12 fresh random bytes, written as 24 hex digits. Tests pass their
    // own to provoke reuse.
    if (nonce_hex.empty()) nonce_hex = util::hex_encode(crypto::random_array<12>());
    secure_transfer::SecureMessage m;
    m.version = 1;
    m.session_id = std::string(session_id);
    m.sequence = sequence;
    m.timestamp = timestamp;
    m.nonce = nonce_hex;
    // 8 bytes of sequence number followed by the 11 letters of the label, without its terminating
    // zero.
    std::uint8_t info[19];
    // Most significant byte first: `i` = 0 shifts by 56 and `i` = 7 by 0, so 0x0102 ends in 01 02.
    // The desktop must derive its key from the same bytes.
    for (int i = 0; i < 8; ++i) info[i] = static_cast<std::uint8_t>(sequence >> (56 - 8 * i));
    std::memcpy(info + 8, "message_key", 11);
    const util::SecretBytes key = crypto::hmac_sha256(shared_secret.span(), info);
    auto nonce = util::hex_decode(nonce_hex);
    // The cipher takes exactly 12 bytes, so a longer nonce is cut here while its full text stays
    // in the message. The hex must decode to at least 12 bytes.
    auto sealed = crypto::chacha20_poly1305_encrypt(
        key.span(), std::span<const std::uint8_t>(*nonce).first(12),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()));
    const std::span<const std::uint8_t> all(*sealed);
    // The sealed buffer is ciphertext followed by a 16-byte tag, and the message carries them as
    // separate fields. For "hello" that is 21 bytes: 5 of payload and 16 of tag.
    m.encrypted_payload = util::base64_encode(all.first(all.size() - 16));
    m.auth_tag = util::base64_encode(all.last(16));
    resign(m);
    return m;
  }

  // For use after changing the session id, sequence, timestamp, nonce or payload. It replaces only
  // the signature, so the tag stays as it was.
  void resign(secure_transfer::SecureMessage& m) const {
    m.signature = util::base64_encode(identity.sign(secure_transfer::signed_text(m)));
  }
};

inline std::string to_json(const secure_transfer::HandshakeResponse& r) {
  // `ordered_json` keeps the fields in the order written here, where the plain `json` type would
  // sort them by name.
  return nlohmann::ordered_json{{"ephemeral_public_key", r.ephemeral_public_key},
                                {"identity_public_key", r.identity_public_key},
                                {"challenge_response", r.challenge_response},
                                {"challenge", r.challenge},
                                {"timestamp", r.timestamp},
                                {"signature", r.signature}}
      .dump();
}

inline std::string to_json(const secure_transfer::SecureMessage& m) {
  // The sequence is written as an unsigned integer, so values above the signed 64-bit range
  // survive.
  return nlohmann::ordered_json{{"version", m.version},
                                {"session_id", m.session_id},
                                {"sequence", m.sequence},
                                {"timestamp", m.timestamp},
                                {"nonce", m.nonce},
                                {"signature", m.signature},
                                {"encrypted_payload", m.encrypted_payload},
                                {"auth_tag", m.auth_tag}}
      .dump();
}

inline secure_transfer::HandshakeInit init_from_json(const std::string& text) {
  // Throws on malformed text, and `at` throws on a missing field, so bad input ends the test with
  // an exception instead of a half-filled record.
  const auto j = nlohmann::json::parse(text);
  secure_transfer::HandshakeInit init;
  init.ephemeral_public_key = j.at("ephemeral_public_key");
  init.identity_public_key = j.at("identity_public_key");
  init.version = j.at("version");
  init.timestamp = j.at("timestamp");
  init.challenge = j.at("challenge");
  init.signature = j.at("signature");
  return init;
}

}  // namespace quillory::test
