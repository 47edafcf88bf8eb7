/*
 * Plays scripted prompts. The setters choose how later prompts end, and evaluate() either starts a
 * thread that answers or closes the channel, or queues the sender for release_held(). One mutex
 * guards the script, the queue and the records.
 */
#include "security/biometric_fake.h"

#include <utility>

namespace quillory::security {

FakeBiometric::~FakeBiometric() {
  std::deque<BiometricReplySender> held;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    held.swap(held_);
    threads.swap(threads_);
  }
  // Channels close and threads are joined after mu_ is released, on containers already swapped out
  // of the object.
  held.clear();
  for (auto& thread : threads) thread.join();
}

bool FakeBiometric::can_evaluate() noexcept {
  std::lock_guard lock(mu_);
  ++availability_checks_;
  return available_;
}

std::expected<void, std::string> FakeBiometric::evaluate(const std::string& reason,
                                                         BiometricReplySender reply) {
  std::lock_guard lock(mu_);
  // A refused start records no reason, so wait_for_prompts() does not count it.
  if (start_error_) return std::unexpected(*start_error_);
  reasons_.push_back(reason);
  switch (mode_) {
    case Mode::Answer:
      // The thread owns its sender and a copy of the answer, so a later answer_with() cannot
      // change this prompt.
      threads_.emplace_back([sender = std::move(reply), answer = reply_]() mutable {
        sender.send(std::move(answer));
      });
      break;
    case Mode::Close:
      threads_.emplace_back([sender = std::move(reply)]() mutable {
        BiometricReplySender released = std::move(sender);
      });
      break;
    case Mode::Hold:
      held_.push_back(std::move(reply));
      break;
  }
  // The reason and the held sender are stored under one lock, so a test woken here in Hold mode
  // can call release_held() straight away.
  prompted_.notify_all();
  return {};
}

void FakeBiometric::set_available(bool available) {
  std::lock_guard lock(mu_);
  available_ = available;
}

void FakeBiometric::fail_to_start(std::optional<std::string> error) {
  std::lock_guard lock(mu_);
  start_error_ = std::move(error);
}

void FakeBiometric::answer_with(BiometricReply reply) {
  std::lock_guard lock(mu_);
  mode_ = Mode::Answer;
  reply_ = std::move(reply);
}

void FakeBiometric::close_without_answer() {
  std::lock_guard lock(mu_);
  mode_ = Mode::Close;
}

void FakeBiometric::hold_prompts() {
  std::lock_guard lock(mu_);
  mode_ = Mode::Hold;
}

bool FakeBiometric::release_held(std::optional<BiometricReply> reply) {
  // Declared outside the locked block so that sending or closing happens without mu_.
  BiometricReplySender sender;
  {
    std::lock_guard lock(mu_);
    if (held_.empty()) return false;
    sender = std::move(held_.front());
    held_.pop_front();
  }
  if (reply) sender.send(std::move(*reply));
  return true;  // `sender` goes out of scope here, which closes an unanswered channel
}

void FakeBiometric::wait_for_prompts(std::size_t count) {
  std::unique_lock lock(mu_);
  // The count runs from construction: after two prompts, waiting for 2 returns at once and waiting
  // for the next one takes 3.
  prompted_.wait(lock, [&] { return reasons_.size() >= count; });
}

int FakeBiometric::availability_checks() const {
  std::lock_guard lock(mu_);
  return availability_checks_;
}

std::vector<std::string> FakeBiometric::reasons() const {
  std::lock_guard lock(mu_);
  return reasons_;
}

}  // namespace quillory::security
