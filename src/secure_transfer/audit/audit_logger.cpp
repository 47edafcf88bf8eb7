/*
 * Turns events of the transfer into JSON lines and appends them to a file named for the day. The
 * log_ methods for single kinds of event each fix a type and a severity and pass through emit(),
 * which adds the time, to log(). There the line is formatted first, then written to the file under
 * the mutex, and last echoed if it is severe enough. The descriptor comes from open() and belongs
 * to the logger until its destructor closes it.
 */
#include "secure_transfer/audit/audit_logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "paths/app_paths.h"
#include "util/atomic_file.h"
#include "util/utf8.h"
#include "util/result.h"

namespace quillory::secure_transfer {
namespace {

// Writes all of `text`, retrying short writes; gives up on the first error.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // An interrupted call wrote nothing, so it is repeated with the same text. A result of 0
    // returns below, which keeps the loop from spinning.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void append_u_escape(std::string& out, unsigned code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", code);
  out += buf;
}

}  // namespace

std::string_view event_type_name(AuditEventType type) {
  switch (type) {
    case AuditEventType::HandshakeInitiated: return "HandshakeInitiated";
    case AuditEventType::HandshakeCompleted: return "HandshakeCompleted";
    case AuditEventType::HandshakeFailed: return "HandshakeFailed";
    case AuditEventType::ReplayAttackDetected: return "ReplayAttackDetected";
    case AuditEventType::RateLimitExceeded: return "RateLimitExceeded";
    case AuditEventType::SecurityViolation: return "SecurityViolation";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new enumerator lacks a name.
  return "SecurityViolation";
}

std::string_view severity_name(AuditSeverity severity) {
  switch (severity) {
    case AuditSeverity::Info: return "Info";
    case AuditSeverity::Warning: return "Warning";
    case AuditSeverity::Error: return "Error";
    case AuditSeverity::Critical: return "Critical";
  }
  return "Critical";
}

std::string audit_json_line(const AuditEvent& event) {
  nlohmann::ordered_json doc;
  doc["timestamp"] = event.timestamp;
  doc["event_type"] = event_type_name(event.event_type);
  // An absent id is written as null rather than left out, so a line has the same six keys for
  // every kind of event.
  doc["session_id"] = event.session_id ? nlohmann::ordered_json(*event.session_id) : nullptr;
  doc["remote_public_key_hash"] =
      event.remote_public_key_hash ? nlohmann::ordered_json(*event.remote_public_key_hash) : nullptr;
  doc["details"] = event.details;
  doc["severity"] = severity_name(event.severity);
  // The indent of -1 keeps the output on one line, and a line feed inside a string is written as
  // an escape, so one event stays one line. With the default error handler, invalid UTF-8 would
  // make dump() throw.
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string escape_for_terminal(std::string_view details) {
  // Repaired first, so that a 0xC2 byte below is the start of a two-byte character and no lone
  // byte from 0x80 to 0x9F is copied through.
  const std::string text = util::utf8_lossy(details);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      append_u_escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: C1 controls (CSI and friends) that terminals obey.
      append_u_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string audit_file_name(util::SystemTime t) {
  using namespace std::chrono;
  const year_month_day date{floor<days>(t)};
  char buf[64];
  // Month and day are padded to two digits, so the names sort in date order.
  std::snprintf(buf, sizeof buf, "secure_transfer_audit_%04d%02u%02u.jsonl", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buf;
}

std::expected<std::unique_ptr<AuditLogger>, std::string> AuditLogger::open(const std::filesystem::path& log_dir,
                                                                           const platform::Clock& clock,
                                                                           std::ostream& echo) {
  TRY(paths::AppPaths::ensure_dir(log_dir));
  std::filesystem::path path = log_dir / audit_file_name(clock.wall());
  // O_APPEND puts each write at the file's current end, so a logger opened later the same day adds
  // to it. O_NOFOLLOW makes the call fail if the name is a symbolic link, and 0600 gives a new
  // file's access to its owner alone.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(util::os_error_text(errno));
  // The constructor is private, so make_unique cannot reach it. From here the logger owns fd.
  return std::unique_ptr<AuditLogger>(new AuditLogger(std::move(path), fd, clock, echo));
}

AuditLogger::~AuditLogger() { ::close(fd_); }

void AuditLogger::log(const AuditEvent& event) {
  // Built before the lock is taken, so formatting does not hold up other threads.
  const std::string line = audit_json_line(event) + "\n";
  std::lock_guard lock(mutex_);
  write_all(fd_, line);
  if (event.severity == AuditSeverity::Error || event.severity == AuditSeverity::Critical) {
    echo_ << "[AUDIT " << severity_name(event.severity) << "] " << event_type_name(event.event_type) << ": "
          << escape_for_terminal(event.details) << '\n'
          << std::flush;
  }
}

void AuditLogger::emit(AuditEventType type, AuditSeverity severity, std::optional<std::string> session_id,
                       std::optional<std::string> key_hash, std::string details) {
  // The values are given by position and must follow the member order of AuditEvent. The time is
  // read before the lock, so lines from two threads may stand slightly out of time order.
  log(AuditEvent{clock_.wall_millis(), type, std::move(session_id), std::move(key_hash), std::move(details),
                 severity});
}

void AuditLogger::log_handshake_initiated(std::string_view identifier) {
  emit(AuditEventType::HandshakeInitiated, AuditSeverity::Info, std::string(identifier), std::nullopt,
       "Secure transfer handshake initiated");
}

void AuditLogger::log_handshake_completed(std::string_view session_id, std::string_view key_hash) {
  emit(AuditEventType::HandshakeCompleted, AuditSeverity::Info, std::string(session_id), std::string(key_hash),
       "Secure transfer handshake completed successfully");
}

void AuditLogger::log_handshake_failed(std::string_view reason) {
  emit(AuditEventType::HandshakeFailed, AuditSeverity::Warning, std::nullopt, std::nullopt,
       "Handshake failed: " + std::string(reason));
}

void AuditLogger::log_security_violation(std::string_view kind, std::string_view detail) {
  emit(AuditEventType::SecurityViolation, AuditSeverity::Critical, std::nullopt, std::nullopt,
       std::string(kind) + ": " + std::string(detail));
}

void AuditLogger::log_replay_attack(std::string_view session_id, std::string_view detail) {
  emit(AuditEventType::ReplayAttackDetected, AuditSeverity::Critical, std::string(session_id), std::nullopt,
       "REPLAY ATTACK DETECTED: " + std::string(detail));
}

// The identifier goes into the details here, whereas log_handshake_initiated() puts it in the
// session_id field.
void AuditLogger::log_rate_limit_exceeded(std::string_view identifier) {
  emit(AuditEventType::RateLimitExceeded, AuditSeverity::Warning, std::nullopt, std::nullopt,
       "Rate limit exceeded for: " + std::string(identifier));
}

}  // namespace quillory::secure_transfer
