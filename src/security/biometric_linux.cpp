#include "security/biometric_linux.h"

#include <gio/gio.h>

#include <mutex>
#include <optional>
#include <utility>

#include "security/fprintd.h"

namespace quillory::security {

namespace {

using namespace std::chrono;

constexpr std::string_view kPromptBusy = "A fingerprint check is already in progress";
constexpr std::string_view kCancelled = "Fingerprint check cancelled";
constexpr std::string_view kWindowClosed = "Fingerprint check ended: the window was closed";
constexpr std::string_view kServiceStopped = "The fingerprint service stopped";
constexpr std::string_view kNoReader = "No fingerprint reader found";
constexpr std::string_view kServiceUnreachable = "Cannot reach the fingerprint service: ";
constexpr std::string_view kClaimFailed = "Cannot claim the fingerprint reader: ";
constexpr std::string_view kStartFailed = "Cannot start the fingerprint check: ";

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

// Where the dialog's side reports a dismissal: safe from any thread and for
// as long as the dialog host keeps the callback, also after the prompt.
class Mailbox {
 public:
  explicit Mailbox(GMainContext* context) : context_(g_main_context_ref(context)) {}

  void post(BiometricDismissal dismissal) {
    {
      std::lock_guard lock(mu_);
      if (!dismissal_) dismissal_ = dismissal;
    }
    g_main_context_wakeup(context_.get());
  }
  std::optional<BiometricDismissal> take() {
    std::lock_guard lock(mu_);
    return dismissal_;
  }

 private:
  std::mutex mu_;
  std::optional<BiometricDismissal> dismissal_;
  util::GMainContextPtr context_;
};

// The main context of one prompt, thread-default on the prompt's thread while
// it runs: the bus delivers the prompt's signals there.
class PromptContext {
 public:
  PromptContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_.get()); }
  ~PromptContext() {
    while (g_main_context_pending(context_.get())) g_main_context_iteration(context_.get(), FALSE);
    g_main_context_pop_thread_default(context_.get());
  }
  PromptContext(const PromptContext&) = delete;
  PromptContext& operator=(const PromptContext&) = delete;
  GMainContext* get() const { return context_.get(); }

 private:
  util::GMainContextPtr context_;
};

std::string unreachable(const fprintd::CallError& error) { return std::string(kServiceUnreachable) + error.message; }

// The default reader's object path.
[[nodiscard]] std::expected<std::string, std::string> default_device(const fprintd::Connection& bus, milliseconds timeout) {
  auto reply = bus.call(fprintd::kService, fprintd::kManagerPath, fprintd::kManagerInterface, "GetDefaultDevice",
                        nullptr, G_VARIANT_TYPE("(o)"), timeout);
  if (!reply) {
    if (reply.error().name == "net.reactivated.Fprint.Error.NoSuchDevice") {
      return std::unexpected(std::string(kNoReader));
    }
    return std::unexpected(unreachable(reply.error()));
  }
  const gchar* path = nullptr;
  g_variant_get(reply->get(), "(&o)", &path);
  return std::string(path);
}

// One prompt from claim to release. Runs on one thread, start to end.
class Prompt {
 public:
  Prompt(const std::string& address, BiometricDialogHost& dialogs, const FprintdTimeouts& timeouts)
      : address_(address), dialogs_(dialogs), timeouts_(timeouts) {}

  BiometricReply run(const std::string& reason) {
    PromptContext context;
    auto mailbox = std::make_shared<Mailbox>(context.get());
    const Outcome outcome = converse(reason, context, mailbox);
    finish();
    return outcome.matched ? BiometricReply::succeeded() : BiometricReply::failed(outcome.why);
  }

 private:
  struct Outcome {
    bool matched = false;
    std::string why;  // when not matched: what happened instead
  };
  static Outcome failed(std::string why) { return {false, std::move(why)}; }

