// The fingerprint prompt against the real fprintd (Debian's, from
// scripts/setup) with libfprint's virtual reader, on a system bus of the
// test's own: enrolled through fprintd as any enrolment tool would, then
// matched, refused and cancelled through the program's prompt. After every
// prompt the test claims the reader itself, which fprintd refuses while any
// client still holds it.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "security/biometric_linux.h"
#include "support/fprintd_test_bus.h"
#include "support/recording_dialogs.h"

namespace quillory::security {
namespace {

using namespace std::chrono_literals;
using testing::RealFprintd;
using testing::RecordingDialogs;
using testing::TestSystemBus;
using Answer = std::expected<bool, std::string>;

constexpr const char* kDevice = "net.reactivated.Fprint.Device";

std::string default_device(const TestSystemBus& bus) {
  auto reply = bus.call("net.reactivated.Fprint", "/net/reactivated/Fprint/Manager", "net.reactivated.Fprint.Manager",
                        "GetDefaultDevice", nullptr);
  if (!reply) return {};
  const gchar* path = nullptr;
  g_variant_get(*reply, "(&o)", &path);
  std::string out = path;
  g_variant_unref(*reply);
  return out;
}

// Calls a method of the reader from the test's own connection; the error text, or "" on success.
std::string device_call(const TestSystemBus& bus, const std::string& device, const char* method, GVariant* args) {
  auto reply = bus.call("net.reactivated.Fprint", device.c_str(), kDevice, method, args);
  if (!reply) return reply.error();
  g_variant_unref(*reply);
  return {};
}

// Enrols `print` as the right index finger of the user the test runs as,
// scanning it once for every stage fprintd asks for.
void enrol(const TestSystemBus& bus, const RealFprintd& fprintd, const std::string& device, const std::string& print) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  std::vector<std::string> statuses;
  const guint watch = g_dbus_connection_signal_subscribe(
      bus.connection(), nullptr, kDevice, "EnrollStatus", device.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        const gchar* result = nullptr;
        gboolean done = FALSE;
        g_variant_get(parameters, "(&sb)", &result, &done);
        static_cast<std::vector<std::string>*>(data)->push_back(result);
      },
      &statuses, nullptr);
  ASSERT_EQ(device_call(bus, device, "Claim", g_variant_new("(s)", "")), "");
  ASSERT_EQ(device_call(bus, device, "EnrollStart", g_variant_new("(s)", "right-index-finger")), "");
  for (int scan = 0; scan < 20 && (statuses.empty() || statuses.back() != "enroll-completed"); ++scan) {
    const std::size_t before = statuses.size();
    ASSERT_TRUE(fprintd.reader_command("SCAN " + print));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (statuses.size() == before && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(context, FALSE);
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_GT(statuses.size(), before) << "no enrolment status; fprintd log:\n" << fprintd.log();
  }
  EXPECT_EQ(statuses.back(), "enroll-completed");
  EXPECT_EQ(device_call(bus, device, "EnrollStop", nullptr), "");
  EXPECT_EQ(device_call(bus, device, "Release", nullptr), "");
  g_dbus_connection_signal_unsubscribe(bus.connection(), watch);
  while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

struct RealCase {
  const char* name;
  std::vector<std::string> commands;  // to the virtual reader, each once the status before it is shown
  bool cancel;
  Answer expected;
  std::vector<std::string> statuses;
  bool unplugs = false;  // the reader is gone afterwards
};

TEST(RealFprintdTest, PromptsThroughFprintdWithTheVirtualReader) {
  if (!std::filesystem::exists(testing::kFprintdProgram)) {
    GTEST_SKIP() << "fprintd is not installed (scripts/setup installs it)";
  }
  TestSystemBus bus;
  RealFprintd fprintd(bus);
  const std::string device = default_device(bus);
  ASSERT_FALSE(device.empty()) << fprintd.log();
  auto dialogs = std::make_shared<RecordingDialogs>();
  const platform::SystemClock clock;
  LinuxBiometric biometric(clock, dialogs, bus.address(), FprintdTimeouts{10s, 10s, 10s});

  EXPECT_FALSE(biometric.can_evaluate()) << "no finger is enrolled yet";
  enrol(bus, fprintd, device, "finger-1");
  ASSERT_TRUE(biometric.can_evaluate()) << fprintd.log();

  const std::vector<RealCase> cases = {
      {"the enrolled finger", {"SCAN finger-1"}, false, true, {}},
      {"an unreadable scan, then the enrolled finger",
       {"RETRY 0", "SCAN finger-1"},
       false,
       true,
       {"The scan could not be read. Try again."}},
      {"another finger", {"SCAN finger-2"}, false, std::unexpected(std::string("Fingerprint not recognised")), {}},
      {"Cancel", {}, true, std::unexpected(std::string("Fingerprint check cancelled")), {}},
      {"the reader is unplugged", {"UNPLUG"}, false,
       std::unexpected(std::string("The fingerprint reader reported an error")), {}, true},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = dialogs->count();
    auto answer = std::async(std::launch::async, [&] { return authenticate(biometric, "Unlock Quillory"); });
    if (dialogs->wait_shown(before + 1)) {
      for (std::size_t i = 0; i < c.commands.size(); ++i) {
        if (i > 0) {  // the reader takes the next scan once the last one is answered
          dialogs->wait([&](const auto& shown) { return shown.back().statuses.size() >= i; });
        }
        EXPECT_TRUE(fprintd.reader_command(c.commands[i]));
      }
      if (c.cancel) dialogs->dismiss(BiometricDismissal::Cancelled);
    } else {
      ADD_FAILURE() << "no dialog; fprintd log:\n" << fprintd.log();
    }
    if (answer.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "the prompt did not end; fprintd log:\n" << fprintd.log();
      dialogs->dismiss(BiometricDismissal::Cancelled);
    }
    EXPECT_EQ(answer.get(), c.expected) << fprintd.log();
    const auto shown = dialogs->shown();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().hint, "Swipe your finger");  // the virtual reader is a swipe reader
    EXPECT_EQ(shown.back().statuses, c.statuses);
    EXPECT_TRUE(shown.back().closed);
    if (!c.unplugs) {
      // Free again: fprintd lets the test claim it.
      EXPECT_EQ(device_call(bus, device, "Claim", g_variant_new("(s)", "")), "");
      EXPECT_EQ(device_call(bus, device, "Release", nullptr), "");
    }
  }
  EXPECT_FALSE(biometric.can_evaluate()) << "the reader is gone";
}

}  // namespace
}  // namespace quillory::security
