// The audit log: file name, line format, the six event kinds and the echo of
// serious events on standard error (a stream the test holds).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "paths/app_paths.h"
#include "secure_transfer/audit/audit_logger.h"
#include "secure_transfer/transfer_state.h"
#include "support/temp_home.h"
#include "transfer_test_support.h"

namespace quillory::secure_transfer {
namespace {

using platform::ManualClock;

// Opens a real audit logger in a temporary folder, writes events through it, and compares both the
// lines of the log file and the text caught by the echo stream. The tests read the file while a
// logger is still open, so a line has to be on disk by the time its log call returns. The manual
// clock supplies the day in the file name and the timestamps of the convenience calls, while the
// plain log call takes a ready-made event with its own timestamp. The last test goes through
// TransferState instead, which creates its logger on demand.
std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The members depend on their order: logs is built from home, so home must be declared first.
// Nothing here creates "deep" or "logs", so a successful open also shows that the missing folders
// are made.
class TransferAuditTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  std::filesystem::path logs = home.root() / "deep" / "logs";
  // 2026-12-14T23:59:59.999Z
  std::shared_ptr<ManualClock> clock = test::make_clock(test::kDayStartMs + 86'399'999);
  std::ostringstream echo;

  // Returns null after recording a failure, so callers must ASSERT on the result before they use
  // it.
  std::unique_ptr<AuditLogger> open() {
    auto logger = AuditLogger::open(logs, *clock, echo);
    EXPECT_TRUE(logger) << logger.error();
    return logger ? std::move(*logger) : nullptr;
  }
};

// The clock starts one millisecond before midnight, so the single step of 1 ms moves it to the
// next day while the same logger stays in use.
TEST_F(TransferAuditTest, FileIsNamedForTheDayTheLoggerWasCreated) {
  auto logger = open();
  ASSERT_TRUE(logger);
  EXPECT_EQ(logger->path(), logs / "secure_transfer_audit_20261214.jsonl");
  logger->log_handshake_initiated("before midnight");
  clock->advance(std::chrono::milliseconds(1));  // 2026-12-15
  logger->log_handshake_initiated("after midnight");
  logger.reset();

  // A later run the same day appends behind the earlier lines.
  clock->set_wall_millis(test::kDayStartMs + 5);
  // The name comes out the same as before because the clock was set back to the 14th. Opening must
  // therefore keep the existing lines: two from the first logger plus one now make the three
  // expected.
  auto again = open();
  ASSERT_TRUE(again);
  again->log_rate_limit_exceeded("third");
  const auto lines = read_lines(logs / "secure_transfer_audit_20261214.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("before midnight"), std::string::npos);
  EXPECT_NE(lines[1].find("after midnight"), std::string::npos);
  EXPECT_NE(lines[2].find("third"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(logs / "secure_transfer_audit_20261215.jsonl"));
  // Time zero checks that month and day are padded to two digits.
  EXPECT_EQ(audit_file_name(util::SystemTime(std::chrono::milliseconds(0))), "secure_transfer_audit_19700101.jsonl");
}

TEST_F(TransferAuditTest, EachEventKindWritesItsLine) {
  auto logger = open();
  ASSERT_TRUE(logger);
  const std::string hash(64, 'a');
  logger->log_handshake_initiated("device-1");
  logger->log_handshake_completed("session-1", hash);
  logger->log_handshake_failed("Handshake timeout");
  logger->log_security_violation("message_decryption", "NonceReused");
  logger->log_replay_attack("session-2", "ReplayAttack(\"Expected sequence 1, got 0\")");
  logger->log_rate_limit_exceeded("device-2");

  // The clock does not move in this test, so one timestamp fits all six lines.
  const std::string ts = std::to_string(clock->wall_millis());
  // These are whole lines, so field order, null fields and spacing all count. The replay line
  // needs the longer raw string delimiter because its text contains a closing parenthesis followed
  // by a quote, which would end a plain raw string early.
  const std::vector<std::string> expected = {
      R"({"timestamp":)" + ts +
          R"(,"event_type":"HandshakeInitiated","session_id":"device-1","remote_public_key_hash":null,"details":"Secure transfer handshake initiated","severity":"Info"})",
      R"({"timestamp":)" + ts + R"(,"event_type":"HandshakeCompleted","session_id":"session-1","remote_public_key_hash":")" +
          hash + R"(","details":"Secure transfer handshake completed successfully","severity":"Info"})",
      R"({"timestamp":)" + ts +
          R"(,"event_type":"HandshakeFailed","session_id":null,"remote_public_key_hash":null,"details":"Handshake failed: Handshake timeout","severity":"Warning"})",
      R"({"timestamp":)" + ts +
          R"(,"event_type":"SecurityViolation","session_id":null,"remote_public_key_hash":null,"details":"message_decryption: NonceReused","severity":"Critical"})",
      R"({"timestamp":)" + ts +
          R"x(,"event_type":"ReplayAttackDetected","session_id":"session-2","remote_public_key_hash":null,"details":"REPLAY ATTACK DETECTED: ReplayAttack(\"Expected sequence 1, got 0\")","severity":"Critical"})x",
      R"({"timestamp":)" + ts +
          R"(,"event_type":"RateLimitExceeded","session_id":null,"remote_public_key_hash":null,"details":"Rate limit exceeded for: device-2","severity":"Warning"})",
  };
  EXPECT_EQ(read_lines(logger->path()), expected);
  // Only the two Critical events reach standard error; the quotes are as is.
  EXPECT_EQ(echo.str(),
            "[AUDIT Critical] SecurityViolation: message_decryption: NonceReused\n"
            "[AUDIT Critical] ReplayAttackDetected: REPLAY ATTACK DETECTED: ReplayAttack(\"Expected sequence 1, got 0\")\n");
}

