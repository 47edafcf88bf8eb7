// The fingerprint prompt over fprintd, against the fprintd stand-in on a
// system bus of the test's own: what availability answers and how every way
// a prompt can end reaches the caller, with the reader released each time.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "security/biometric_linux.h"
#include "support/fprintd_test_bus.h"
#include "support/recording_dialogs.h"

namespace quillory::security {
namespace {

using namespace std::chrono_literals;
using testing::FprintdStandIn;
using testing::RecordingDialogs;
using testing::StandInReader;
using testing::TestSystemBus;
using Answer = std::expected<bool, std::string>;

// Generous limits: a busy machine must not turn a slow answer into a failure.
// The test of a service that never answers sets its own.
constexpr FprintdTimeouts kPatient{10s, 10s, 10s};

[[nodiscard]] Answer rejected(std::string_view text) { return std::unexpected(std::string(text)); }

// The D-Bus calls wait in real time, so the prompt counts on the real clock
// here; TheAvailabilityCheckCountsItsTimeOnTheProgramsClock hands in its own.
const platform::SystemClock kClock;

// What the person (or the service) does once the dialog is up.
enum class Act { Scans, Cancel, CloseWindow, StopService };

struct PromptCase {
  const char* name;
  StandInReader reader;
  bool service;    // false: nobody owns fprintd's name on the bus
  bool available;  // what can_evaluate() answers
  Act act;
  std::vector<std::pair<std::string, bool>> scans;  // VerifyStatus signals, in order
  Answer expected;
  std::string hint;  // the dialog's hint; empty: no dialog may appear
  std::vector<std::string> statuses;
  int claims;  // how often the reader was claimed (and so must have been released)
};

const std::vector<PromptCase>& prompt_cases() {
  static const std::vector<PromptCase> cases = {
      {"a match", {}, true, true, Act::Scans, {{"verify-match", true}}, true, "Touch the sensor", {}, 1},
      {"unusable scans, then a match on a swipe reader",
       {.scan_type = "swipe"},
       true,
       true,
       Act::Scans,
       {{"verify-retry-scan", false},
        {"verify-swipe-too-short", false},
        {"verify-finger-not-centered", false},
        {"verify-remove-and-retry", false},
        {"verify-match", true}},
       true,
       "Swipe your finger",
       {"The scan could not be read. Try again.", "Swipe too short. Try again.",
        "Finger not centred on the sensor. Try again.", "Lift your finger and try again."},
       1},
      {"no match", {}, true, true, Act::Scans, {{"verify-no-match", true}}, rejected("Fingerprint not recognised"),
       "Touch the sensor", {}, 1},
      {"the reader is disconnected", {}, true, true, Act::Scans, {{"verify-disconnected", true}},
       rejected("The fingerprint reader was disconnected"), "Touch the sensor", {}, 1},
      {"the reader reports an error", {}, true, true, Act::Scans, {{"verify-unknown-error", true}},
       rejected("The fingerprint reader reported an error"), "Touch the sensor", {}, 1},
      {"a final status this program does not know", {}, true, true, Act::Scans, {{"verify-new-kind", true}},
       rejected("The fingerprint check ended without a match (verify-new-kind)"), "Touch the sensor", {}, 1},
      {"Cancel", {}, true, true, Act::Cancel, {}, rejected("Fingerprint check cancelled"), "Touch the sensor", {}, 1},
      {"the window closes", {}, true, true, Act::CloseWindow, {},
       rejected("Fingerprint check ended: the window was closed"), "Touch the sensor", {}, 1},
      {"fprintd goes away", {}, true, true, Act::StopService, {}, rejected("The fingerprint service stopped"),
       "Touch the sensor", {}, 1},
      {"no enrolled fingers", {.enrolled = {}}, true, false, Act::Scans, {},
       rejected("Biometric authentication not available"), "", {}, 0},
      {"no reader", {.reader = false}, true, false, Act::Scans, {},
       rejected("Biometric authentication not available"), "", {}, 0},
      {"no fingerprint service", {}, false, false, Act::Scans, {}, rejected("Biometric authentication not available"),
       "", {}, 0},
      {"the reader is claimed by another program", {.claim_error = "AlreadyInUse"}, true, true, Act::Scans, {},
       rejected("Cannot claim the fingerprint reader: Device was already claimed"), "", {}, 0},
      {"the check cannot start", {.start_error = "Could not open the reader"}, true, true, Act::Scans, {},
       rejected("Cannot start the fingerprint check: Could not open the reader"), "", {}, 1},
  };
  return cases;
}

TEST(LinuxBiometricFprintdTest, AvailabilityAndEveryEndingOfAPrompt) {
  TestSystemBus bus;
  FprintdStandIn standin(bus);
  auto dialogs = std::make_shared<RecordingDialogs>();
  LinuxBiometric biometric(kClock, dialogs, bus.address(), kPatient);

  for (const PromptCase& c : prompt_cases()) {
    SCOPED_TRACE(c.name);
    standin.configure(c.reader);
    if (!c.service) standin.vanish();
    EXPECT_EQ(biometric.can_evaluate(), c.available);

    const std::size_t before = dialogs->count();
    auto answer = std::async(std::launch::async, [&] { return authenticate(biometric, "Unlock Quillory"); });
    if (!c.hint.empty() && dialogs->wait_shown(before + 1)) {
      switch (c.act) {
        case Act::Scans:
          for (const auto& [result, done] : c.scans) standin.scan(result, done);
          break;
        case Act::Cancel:
          dialogs->dismiss(BiometricDismissal::Cancelled);
          break;
        case Act::CloseWindow:
          dialogs->dismiss(BiometricDismissal::WindowClosed);
          break;
        case Act::StopService:
          standin.vanish();
          break;
      }
    }
    if (answer.wait_for(20s) != std::future_status::ready) {
      ADD_FAILURE() << "the prompt did not end";
      dialogs->dismiss(BiometricDismissal::Cancelled);
    }
    EXPECT_EQ(answer.get(), c.expected);

    const auto shown = dialogs->shown();
    if (c.hint.empty()) {
      EXPECT_EQ(shown.size(), before) << "a dialog was shown";
    } else if (shown.size() == before + 1) {
      EXPECT_EQ(shown.back().reason, "Unlock Quillory");
      EXPECT_EQ(shown.back().hint, c.hint);
      EXPECT_EQ(shown.back().statuses, c.statuses);
      EXPECT_TRUE(shown.back().closed) << "the dialog is still open";
    } else {
      ADD_FAILURE() << "expected one dialog, saw " << shown.size() - before;
    }

    const auto reader = standin.state();
    EXPECT_FALSE(reader.claimed) << "the reader was not released";
    EXPECT_FALSE(reader.verifying) << "the check was not stopped";
    EXPECT_EQ(reader.claims, c.claims);
    EXPECT_EQ(reader.releases, c.claims);
    EXPECT_EQ(reader.verify_stops, reader.verify_starts);
    if (c.claims > 0) {
      EXPECT_EQ(reader.claim_user, "") << "the reader is claimed for the current user only";
    }
    if (reader.verify_starts > 0) {
      EXPECT_EQ(reader.finger, "any");
    }
  }
}

TEST(LinuxBiometricFprintdTest, ASecondPromptWhileOneIsOpenIsRefused) {
  TestSystemBus bus;
  FprintdStandIn standin(bus);
  auto dialogs = std::make_shared<RecordingDialogs>();
  LinuxBiometric biometric(kClock, dialogs, bus.address(), kPatient);

  auto first = std::async(std::launch::async, [&] { return authenticate(biometric, "Unlock Quillory"); });
  ASSERT_TRUE(dialogs->wait_shown(1));
  EXPECT_EQ(authenticate(biometric, "Enable biometric unlock for Quillory"),
            rejected("A fingerprint check is already in progress"));
  EXPECT_EQ(standin.state().claims, 1) << "the refused prompt touched the reader";
  EXPECT_EQ(dialogs->count(), 1u);

  standin.scan("verify-match", true);
  ASSERT_EQ(first.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(first.get(), Answer(true));
  // Once the first has ended, the next one runs.
  auto next = std::async(std::launch::async, [&] { return authenticate(biometric, "Unlock Quillory"); });
  ASSERT_TRUE(dialogs->wait_shown(2));
  standin.scan("verify-match", true);
  ASSERT_EQ(next.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(next.get(), Answer(true));
  EXPECT_FALSE(standin.state().claimed);
}

// A service that takes the call and never answers, or a bus that takes the
// connection and never speaks, holds nobody for long: availability answers
// false within its limit, and the prompt gives up.
TEST(LinuxBiometricFprintdTest, AServiceOrABusThatNeverAnswersIsGivenUp) {
  TestSystemBus bus;
  FprintdStandIn standin(bus);
  standin.configure({.hang = true});
  // A socket that takes connections into its queue and never accepts one.
  const std::string mute_path = (bus.dir() / "mute_bus_socket").string();
  const int mute = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", mute_path.c_str());
  ASSERT_EQ(::bind(mute, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(mute, 8), 0);

  for (const auto& [what, bus_address] : {std::pair<const char*, std::string>{"a mute service", bus.address()},
                                          {"a mute bus", "unix:path=" + mute_path}}) {
    SCOPED_TRACE(what);
    auto dialogs = std::make_shared<RecordingDialogs>();
    LinuxBiometric biometric(kClock, dialogs, bus_address, FprintdTimeouts{300ms, 300ms, 300ms});
    auto available = std::async(std::launch::async, [&] { return biometric.can_evaluate(); });
    ASSERT_EQ(available.wait_for(20s), std::future_status::ready) << "the availability check did not give up";
    EXPECT_FALSE(available.get());
    auto answer = std::async(std::launch::async, [&] {
      auto [sender, receiver] = make_biometric_reply_channel();
      EXPECT_TRUE(biometric.evaluate("Unlock Quillory", std::move(sender)).has_value());
      return biometric_answer(receiver.wait());
    });
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready) << "the prompt did not give up";
    const auto reply = answer.get();
    ASSERT_FALSE(reply.has_value());
    EXPECT_TRUE(reply.error().starts_with("Cannot reach the fingerprint service: ")) << reply.error();
    EXPECT_EQ(dialogs->count(), 0u);
  }
  ::close(mute);
}

// When the system bus itself goes away during a prompt, the prompt hears
// its connection close and ends at once, closing the dialog.
TEST(LinuxBiometricFprintdTest, APromptEndsWhenTheSystemBusGoesAway) {
  TestSystemBus bus;
  FprintdStandIn standin(bus);
  auto dialogs = std::make_shared<RecordingDialogs>();
  LinuxBiometric biometric(kClock, dialogs, bus.address(), kPatient);

  auto answer = std::async(std::launch::async, [&] { return authenticate(biometric, "Unlock Quillory"); });
  ASSERT_TRUE(dialogs->wait_shown(1));
  bus.end();
  if (answer.wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "the prompt did not end when the bus went away";
    dialogs->dismiss(BiometricDismissal::Cancelled);
  }
  EXPECT_EQ(answer.get(), rejected("The fingerprint service stopped"));
  EXPECT_TRUE(dialogs->shown().back().closed) << "the dialog is still open";
}

// Cancel closes the dialog at once: it is gone while fprintd still holds
// VerifyStop unanswered, and the answer follows once the reader is stopped
// and released.
TEST(LinuxBiometricFprintdTest, CancelClosesTheDialogBeforeTheReaderIsStopped) {
  TestSystemBus bus;
  FprintdStandIn standin(bus);
  standin.configure({.hold_stop = true});
  auto dialogs = std::make_shared<RecordingDialogs>();
  LinuxBiometric biometric(kClock, dialogs, bus.address(), kPatient);

  auto answer = std::async(std::launch::async, [&] { return authenticate(biometric, "Unlock Quillory"); });
  ASSERT_TRUE(dialogs->wait_shown(1));
  dialogs->dismiss(BiometricDismissal::Cancelled);
  ASSERT_TRUE(testing::wait_until([&] { return standin.state().stops_held == 1; })) << "VerifyStop never came";
  EXPECT_TRUE(dialogs->shown().back().closed) << "the dialog waits for the reader to stop";
  EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout) << "answered before the reader was stopped";

  standin.answer_held();
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(answer.get(), rejected("Fingerprint check cancelled"));
  const auto reader = standin.state();
  EXPECT_FALSE(reader.claimed) << "the reader was not released";
  EXPECT_EQ(reader.verify_stops, 1);
  EXPECT_EQ(reader.releases, 1);
}

// Any program on the bus may send a signal that looks like the reader's;
// only the service's own count. A forged "scan again" and a forged match
// are ignored, and the reader's own answer decides.
TEST(LinuxBiometricFprintdTest, AVerifyStatusFromAnotherBusClientIsIgnored) {
  TestSystemBus bus;
  FprintdStandIn standin(bus);
  auto dialogs = std::make_shared<RecordingDialogs>();
  LinuxBiometric biometric(kClock, dialogs, bus.address(), kPatient);

  auto answer = std::async(std::launch::async, [&] { return authenticate(biometric, "Unlock Quillory"); });
  ASSERT_TRUE(dialogs->wait_shown(1));
  for (const auto& [result, done] : {std::pair{"verify-retry-scan", false}, std::pair{"verify-match", true}}) {
    GError* error = nullptr;
    EXPECT_TRUE(g_dbus_connection_emit_signal(bus.connection(), nullptr, "/net/reactivated/Fprint/Device/0",
                                              "net.reactivated.Fprint.Device", "VerifyStatus",
                                              g_variant_new("(sb)", result, done), &error))
        << (error != nullptr ? error->message : "");
    if (error != nullptr) g_error_free(error);
  }
  // Sent before the stand-in is asked to scan, so they reach the prompt first.
  ASSERT_TRUE(g_dbus_connection_flush_sync(bus.connection(), nullptr, nullptr));
  standin.scan("verify-no-match", true);
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(answer.get(), rejected("Fingerprint not recognised"));
  EXPECT_EQ(dialogs->shown().back().statuses, std::vector<std::string>{}) << "a forged status was shown";
  EXPECT_FALSE(standin.state().claimed);
}

// The availability check's limit is counted on the clock the program hands
// in: a clock that has run past the limit at its next reading ends the
// check without asking the service any more, one that stands still lets it
// finish.
TEST(LinuxBiometricFprintdTest, TheAvailabilityCheckCountsItsTimeOnTheProgramsClock) {
  // A hand-set clock that moves on by `step` each time it is read.
  class SteppingClock final : public platform::Clock {
   public:
    explicit SteppingClock(std::chrono::nanoseconds step) : step_(step.count()) {}
    util::SystemTime wall() const override { return util::SystemTime(std::chrono::nanoseconds(now_.load())); }
    platform::MonotonicTime monotonic() const override { return platform::MonotonicTime(now_ += step_); }

   private:
    std::int64_t step_;
    mutable std::atomic<std::int64_t> now_{0};
  };
  TestSystemBus bus;
  FprintdStandIn standin(bus);
  auto dialogs = std::make_shared<RecordingDialogs>();
  const SteppingClock still(0s);
  EXPECT_TRUE(LinuxBiometric(still, dialogs, bus.address(), kPatient).can_evaluate());
  const SteppingClock racing(11s);
  EXPECT_FALSE(LinuxBiometric(racing, dialogs, bus.address(), kPatient).can_evaluate());
  EXPECT_EQ(dialogs->count(), 0u);
}

}  // namespace
}  // namespace quillory::security
