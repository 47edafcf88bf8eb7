// AuditLogger: the security events of the device transfer, one compact JSON
// line each, appended to logs/secure_transfer_audit_YYYYMMDD.jsonl (the UTC
// date on which the logger was created; a process that runs past midnight
// keeps its file). Error and Critical events are also echoed to standard
// error as "[AUDIT <severity>] <type>: <details>", with the control
// characters of the details escaped so an event cannot forge extra lines on
// a terminal or in a journal.
//
// Logging never fails: a write error loses that one line. One mutex
// serialises the file and the echo, so lines never interleave; it is the
// last lock in the transfer's lock order. Safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace quillory::secure_transfer {

enum class AuditEventType {
  HandshakeInitiated,
  HandshakeCompleted,
  HandshakeFailed,
  ReplayAttackDetected,
  RateLimitExceeded,
  SecurityViolation,
};

enum class AuditSeverity { Info, Warning, Error, Critical };

std::string_view event_type_name(AuditEventType type);
std::string_view severity_name(AuditSeverity severity);

struct AuditEvent {
  std::int64_t timestamp = 0;  // ms since 1970
  AuditEventType event_type = AuditEventType::SecurityViolation;
  std::optional<std::string> session_id;
  std::optional<std::string> remote_public_key_hash;
  std::string details;
  AuditSeverity severity = AuditSeverity::Info;
};

// The event as one compact JSON line, without the line feed. Keys in the
// order timestamp, event_type, session_id, remote_public_key_hash, details,
// severity. Invalid UTF-8 is written as U+FFFD.
std::string audit_json_line(const AuditEvent& event);

// The details as echoed to standard error: C0 controls, DEL and C1 controls
// written as \n, \r, \t or \u00XX; everything else (quotes included) as is.
std::string escape_for_terminal(std::string_view details);

// "secure_transfer_audit_YYYYMMDD.jsonl" for the UTC date of `t`.
std::string audit_file_name(util::SystemTime t);

class AuditLogger {
 public:
  // Creates `log_dir` (and missing parents) and opens the day's file for
  // appending. `clock` and `echo` must outlive the logger. Errors are the
  // file system's text.
  [[nodiscard]] static std::expected<std::unique_ptr<AuditLogger>, std::string> open(
      const std::filesystem::path& log_dir, const platform::Clock& clock, std::ostream& echo);
  ~AuditLogger();
  AuditLogger(const AuditLogger&) = delete;
  AuditLogger& operator=(const AuditLogger&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void log(const AuditEvent& event);

  void log_handshake_initiated(std::string_view identifier);
  void log_handshake_completed(std::string_view session_id, std::string_view key_hash);
  void log_handshake_failed(std::string_view reason);
  void log_security_violation(std::string_view kind, std::string_view detail);
  void log_replay_attack(std::string_view session_id, std::string_view detail);
  void log_rate_limit_exceeded(std::string_view identifier);

 private:
  AuditLogger(std::filesystem::path path, int fd, const platform::Clock& clock, std::ostream& echo)
      : path_(std::move(path)), fd_(fd), clock_(clock), echo_(echo) {}

  void emit(AuditEventType type, AuditSeverity severity, std::optional<std::string> session_id,
            std::optional<std::string> key_hash, std::string details);

  std::filesystem::path path_;
  int fd_;
  const platform::Clock& clock_;
  std::ostream& echo_;
  std::mutex mutex_;
};

}  // namespace quillory::secure_transfer
