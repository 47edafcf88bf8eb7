// The records of the device transfer. Each input is read both as a
// HandshakeResponse and as a SecureMessage (a JSON object, or an array of the
// field values); what reads is carried through the protocol's checks:
//
//   response  completes a handshake that the desktop has just started
//   message   is opened in a session made by a real handshake
//
// A fuzzer cannot forge signatures or ciphertexts, so a few field values
// stand for what only the phone could write, and the harness fills them in
// with the phone's keys before the record is checked:
//
//   "$challenge"  challenge_response: the desktop's pending challenge
//   "$session"    session_id: the id of the session
//   "$seal"       encrypted_payload: the text "hello" sealed for this
//                 sequence and nonce (auth_tag then gets the real tag)
//   "$sign"       signature: the phone's signature over the record as filled
//
// The desktop's own records (HandshakeInit, HandshakeComplete) are written
// from the fields read and must be JSON that reads back to those fields, or
// be refused for text that is not UTF-8. Every refusal is a TransferError
// whose debug form is printable.
#include <cstdint>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "crypto/chacha20_poly1305.h"
#include "crypto/ed25519.h"
#include "crypto/hmac.h"
#include "crypto/x25519.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "secure_transfer/protocol/records.h"
#include "secure_transfer/protocol/secure_transfer_protocol.h"
#include "util/base64.h"
#include "util/hex.h"
#include "util/utf8.h"

namespace {

using namespace quillory;
using namespace quillory::secure_transfer;
using fuzz::bytes_of;
using fuzz::text_of;

// 2026-12-14T12:00:00Z: the time of every record of the seeds.
constexpr std::int64_t kNowMs = 1'797'249'600'000;

util::SecretBytes seed_of(std::uint8_t fill) {
  util::SecretBytes s(32);
  std::memset(s.data(), fill, s.size());
  return s;
}

struct Parties {
  platform::ManualClock clock;
  crypto::Ed25519SigningKey desktop = *crypto::Ed25519SigningKey::from_seed(seed_of(0x11).span());
  crypto::Ed25519SigningKey phone = *crypto::Ed25519SigningKey::from_seed(seed_of(0x22).span());
  util::SecretBytes phone_ephemeral = seed_of(0x33);

  Parties() { clock.set_wall_millis(kNowMs); }

