// The handshake and message protocol against a phone made of the crypto
// wrappers, on a manual clock.
#include <gtest/gtest.h>

#include <limits>

#include "secure_transfer/protocol/records.h"
#include "secure_transfer/protocol/secure_transfer_protocol.h"
#include "transfer_test_support.h"

namespace quillory::secure_transfer {
namespace {

using platform::ManualClock;

using test::error_or;
using test::TestPhone;
using Kind = TransferErrorKind;

// Fixture for the protocol tests. gtest builds a new one for each test, so no session, nonce or
// sequence number carries over. Members are initialised in declaration order, so `clock` and
// `desktop_identity` must stay above `protocol`, whose initialiser uses both. Moving `clock` is
// how a test moves time for the protocol.
class TransferProtocolTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = test::make_clock();
  crypto::Ed25519SigningKey desktop_identity = crypto::Ed25519SigningKey::generate();
  // The protocol gets a clone, so `desktop_identity` stays with the test, which needs its public
  // key to check the protocol's signatures.
  SecureTransferProtocol protocol{desktop_identity.clone(), *clock};
  TestPhone phone;

  // Phone messages are stamped with the protocol's own clock, so a test that passes plain `now()`
  // has a time difference of zero.
  std::int64_t now() const { return clock->wall_millis(); }

  // Runs initiate and complete with `edit` applied to the phone's response.
  [[nodiscard]] std::expected<CompletedHandshake, TransferError> handshake(
      const std::function<void(HandshakeResponse&)>& edit = {},
      std::optional<crypto::Ed25519PublicKey> expected = std::nullopt) {
    // Every call starts its own handshake with its own challenge and ephemeral key, so a refused
    // attempt cannot affect the next call in a table loop.
    InitiatedHandshake started = protocol.initiate_handshake();
    HandshakeResponse response = phone.respond(started.init, now());
    // The edit runs after `respond` has signed. An edit to a signed field therefore breaks the
    // signature unless the edit calls `phone.sign(r)` itself, and the tests use both forms on
    // purpose.
    if (edit) edit(response);
    // The ephemeral secret is moved in, so one started handshake can be completed once. `expected`
    // is the pinned phone key; `nullopt` accepts any phone that signs correctly.
    return protocol.complete_handshake(response, started.init.challenge, std::move(started.ephemeral_secret),
                                       expected);
  }

  // Opens a session and returns its id. As a side effect `phone.respond` stores the shared secret,
  // which is what lets `phone.message` encrypt for this session afterwards.
  std::string open_session() {
    auto done = handshake();
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().debug_form());
    // A failed handshake gives an empty id instead of reading a missing value; the test then
    // carries on and fails at its first message.
    return done ? done->session_id : std::string();
  }
};

TEST_F(TransferProtocolTest, InitIsSignedByTheIdentityOverItsFields) {
  const InitiatedHandshake started = protocol.initiate_handshake();
  const HandshakeInit& init = started.init;
  EXPECT_EQ(init.version, 1u);
  EXPECT_EQ(init.timestamp, now());
  EXPECT_EQ(init.identity_public_key, util::base64_encode(desktop_identity.public_key()));
  // 48 lower-case hex digits, which is 24 bytes of challenge.
  ASSERT_EQ(init.challenge.size(), 48u);
  EXPECT_EQ(init.challenge.find_first_not_of("0123456789abcdef"), std::string::npos);
  auto eph = util::base64_decode(init.ephemeral_public_key);
  ASSERT_TRUE(eph);
  // Recomputes the public key from the returned secret, which proves that the two halves handed
  // out belong to the same key pair.
  const auto expected_eph = crypto::x25519_public_key(started.ephemeral_secret.span());
  ASSERT_TRUE(expected_eph);
  EXPECT_EQ(*eph, std::vector<std::uint8_t>(expected_eph->begin(), expected_eph->end()));
  // The signed text is the plain concatenation of these four fields with no separators, the
  // timestamp in decimal. The version is not part of it.
  const std::string text = init.ephemeral_public_key + init.identity_public_key + std::to_string(init.timestamp) +
                           init.challenge;
  EXPECT_TRUE(crypto::ed25519_verify(desktop_identity.public_key(), text, *util::base64_decode(init.signature)));

  auto json = to_json(init);
  ASSERT_TRUE(json);
  // Compares the whole string, so field order and the absence of spaces are pinned too. The string
  // values here are base64 or hex and need no escaping.
  EXPECT_EQ(*json, "{\"ephemeral_public_key\":\"" + init.ephemeral_public_key + "\",\"identity_public_key\":\"" +
                       init.identity_public_key + "\",\"version\":1,\"timestamp\":" + std::to_string(now()) +
                       ",\"challenge\":\"" + init.challenge + "\",\"signature\":\"" + init.signature + "\"}");
  // Each initiation must draw a new challenge, otherwise a response recorded for one handshake
  // would also answer another.
  EXPECT_NE(protocol.initiate_handshake().init.challenge, init.challenge);
}

