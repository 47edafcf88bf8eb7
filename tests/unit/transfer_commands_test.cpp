// The seven device-transfer commands through the real command table, with a
// manual clock and the audit echo captured.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "commands/transfer_commands.h"
#include "crypto/sha2.h"
#include "keychain/memory_keystore.h"
#include "paths/app_paths.h"
#include "platform/opener.h"
#include "secure_transfer/payload/mobile_payload.h"
#include "secure_transfer/transfer_state.h"
#include "security/biometric_fake.h"
#include "security/identity.h"
#include "security/keys.h"
#include "support/core_fixture.h"
#include "util/utf8.h"
#include "transfer_test_support.h"

namespace quillory::commands {
namespace {

using nlohmann::json;
using secure_transfer::HandshakeInit;
using test::TestPhone;
using std::chrono::milliseconds;

// Runs the transfer commands by name with JSON arguments, so argument parsing, session handling,
// error texts and audit lines are checked together. TestPhone plays the other device: it answers
// handshakes and encrypts messages. The usual path is load_identity, initiate, complete with the
// phone's response, then calls that carry the resulting session id, and at last termination. Tests
// judge a step by its reply, by the lines in the audit file and by the captured echo, and some
// also look into the shared transfer state. Two tests at the end need no fixture and check the
// payload's time text and transfer code.
std::string q(std::string_view text) { return json(std::string(text)).dump(); }

// The order of the members matters: core is built from clock and echo, and signing_key and
// transfer are references into core. Moving core below them would bind the references to an object
// that does not exist yet.
class TransferCommandsTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::ManualClock> clock = test::make_clock();
  std::ostringstream echo;
  testing::CoreFixture core{clock, echo};
  security::SigningKeySlot& signing_key = core.signing_key;
  secure_transfer::TransferState& transfer = core.transfer;
  TestPhone phone;

  // Looks the command up by name and passes the arguments as JSON text, the form run_command
  // takes. An unknown name comes back as an ordinary error, so a misspelt command shows up as a
  // wrong error text.
  [[nodiscard]] Reply call(std::string_view name, const json& args = json::object()) {
    for (const Command& c : command_table()) {
      if (c.name == name) return run_command(c, core.ctx, args.dump());
    }
    return std::unexpected("no such command " + std::string(name));
  }
  // A success is turned into a marked text holding the reply, so a comparison with an expected
  // error fails readably and never touches the error of a successful result.
  std::string error_of(std::string_view name, const json& args = json::object()) {
    auto r = call(name, args);
    return r ? "<succeeded: " + r->dump() + ">" : r.error();
  }

  // Creates the identity pair and loads the signing key, as the pages do.
  std::string load_identity() {
    EXPECT_TRUE(core.paths().ensure_all());  // as initialize_app does first
    auto key = call("get_public_key");
    EXPECT_TRUE(key) << key.error();
    // Creating the pair is not enough: initiating a handshake is refused until the signing key has
    // been loaded.
    auto loaded = call("ensure_signing_key_loaded");
    EXPECT_TRUE(loaded) << loaded.error();
    return key ? key->get<std::string>() : "";
  }

  // The reply is a JSON string whose content is itself JSON, so it is unpacked first and parsed
  // second. On failure an empty HandshakeInit is returned after the failure is recorded, and the
  // test goes on.
  HandshakeInit initiate(std::string_view device = "phone-1") {
    auto r = call("initiate_secure_handshake", {{"deviceId", device}});
    EXPECT_TRUE(r) << r.error();
    return r ? test::init_from_json(r->get<std::string>()) : HandshakeInit{};
  }

  // The phone's response is stamped with the current wall time. The default for the expected key
  // is sent as JSON null, which means that no particular phone is demanded.
  [[nodiscard]] Reply complete(const HandshakeInit& init, const json& expected = nullptr) {
    return call("complete_secure_handshake",
                {{"responseJson", test::to_json(phone.respond(init, clock->wall_millis()))},
                 {"expectedMobilePublicKeyB64", expected}});
  }

