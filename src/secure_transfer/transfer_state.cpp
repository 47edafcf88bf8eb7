/*
 * Builds the shared transfer state and opens its audit logger lazily. audit() resolves the data
 * folder, opens a logger in its logs folder and keeps it, so later calls return the same pointer.
 */
#include "secure_transfer/transfer_state.h"

namespace quillory::secure_transfer {

TransferState::TransferState(const paths::AppPathsResolver& app_paths, const platform::Clock& clock,
                             std::ostream& audit_echo)
    : app_paths_(app_paths), clock_(clock), audit_echo_(audit_echo), rate_limiter_(clock_), sessions_(clock_) {}

AuditLogger* TransferState::audit() {
  // Held across the whole opening, so two threads logging their first event at once cannot each
  // open a logger.
  std::lock_guard lock(audit_create_mutex_);
  if (audit_) return audit_.get();
  auto paths = app_paths_.resolve();
  if (!paths) {
    audit_echo_ << "[AUDIT] Failed to get app paths: " << paths.error() << "; the event is not logged\n"
                << std::flush;
    return nullptr;
  }
  auto logger = AuditLogger::open(paths->logs_dir, clock_, audit_echo_);
  if (!logger) {
    audit_echo_ << "[AUDIT] Failed to initialize audit logger: " << escape_for_terminal(logger.error())
                << "; the event is not logged\n"
                << std::flush;
    return nullptr;
  }
  audit_ = std::move(*logger);
  return audit_.get();
}

}  // namespace quillory::secure_transfer