TEST_F(TransferProtocolTest, CompleteSignsThePhonesChallengeAndOpensASession) {
  InitiatedHandshake started = protocol.initiate_handshake();
  const HandshakeResponse response = phone.respond(started.init, now());
  // Moves time between the phone's stamp and the completion. The check of `c.timestamp` against
  // `now()` below then fails if the protocol copies the response's stamp, which is 7 ms older.
  clock->advance(std::chrono::milliseconds(7));
  auto done = protocol.complete_handshake(response, started.init.challenge, std::move(started.ephemeral_secret),
                                          std::nullopt);
  ASSERT_TRUE(done) << done.error().debug_form();
  const HandshakeComplete& c = done->complete;
  EXPECT_EQ(c.challenge_response, response.challenge);
  EXPECT_EQ(c.session_id, done->session_id);
  // A version 4 UUID in text form: 36 characters, with the version digit at index 14, after 8
  // digits, a dash, 4 digits and a dash.
  ASSERT_EQ(c.session_id.size(), 36u);
  EXPECT_EQ(c.session_id[14], '4');
  EXPECT_EQ(c.session_id.find_first_not_of("0123456789abcdef-"), std::string::npos);
  EXPECT_EQ(c.timestamp, now());
  // The desktop signs the phone's challenge, the new session id and the timestamp, again joined
  // without separators. A phone that verifies this must build the same string.
  EXPECT_TRUE(crypto::ed25519_verify(desktop_identity.public_key(),
                                     c.challenge_response + c.session_id + std::to_string(c.timestamp),
                                     *util::base64_decode(c.signature)));
  auto json = to_json(c);
  ASSERT_TRUE(json);
  // The phone's challenge contains double quotes, so this also pins that the writer escapes them
  // as `\"`.
  EXPECT_EQ(*json, "{\"challenge_response\":\"phone-challenge-\\\"quoted\\\"\",\"session_id\":\"" + c.session_id +
                       "\",\"timestamp\":" + std::to_string(c.timestamp) + ",\"signature\":\"" + c.signature + "\"}");
  // Completing takes the secret out of the caller's object; the moved-from value must hold
  // nothing.
  EXPECT_TRUE(started.ephemeral_secret.empty());
  EXPECT_TRUE(protocol.has_session(c.session_id));

  // A message that decrypts shows that both sides agreed on the same secret and that a new session
  // expects sequence 0. The two bytes C3 A9 are one UTF-8 character and must come back unchanged.
  auto plain = protocol.decrypt_message(phone.message(c.session_id, 0, now(), "hello \xC3\xA9"));
  ASSERT_TRUE(plain) << plain.error().debug_form();
  EXPECT_EQ(plain->view(), "hello \xC3\xA9");
}

