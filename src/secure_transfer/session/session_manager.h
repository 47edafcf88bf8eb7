// SessionManager: the transfer sessions, each known by a bearer token. At
// most one session is live at a time, and each ends 300 seconds after it was
// created (valid through the second equal to its expiry time). Times are
// whole seconds of the wall clock. One mutex, held for the whole of each
// operation and never while another lock is taken. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace quillory::secure_transfer {

inline constexpr std::uint64_t kTransferSessionLifetimeSeconds = 300;
inline constexpr const char* kMaxSessionsReached =
    "Maximum concurrent sessions reached. Complete or cancel existing transfer.";
inline constexpr const char* kTransferSessionNotFound = "Session not found";
inline constexpr const char* kTransferSessionExpired = "Session expired";

struct SessionToken {
  std::string token;
  std::string device_id;
  std::uint64_t created_at = 0;  // seconds since 1970
  std::uint64_t expires_at = 0;  // created_at + 300
};

class SessionManager {
 public:
  // `clock` must outlive the manager.
  explicit SessionManager(const platform::Clock& clock) : clock_(clock) {}

  // A new session under a fresh random token (64 lower-case hex digits).
  [[nodiscard]] std::expected<SessionToken, std::string> create_session(std::string device_id);
  // A new session under a token the caller chose (an identifier it already
  // holds, such as a protocol session id). Same rules as above.
  [[nodiscard]] std::expected<SessionToken, std::string> create_session(std::string device_id, std::string token);

  // The session, or "Session not found" / "Session expired" (an expired
  // session is removed). Validation does not extend the session.
  [[nodiscard]] std::expected<SessionToken, std::string> validate_session(std::string_view token);

  void terminate_session(std::string_view token);

  // Entries in the table, expired ones that nothing has removed included.
  std::size_t active_session_count() const;

 private:
  const platform::Clock& clock_;
  mutable std::mutex mutex_;
  std::map<std::string, SessionToken, std::less<>> sessions_;
};

}  // namespace quillory::secure_transfer
