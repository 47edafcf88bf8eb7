// The biometric prompt: asks the person to confirm who they are with a
// fingerprint (or whatever the platform offers) and reports how that ended.
//
// A BiometricAuthenticator shows the platform's prompt and hands it the
// sending end of a one-result reply channel. The platform answers through
// that end once, from any thread, whenever the person is done; if it lets go
// of the sending end without answering, the channel closes. authenticate()
// runs the whole exchange: it checks availability, starts the prompt, waits
// with no time limit of its own, and turns the outcome into the answer the
// caller reports (biometric_answer()).
//
// Implementations: LinuxBiometric (biometric_linux.h), a fingerprint prompt
// over fprintd with a dialog the host program supplies, and FakeBiometric
// (biometric_fake.h) for tests. Whoever constructs the program chooses one.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillory::security {

inline constexpr std::string_view kBiometricNotAvailable = "Biometric authentication not available";
inline constexpr std::string_view kBiometricFailed = "Biometric authentication failed";
inline constexpr std::string_view kBiometricCancelled = "Biometric authentication cancelled";
inline constexpr std::string_view kBiometricTimeout = "Biometric authentication timeout";

// What the prompt reports when it is done: the success flag and, when the
// platform handed over an error, that error's description.
struct BiometricReply {
  bool success = false;
  bool has_error = false;
  // The error's description as the platform gave it: any bytes, not
  // necessarily UTF-8. nullopt when the error has no description.
  std::optional<std::string> error_description;

  static BiometricReply succeeded() { return {true, false, std::nullopt}; }
  static BiometricReply failed(std::optional<std::string> description) {
    return {false, true, std::move(description)};
  }
  // Neither success nor an error: the prompt ended without saying why.
  static BiometricReply no_error() { return {false, false, std::nullopt}; }
};

// The answer for one prompt. `reply` is nullopt when the channel closed
// without a result.
//   success flag set                  -> true
//   error with a non-empty description -> that description (invalid UTF-8
//                                         replaced with U+FFFD)
//   error without a description       -> "Biometric authentication failed"
//   no error                          -> "Biometric authentication cancelled"
//   channel closed                    -> "Biometric authentication timeout"
// Never answers false: every outcome but success is an error text.
[[nodiscard]] std::expected<bool, std::string> biometric_answer(const std::optional<BiometricReply>& reply);

namespace detail {
struct BiometricChannel;
}

// The sending end of a reply channel. Move-only. Destroying it without having
// sent closes the channel.
class BiometricReplySender {
 public:
  BiometricReplySender() = default;  // not connected to a channel
  explicit BiometricReplySender(std::shared_ptr<detail::BiometricChannel> channel);
  ~BiometricReplySender();
  BiometricReplySender(BiometricReplySender&& other) noexcept;
  BiometricReplySender& operator=(BiometricReplySender&& other) noexcept;
  BiometricReplySender(const BiometricReplySender&) = delete;
  BiometricReplySender& operator=(const BiometricReplySender&) = delete;

  // Sends the one result. False, with the result dropped, when a result was
  // sent already, nobody waits any more, or this end is not connected.
  bool send(BiometricReply reply);

 private:
  void close();
  std::shared_ptr<detail::BiometricChannel> channel_;
};

// The receiving end of a reply channel.
class BiometricReplyReceiver {
 public:
  explicit BiometricReplyReceiver(std::shared_ptr<detail::BiometricChannel> channel);
  ~BiometricReplyReceiver();
  BiometricReplyReceiver(BiometricReplyReceiver&&) noexcept = default;
  BiometricReplyReceiver(const BiometricReplyReceiver&) = delete;
  BiometricReplyReceiver& operator=(const BiometricReplyReceiver&) = delete;

  // Blocks until the result arrives (returned) or the sending end is gone
  // without one (nullopt). No time limit.
  std::optional<BiometricReply> wait();

 private:
  std::shared_ptr<detail::BiometricChannel> channel_;
};

std::pair<BiometricReplySender, BiometricReplyReceiver> make_biometric_reply_channel();

class BiometricAuthenticator {
 public:
  virtual ~BiometricAuthenticator() = default;

  // Whether a prompt can be shown now (hardware present, a finger enrolled).
  // Never fails: anything that prevents the check answers false.
  virtual bool can_evaluate() noexcept = 0;

  // Shows the prompt with `reason` as given and hands it `reply`. Returns once
  // the prompt is up, or, for a prompt that runs on the calling thread, once it
  // has ended; either way the answer arrives on the channel, from any thread.
  // An error text when the prompt could not be started at all (the channel is
  // then closed or left unanswered and nobody waits on it).
  [[nodiscard]] virtual std::expected<void, std::string> evaluate(const std::string& reason,
                                                                  BiometricReplySender reply) = 0;
};

// One authentication, start to finish: "Biometric authentication not
// available" when can_evaluate() says no (no prompt is shown), evaluate()'s
// error when the prompt does not start, else biometric_answer() of what
// arrives on the channel. Blocks the calling thread until the prompt's answer
// arrives or its channel closes, however long that takes.
[[nodiscard]] std::expected<bool, std::string> authenticate(BiometricAuthenticator& authenticator,
                                                            const std::string& reason);

}  // namespace quillory::security
