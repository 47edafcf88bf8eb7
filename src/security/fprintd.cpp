#include "security/fprintd.h"

#include <algorithm>

#include "util/utf8.h"

namespace quillory::security::fprintd {

namespace {

std::string message_of(const GError* error, std::string_view fallback) {
  if (error == nullptr || error->message == nullptr || *error->message == '\0') return std::string(fallback);
  return util::utf8_lossy(error->message);
}

}  // namespace

std::expected<Connection, std::string> Connection::open(const std::string& address) {
  GError* raw = nullptr;
  std::string target = address;
  if (target.empty()) {
    gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw);
    util::GErrorPtr error(raw);
    if (system == nullptr) return std::unexpected(message_of(error.get(), "no system bus"));
    target = system;
    g_free(system);
    raw = nullptr;
  }
  // A private connection, not the process-wide one: closing it is ours to
  // decide, and it never ends the process when the bus goes away.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      target.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  util::GErrorPtr error(raw);
  if (connection == nullptr) return std::unexpected(message_of(error.get(), "cannot connect to the system bus"));
  return Connection(connection);
}

Connection::~Connection() {
  if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

std::expected<util::GVariantPtr, CallError> Connection::call(const char* destination, const char* path,
                                                             const char* interface, const char* method,
                                                             GVariant* args, const GVariantType* reply_type,
                                                             std::chrono::milliseconds timeout) const {
  const int timeout_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, G_MAXINT));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection_.get(), destination, path, interface, method, args,
                                                reply_type, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &raw);
  util::GErrorPtr error(raw);
  if (reply != nullptr) return util::GVariantPtr(reply);
  CallError failure;
  if (error) {
    if (gchar* name = g_dbus_error_get_remote_error(error.get())) {
      failure.name = name;
      g_free(name);
      g_dbus_error_strip_remote_error(error.get());
    }
  }
  failure.message = message_of(error.get(), "no answer");
  return std::unexpected(std::move(failure));
}

VerifyStatus interpret_verify_status(std::string_view result, bool done) {
  using Kind = VerifyStatus::Kind;
  if (result == "verify-match") return {Kind::Match, {}};
  if (result == "verify-no-match") return {Kind::Failure, "Fingerprint not recognised"};
  if (result == "verify-disconnected") return {Kind::Failure, "The fingerprint reader was disconnected"};
  if (result == "verify-unknown-error") return {Kind::Failure, "The fingerprint reader reported an error"};
  std::string retry;
  if (result == "verify-retry-scan") retry = "The scan could not be read. Try again.";
  else if (result == "verify-swipe-too-short") retry = "Swipe too short. Try again.";
  else if (result == "verify-finger-not-centered") retry = "Finger not centred on the sensor. Try again.";
  else if (result == "verify-remove-and-retry") retry = "Lift your finger and try again.";
  if (!done) return retry.empty() ? VerifyStatus{Kind::Ignored, {}} : VerifyStatus{Kind::Retry, std::move(retry)};
  // A status this program does not know, or a retry that ends the check.
  return {Kind::Failure, "The fingerprint check ended without a match (" + util::utf8_lossy(result) + ")"};
}

std::string scan_hint(std::string_view scan_type) {
  return scan_type == "swipe" ? "Swipe your finger" : "Touch the sensor";
}

}  // namespace quillory::security::fprintd
