#include "security/fprintd.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "util/utf8.h"

namespace quillory::security::fprintd {

namespace {

std::string message_of(const GError* error, std::string_view fallback) {
  if (error == nullptr || error->message == nullptr || *error->message == '\0') return std::string(fallback);
  return util::utf8_lossy(error->message);
}

}  // namespace

namespace {

// One connection attempt: its connection, once made, and how it ended.
struct Connecting {
  GDBusConnection* connection = nullptr;
  GError* error = nullptr;
  bool done = false;
  ~Connecting() {
    if (connection != nullptr) g_object_unref(connection);
    if (error != nullptr) g_error_free(error);
  }
};

void on_initialized(GObject* source, GAsyncResult* result, gpointer data) {
  auto& attempt = *static_cast<Connecting*>(data);
  if (g_async_initable_init_finish(G_ASYNC_INITABLE(source), result, &attempt.error)) {
    attempt.connection = G_DBUS_CONNECTION(g_object_ref(source));
  }
  attempt.done = true;
}

}  // namespace

std::expected<Connection, std::string> Connection::open(const std::string& address,
                                                        std::chrono::milliseconds timeout) {
  GError* raw = nullptr;
  std::string target = address;
  if (target.empty()) {
    gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw);
    util::GErrorPtr error(raw);
    if (system == nullptr) return std::unexpected(message_of(error.get(), "no system bus"));
    target = system;
    g_free(system);
  }
  // A private connection, not the process-wide one: closing it is ours to
  // decide, and it never ends the process when the bus goes away. It is
  // made while the caller's main context is the thread's default, so that
  // its signals ("closed") reach the caller there; the handshake with the
  // bus runs on a main context of this call's own, so that the time limit
  // can stop it with a bus that takes the connection and never answers.
  util::GObjectPtr<GDBusConnection> connection(G_DBUS_CONNECTION(g_object_new(
      G_TYPE_DBUS_CONNECTION, "address", target.c_str(), "flags",
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr)));
  util::GMainContextPtr context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  util::GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  Connecting attempt;
  g_async_initable_init_async(G_ASYNC_INITABLE(connection.get()), G_PRIORITY_DEFAULT, cancellable.get(),
                              on_initialized, &attempt);
  // At the limit the attempt is cancelled. It is still waited for: its
  // callback comes on this context only, and every step of the handshake
  // ends promptly once cancelled (the bus's own greeting is bounded by
  // GDBus's call timeout), so nothing of a given-up attempt is left behind.
  const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, G_MAXINT / 2));
  GSource* limit = g_timeout_source_new(ms);
  g_source_set_callback(
      limit,
      [](gpointer c) {
        g_cancellable_cancel(static_cast<GCancellable*>(c));
        return G_SOURCE_REMOVE;
      },
      cancellable.get(), nullptr);
  g_source_attach(limit, context.get());
  while (!attempt.done) g_main_context_iteration(context.get(), TRUE);
  g_source_destroy(limit);
  g_source_unref(limit);
  g_main_context_pop_thread_default(context.get());
  if (attempt.connection == nullptr) {
    if (g_cancellable_is_cancelled(cancellable.get())) {
      return std::unexpected("the bus did not answer within " + std::to_string(ms) + " ms");
    }
    return std::unexpected(message_of(attempt.error, "cannot connect to the system bus"));
  }
  return Connection(std::exchange(attempt.connection, nullptr));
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