  std::string phone_ephemeral_b64() const {
    return util::base64_encode(*crypto::x25519_public_key(phone_ephemeral.span()));
  }
};

Parties& parties() {
  static Parties p;
  return p;
}

void fill_response(HandshakeResponse& r, const std::string& pending_challenge) {
  if (r.challenge_response == "$challenge") r.challenge_response = pending_challenge;
  if (r.signature == "$sign") r.signature = util::base64_encode(parties().phone.sign(signed_text(r)));
}

// The desktop's records written from the fields read: JSON that reads back,
// or a refusal for text that is not UTF-8.
void write_desktop_records(const HandshakeResponse& r) {
  HandshakeInit init{r.ephemeral_public_key, r.identity_public_key, 1, r.timestamp, r.challenge, r.signature};
  HandshakeComplete complete{r.challenge_response, r.challenge, r.timestamp, r.signature};
  const bool utf8 = util::is_valid_utf8(r.ephemeral_public_key) && util::is_valid_utf8(r.identity_public_key) &&
                    util::is_valid_utf8(r.challenge) && util::is_valid_utf8(r.signature);
  const auto init_json = to_json(init);
  FUZZ_CHECK(init_json.has_value() == utf8, "HandshakeInit is written exactly when its texts are UTF-8");
  if (init_json) {
    const auto back = nlohmann::json::parse(*init_json);
    FUZZ_CHECK(back.at("challenge") == init.challenge && back.at("timestamp") == init.timestamp,
               "HandshakeInit reads back to its fields");
  }
  const bool complete_utf8 = util::is_valid_utf8(r.challenge_response) && util::is_valid_utf8(r.challenge) &&
                             util::is_valid_utf8(r.signature);
  const auto complete_json = to_json(complete);
  FUZZ_CHECK(complete_json.has_value() == complete_utf8, "HandshakeComplete is written exactly when UTF-8");
  if (complete_json) {
    const auto back = nlohmann::json::parse(*complete_json);
    FUZZ_CHECK(back.at("session_id") == complete.session_id && back.at("signature") == complete.signature,
               "HandshakeComplete reads back to its fields");
  }
}

void check_error(const TransferError& e) {
  const std::string shown = e.debug_form();
  FUZZ_CHECK(!shown.empty(), "a refusal has a debug form");
}

void run_response(HandshakeResponse response) {
  write_desktop_records(response);
  Parties& p = parties();
  const SecureTransferProtocol protocol(p.desktop.clone(), p.clock);
  InitiatedHandshake started = protocol.initiate_handshake();
  fill_response(response, started.init.challenge);
  auto done = protocol.complete_handshake(response, started.init.challenge, std::move(started.ephemeral_secret),
                                          std::nullopt);
  if (!done) {
    check_error(done.error());
    FUZZ_CHECK(protocol.session_count() == 0, "a refused handshake stores nothing");
    return;
  }
  FUZZ_CHECK(protocol.has_session(done->session_id), "a completed handshake stores its session");
  FUZZ_CHECK(to_json(done->complete).has_value(), "the desktop's answer is written");
}

// A session between the desktop and the phone, made by a real handshake.
struct Session {
  SecureTransferProtocol protocol;
  std::string id;
  util::SecretBytes shared_secret;
};

Session open_session() {
  Parties& p = parties();
  SecureTransferProtocol protocol(p.desktop.clone(), p.clock);
  InitiatedHandshake started = protocol.initiate_handshake();
  HandshakeResponse r{p.phone_ephemeral_b64(), util::base64_encode(p.phone.public_key()), "$challenge", "phone",
                      kNowMs, "$sign"};
  fill_response(r, started.init.challenge);
  auto shared = crypto::x25519_shared_secret(p.phone_ephemeral.span(),
                                             *util::base64_decode(started.init.ephemeral_public_key));
  auto done = protocol.complete_handshake(r, started.init.challenge, std::move(started.ephemeral_secret),
                                          std::nullopt);
  FUZZ_CHECK(done.has_value() && shared.has_value(), "the harness's own handshake completes");
  return Session{std::move(protocol), done->session_id, std::move(*shared)};
}

void fill_message(SecureMessage& m, const Session& s) {
  if (m.session_id == "$session") m.session_id = s.id;
  if (m.encrypted_payload == "$seal") {
    const auto nonce = util::hex_decode(m.nonce);
    if (nonce && nonce->size() >= 12) {
      const util::SecretBytes key = SecureTransferProtocol::derive_message_key(s.shared_secret.span(), m.sequence);
      const auto sealed = crypto::chacha20_poly1305_encrypt(key.span(), std::span(*nonce).first(12),
                                                            bytes_of("hello"));
      const std::span<const std::uint8_t> all(*sealed);
      m.encrypted_payload = util::base64_encode(all.first(all.size() - 16));
      m.auth_tag = util::base64_encode(all.last(16));
    }
  }
  if (m.signature == "$sign") m.signature = util::base64_encode(parties().phone.sign(signed_text(m)));
}

void run_message(SecureMessage message) {
  Session session = open_session();
  fill_message(message, session);
  auto opened = session.protocol.decrypt_message(message);
  if (!opened) {
    check_error(opened.error());
    // A refused message changes nothing: the same message is refused the
    // same way again.
    auto again = session.protocol.decrypt_message(message);
    FUZZ_CHECK(!again && again.error().debug_form() == opened.error().debug_form(),
               "a refused message leaves its session as it was");
    return;
  }
  FUZZ_CHECK(opened->view() == "hello", "an accepted message opens to what was sealed");
  auto replay = session.protocol.decrypt_message(message);
  FUZZ_CHECK(!replay && replay.error().kind == TransferErrorKind::ReplayAttack, "an accepted message is not taken twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = text_of(data, size);
  if (auto response = parse_handshake_response(text)) {
    run_response(std::move(*response));
  } else {
    FUZZ_CHECK(!response.error().empty(), "a record that does not read says why");
  }
  if (auto message = parse_secure_message(text)) {
    run_message(std::move(*message));
  } else {
    FUZZ_CHECK(!message.error().empty(), "a record that does not read says why");
  }
  return 0;
}