  // Everything up to the outcome.
  Outcome converse(const std::string& reason, PromptContext& context, const std::shared_ptr<Mailbox>& mailbox) {
    auto bus = fprintd::Connection::open(address_, timeouts_.release);
    if (!bus) return failed(std::string(kServiceUnreachable) + bus.error());
    bus_.emplace(std::move(*bus));

    auto device = default_device(*bus_, timeouts_.device);
    if (!device) return failed(device.error());
    device_ = *device;

    // The service's unique name: every later call goes to that one process,
    // and only its signals count (any program on the bus may send a signal
    // that looks like the reader's).
    auto owner = bus_->call(kBusName, kBusPath, kBusName, "GetNameOwner", g_variant_new("(s)", fprintd::kService),
                            G_VARIANT_TYPE("(s)"), timeouts_.release);
    if (!owner) return failed(unreachable(owner.error()));
    const gchar* unique = nullptr;
    g_variant_get(owner->get(), "(&s)", &unique);
    owner_ = unique;

    // Watch before starting anything, so no ending is missed.
    GDBusConnection* connection = bus_->get();
    owner_watch_ = g_dbus_connection_signal_subscribe(connection, kBusName, kBusName, "NameOwnerChanged", kBusPath,
                                                      fprintd::kService, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed,
                                                      this, nullptr);
    status_watch_ = g_dbus_connection_signal_subscribe(connection, owner_.c_str(), fprintd::kDeviceInterface,
                                                       "VerifyStatus", device_.c_str(), nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, on_verify_status, this, nullptr);
    closed_handler_ = g_signal_connect(connection, "closed", G_CALLBACK(on_closed), this);

    // An empty user name is the user this program runs as.
    if (auto claimed = device_call("Claim", g_variant_new("(s)", ""), timeouts_.device); !claimed) {
      return failed(std::string(kClaimFailed) + claimed.error().message);
    }
    claimed_ = true;

    std::string hint = fprintd::scan_hint("");
    if (auto type = bus_->call(owner_.c_str(), device_.c_str(), "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", fprintd::kDeviceInterface, "scan-type"),
                               G_VARIANT_TYPE("(v)"), timeouts_.release)) {
      GVariant* boxed = nullptr;
      g_variant_get(type->get(), "(v)", &boxed);
      util::GVariantPtr value(boxed);
      if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
        hint = fprintd::scan_hint(g_variant_get_string(value.get(), nullptr));
      }
    }

    if (auto started = device_call("VerifyStart", g_variant_new("(s)", "any"), timeouts_.device); !started) {
      return failed(std::string(kStartFailed) + started.error().message);
    }
    verifying_ = true;

    dialog_ = dialogs_.open({reason, hint, [mailbox](BiometricDismissal why) { mailbox->post(why); }});

    while (!outcome_) {
      if (auto dismissal = mailbox->take()) {
        end_with(failed(std::string(*dismissal == BiometricDismissal::Cancelled ? kCancelled : kWindowClosed)));
        break;
      }
      g_main_context_iteration(context.get(), TRUE);
    }
    return *outcome_;
  }

  // Closes the dialog at once, whatever happened (the person must not wait
  // on a reader that is slow to stop), then stops the check and releases
  // the reader, and lets go of the bus. Failures here change nothing: the
  // answer is already known, and closing the connection makes fprintd drop
  // a claim that Release could not.
  void finish() {
    dialog_.reset();
    if (verifying_) (void)device_call("VerifyStop", nullptr, timeouts_.release);
    if (claimed_) (void)device_call("Release", nullptr, timeouts_.release);
    if (bus_) {
      GDBusConnection* connection = bus_->get();
      if (owner_watch_ != 0) g_dbus_connection_signal_unsubscribe(connection, owner_watch_);
      if (status_watch_ != 0) g_dbus_connection_signal_unsubscribe(connection, status_watch_);
      if (closed_handler_ != 0) g_signal_handler_disconnect(connection, closed_handler_);
      bus_.reset();
    }
  }

  [[nodiscard]] std::expected<util::GVariantPtr, fprintd::CallError> device_call(const char* method, GVariant* args,
                                                                   milliseconds timeout) {
    return bus_->call(owner_.c_str(), device_.c_str(), fprintd::kDeviceInterface, method, args, nullptr, timeout);
  }

  // The first ending counts.
  void end_with(Outcome outcome) {
    if (!outcome_) outcome_ = std::move(outcome);
  }

  static void on_verify_status(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self) {
    auto* prompt = static_cast<Prompt*>(self);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sb)"))) return;
    const gchar* result = nullptr;
    gboolean done = FALSE;
    g_variant_get(parameters, "(&sb)", &result, &done);
    const fprintd::VerifyStatus status = fprintd::interpret_verify_status(result, done != FALSE);
    switch (status.kind) {
      case fprintd::VerifyStatus::Kind::Match:
        prompt->end_with({true, {}});
        break;
      case fprintd::VerifyStatus::Kind::Failure:
        prompt->end_with(failed(status.text));
        break;
      case fprintd::VerifyStatus::Kind::Retry:
        if (prompt->dialog_ && !prompt->outcome_) prompt->dialog_->show_status(status.text);
        break;
      case fprintd::VerifyStatus::Kind::Ignored:
        break;
    }
  }

  static void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self) {
    auto* prompt = static_cast<Prompt*>(self);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    const gchar* old_owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, &old_owner, nullptr);
    if (prompt->owner_ == old_owner) prompt->end_with(failed(std::string(kServiceStopped)));
  }

  static void on_closed(GDBusConnection*, gboolean, GError*, gpointer self) {
    static_cast<Prompt*>(self)->end_with(failed(std::string(kServiceStopped)));
  }

  const std::string& address_;
  BiometricDialogHost& dialogs_;
  const FprintdTimeouts& timeouts_;
  std::optional<fprintd::Connection> bus_;
  std::string device_;
  std::string owner_;
  guint owner_watch_ = 0;
  guint status_watch_ = 0;
  gulong closed_handler_ = 0;
  bool claimed_ = false;
  bool verifying_ = false;
  std::unique_ptr<BiometricDialog> dialog_;
  std::optional<Outcome> outcome_;
};

}  // namespace

