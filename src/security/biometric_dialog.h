// BiometricDialogHost: the seam through which the host program shows the
// fingerprint prompt's dialog. The native core has no windows of its own: the
// window program supplies a host that puts a small dialog over its window
// (src/app/fingerprint_dialog.h), tests supply a recording one, and a host
// that supplies none (the devbridge) has no prompt, so the Linux biometric
// layer reports itself unavailable there.
//
// Threads: open() and every member of the returned dialog may be called from
// any thread; the host carries the work over to its own UI thread, in the
// order of the calls. `dismissed` may be called from any thread, at most once
// per dialog, also after the prompt has ended (it must then do nothing).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quillory::security {

// Why the person's side ended a prompt.
enum class BiometricDismissal {
  Cancelled,     // the Cancel button, Escape, or the dialog's own close button
  WindowClosed,  // the window under the dialog went away, or there was none
};

// One shown dialog. Destroying it closes the dialog (if the person has not
// closed it already).
class BiometricDialog {
 public:
  virtual ~BiometricDialog() = default;
  // Replaces the status line under the hint ("Try again..."); empty clears it.
  virtual void show_status(const std::string& text) = 0;
};

struct BiometricDialogRequest {
  std::string reason;  // the caller's text, shown as given
  std::string hint;    // what to do with the reader: "Touch the sensor", "Swipe your finger"
  std::function<void(BiometricDismissal)> dismissed;
};

class BiometricDialogHost {
 public:
  virtual ~BiometricDialogHost() = default;
  // Shows a dialog. It appears on the host's UI thread shortly after; when it
  // cannot be shown there (no window), `dismissed` reports WindowClosed.
  virtual std::unique_ptr<BiometricDialog> open(BiometricDialogRequest request) = 0;
};

}  // namespace quillory::security
