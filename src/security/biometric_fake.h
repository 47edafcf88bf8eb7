// FakeBiometric: a scripted biometric prompt for tests and the development
// bridge. Each prompt ends the way it was told: it answers at once from a
// thread of its own (as a platform's reply handler does), lets go of its reply
// handler without answering, or stays open until the test releases it. It
// records the reasons it was shown and how often availability was asked.
//
// By default it is available and every prompt succeeds. All members are safe
// to call from several threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "security/biometric.h"

namespace quillory::security {

class FakeBiometric final : public BiometricAuthenticator {
 public:
  FakeBiometric() = default;
  // Closes the channels of prompts still held and joins the reply threads.
  ~FakeBiometric() override;
  FakeBiometric(const FakeBiometric&) = delete;
  FakeBiometric& operator=(const FakeBiometric&) = delete;

  bool can_evaluate() noexcept override;
  [[nodiscard]] std::expected<void, std::string> evaluate(const std::string& reason,
                                                          BiometricReplySender reply) override;

  void set_available(bool available);
  // evaluate() fails with `error` without showing a prompt (nullopt: it starts).
  void fail_to_start(std::optional<std::string> error);

  // How the prompts shown from now on end:
  void answer_with(BiometricReply reply);  // answer `reply` at once
  void close_without_answer();             // drop the reply handler unanswered
  void hold_prompts();                     // wait for release_held()

  // Ends the oldest held prompt: answers `reply`, or closes its channel when
  // nullopt. False when no prompt is held.
  bool release_held(std::optional<BiometricReply> reply);

  // Blocks until `count` prompts have been shown in all.
  void wait_for_prompts(std::size_t count);

  int availability_checks() const;
  std::vector<std::string> reasons() const;  // one per prompt shown

 private:
  enum class Mode { Answer, Close, Hold };

  mutable std::mutex mu_;
  std::condition_variable prompted_;
  bool available_ = true;
  std::optional<std::string> start_error_;
  Mode mode_ = Mode::Answer;
  BiometricReply reply_ = BiometricReply::succeeded();
  std::deque<BiometricReplySender> held_;
  std::vector<std::thread> threads_;
  int availability_checks_ = 0;
  std::vector<std::string> reasons_;
};

}  // namespace quillory::security