  // Pairs the phone and answers the session id of the HandshakeComplete.
  std::string pair() {
    // Passes the phone's real key as the expected one, so pairing here also covers the
    // matching-key path.
    auto done = complete(initiate(), phone.identity_b64());
    EXPECT_TRUE(done) << done.error();
    return done ? json::parse(done->get<std::string>()).at("session_id").get<std::string>() : "";
  }

  // The session argument and the session named inside the message are independent, which lets a
  // test make them disagree.
  [[nodiscard]] Reply receive(const std::string& session, const secure_transfer::SecureMessage& m) {
    return call("receive_mobile_message", {{"sessionId", session}, {"encryptedMessageJson", test::to_json(m)}});
  }

  // The file name is worked out from the clock as it stands now. If a test moved past midnight
  // after the first event, this would look for a different file than the one in use. A file that
  // does not exist yet gives an empty list, and a malformed line makes the parse throw.
  std::vector<json> audit_lines() {
    const auto dir = core.paths().logs_dir;
    std::ifstream in(dir / secure_transfer::audit_file_name(clock->wall()));
    std::vector<json> out;
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }
  std::vector<std::string> audit_types() {
    std::vector<std::string> out;
    for (const json& j : audit_lines()) out.push_back(j.at("event_type"));
    return out;
  }
};

TEST_F(TransferCommandsTest, PairingThenMessagesThenTermination) {
  const std::string desktop_key = load_identity();
  EXPECT_EQ(call("check_mobile_connection")->dump(), "false");

  auto init_text = call("initiate_secure_handshake", {{"deviceId", "phone-1"}});
  ASSERT_TRUE(init_text) << init_text.error();
  const HandshakeInit init = test::init_from_json(init_text->get<std::string>());
  EXPECT_EQ(init.identity_public_key, desktop_key);
  // The signature covers the text that signed_text builds from the handshake, and it must verify
  // with the same key that get_public_key returned.
  EXPECT_TRUE(crypto::ed25519_verify(*util::base64_decode(desktop_key), secure_transfer::signed_text(init),
                                     *util::base64_decode(init.signature)));

  auto done = complete(init, phone.identity_b64());
  ASSERT_TRUE(done) << done.error();
  const std::string complete_text = done->get<std::string>();
  const json c = json::parse(complete_text);
  const std::string session = c.at("session_id");
  // Compares the complete text, which fixes the field order and the absence of spaces. The
  // challenge response goes through q so that any character JSON escapes is compared in its
  // escaped form.
  EXPECT_EQ(complete_text, "{\"challenge_response\":" + q(c.at("challenge_response").get<std::string>()) +
                               ",\"session_id\":\"" + session + "\",\"timestamp\":" + std::to_string(clock->wall_millis()) +
                               ",\"signature\":\"" + c.at("signature").get<std::string>() + "\"}");
  // The signed text is the challenge response, the session id and the decimal timestamp joined
  // without separators, so a receiver has to join them in this order.
  EXPECT_TRUE(crypto::ed25519_verify(*util::base64_decode(desktop_key),
                                     c.at("challenge_response").get<std::string>() + session +
                                         std::to_string(c.at("timestamp").get<std::int64_t>()),
                                     *util::base64_decode(c.at("signature").get<std::string>())));
  EXPECT_EQ(call("check_mobile_connection")->dump(), "true");

  // Numbering starts at 0 for a new session and goes up by one with each accepted message. The
  // four bytes at the end are a single character, which must survive encryption and the JSON
  // reply.
  auto m0 = receive(session, phone.message(session, 0, clock->wall_millis(), "first \xF0\x9F\x93\xB1"));
  ASSERT_TRUE(m0) << m0.error();
  EXPECT_EQ(m0->get<std::string>(), "first \xF0\x9F\x93\xB1");
  auto m1 = receive(session, phone.message(session, 1, clock->wall_millis(), "{\"k\":1}"));
  ASSERT_TRUE(m1) << m1.error();
  EXPECT_EQ(m1->get<std::string>(), "{\"k\":1}");
  // This command hands its text back unchanged and does not require a valid message. The control
  // character checks that the JSON escaping on the way in and out cancels out.
  auto echoed = call("send_transfer_data", {{"sessionId", session}, {"encryptedMessageJson", "anything \x01"}});
  ASSERT_TRUE(echoed) << echoed.error();
  EXPECT_EQ(echoed->get<std::string>(), "anything \x01");

  EXPECT_EQ(call("terminate_transfer_session", {{"sessionId", session}})->dump(), "null");
  EXPECT_EQ(call("check_mobile_connection")->dump(), "false");
  // Sequence 2 would have been the next valid one, so the refusal comes from the missing session
  // alone.
  EXPECT_EQ(error_of("receive_mobile_message",
                     {{"sessionId", session},
                      {"encryptedMessageJson", test::to_json(phone.message(session, 2, clock->wall_millis(), "x"))}}),
            "Invalid session: Session not found");
  // The protocol keeps its own record of sessions besides the one behind check_mobile_connection,
  // and termination must clear both.
  EXPECT_FALSE(transfer.protocol().protocol->has_session(session));

  const auto lines = audit_lines();
  // Only the handshake leaves audit lines. The messages, the termination and the refused call
  // after it add none.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("event_type"), "HandshakeInitiated");
  EXPECT_EQ(lines[0].at("session_id"), "phone-1");
  EXPECT_EQ(lines[1].at("event_type"), "HandshakeCompleted");
  EXPECT_EQ(lines[1].at("session_id"), session);
  // The hash is taken over the Base64 text of the phone's key, not over the decoded key bytes.
  EXPECT_EQ(lines[1].at("remote_public_key_hash"), util::hex_encode(crypto::sha256(phone.identity_b64())));
  EXPECT_EQ(echo.str(), "");
}

// Moves only the monotonic clock, so a timeout measured on wall time would never be reached here.
TEST_F(TransferCommandsTest, PendingHandshakeLastsThirtySecondsOnTheMonotonicClock) {
  load_identity();
  HandshakeInit init = initiate();
  clock->set_monotonic(clock->monotonic() + milliseconds(30'000));
  // The limit is inclusive: a response after exactly 30,000 ms still counts, and 30,001 ms below
  // is too late.
  ASSERT_TRUE(complete(init));

  // Another pairing: the wall clock stands still, the monotonic one moves.
  init = initiate("phone-2");
  clock->set_monotonic(clock->monotonic() + milliseconds(30'001));
  const std::string response = test::to_json(phone.respond(init, clock->wall_millis()));
  // The first session is still live, yet the answer is the timeout and not the session limit, so
  // the age of the handshake is checked first.
  EXPECT_EQ(error_of("complete_secure_handshake", {{"responseJson", response}}), "Handshake timeout");
  // The timeout has already discarded the pending handshake. This second refusal is not audited,
  // which is why the last audit line below is still the timeout.
  EXPECT_EQ(error_of("complete_secure_handshake", {{"responseJson", response}}), "No active handshake found");
  const auto lines = audit_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().at("event_type"), "HandshakeFailed");
  EXPECT_EQ(lines.back().at("details"), "Handshake failed: Handshake timeout");
}

TEST_F(TransferCommandsTest, ASecondInitiateMakesTheFirstResponseUnusable) {
  load_identity();
  const HandshakeInit first = initiate();
  initiate();
  // Only one handshake is pending at a time. The second call replaced the first challenge, so a
  // response to the first no longer matches.
  EXPECT_EQ(complete(first).error(),
            "Handshake completion failed: AuthenticationFailed(\"Challenge response mismatch\")");
  EXPECT_EQ(audit_lines().back().at("details"),
            "Handshake failed: AuthenticationFailed(\"Challenge response mismatch\")");
  // A successful reply of false shows that the failed completion left no session behind.
  EXPECT_EQ(error_of("check_mobile_connection"), "<succeeded: false>");
}

TEST_F(TransferCommandsTest, SixthInitiateInAMinuteIsRefusedAndAudited) {
  load_identity();
  // Five attempts for one device are allowed within a minute, and the clock does not move, so the
  // next one is the sixth.
  for (int i = 0; i < 5; ++i) initiate("same");
  EXPECT_EQ(error_of("initiate_secure_handshake", {{"deviceId", "same"}}),
            "Too many attempts in the last minute. Locked out for 300 seconds");
  const auto lines = audit_lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].at("event_type"), "RateLimitExceeded");
  EXPECT_EQ(lines[5].at("details"), "Rate limit exceeded for: same");
  EXPECT_EQ(lines[5].at("severity"), "Warning");
  // Attempts are counted per device id, so another device is not affected by the lockout.
  EXPECT_TRUE(call("initiate_secure_handshake", {{"deviceId", "another"}}));
}

TEST_F(TransferCommandsTest, InitiateBeforeTheKeyIsLoadedFailsButCounts) {
  EXPECT_EQ(error_of("initiate_secure_handshake", {{"deviceId", "d"}}),
            "Private signing key not loaded. Call load_private_signing_key first.");
  // The refusal comes before any protocol object is created.
  EXPECT_FALSE(transfer.protocol().protocol.has_value());
  load_identity();
  // The failed call above counts as the first attempt. These four bring the total to five, and the
  // next is refused as the sixth.
  for (int i = 0; i < 4; ++i) initiate("d");
  EXPECT_EQ(error_of("initiate_secure_handshake", {{"deviceId", "d"}}),
            "Too many attempts in the last minute. Locked out for 300 seconds");
}

TEST_F(TransferCommandsTest, CompletionArgumentErrorsUseUpThePendingHandshakeWithoutAuditing) {
  load_identity();
  TestPhone other;
  struct Case {
    json expected_key;
    std::string response;  // empty: the phone's correct response
    std::string error;
    bool audited;
  };
  // The first three cases fail on the expected key: wrong length, not Base64, and right length but
  // not a usable key. The fourth sends no expected key and a response with missing fields. Only
  // the last gets as far as comparing phones, with a valid key of another phone, and only that one
  // is audited as a failed handshake.
  const std::vector<Case> cases = {
      {util::base64_encode(std::vector<std::uint8_t>(31, 7)), "", "Invalid key length", false},
      {"not base64!", "", "Invalid mobile public key: " + test::error_or(util::base64_decode("not base64!")), false},
      {util::base64_encode(*util::hex_decode("0200000000000000000000000000000000000000000000000000000000000000")), "",
       "Invalid key: not a valid Ed25519 public key", false},
      {nullptr, R"({"challenge":"c"})", "Invalid response format: missing field `ephemeral_public_key`", false},
      {other.identity_b64(), "",
       "Handshake completion failed: AuthenticationFailed(\"Mobile public key mismatch\")", true},
  };
  for (const Case& c : cases) {
    const std::size_t before = audit_lines().size();
    // Each round adds at least one audit line, so the line count gives a new device id every time
    // (d0, d1 and so on) and the attempt limit never interferes.
    const HandshakeInit init = initiate("d" + std::to_string(before));
    const std::string response =
        c.response.empty() ? test::to_json(phone.respond(init, clock->wall_millis())) : c.response;
    EXPECT_EQ(error_of("complete_secure_handshake",
                       {{"responseJson", response}, {"expectedMobilePublicKeyB64", c.expected_key}}),
              c.error);
    // Even a malformed argument uses up the pending handshake, so a corrected retry needs a new
    // initiate.
    EXPECT_EQ(error_of("complete_secure_handshake", {{"responseJson", response}}), "No active handshake found");
    // One line is for the initiate and one more for an audited failure. With four lines before the
    // last case, the total becomes six. The retry just above adds nothing.
    EXPECT_EQ(audit_lines().size(), before + 1 + (c.audited ? 1 : 0)) << c.error;
  }
}

TEST_F(TransferCommandsTest, ReceiveRefusalsAndTheirAuditEvents) {
  load_identity();
  const std::string session = pair();
  const std::size_t base = audit_lines().size();
  const auto now = [&] { return clock->wall_millis(); };

  // The message here is an empty object, but the unknown session is what gets reported.
  EXPECT_EQ(error_of("receive_mobile_message", {{"sessionId", "unknown"}, {"encryptedMessageJson", "{}"}}),
            "Invalid session: Session not found");
  // A message may also be written as an array of its fields in order, so the complaint is about
  // the length and not about the type.
  EXPECT_EQ(error_of("receive_mobile_message", {{"sessionId", session}, {"encryptedMessageJson", "[1]"}}),
            "Invalid message format: invalid length 1, expected an array of 8 values");
  // A message must name the session it is sent to.
  EXPECT_EQ(receive(session, phone.message("other-session", 0, now(), "x")).error(),
            "Invalid session: Message is for another session");
  // Refusals before decryption starts leave no audit line.
  EXPECT_EQ(audit_lines().size(), base);

  const auto m0 = phone.message(session, 0, now(), "zero");
  ASSERT_TRUE(receive(session, m0));
  // Accepting message 0 moved the expected sequence to 1, so sending the same message again is
  // reported as a replay.
  EXPECT_EQ(receive(session, m0).error(), "Decryption failed: ReplayAttack(\"Expected sequence 1, got 0\")");
  auto lines = audit_lines();
  // A replay writes two lines, the specific event first and then the general violation, and both
  // are Critical and therefore echoed.
  ASSERT_EQ(lines.size(), base + 2);
  EXPECT_EQ(lines[base].at("event_type"), "ReplayAttackDetected");
  EXPECT_EQ(lines[base].at("session_id"), session);
  EXPECT_EQ(lines[base].at("details"), "REPLAY ATTACK DETECTED: ReplayAttack(\"Expected sequence 1, got 0\")");
  EXPECT_EQ(lines[base].at("severity"), "Critical");
  EXPECT_EQ(lines[base + 1].at("event_type"), "SecurityViolation");
  EXPECT_EQ(lines[base + 1].at("details"), "message_decryption: ReplayAttack(\"Expected sequence 1, got 0\")");
  EXPECT_EQ(echo.str(),
            "[AUDIT Critical] ReplayAttackDetected: REPLAY ATTACK DETECTED: ReplayAttack(\"Expected sequence 1, got 0\")\n"
            "[AUDIT Critical] SecurityViolation: message_decryption: ReplayAttack(\"Expected sequence 1, got 0\")\n");

  // The sequence number is right and only the time is wrong, 31 seconds in the past. It adds a
  // single violation line, and it does not use up sequence 1, which the next message can still
  // take.
  auto stale = phone.message(session, 1, now() - 31'000, "old");
  EXPECT_EQ(receive(session, stale).error(), "Decryption failed: InvalidTimestamp");
  EXPECT_EQ(audit_types().back(), "SecurityViolation");
  EXPECT_EQ(audit_lines().size(), base + 3);

  // Plaintext that is not UTF-8: refused, but the message is used up.
  EXPECT_EQ(receive(session, phone.message(session, 1, now(), "ok\xC3(")).error(),
            "Invalid UTF-8 in decrypted data: invalid utf-8 sequence at byte 2");
  EXPECT_EQ(receive(session, phone.message(session, 1, now(), "again")).error(),
            "Decryption failed: ReplayAttack(\"Expected sequence 2, got 1\")");
  // None of the refusals ended the session, so the next number in order is accepted.
  EXPECT_TRUE(receive(session, phone.message(session, 2, now(), "two")));
}

TEST_F(TransferCommandsTest, TransferSessionEndsAfterThreeHundredSeconds) {
  load_identity();
  clock->set_wall_millis(test::kDayStartMs);  // at the start of a second
  const std::string session = pair();
  const json args = {{"sessionId", session}, {"encryptedMessageJson", "m"}};
  // Age is counted in whole seconds: 300,999 ms counts as 300 and is still live, while one more
  // millisecond makes it 301 and ends the session.
  clock->advance(milliseconds(300'999));
  EXPECT_TRUE(call("send_transfer_data", args));
  clock->advance(milliseconds(1));
  EXPECT_EQ(call("check_mobile_connection")->dump(), "true");  // expired, not yet removed
  // The call that finds the session expired also removes it, so the same call further down reports
  // it as not found.
  EXPECT_EQ(error_of("send_transfer_data", args), "Invalid session: Session expired");
  EXPECT_EQ(call("check_mobile_connection")->dump(), "false");
  EXPECT_EQ(error_of("send_transfer_data", args), "Invalid session: Session not found");
}

TEST_F(TransferCommandsTest, SecondPairingWhileASessionIsLiveIsRefusedAndLeavesNoSecret) {
  load_identity();
  const std::string first = pair();
  const HandshakeInit init = initiate("phone-2");
  // The error names session creation, so the handshake itself had gone through. The count of one
  // afterwards shows that nothing from the refused pairing was kept in the protocol.
  EXPECT_EQ(complete(init).error(),
            "Session creation failed: Maximum concurrent sessions reached. Complete or cancel existing transfer.");
  EXPECT_EQ(transfer.protocol().protocol->session_count(), 1u);
  EXPECT_TRUE(transfer.protocol().protocol->has_session(first));
  // Terminating an unknown session is not an error and gives the same null reply as a real one.
  // The first session is untouched by it.
  EXPECT_EQ(call("terminate_transfer_session", {{"sessionId", "never-seen"}})->dump(), "null");
  EXPECT_EQ(call("terminate_transfer_session", {{"sessionId", first}})->dump(), "null");
  EXPECT_EQ(transfer.protocol().protocol->session_count(), 0u);
  EXPECT_FALSE(pair().empty());
}

TEST_F(TransferCommandsTest, PreparePayloadNeedsALiveSession) {
  load_identity();
  EXPECT_EQ(error_of("prepare_mobile_transfer", {{"sessionId", "nope"}}), "Invalid session: Session not found");
  // A missing argument is reported under its name in the JSON, sessionId.
  EXPECT_EQ(error_of("prepare_mobile_transfer", json::object()).find("sessionId") != std::string::npos, true);
}

TEST_F(TransferCommandsTest, PayloadRecordsOrdersAndSignature) {
  const std::string public_key = load_identity();
  const std::string session = pair();
  auto reply = call("prepare_mobile_transfer", {{"sessionId", session}});
  ASSERT_TRUE(reply) << reply.error();
  const std::string text = reply->get<std::string>();
  // The ordered variant keeps members as they stand in the text. The plain json type would sort
  // them and make the order checks below meaningless.
  const nlohmann::ordered_json payload = nlohmann::ordered_json::parse(text);
  EXPECT_EQ(payload.dump(), text);  // compact

  auto keys_of = [](const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(keys_of(payload), (V{"keypair", "deviceMetadata", "profileSnapshot", "signature", "timestamp", "transferCode"}));
  EXPECT_EQ(keys_of(payload["keypair"]), (V{"privateKeyEncrypted", "publicKey", "deviceKeyNonce", "createdAt", "version"}));
  EXPECT_EQ(keys_of(payload["deviceMetadata"]), (V{"deviceId", "deviceName", "platform", "importedAt", "lastUsed"}));
  EXPECT_EQ(keys_of(payload["profileSnapshot"]), (V{"version", "snapshotId", "createdAt", "sourceDevice", "encryptedData",
                                                    "nonce", "categories", "transferCode"}));

  const auto paths = core.paths();
  std::ifstream in(paths.private_key_path, std::ios::binary);
  const std::vector<std::uint8_t> sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(sealed.size(), 60u);
  const auto& kp = payload["keypair"];
  // The payload carries the bytes of the key file as they are on disk, with no new encryption for
  // the transfer.
  EXPECT_EQ(kp["privateKeyEncrypted"], util::base64_encode(sealed));
  EXPECT_EQ(kp["publicKey"], public_key);
  // The first 12 bytes of the key file are its nonce. It is sent on its own and also remains at
  // the front of privateKeyEncrypted.
  EXPECT_EQ(kp["deviceKeyNonce"], util::base64_encode(std::span<const std::uint8_t>(sealed).first(12)));
  EXPECT_EQ(kp["version"], 1);
  const auto& dm = payload["deviceMetadata"];
  EXPECT_EQ(dm["platform"], "linux");
  EXPECT_EQ(dm["deviceName"], util::utf8_lossy(secure_transfer::raw_host_name()));
  EXPECT_EQ(dm["deviceId"].get<std::string>().size(), 36u);
  const auto& ps = payload["profileSnapshot"];
  EXPECT_EQ(ps["sourceDevice"], dm["deviceName"]);
  EXPECT_EQ(ps["encryptedData"], "");
  EXPECT_EQ(ps["nonce"], "");
  EXPECT_EQ(ps["categories"], (V{"personal_information", "healthcare_information", "financial_information",
                                 "digital_accounts", "legal_documents", "travel_documents", "contacts_emergency"}));
  // The code appears at the top level and again inside the snapshot, and the two must agree.
  EXPECT_EQ(ps["transferCode"], payload["transferCode"]);
  // The manual clock sits on a whole hour: no fraction.
  for (const auto& t : {kp["createdAt"], dm["importedAt"], dm["lastUsed"], ps["createdAt"], payload["timestamp"]}) {
    EXPECT_EQ(t, "2026-12-14T12:00:00+00:00");
  }

  // A receiver rebuilds the signed text with sorted keys.
  const json sorted = {{"deviceMetadata", dm}, {"keypair", kp}, {"profileSnapshot", ps},
                       {"transferCode", payload["transferCode"]}};
  // Plain json sorts members by name at every level, so createdAt comes first in the key pair here
  // although privateKeyEncrypted leads in the payload. The signed text consists of these four
  // members; the signature and the top-level timestamp are not part of it.
  const std::string signed_text = sorted.dump();
  EXPECT_TRUE(signed_text.starts_with("{\"deviceMetadata\":{\"deviceId\":"));
  EXPECT_NE(signed_text.find("\"keypair\":{\"createdAt\":"), std::string::npos);
  EXPECT_TRUE(crypto::ed25519_verify(*util::base64_decode(public_key), signed_text,
                                     *util::base64_decode(payload["signature"].get<std::string>())));

  // Preparing a payload does not end the session, so it can be repeated. The ids and the code are
  // drawn anew on each call, while the key material stays the same.
  const auto second = nlohmann::ordered_json::parse(call("prepare_mobile_transfer", {{"sessionId", session}})->get<std::string>());
  EXPECT_NE(second["deviceMetadata"]["deviceId"], dm["deviceId"]);
  EXPECT_NE(second["profileSnapshot"]["snapshotId"], ps["snapshotId"]);
  EXPECT_NE(second["transferCode"], payload["transferCode"]);
  EXPECT_EQ(second["keypair"]["privateKeyEncrypted"], kp["privateKeyEncrypted"]);
  EXPECT_EQ(second["keypair"]["publicKey"], kp["publicKey"]);
}

// The damage builds up from step to step, and the changing error shows the order of work: the
// private key file is read first, the public one second, and the private key's length is checked
// last.
TEST_F(TransferCommandsTest, PayloadKeyFileErrors) {
  load_identity();
  const std::string session = pair();
  const auto paths = core.paths();
  const json args = {{"sessionId", session}};

  // Eleven bytes are one too few to hold even the 12-byte nonce.
  std::filesystem::resize_file(paths.private_key_path, 11);
  EXPECT_EQ(error_of("prepare_mobile_transfer", args), "Invalid encrypted private key format");
  std::filesystem::remove(paths.public_key_path);
  // The private key file is still too short at this point, yet the missing public key is what gets
  // reported.
  EXPECT_EQ(error_of("prepare_mobile_transfer", args), "No such file or directory (os error 2)");
  std::filesystem::remove(paths.private_key_path);
  // Both files are gone now, and the private one is reported, with its own prefix.
  EXPECT_EQ(error_of("prepare_mobile_transfer", args), "Failed to read private key: No such file or directory (os error 2)");
}

TEST_F(TransferCommandsTest, HostNameThatIsNotUtf8IsReplacedAndSigned) {
  const std::string public_key = load_identity();
  // Calls the payload function directly because the command takes the host name from the system.
  // At this level no session is needed.
  auto text = secure_transfer::prepare_mobile_transfer_payload(core.paths(), *clock, signing_key, "desk\xFFtop");
  ASSERT_TRUE(text) << text.error();
  const json payload = json::parse(*text);
  EXPECT_EQ(payload["deviceMetadata"]["deviceName"], "desk\xEF\xBF\xBDtop");
  EXPECT_EQ(payload["profileSnapshot"]["sourceDevice"], "desk\xEF\xBF\xBDtop");
  const json sorted = {{"deviceMetadata", payload["deviceMetadata"]}, {"keypair", payload["keypair"]},
                       {"profileSnapshot", payload["profileSnapshot"]}, {"transferCode", payload["transferCode"]}};
  // The signature matches the text with the replacement character in it, so the name must be
  // repaired before signing and not after.
  EXPECT_TRUE(crypto::ed25519_verify(*util::base64_decode(public_key), sorted.dump(),
                                     *util::base64_decode(payload["signature"].get<std::string>())));
}

TEST_F(TransferCommandsTest, AuditLogThatCannotBeOpenedLosesEventsOnly) {
  load_identity();
  const auto logs_dir = core.paths().logs_dir;
  // load_identity has created the folders, so the log folder has to be removed after it and before
  // the first audit event.
  std::filesystem::remove_all(logs_dir);
  std::ofstream(logs_dir) << "in the way";
  // Pairing must succeed without a log. Losing the audit lines may not turn into a failed command.
  EXPECT_FALSE(pair().empty());
  EXPECT_NE(echo.str().find("[AUDIT] Failed to initialize audit logger"), std::string::npos);
}

TEST(TransferPayloadTest, TimesUseTheOffsetAndThreeSixOrNineDigits) {
  using util::SystemTime;
  // The offset of 3,723 seconds is one hour, two minutes and three seconds. The sum is held in
  // nanoseconds and still fits into 64 bits for this date.
  const std::int64_t base_ns = test::kDayStartMs * 1'000'000 + 3'723LL * 1'000'000'000;  // 01:02:03
  struct Case {
    std::int64_t extra_ns;
    const char* text;
  };
  // The fraction takes the shortest of the forms with no, three, six or nine digits that loses
  // nothing. So 120,000 ns is written .000120, and 123,456,780 ns needs nine digits and keeps its
  // final zero.
  for (const Case& c : {
           Case{0, "2026-12-14T01:02:03+00:00"},
           Case{500'000'000, "2026-12-14T01:02:03.500+00:00"},
           Case{1'000'000, "2026-12-14T01:02:03.001+00:00"},
           Case{120'000, "2026-12-14T01:02:03.000120+00:00"},
           Case{999'999'000, "2026-12-14T01:02:03.999999+00:00"},
           Case{1, "2026-12-14T01:02:03.000000001+00:00"},
           Case{123'456'780, "2026-12-14T01:02:03.123456780+00:00"},
       }) {
    EXPECT_EQ(secure_transfer::payload_time(SystemTime(std::chrono::nanoseconds(base_ns + c.extra_ns))), c.text);
  }
  // One nanosecond before the epoch belongs to the last second of 1969. Rounding the seconds
  // towards zero would give second 0 and a negative fraction.
  EXPECT_EQ(secure_transfer::payload_time(SystemTime(std::chrono::nanoseconds(-1))),
            "1969-12-31T23:59:59.999999999+00:00");
}

TEST(TransferPayloadTest, TransferCodeIsEightUpperCaseLettersOrDigits) {
  // 2,000 codes of eight characters give 16,000 draws, enough for the share of digits to settle
  // close to its expected value.
  std::size_t digits = 0, total = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string code = secure_transfer::draw_transfer_code();
    ASSERT_EQ(code.size(), 8u);
    for (char c : code) {
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << code;
      digits += (c >= '0' && c <= '9');
      ++total;
    }
  }
  // Digits are 10 of 62 draws (16.1 %); the bounds are ten standard
  // deviations wide, so only a skewed draw falls outside them.
  EXPECT_GT(digits * 1000 / total, 132u);
  // Drawing evenly from the 36 permitted characters would give about 278 digits in a thousand and
  // fail here, so such a change to the draw needs new bounds.
  EXPECT_LT(digits * 1000 / total, 190u);
}

}  // namespace
}  // namespace quillory::commands
