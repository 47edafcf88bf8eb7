// TransferState: the process-wide state of the device transfer, owned by the
// host (CoreServices) and reached by the transfer commands through their
// CommandContext. It holds five objects, each behind its own lock:
//
//   rate limiter      handshake attempts per device id (own mutex)
//   protocol          the SecureTransferProtocol, empty until the first
//                     handshake finds the signing key loaded
//   active handshake  the one pending handshake between the two handshake
//                     commands
//   sessions          the transfer sessions (own mutex)
//   audit logger      opened on first use; while it cannot be opened, each
//                     event tries again and is otherwise lost (noted on
//                     standard error), and the command goes on
//
// Lock order. A lock is never requested while a lock later in this list is
// held:
//   1. active handshake, when taken alone to remove the pending handshake
//   2. protocol
//   3. the signing-key slot (security::SigningKeySlot)
//   4. active handshake, when taken under the protocol lock to store one
//   5. the protocol's session table
//   6. sessions
//   7. the audit logger's creation lock, then its file lock
// The rate limiter is taken only while no other lock is held.
//
// The clock and the resolver of the data folder (for the audit log) come from
// the host: the system's in the program, fixed ones in tests.
#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "secure_transfer/audit/audit_logger.h"
#include "paths/resolver.h"
#include "platform/clock.h"
#include "secure_transfer/protocol/secure_transfer_protocol.h"
#include "secure_transfer/rate_limit/rate_limiter.h"
#include "secure_transfer/session/session_manager.h"
#include "util/secret_bytes.h"

namespace quillory::secure_transfer {

// A pending handshake can be completed only this long after it started,
// measured on the monotonic clock.
inline constexpr std::chrono::milliseconds kPendingHandshakeLifetime{30'000};

struct HandshakeState {
  std::string challenge;
  util::SecretBytes ephemeral_secret;  // wiped when the state is dropped
  std::int64_t started_at = 0;         // wall clock, ms since 1970
  platform::MonotonicTime started_monotonic{};  // what the age is measured on
};

class TransferState {
 public:
  // `audit_echo` receives the Error and Critical audit lines; it must outlive
  // the state.
  // Both must outlive the state, as must `audit_echo`.
  TransferState(const paths::AppPathsResolver& app_paths, const platform::Clock& clock,
                std::ostream& audit_echo = std::cerr);
  TransferState(const TransferState&) = delete;
  TransferState& operator=(const TransferState&) = delete;

  const platform::Clock& clock() const { return clock_; }
  RateLimiter& rate_limiter() { return rate_limiter_; }
  SessionManager& sessions() { return sessions_; }

  struct ProtocolSlot {
    std::mutex mutex;
    std::optional<SecureTransferProtocol> protocol;
  };
  ProtocolSlot& protocol() { return protocol_; }

  struct HandshakeSlot {
    std::mutex mutex;
    std::optional<HandshakeState> pending;
  };
  HandshakeSlot& active_handshake() { return active_handshake_; }

  // The audit logger over the data folder's logs folder, opened on first
  // use; null (after a note on standard error) while it cannot be opened.
  AuditLogger* audit();

 private:
  const paths::AppPathsResolver& app_paths_;
  const platform::Clock& clock_;
  std::ostream& audit_echo_;
  RateLimiter rate_limiter_;
  ProtocolSlot protocol_;
  HandshakeSlot active_handshake_;
  SessionManager sessions_;
  std::mutex audit_create_mutex_;
  std::unique_ptr<AuditLogger> audit_;
};

}  // namespace quillory::secure_transfer