// The tolerance is the same in both directions: 30 999 ms early or late is accepted, 31 000 ms is
// refused.
TEST_F(TransferProtocolTest, ResponseTimestampBoundaries) {
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t offset;
    bool ok;
  };
  for (const Case& c : {Case{-30'999, true}, Case{30'999, true}, Case{0, true}, Case{-31'000, false},
                        Case{31'000, false}}) {
    auto done = handshake([&](HandshakeResponse& r) {
      r.timestamp = now() + c.offset;
      // Signed again after the new stamp, so the stamp is the only thing that can be wrong with
      // the response.
      phone.sign(r);
    });
    EXPECT_EQ(done.has_value(), c.ok) << c.offset;
    // EXPECT does not stop the test, so `!done` is checked again before `error()` is read; reading
    // the error of a successful result is undefined.
    if (!c.ok && !done) {
      EXPECT_EQ(done.error(), TransferError::invalid_timestamp()) << c.offset;
    }
  }
  // Extreme stamps cannot overflow the difference.
  for (std::int64_t stamp : {kMin, kMax, kMin + 1}) {
    auto done = handshake([&](HandshakeResponse& r) {
      // With `kMin` or `kMin + 1`, `now() - stamp` is larger than a signed 64-bit integer can
      // hold, so a plain subtraction would be undefined behaviour.
      r.timestamp = stamp;
      phone.sign(r);
    });
    ASSERT_FALSE(done) << stamp;
    EXPECT_EQ(done.error(), TransferError::invalid_timestamp()) << stamp;
  }
  // The limit itself does not exceed: the difference is exactly 30 999, so the answer is false.
  EXPECT_FALSE(abs_difference_exceeds(kMin, kMin + 30'999, 30'999));
  EXPECT_TRUE(abs_difference_exceeds(kMin, kMax, 30'999));
  // The widest possible difference, 2^64 - 1, against a limit of 2^64 - 2. It holds only if the
  // distance is computed unsigned, and with the larger argument first it also shows that the order
  // does not matter.
  EXPECT_TRUE(abs_difference_exceeds(kMax, kMin, std::numeric_limits<std::uint64_t>::max() - 1));
}

// Each check with its error, in the order the checks run: a response that
// fails an early check is refused with that check's error even when a later
// field is also bad.
TEST_F(TransferProtocolTest, ResponseChecksAndTheirErrors) {
  TestPhone other;
  const std::string other_key = other.identity_b64();
  // A small-order X25519 point: the agreement would be all zeros.
  const std::string small_order = util::base64_encode(std::vector<std::uint8_t>(32, 0));
  // 32 bytes that do not decode to a curve point.
  const std::string not_a_point = util::base64_encode(*util::hex_decode(
      "0200000000000000000000000000000000000000000000000000000000000000"));
  // Valid base64 of the wrong size, so it passes decoding and must be stopped by the length check.
  const std::string short_sig = util::base64_encode(std::vector<std::uint8_t>(63, 1));
  // The right size, so it passes decoding and the length check and has to be refused by the
  // verification itself.
  const std::string zero_sig = util::base64_encode(std::vector<std::uint8_t>(64, 0));
  // One bad response per row. `edit` changes a correctly signed response, and `expected` is
  // compared whole, text included. Where a decoder's message is part of the text, the row asks the
  // decoder for it through `error_or` instead of repeating the wording.
  struct Case {
    const char* name;
    std::function<void(HandshakeResponse&)> edit;
    TransferError expected;
  };
  const std::vector<Case> cases = {
      {"challenge in upper case",
       [](HandshakeResponse& r) {
         // The challenge is compared as text, so the same hex digits in upper case do not match.
         // The cast to `unsigned char` is needed because `toupper` is undefined for negative
         // values.
         for (char& ch : r.challenge_response) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         // This identity key is bad as well, yet the row expects the challenge error, which shows
         // that the challenge is compared before the key is decoded.
         r.identity_public_key = "!";
       },
       TransferError::authentication_failed("Challenge response mismatch")},
      {"identity not base64", [](HandshakeResponse& r) { r.identity_public_key = "abc"; },
       TransferError::authentication_failed("Invalid identity key: " + error_or(util::base64_decode("abc")))},
      {"identity 31 bytes",
       [](HandshakeResponse& r) { r.identity_public_key = util::base64_encode(std::vector<std::uint8_t>(31, 9)); },
       TransferError::authentication_failed("Invalid key length")},
      {"identity not a point", [&](HandshakeResponse& r) { r.identity_public_key = not_a_point; },
       TransferError::authentication_failed("Invalid key: not a valid Ed25519 public key")},
      {"signature by the phone, over a changed field",
       [](HandshakeResponse& r) { r.challenge = "changed"; },
       TransferError::invalid_signature("Signature verification failed: signature does not match")},
      {"signature not base64", [](HandshakeResponse& r) { r.signature = "@@@@"; },
       TransferError::invalid_signature("Invalid signature encoding: " + error_or(util::base64_decode("@@@@")))},
      {"signature 63 bytes", [&](HandshakeResponse& r) { r.signature = short_sig; },
       TransferError::invalid_signature("Invalid signature length")},
      {"signature of zeros", [&](HandshakeResponse& r) { r.signature = zero_sig; },
       TransferError::invalid_signature("Signature verification failed: signature does not match")},
      {"ephemeral not base64",
       [this](HandshakeResponse& r) {
         r.ephemeral_public_key = "a";
         // The ephemeral key is in the signed text. Without signing again, this row would end in a
         // signature error and never reach the decoding of the key.
         phone.sign(r);
       },
       TransferError::protocol_error("Invalid ephemeral key: " + error_or(util::base64_decode("a")))},
      {"ephemeral 33 bytes",
       [this](HandshakeResponse& r) {
         // Decodes cleanly to 33 bytes, one more than an X25519 public key has, so only the length
         // check can refuse it.
         r.ephemeral_public_key = util::base64_encode(std::vector<std::uint8_t>(33, 5));
         phone.sign(r);
       },
       TransferError::protocol_error("Invalid ephemeral key length")},
      {"ephemeral of small order",
       [&, this](HandshakeResponse& r) {
         // Passes decoding, length and signature. The fault shows only in the agreement, whose
         // all-zero result must be refused because anyone could predict it.
         r.ephemeral_public_key = small_order;
         phone.sign(r);
       },
       TransferError::protocol_error("Key agreement failed: all-zero shared secret")},
  };
  for (const Case& c : cases) {
    auto done = handshake(c.edit);
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error(), c.expected) << c.name << ": " << done.error().debug_form();
  }
  // None of the refused handshakes may leave a session behind.
  EXPECT_EQ(protocol.session_count(), 0u);
}

// A caller can name the phone it expects. The order matters: a wrong phone is reported as a key
// mismatch whatever its signature looks like.
TEST_F(TransferProtocolTest, ExpectedKeyIsComparedBeforeTheSignature) {
  TestPhone other;
  // Correctly signed by this phone, but another was expected.
  auto done = handshake({}, other.identity.public_key());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), TransferError::authentication_failed("Mobile public key mismatch"));
  // Even with a broken signature the mismatch is what is reported.
  done = handshake([](HandshakeResponse& r) { r.signature = "x"; }, other.identity.public_key());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), TransferError::authentication_failed("Mobile public key mismatch"));
  // The counterpart of the refusals above: naming the phone that really answers lets the handshake
  // through.
  EXPECT_TRUE(handshake({}, phone.identity.public_key()));
}

