// The fingerprint dialog host in this process, under a virtual X server (its
// name starts with "Window" so that it runs under xvfb-run): how the dialog
// ends when the window under it goes away, and when there is no window.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/fingerprint_dialog.h"
#include "app_test_support.h"

namespace quillory::app {
namespace {

using security::BiometricDismissal;

class RecordingTrace final : public ShellTrace {
 public:
  void note(std::string_view kind, nlohmann::ordered_json fields) override {
    if (kind == "biometric-dialog") lines.push_back(std::move(fields));
  }
  std::size_t count(const std::string& event) const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.value("event", "") == event;
    return n;
  }
  std::vector<nlohmann::ordered_json> lines;
};

class WindowFingerprintDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs a display: run under xvfb-run";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  // Runs the main loop until the queued work is done.
  static void settle() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }
};

TEST_F(WindowFingerprintDialogTest, ClosingTheWindowUnderTheDialogEndsThePromptAsWindowClosed) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  RecordingTrace trace;
  auto dialogs = std::make_shared<FingerprintDialogs>();
  dialogs->attach(GTK_WINDOW(window), trace);

  std::vector<BiometricDismissal> dismissed;
  auto dialog = dialogs->open({"Unlock Quillory", "Touch the sensor",
                               [&](BiometricDismissal why) { dismissed.push_back(why); }});
  ASSERT_TRUE(apptest::run_until([&] { return trace.count("shown") == 1; }));
  EXPECT_EQ(trace.lines.back()["reason"], "Unlock Quillory");
  dialog->show_status("Lift your finger and try again.");
  ASSERT_TRUE(apptest::run_until([&] { return trace.count("status") == 1; }));

  gtk_widget_destroy(window);
  EXPECT_EQ(dismissed, std::vector<BiometricDismissal>{BiometricDismissal::WindowClosed});
  EXPECT_EQ(trace.lines.back(), nlohmann::ordered_json({{"event", "closed"}, {"by", "window"}}));

  // The prompt then closes its dialog, which is already gone: nothing more.
  dialog.reset();
  settle();
  EXPECT_EQ(dismissed.size(), 1u);
  EXPECT_EQ(trace.count("closed"), 1u);

  // With the window gone, a dialog cannot be shown at all.
  auto next = dialogs->open({"Unlock Quillory", "Touch the sensor",
                             [&](BiometricDismissal why) { dismissed.push_back(why); }});
  settle();
  EXPECT_EQ(dismissed.size(), 2u);
  EXPECT_EQ(dismissed.back(), BiometricDismissal::WindowClosed);
  EXPECT_EQ(trace.count("shown"), 1u);
}

TEST_F(WindowFingerprintDialogTest, ADialogTheProgramClosesReportsNoDismissal) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  RecordingTrace trace;
  auto dialogs = std::make_shared<FingerprintDialogs>();
  dialogs->attach(GTK_WINDOW(window), trace);

  int dismissals = 0;
  auto dialog = dialogs->open({"Unlock Quillory", "Swipe your finger", [&](BiometricDismissal) { ++dismissals; }});
  ASSERT_TRUE(apptest::run_until([&] { return trace.count("shown") == 1; }));
  dialog.reset();
  settle();
  EXPECT_EQ(trace.lines.back(), nlohmann::ordered_json({{"event", "closed"}, {"by", "program"}}));
  // Its window closing later changes nothing.
  gtk_widget_destroy(window);
  settle();
  EXPECT_EQ(dismissals, 0);
  EXPECT_EQ(trace.count("closed"), 1u);
}

}  // namespace
}  // namespace quillory::app
