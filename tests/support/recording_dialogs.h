// RecordingDialogs: a BiometricDialogHost for tests. It records every dialog
// the biometric layer opens (reason, hint, status lines, whether it was
// closed) and lets the test play the person: dismiss the open dialog as
// Cancel or as the window going away. Safe from several threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "security/biometric_dialog.h"

namespace quillory::testing {

class RecordingDialogs final : public security::BiometricDialogHost {
 public:
  struct Shown {
    std::string reason;
    std::string hint;
    std::vector<std::string> statuses;
    bool closed = false;
  };

  std::unique_ptr<security::BiometricDialog> open(security::BiometricDialogRequest request) override {
    std::lock_guard lock(mu_);
    shown_.push_back({request.reason, request.hint, {}, false});
    dismiss_ = std::move(request.dismissed);
    changed_.notify_all();
    return std::make_unique<Dialog>(*this, shown_.size() - 1);
  }

  std::size_t count() const {
    std::lock_guard lock(mu_);
    return shown_.size();
  }
  std::vector<Shown> shown() const {
    std::lock_guard lock(mu_);
    return shown_;
  }
  // Waits until `predicate` holds for the dialogs so far (at most `limit`).
  bool wait(const std::function<bool(const std::vector<Shown>&)>& predicate,
            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, [&] { return predicate(shown_); });
  }
  bool wait_shown(std::size_t count) {
    return wait([count](const std::vector<Shown>& s) { return s.size() >= count; });
  }
  // The person ends the latest dialog.
  void dismiss(security::BiometricDismissal why) {
    std::function<void(security::BiometricDismissal)> dismiss;
    {
      std::lock_guard lock(mu_);
      dismiss = dismiss_;
    }
    if (dismiss) dismiss(why);
  }

 private:
  class Dialog final : public security::BiometricDialog {
   public:
    Dialog(RecordingDialogs& host, std::size_t index) : host_(host), index_(index) {}
    ~Dialog() override {
      std::lock_guard lock(host_.mu_);
      host_.shown_[index_].closed = true;
      host_.changed_.notify_all();
    }
    void show_status(const std::string& text) override {
      std::lock_guard lock(host_.mu_);
      host_.shown_[index_].statuses.push_back(text);
      host_.changed_.notify_all();
    }

   private:
    RecordingDialogs& host_;
    std::size_t index_;
  };

  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Shown> shown_;
  std::function<void(security::BiometricDismissal)> dismiss_;
};

}  // namespace quillory::testing
