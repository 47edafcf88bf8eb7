/*
 * Carries one prompt's outcome from the thread that learns it to the thread that asked. The two
 * ends share a mutex-guarded channel: the sender stores a result or marks itself gone, and either
 * one wakes the receiver. authenticate() ties this together by moving the sender into the prompt,
 * waiting on the receiver and translating what arrives.
 */
#include "security/biometric.h"

#include <condition_variable>
#include <mutex>

#include "util/result.h"
#include "util/utf8.h"

namespace quillory::security {

namespace detail {

// One result at most; `sender_gone` closes the channel for the receiver,
// `receiver_gone` makes later sends fail.
struct BiometricChannel {
  std::mutex mu;
  std::condition_variable changed;
  std::optional<BiometricReply> result;
  bool sent = false;
  bool sender_gone = false;
  bool receiver_gone = false;
};

}  // namespace detail

std::expected<bool, std::string> biometric_answer(const std::optional<BiometricReply>& reply) {
  if (!reply) return std::unexpected(std::string(kBiometricTimeout));
  // Success is tested first, so a reply with both flags set counts as success.
  if (reply->success) return true;
  if (!reply->has_error) return std::unexpected(std::string(kBiometricCancelled));
  // An empty description says nothing either, so it gets the generic text.
  if (!reply->error_description || reply->error_description->empty()) {
    return std::unexpected(std::string(kBiometricFailed));
  }
  return std::unexpected(util::utf8_lossy(*reply->error_description));
}

BiometricReplySender::BiometricReplySender(std::shared_ptr<detail::BiometricChannel> channel)
    : channel_(std::move(channel)) {}

BiometricReplySender::~BiometricReplySender() { close(); }

BiometricReplySender::BiometricReplySender(BiometricReplySender&& other) noexcept
    : channel_(std::move(other.channel_)) {}

BiometricReplySender& BiometricReplySender::operator=(BiometricReplySender&& other) noexcept {
  if (this != &other) {
    // Closing the old channel first wakes a receiver still waiting on it, which then gets nullopt
    // unless a result was sent.
    close();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

void BiometricReplySender::close() {
  if (!channel_) return;
  {
    // The flag changes under the mutex so that a receiver between testing its condition and going
    // to sleep cannot miss the wakeup.
    std::lock_guard lock(channel_->mu);
    channel_->sender_gone = true;
  }
  channel_->changed.notify_all();
  channel_.reset();
}

bool BiometricReplySender::send(BiometricReply reply) {
  if (!channel_) return false;
  {
    std::lock_guard lock(channel_->mu);
    if (channel_->sent || channel_->receiver_gone) return false;
    channel_->result = std::move(reply);
    channel_->sent = true;
  }
  channel_->changed.notify_all();
  return true;
}

BiometricReplyReceiver::BiometricReplyReceiver(std::shared_ptr<detail::BiometricChannel> channel)
    : channel_(std::move(channel)) {}

BiometricReplyReceiver::~BiometricReplyReceiver() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mu);
  channel_->receiver_gone = true;
}

std::optional<BiometricReply> BiometricReplyReceiver::wait() {
  std::unique_lock lock(channel_->mu);
  // Testing the flags also covers a result sent before the wait began. Closing after a send leaves
  // the result in place, so it is still returned.
  channel_->changed.wait(lock, [&] { return channel_->sent || channel_->sender_gone; });
  return channel_->result;
}

std::pair<BiometricReplySender, BiometricReplyReceiver> make_biometric_reply_channel() {
  auto channel = std::make_shared<detail::BiometricChannel>();
  return {BiometricReplySender(channel), BiometricReplyReceiver(channel)};
}

std::expected<bool, std::string> authenticate(BiometricAuthenticator& authenticator,
                                              const std::string& reason) {
  auto [sender, receiver] = make_biometric_reply_channel();
  if (!authenticator.can_evaluate()) {
    return std::unexpected(std::string(kBiometricNotAvailable));
  }
  // The sender moves away completely, so no copy stays here to keep the channel open. If the start
  // fails, the receiver is destroyed on return and a late send() gives false.
  TRY(authenticator.evaluate(reason, std::move(sender)));
  return biometric_answer(receiver.wait());
}

}  // namespace quillory::security
