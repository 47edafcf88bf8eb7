// FingerprintDialogs: the window program's dialog for the fingerprint prompt.
// A small modal dialog over the window `main`: a fingerprint icon, the
// caller's reason, the reader's hint, a status line for scans that have to be
// repeated, and Cancel (also Escape and the dialog's close button). Closing
// the window under it ends the prompt as "window closed".
//
// The biometric layer calls open() and the dialog's members from its own
// thread; the work is carried over to the GTK thread (run_on_main) in the
// order of the calls. With a test driver the dialog reports what it shows as
// {"kind": "biometric-dialog", "event": "shown" | "status" | "closed", ...};
// "shown" carries the screen position of the Cancel button's centre.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "app/shell_trace.h"
#include "security/biometric_dialog.h"

namespace quillory::app {

class FingerprintDialogs final : public security::BiometricDialogHost {
 public:
  FingerprintDialogs();
  ~FingerprintDialogs() override;

  // GTK thread: the window the dialogs belong to (watched, so a window that
  // is gone is never used) and where they report. Before this, and after the
  // window is gone, a dialog cannot be shown and reports WindowClosed.
  void attach(GtkWindow* parent, ShellTrace& trace);

  std::unique_ptr<security::BiometricDialog> open(security::BiometricDialogRequest request) override;

  struct Window;

 private:
  std::shared_ptr<Window> window_;
};

}  // namespace quillory::app