TEST_F(TransferProtocolTest, SequenceNumbersAreUsedOnceInOrder) {
  const std::string id = open_session();
  // Sequence numbers start at 0 and may not skip. The refusal must not move the counter, since 0
  // is still accepted next.
  auto first = protocol.decrypt_message(phone.message(id, 1, now(), "early"));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), TransferError::replay_attack("Expected sequence 0, got 1"));

  const SecureMessage m0 = phone.message(id, 0, now(), "zero");
  ASSERT_TRUE(protocol.decrypt_message(m0));
  // The identical message repeats both sequence and nonce, and the answer names the sequence, so
  // the sequence is checked before the nonce.
  auto again = protocol.decrypt_message(m0);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), TransferError::replay_attack("Expected sequence 1, got 0"));
  EXPECT_EQ(again.error().debug_form(), "ReplayAttack(\"Expected sequence 1, got 0\")");

  // Number 1 was refused as too early at the start; now that 0 has been used it is the expected
  // one.
  auto m1 = protocol.decrypt_message(phone.message(id, 1, now(), "one"));
  ASSERT_TRUE(m1);
  EXPECT_EQ(m1->view(), "one");
}

TEST_F(TransferProtocolTest, NoncesAreRememberedAsTextForFiveMinutes) {
  const std::string id = open_session();
  const std::string nonce = "0a0b0c0d0e0f101112131415";
  ASSERT_TRUE(protocol.decrypt_message(phone.message(id, 0, now(), "a", nonce)));
  // The sequence number is right here, so the nonce is the only ground for refusal. Number 1 stays
  // unused and the next message takes it.
  auto reused = protocol.decrypt_message(phone.message(id, 1, now(), "b", nonce));
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error(), TransferError::nonce_reused());
  EXPECT_EQ(reused.error().debug_form(), "NonceReused");
  // The same bytes written in upper case are another text.
  ASSERT_TRUE(protocol.decrypt_message(phone.message(id, 1, now(), "b", "0A0B0C0D0E0F101112131415")));

  // Accepting a message 300 000 ms after the first forgets the first nonce.
  clock->advance(std::chrono::milliseconds(300'000));
  ASSERT_TRUE(protocol.decrypt_message(phone.message(id, 2, now(), "c")));
  // Time since the handshake is now 300 500 ms. The total has to stay under 301 000 ms, or the
  // last message would fail with SessionExpired instead of testing the nonce.
  clock->advance(std::chrono::milliseconds(500));
  auto back = protocol.decrypt_message(phone.message(id, 3, now(), "d", nonce));
  ASSERT_TRUE(back) << back.error().debug_form();
}

// A message uses up its sequence number and nonce only when it is accepted. Otherwise a damaged
// copy that arrives first would block the genuine message.
TEST_F(TransferProtocolTest, RefusedMessagesLeaveTheSessionAsItWas) {
  const std::string id = open_session();
  const SecureMessage good = phone.message(id, 0, now(), "payload");
  SecureMessage bad_tag = good;
  auto tag = *util::base64_decode(good.auth_tag);
  // Flips a single bit. The signature still verifies because it does not cover the tag, so the
  // failure has to come from the cipher's authentication.
  tag[0] ^= 1;
  bad_tag.auth_tag = util::base64_encode(tag);  // the tag is not signed
  auto refused = protocol.decrypt_message(bad_tag);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), TransferError::decryption_failed("Decryption failed: decryption failed"));

  SecureMessage wrong_key_sig = good;
  // A valid signature over exactly the right text, but made with another phone's identity. The
  // session must check against the key from its own handshake.
  wrong_key_sig.signature = util::base64_encode(TestPhone().identity.sign(signed_text(good)));
  refused = protocol.decrypt_message(wrong_key_sig);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), TransferError::invalid_signature("Signature verification failed: signature does not match"));

  // Sequence and nonce are still free: the corrected message goes through.
  auto plain = protocol.decrypt_message(good);
  ASSERT_TRUE(plain) << plain.error().debug_form();
  EXPECT_EQ(plain->view(), "payload");
}

