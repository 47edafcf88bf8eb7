// fprintd: the fingerprint service on the system bus (net.reactivated.Fprint).
// The pieces the biometric layer needs: a private bus connection whose
// method calls are each bounded by a timeout, the service's names, and what
// a verification status means for the person in front of the reader.
//
// A Connection belongs to one thread at a time. Closing it (destroying it)
// also ends any claim fprintd holds for it: fprintd releases a device whose
// client has left the bus.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "util/glib_ptr.h"

namespace quillory::security::fprintd {

inline constexpr const char* kService = "net.reactivated.Fprint";
inline constexpr const char* kManagerPath = "/net/reactivated/Fprint/Manager";
inline constexpr const char* kManagerInterface = "net.reactivated.Fprint.Manager";
inline constexpr const char* kDeviceInterface = "net.reactivated.Fprint.Device";

// A failed call: the D-Bus error name ("" for a local failure such as a
// timeout or a closed connection) and its message without that name.
struct CallError {
  std::string name;
  std::string message;
};

class Connection {
 public:
  // A new private connection to the bus at `address`, or to the system bus
  // when `address` is empty, made within `timeout` (a bus that takes the
  // connection and never answers is given up then).
  [[nodiscard]] static std::expected<Connection, std::string> open(const std::string& address,
                                                                   std::chrono::milliseconds timeout);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) = delete;
  ~Connection();

  GDBusConnection* get() const { return connection_.get(); }

  // Calls `method` and waits at most `timeout` for the answer, whose type
  // must be `reply_type` (nullptr: any). `args` may be floating; it is
  // consumed.
  [[nodiscard]] std::expected<util::GVariantPtr, CallError> call(const char* destination, const char* path,
                                                   const char* interface, const char* method, GVariant* args,
                                                   const GVariantType* reply_type,
                                                   std::chrono::milliseconds timeout) const;

 private:
  explicit Connection(GDBusConnection* connection) : connection_(connection) {}
  util::GObjectPtr<GDBusConnection> connection_;
};

// What one VerifyStatus signal means.
struct VerifyStatus {
  enum class Kind {
    Match,    // the finger matched: the check is over
    Retry,    // the scan was unusable: `text` asks for another, the check goes on
    Failure,  // the check is over without a match: `text` says why
    Ignored,  // nothing to show; the check goes on
  };
  Kind kind;
  std::string text;
};
VerifyStatus interpret_verify_status(std::string_view result, bool done);

// The dialog's hint for the reader's "scan-type" property.
std::string scan_hint(std::string_view scan_type);

}  // namespace quillory::security::fprintd
