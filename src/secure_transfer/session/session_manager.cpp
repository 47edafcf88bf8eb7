/*
 * Hands out tokens for transfer sessions and checks them later. Creating a session first clears
 * expired ones and is refused if one remains. Without a timer, an expired session stays in the
 * table until a create, validate or terminate call removes it.
 */
#include "secure_transfer/session/session_manager.h"

#include "crypto/random.h"
#include "util/hex.h"

namespace quillory::secure_transfer {

std::expected<SessionToken, std::string> SessionManager::create_session(std::string device_id) {
  // Takes no lock here, because the other overload locks the same non-recursive mutex.
  return create_session(std::move(device_id), util::hex_encode(crypto::random_array<32>()));
}

std::expected<SessionToken, std::string> SessionManager::create_session(std::string device_id, std::string token) {
  std::lock_guard lock(mutex_);
  if (!sessions_.empty()) {
    const std::uint64_t now = clock_.wall_seconds();
    // Matches the test in validate_session(): a session created at 1000 is valid and blocks a new
    // one through 1300, and counts as expired from 1301.
    std::erase_if(sessions_, [now](const auto& entry) { return entry.second.expires_at < now; });
    if (!sessions_.empty()) return std::unexpected(kMaxSessionsReached);
  }
  const std::uint64_t now = clock_.wall_seconds();
  SessionToken session{std::move(token), std::move(device_id), now, now + kTransferSessionLifetimeSeconds};
  // The table is empty at this point, so the token cannot clash with another.
  sessions_.emplace(session.token, session);
  return session;
}

std::expected<SessionToken, std::string> SessionManager::validate_session(std::string_view token) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(token);
  if (found == sessions_.end()) return std::unexpected(kTransferSessionNotFound);
  if (clock_.wall_seconds() > found->second.expires_at) {
    sessions_.erase(found);
    return std::unexpected(kTransferSessionExpired);
  }
  return found->second;
}

void SessionManager::terminate_session(std::string_view token) {
  std::lock_guard lock(mutex_);
  if (auto found = sessions_.find(token); found != sessions_.end()) sessions_.erase(found);
}

std::size_t SessionManager::active_session_count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace quillory::secure_transfer