TEST_F(TransferProtocolTest, MessageFieldErrors) {
  const std::string id = open_session();
  struct Case {
    const char* name;
    // Applied to a valid message for sequence 0; the loop then decides whether the result is
    // signed again.
    std::function<void(SecureMessage&)> edit;
    TransferError expected;
  };
  const std::vector<Case> cases = {
      {"unknown session", [](SecureMessage& m) { m.session_id = "nope"; },
       TransferError::protocol_error("Session not found")},
      {"nonce not hex", [](SecureMessage& m) { m.nonce = "zz0102030405060708090a0b"; },
       TransferError::decryption_failed("Nonce decode failed: " + error_or(util::hex_decode("zz0102030405060708090a0b")))},
      {"nonce of 11 bytes", [](SecureMessage& m) { m.nonce = "0102030405060708090a0b"; },
       TransferError::decryption_failed("Nonce too short: expected at least 12 bytes, got 11")},
      {"payload not base64", [](SecureMessage& m) { m.encrypted_payload = "a="; },
       TransferError::decryption_failed("Payload decode failed: " + error_or(util::base64_decode("a=")))},
      {"tag not base64", [](SecureMessage& m) { m.auth_tag = "%"; },
       TransferError::decryption_failed("Auth tag decode failed: " + error_or(util::base64_decode("%")))},
      {"signature of 65 bytes",
       [](SecureMessage& m) { m.signature = util::base64_encode(std::vector<std::uint8_t>(65, 3)); },
       TransferError::invalid_signature("Invalid signature length")},
  };
  for (const Case& c : cases) {
    // Every row uses sequence 0 again, which works only because the refusals before it did not
    // consume the number.
    SecureMessage m = phone.message(id, 0, now(), "x");
    c.edit(m);
    // Session id, nonce and payload are signed, so a change to them needs a new signature for the
    // later checks to be reached. The signature row is left out because signing again would
    // overwrite the bad value it tests.
    if (c.expected.kind != Kind::InvalidSignature) phone.resign(m);
    auto refused = protocol.decrypt_message(m);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), c.expected) << c.name << ": " << refused.error().debug_form();
  }
  // After all the refusals the session still accepts sequence 0, so no row used it up.
  ASSERT_TRUE(protocol.decrypt_message(phone.message(id, 0, now(), "x")));
}