TEST_F(TransferAuditTest, ErrorSeverityIsEchoedAndControlCharactersAreEscapedThere) {
  auto logger = open();
  ASSERT_TRUE(logger);
  // The literal is split before "end" because a hex escape takes every hex digit that follows, and
  // the "e" would be read as part of it. The bytes C2 9B are the UTF-8 form of the control
  // character U+009B.
  const std::string details = "line1\nline2\r\t\x1b[31mred \"q\" \\ \xC2\x9B" "end \xC3\xA9\x7f";
  logger->log(AuditEvent{42, AuditEventType::SecurityViolation, std::nullopt, std::nullopt, details,
                         AuditSeverity::Error});
  logger->log(AuditEvent{43, AuditEventType::SecurityViolation, std::nullopt, std::nullopt, "quiet",
                         AuditSeverity::Warning});
  // The echo escapes control characters, including U+009B and U+007F, but leaves quotes, the
  // backslash and the accented letter alone. The Warning event is missing here although the file
  // holds it.
  EXPECT_EQ(echo.str(),
            "[AUDIT Error] SecurityViolation: line1\\nline2\\r\\t\\u001b[31mred \"q\" \\ \\u009bend \xC3\xA9\\u007f\n");
  const auto lines = read_lines(logger->path());
  ASSERT_EQ(lines.size(), 2u);
  // The file follows the JSON rules instead: quotes and the backslash are escaped, while U+009B
  // and U+007F stay as raw bytes.
  EXPECT_EQ(lines[0],
            "{\"timestamp\":42,\"event_type\":\"SecurityViolation\",\"session_id\":null,\"remote_public_key_hash\":null,"
            "\"details\":\"line1\\nline2\\r\\t\\u001b[31mred \\\"q\\\" \\\\ \xC2\x9B" "end \xC3\xA9\x7f\",\"severity\":\"Error\"}");
}

TEST_F(TransferAuditTest, InvalidUtf8InDetailsDoesNotLoseTheLine) {
  auto logger = open();
  ASSERT_TRUE(logger);
  logger->log_security_violation("kind", "bad \xFF byte");
  const auto lines = read_lines(logger->path());
  ASSERT_EQ(lines.size(), 1u);
  // The single byte FF cannot occur in UTF-8 and becomes U+FFFD, written EF BF BD, in the file and
  // in the echo alike.
  EXPECT_NE(lines[0].find("bad \xEF\xBF\xBD byte"), std::string::npos) << lines[0];
  EXPECT_EQ(echo.str(), "[AUDIT Critical] SecurityViolation: kind: bad \xEF\xBF\xBD byte\n");
}

TEST_F(TransferAuditTest, OpenFailsWhenTheFolderCannotBeMade) {
  // Only the parent is created, so that a plain file can take the name the log folder needs.
  std::filesystem::create_directories(logs.parent_path());
  std::ofstream(logs) << "a file where the folder should be";
  // Calls the logger directly, since the fixture's open() would count the expected failure as a
  // test failure.
  auto logger = AuditLogger::open(logs, *clock, echo);
  EXPECT_FALSE(logger);
}

// The state opens the logger on first use in the data folder's logs folder;
// while that fails, events are lost (with a note) and creation is retried.
TEST_F(TransferAuditTest, StateOpensTheLoggerLazilyAndRetries) {
  const paths::FixedAppPathsResolver app_paths = home.resolver();
  const auto logs_dir = home.paths().logs_dir;
  std::filesystem::create_directories(logs_dir.parent_path());
  std::ofstream(logs_dir) << "in the way";
  TransferState state(app_paths, *clock, echo);
  // A failed open gives a null pointer and a note on the echo stream, so callers of audit() have
  // to check for null.
  EXPECT_EQ(state.audit(), nullptr);
  EXPECT_NE(echo.str().find("[AUDIT] Failed to initialize audit logger: "), std::string::npos) << echo.str();

  // With the obstacle gone, the next call must try again and not remember the earlier failure.
  std::filesystem::remove(logs_dir);
  AuditLogger* logger = state.audit();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(logger->path(), logs_dir / "secure_transfer_audit_20261214.jsonl");
  // Once opened, the same logger is handed out again and not created a second time.
  EXPECT_EQ(state.audit(), logger);
}

}  // namespace
}  // namespace quillory::secure_transfer
