// LinuxBiometric: the fingerprint prompt on Linux, over fprintd on the system
// bus, with a dialog supplied by the host program (BiometricDialogHost).
//
// can_evaluate() asks fprintd for the default reader and the current user's
// enrolled fingers; the whole check, connecting to the bus included, is
// bounded by a short time limit counted on the program's clock, because it
// runs on the caller's thread (the program's main thread). It answers true
// only when there is a dialog host, a reader, and at least one finger.
//
// evaluate() runs one prompt on the calling thread and returns after its
// answer has been sent: it claims the reader for the current user, starts a
// check of any enrolled finger, shows the dialog (the caller's reason, the
// reader's hint, messages for unusable scans, Cancel), and waits for the
// outcome without a time limit of its own. A match answers success; every
// other ending answers an error whose text says what happened. Whatever the
// ending, the dialog is closed first (the person is done with it), then the
// check is stopped and the reader released, and only then is the answer
// sent. Connecting to the bus and each call to fprintd wait at most the time
// in FprintdTimeouts. A second prompt while one is open is refused without
// touching the reader.
//
// Safe to use from several threads.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "security/biometric.h"
#include "security/biometric_dialog.h"

namespace quillory::security {

struct FprintdTimeouts {
  // The whole availability check (it may start fprintd on the way).
  std::chrono::milliseconds availability{2000};
  // Each call that opens or starts the reader (Claim, VerifyStart).
  std::chrono::milliseconds device{10000};
  // Connecting to the bus, each call that stops or releases the reader, and
  // every other call of a prompt.
  std::chrono::milliseconds release{5000};
};

class LinuxBiometric final : public BiometricAuthenticator {
 public:
  // `clock`: the program's clock, which must outlive this object.
  // `dialogs`: where prompts are shown; without a host there is no prompt.
  // `bus_address`: the bus fprintd is on; empty means the system bus.
  explicit LinuxBiometric(const platform::Clock& clock, std::shared_ptr<BiometricDialogHost> dialogs = nullptr,
                          std::string bus_address = {}, FprintdTimeouts timeouts = {});

  bool can_evaluate() noexcept override;

  // Blocks until the prompt has ended and its answer is on `reply`. Fails
  // without a prompt only when there is no dialog host ("Biometric
  // authentication not available") or another prompt is open.
  [[nodiscard]] std::expected<void, std::string> evaluate(const std::string& reason,
                                                          BiometricReplySender reply) override;

 private:
  const platform::Clock& clock_;
  std::shared_ptr<BiometricDialogHost> dialogs_;
  std::string bus_address_;
  FprintdTimeouts timeouts_;
  std::atomic<bool> prompting_{false};
};

}  // namespace quillory::security