TEST_F(TransferProtocolTest, MessageEdgeCasesThatAreAccepted) {
  const std::string id = open_session();
  // Empty payload, right tag.
  auto empty = protocol.decrypt_message(phone.message(id, 0, now(), ""));
  ASSERT_TRUE(empty);
  // Empty plaintext is a successful result, different from an error: the payload is empty and the
  // tag alone is authenticated.
  EXPECT_TRUE(empty->empty());
  // A 16-byte nonce: the first 12 bytes are the cipher nonce.
  SecureMessage longer = phone.message(id, 1, now(), "sixteen", "000102030405060708090a0b");
  // The hex is lengthened after encryption. Decryption still works because the cipher reads only
  // the first 12 bytes, but the nonce text is signed, so the message has to be signed again.
  longer.nonce += "0c0d0e0f";
  phone.resign(longer);
  ASSERT_TRUE(protocol.decrypt_message(longer));
  // Sends the full 32-digit nonce text a second time. The refusal shows that the text remembered
  // is the whole one, extra bytes included.
  auto again = protocol.decrypt_message(phone.message(id, 2, now(), "z", "000102030405060708090a0b0c0d0e0f"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), TransferError::nonce_reused());
  // Any version.
  SecureMessage any_version = phone.message(id, 2, now(), "v");
  // No new signature is needed, because the version is not in the signed text. The value is above
  // the signed 32-bit range but fits the unsigned field.
  any_version.version = 4'000'000'000u;
  ASSERT_TRUE(protocol.decrypt_message(any_version));
}

