/*
 * Checks how the end of a prompt becomes the caller's answer, with no bus or reader involved. A
 * reply travels from a sender through a one-shot channel to its receiver, and biometric_answer()
 * turns what arrives, or the lack of it, into true or an error text. One table of outcomes is run
 * first against that conversion alone and then through authenticate() with a fake prompt, so both
 * must agree. The channel tests in between cover moves, closing and a second send. The threaded
 * tests hold the fake's prompts open to show that callers block and that answers do not cross.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "security/biometric.h"
#include "security/biometric_fake.h"
#include "security/biometric_linux.h"

namespace quillory::security {
namespace {

using namespace std::string_literals;
using Answer = std::expected<bool, std::string>;

// Copies the text into an owned string, so the expected error does not depend on the view's
// lifetime.
[[nodiscard]] Answer rejected(std::string_view text) { return std::unexpected(std::string(text)); }

struct OutcomeCase {
  const char* name;
  std::optional<BiometricReply> reply;  // nullopt: the channel closed without a result
  Answer expected;
};

// Shared by the conversion test and the authenticate() test, so a row added here is checked on
// both paths. In the row that is not UTF-8, the stray FF byte and the cut-off pair E2 9C each
// become one replacement character, EF BF BD; the valid text around them stays.
const std::vector<OutcomeCase>& outcome_cases() {
  static const std::vector<OutcomeCase> cases = {
      {"success", BiometricReply::succeeded(), true},
      {"success flag wins over an error", BiometricReply{true, true, "ignored"}, true},
      {"error with a description", BiometricReply::failed("Authentication was canceled by the user."),
       rejected("Authentication was canceled by the user.")},
      {"description that is not UTF-8", BiometricReply::failed("Finger\xFFprint \xE2\x9C"s),
       rejected("Finger\xEF\xBF\xBDprint \xEF\xBF\xBD")},
      {"error without a description", BiometricReply::failed(std::nullopt),
       rejected("Biometric authentication failed")},
      {"error with an empty description", BiometricReply::failed(""),
       rejected("Biometric authentication failed")},
      {"neither success nor error", BiometricReply::no_error(),
       rejected("Biometric authentication cancelled")},
      {"channel closed", std::nullopt, rejected("Biometric authentication timeout")},
  };
  return cases;
}

TEST(BiometricAnswerTest, EachOutcomeGetsItsAnswer) {
  for (const auto& c : outcome_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(biometric_answer(c.reply), c.expected);
  }
}

// ------------------------------------------------------------ reply channel

TEST(BiometricReplyChannelTest, CarriesExactlyOneResult) {
  auto [sender, receiver] = make_biometric_reply_channel();
  EXPECT_TRUE(sender.send(BiometricReply::failed("first")));
  // The refused second send must also leave the stored result alone: the receiver still reads
  // "first".
  EXPECT_FALSE(sender.send(BiometricReply::succeeded()));
  auto got = receiver.wait();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->error_description, "first");
}

TEST(BiometricReplyChannelTest, ClosesWhenTheSenderGoesUnanswered) {
  auto [sender, receiver] = make_biometric_reply_channel();
  { BiometricReplySender released = std::move(sender); }
  // The moved-from sender is still in scope here, so the close has to come from the destruction of
  // the one that took over the channel.
  EXPECT_EQ(receiver.wait(), std::nullopt);
}

TEST(BiometricReplyChannelTest, MovingTheSenderKeepsTheChannelOpen) {
  auto [sender, receiver] = make_biometric_reply_channel();
  BiometricReplySender moved(std::move(sender));
  BiometricReplySender assigned;
  assigned = std::move(moved);
  // Uses the moved-from sender on purpose: it must report false and must not use up the channel's
  // single result, which the next line still sends.
  EXPECT_FALSE(moved.send(BiometricReply::failed("from a moved-from sender")));
  EXPECT_TRUE(assigned.send(BiometricReply::succeeded()));
  auto got = receiver.wait();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->success);
}

TEST(BiometricReplyChannelTest, AssigningOverASenderClosesItsChannel) {
  auto [first, first_receiver] = make_biometric_reply_channel();
  auto [second, second_receiver] = make_biometric_reply_channel();
  // After this, first feeds second_receiver, and the channel it held before has no sender left,
  // which is what wakes first_receiver empty-handed.
  first = std::move(second);
  EXPECT_EQ(first_receiver.wait(), std::nullopt);
  EXPECT_TRUE(first.send(BiometricReply::no_error()));
  EXPECT_TRUE(second_receiver.wait().has_value());
}

TEST(BiometricReplyChannelTest, SendingAfterTheReceiverIsGoneIsDropped) {
  auto channel = make_biometric_reply_channel();
  BiometricReplySender sender = std::move(channel.first);
  { BiometricReplyReceiver gone = std::move(channel.second); }
  EXPECT_FALSE(sender.send(BiometricReply::succeeded()));
}

TEST(BiometricReplyChannelTest, WaitsForAResultSentFromAnotherThread) {
  auto [sender, receiver] = make_biometric_reply_channel();
  std::thread system_thread([s = std::move(sender)]() mutable { s.send(BiometricReply::succeeded()); });
  auto got = receiver.wait();
  // Joined before the assertions, because a failed ASSERT returns at once and destroying a
  // joinable thread terminates the program.
  system_thread.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->success);
}

// ------------------------------------------------------------ authenticate

TEST(BiometricAuthenticateTest, EachWayAPromptEndsReachesTheCaller) {
  for (const auto& c : outcome_cases()) {
    SCOPED_TRACE(c.name);
    FakeBiometric fake;
    if (c.reply) {
      fake.answer_with(*c.reply);
    } else {
      fake.close_without_answer();
    }
    EXPECT_EQ(authenticate(fake, "Unlock Quillory"), c.expected);
    // A new fake for each row keeps this list to the one prompt just shown.
    EXPECT_EQ(fake.reasons(), std::vector<std::string>{"Unlock Quillory"});
  }
}

TEST(BiometricAuthenticateTest, UnavailableShowsNoPrompt) {
  FakeBiometric fake;
  fake.set_available(false);
  EXPECT_EQ(authenticate(fake, "Unlock"), rejected("Biometric authentication not available"));
  EXPECT_EQ(fake.availability_checks(), 1);
  EXPECT_TRUE(fake.reasons().empty());
}

TEST(BiometricAuthenticateTest, PromptThatCannotStartReportsWhy) {
  FakeBiometric fake;
  fake.fail_to_start("fingerprint reader busy");
  EXPECT_EQ(authenticate(fake, "Unlock"), rejected("fingerprint reader busy"));
  // A prompt that failed to start is not recorded as shown.
  EXPECT_TRUE(fake.reasons().empty());
}

TEST(BiometricAuthenticateTest, ReasonIsPassedAsGiven) {
  const std::string reasons[] = {"", "  spaced  ", "Entsperren \xE2\x9C\x93", "line\nbreak",
                                 std::string(2000, 'r')};
  // Left unconfigured, the fake answers each prompt with success.
  FakeBiometric fake;
  for (const auto& reason : reasons) EXPECT_EQ(authenticate(fake, reason), Answer(true));
  EXPECT_EQ(fake.reasons(), std::vector<std::string>(std::begin(reasons), std::end(reasons)));
}

// The prompt has no time limit: the caller is held until the prompt ends.
TEST(BiometricAuthenticateTest, WaitsForAsLongAsThePromptIsOpen) {
  for (const auto& ending : {std::optional<BiometricReply>(BiometricReply::succeeded()),
                             std::optional<BiometricReply>()}) {
    FakeBiometric fake;
    // Must come before the caller starts, or the fake could answer before the test looks.
    fake.hold_prompts();
    std::atomic<bool> returned{false};
    // Plain, unlike the atomic flag, because it is read only after join().
    Answer answer = rejected("not run");
    std::thread caller([&] {
      answer = authenticate(fake, "Unlock");
      returned = true;
    });
    fake.wait_for_prompts(1);
    EXPECT_FALSE(returned.load()) << "answered while the prompt was still open";
    ASSERT_TRUE(fake.release_held(ending));
    caller.join();
    // With no reply the expected text is "Biometric authentication timeout", although no time
    // limit ran out: that is the answer for a closed channel.
    EXPECT_EQ(answer, biometric_answer(ending));
  }
}

TEST(BiometricAuthenticateTest, ConcurrentPromptsEachGetTheirOwnAnswer) {
  FakeBiometric fake;
  fake.hold_prompts();
  Answer answers[2] = {rejected("not run"), rejected("not run")};
  const std::string reasons[2] = {"first caller", "second caller"};
  std::vector<std::thread> callers;
  for (int i = 0; i < 2; ++i) {
    callers.emplace_back([&, i] { answers[i] = authenticate(fake, reasons[i]); });
  }
  // Both prompts must be up before the reasons are read, or the loop could miss one.
  fake.wait_for_prompts(2);
  // Held prompts are released in the order they were shown: answer each with
  // its own reason so a crossed channel shows.
  for (const auto& shown : fake.reasons()) {
    ASSERT_TRUE(fake.release_held(BiometricReply::failed(shown)));
  }
  for (auto& caller : callers) caller.join();
  // Either thread may prompt first. If the second does, "second caller" is released first and must
  // still land in answers[1].
  EXPECT_EQ(answers[0], rejected("first caller"));
  EXPECT_EQ(answers[1], rejected("second caller"));
}

// Without a dialog host there is no prompt: the reader is never asked.
TEST(LinuxBiometricTest, WithoutADialogHostReportsNotAvailable) {
  const platform::SystemClock clock;
  LinuxBiometric linux_biometric(clock);
  EXPECT_FALSE(linux_biometric.can_evaluate());
  EXPECT_EQ(authenticate(linux_biometric, "Unlock"),
            rejected("Biometric authentication not available"));
  // Calls evaluate() directly, with no availability check in front, to show that it refuses by
  // itself. The refusal must also let go of the sender, or the wait() below would never return.
  auto [sender, receiver] = make_biometric_reply_channel();
  auto started = linux_biometric.evaluate("Unlock", std::move(sender));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "Biometric authentication not available");
  EXPECT_EQ(receiver.wait(), std::nullopt);
}

}  // namespace
}  // namespace quillory::security