LinuxBiometric::LinuxBiometric(const platform::Clock& clock, std::shared_ptr<BiometricDialogHost> dialogs,
                               std::string bus_address, FprintdTimeouts timeouts)
    : clock_(clock), dialogs_(std::move(dialogs)), bus_address_(std::move(bus_address)), timeouts_(timeouts) {}

bool LinuxBiometric::can_evaluate() noexcept {
  if (!dialogs_) return false;
  try {
    const platform::MonotonicTime deadline = clock_.monotonic() + timeouts_.availability;
    const auto left = [&] { return duration_cast<milliseconds>(deadline - clock_.monotonic()); };
    if (left().count() <= 0) return false;
    auto bus = fprintd::Connection::open(bus_address_, left());
    if (!bus || left().count() <= 0) return false;
    auto device = default_device(*bus, left());
    if (!device || left().count() <= 0) return false;
    // fprintd answers NoEnrolledPrints rather than an empty list; either is no.
    auto fingers = bus->call(fprintd::kService, device->c_str(), fprintd::kDeviceInterface, "ListEnrolledFingers",
                             g_variant_new("(s)", ""), G_VARIANT_TYPE("(as)"), left());
    if (!fingers) return false;
    GVariant* list = g_variant_get_child_value(fingers->get(), 0);
    const bool any = g_variant_n_children(list) > 0;
    g_variant_unref(list);
    return any;
  } catch (...) {
    return false;
  }
}

std::expected<void, std::string> LinuxBiometric::evaluate(const std::string& reason, BiometricReplySender reply) {
  if (!dialogs_) return std::unexpected(std::string(kBiometricNotAvailable));
  if (prompting_.exchange(true)) return std::unexpected(std::string(kPromptBusy));
  std::optional<BiometricReply> answer;
  try {
    answer = Prompt(bus_address_, *dialogs_, timeouts_).run(reason);
  } catch (...) {
    prompting_ = false;
    throw;
  }
  // Open for the next prompt before answering, so a caller that asks again
  // as soon as it has this answer is not refused.
  prompting_ = false;
  reply.send(std::move(*answer));
  return {};
}

}  // namespace quillory::security