TEST_F(TransferProtocolTest, MessageTimestampBoundaries) {
  const std::string id = open_session();
  // Advanced only for accepted messages. The refused ones below all use the same number, so the
  // stamp is the only thing wrong with them.
  std::uint64_t seq = 0;
  for (std::int64_t offset : {-30'999, 30'999}) {
    EXPECT_TRUE(protocol.decrypt_message(phone.message(id, seq++, now() + offset, "t"))) << offset;
  }
  for (std::int64_t offset : {-31'000, 31'000}) {
    auto r = protocol.decrypt_message(phone.message(id, seq, now() + offset, "t"));
    ASSERT_FALSE(r) << offset;
    EXPECT_EQ(r.error(), TransferError::invalid_timestamp());
  }
  // The message path must handle the extreme stamp too, where a signed subtraction from the
  // present time would overflow.
  auto r = protocol.decrypt_message(phone.message(id, seq, std::numeric_limits<std::int64_t>::min(), "t"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TransferError::invalid_timestamp());
}

// Lifetime runs from the handshake and traffic does not extend it. The clock starts on a whole
// second, so the last accepted moment is 300 999 ms after creation and 301 000 ms is too late.
TEST_F(TransferProtocolTest, SessionLivesFromCreationThenExpiresThenIsPurged) {
  const std::string id = open_session();
  ASSERT_TRUE(protocol.decrypt_message(phone.message(id, 0, now(), "first")));
  clock->advance(std::chrono::milliseconds(300'999));
  // Accepted in the last valid millisecond. One millisecond later the session is expired in spite
  // of this recent message.
  ASSERT_TRUE(protocol.decrypt_message(phone.message(id, 1, now(), "last")));
  clock->advance(std::chrono::milliseconds(1));
  // Asked twice, because the first refusal must not remove the session; otherwise the second
  // answer would be "Session not found".
  for (int i = 0; i < 2; ++i) {
    auto r = protocol.decrypt_message(phone.message(id, 2, now(), "late"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), TransferError::session_expired());
    EXPECT_EQ(r.error().debug_form(), "SessionExpired");
  }
  EXPECT_TRUE(protocol.has_session(id));
  // Kept, still answering SessionExpired, through the grace period...
  clock->set_wall_millis(clock->wall_millis() - 1 + kExpiredSessionGraceMs);
  // The clock now stands one millisecond before expiry plus the grace period, the last moment at
  // which the session is still known.
  auto r = protocol.decrypt_message(phone.message(id, 2, now(), "late"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TransferError::session_expired());
  // ...then purged with its secret.
  clock->advance(std::chrono::milliseconds(1));
  // The answer changes from SessionExpired to "Session not found", the same one a session that
  // never existed gets.
  r = protocol.decrypt_message(phone.message(id, 2, now(), "late"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TransferError::protocol_error("Session not found"));
  EXPECT_EQ(protocol.session_count(), 0u);
}

TEST_F(TransferProtocolTest, CloseSessionAndSharedTable) {
  const std::string id = open_session();
  // Copies of the protocol share one session table: the copy sees a session opened through the
  // original, and closing it through the copy closes it for both.
  SecureTransferProtocol copy = protocol;
  EXPECT_TRUE(copy.has_session(id));
  copy.close_session(id);
  // Closing twice, or closing an id that never existed, does nothing, so callers need not check
  // first.
  copy.close_session(id);
  copy.close_session("never-there");
  auto r = protocol.decrypt_message(phone.message(id, 0, now(), "x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TransferError::protocol_error("Session not found"));
}

TEST(TransferMessageKeyTest, KeyIsHmacOfBigEndianSequenceAndLabel) {
  // HMAC-SHA256(key = 32 bytes of 0x0b, data = 00 00 00 00 00 00 01 02 || "message_key"), computed
  // with Python's hmac module.
  const std::vector<std::uint8_t> secret(32, 0x0b);
  // 0x0102 has two different low bytes, so a little-endian encoding, 02 01 00 and so on, would
  // give another key and fail the comparison.
  const util::SecretBytes key = SecureTransferProtocol::derive_message_key(secret, 0x0102);
  EXPECT_EQ(util::hex_encode(key.span()), "2eb91da6510fb7ae6cc3d519d700a0b295d7562cb9412e0932c945707ca93275");
}

// Kinds without a text print as the bare name, the others as the name with the text in quotes. An
// empty text still prints its quotes, and quotes and backslashes inside the text are escaped.
TEST(TransferErrorTest, DebugForm) {
  struct Case {
    TransferError error;
    const char* form;
  };
  for (const Case& c : {
           Case{TransferError::invalid_timestamp(), "InvalidTimestamp"},
           Case{TransferError::session_expired(), "SessionExpired"},
           Case{TransferError::nonce_reused(), "NonceReused"},
           Case{TransferError::protocol_error("Session not found"), "ProtocolError(\"Session not found\")"},
           Case{TransferError::authentication_failed("a \"b\" \\c"), "AuthenticationFailed(\"a \\\"b\\\" \\\\c\")"},
           Case{TransferError::decryption_failed(""), "DecryptionFailed(\"\")"},
           Case{TransferError::invalid_signature("x"), "InvalidSignature(\"x\")"},
           Case{TransferError::replay_attack("y"), "ReplayAttack(\"y\")"},
       }) {
    EXPECT_EQ(c.error.debug_form(), c.form);
  }
}

TEST(TransferRecordsTest, ResponseReader) {
  // The keys are in reverse order and an unknown `extra` holds a `timestamp` of its own. The
  // reader must go by name, ignore the unknown field, and not let the nested 1 replace the outer
  // -5.
  const std::string full =
      R"({"signature":"s","timestamp":-5,"challenge":"c","challenge_response":"r","identity_public_key":"i","ephemeral_public_key":"e","extra":{"timestamp":1}})";
  auto r = parse_handshake_response(full);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->ephemeral_public_key, "e");
  EXPECT_EQ(r->identity_public_key, "i");
  EXPECT_EQ(r->challenge_response, "r");
  EXPECT_EQ(r->challenge, "c");
  EXPECT_EQ(r->timestamp, -5);
  EXPECT_EQ(r->signature, "s");
  // Pins the order of the signed text: ephemeral key, identity key, challenge response, challenge,
  // then the timestamp with its sign.
  EXPECT_EQ(signed_text(*r), "eirc-5");

  // The same record as a bare array, where position replaces the names. The order is the
  // signed-text order with the signature last.
  auto arr = parse_handshake_response(R"(["e","i","r","c",9223372036854775807,"s"])");
  ASSERT_TRUE(arr) << arr.error();
  EXPECT_EQ(arr->timestamp, std::numeric_limits<std::int64_t>::max());

  struct Case {
    const char* json;
    const char* error;
  };
  // The reader is strict: 1.0 and "1" are not integers to it, 9223372036854775808 is one past the
  // signed 64-bit maximum, and a repeated key is an error even when both values agree.
  for (const Case& c : {
           Case{R"({"ephemeral_public_key":"e","identity_public_key":"i","challenge_response":"r","challenge":"c","timestamp":1})",
                "missing field `signature`"},
           Case{R"({"ephemeral_public_key":"e","ephemeral_public_key":"e","identity_public_key":"i","challenge_response":"r","challenge":"c","timestamp":1,"signature":"s"})",
                "duplicate field `ephemeral_public_key`"},
           Case{R"({"ephemeral_public_key":"e","identity_public_key":"i","challenge_response":"r","challenge":"c","timestamp":1.0,"signature":"s"})",
                "invalid type for field `timestamp`: a floating-point number, expected a signed 64-bit integer"},
           Case{R"({"ephemeral_public_key":"e","identity_public_key":"i","challenge_response":"r","challenge":"c","timestamp":"1","signature":"s"})",
                "invalid type for field `timestamp`: a string, expected a signed 64-bit integer"},
           Case{R"({"ephemeral_public_key":"e","identity_public_key":"i","challenge_response":"r","challenge":"c","timestamp":9223372036854775808,"signature":"s"})",
                "invalid type for field `timestamp`: integer 9223372036854775808, expected a signed 64-bit integer"},
           Case{R"({"ephemeral_public_key":null,"identity_public_key":"i","challenge_response":"r","challenge":"c","timestamp":1,"signature":"s"})",
                "invalid type for field `ephemeral_public_key`: null, expected a string"},
           Case{R"(["e","i","r","c",1])", "invalid length 5, expected an array of 6 values"},
           Case{R"("text")", "invalid type: a string, expected a JSON object or array"},
       }) {
    auto bad = parse_handshake_response(c.json);
    ASSERT_FALSE(bad) << c.json;
    EXPECT_EQ(bad.error(), c.error);
  }
  auto trailing = parse_handshake_response(R"(["e","i","r","c",1,"s"] x)");
  ASSERT_FALSE(trailing);
  // Looks only for a fragment, so the test does not depend on the rest of the parser's wording.
  EXPECT_NE(trailing.error().find("parse error"), std::string::npos) << trailing.error();
}

TEST(TransferRecordsTest, MessageReader) {
  // Uses the largest value of each unsigned field: 2^32 - 1 for the version and 2^64 - 1 for the
  // sequence. Neither may be narrowed or pass through a floating-point number.
  auto m = parse_secure_message(
      R"({"auth_tag":"t","encrypted_payload":"p","signature":"s","nonce":"n","timestamp":-1,"sequence":18446744073709551615,"session_id":"id","version":4294967295})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version, 4294967295u);
  EXPECT_EQ(m->sequence, std::numeric_limits<std::uint64_t>::max());
  // The signed text is session id, sequence, timestamp, nonce and payload. Version and tag are
  // left out, which is why other tests can change those two without signing again.
  EXPECT_EQ(signed_text(*m), "id18446744073709551615-1np");
  auto arr = parse_secure_message(R"([1,"id",0,5,"n","s","p","t"])");
  ASSERT_TRUE(arr) << arr.error();
  EXPECT_EQ(arr->auth_tag, "t");

  // In order: a negative sequence, a version of 2^32, seven values where eight are needed, a
  // repeated `nonce`, and missing fields. Only the refusal is checked, not its text.
  for (const char* bad : {
           R"([1,"id",-1,5,"n","s","p","t"])",
           R"([4294967296,"id",0,5,"n","s","p","t"])",
           R"([1,"id",0,5,"n","s","p"])",
           R"({"version":1,"session_id":"id","sequence":0,"timestamp":5,"nonce":"n","signature":"s","encrypted_payload":"p","auth_tag":"t","nonce":"m"})",
           R"({"version":1})",
       }) {
    EXPECT_FALSE(parse_secure_message(bad)) << bad;
  }
}

}  // namespace
}  // namespace quillory::secure_transfer
