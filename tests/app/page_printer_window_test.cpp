// The print page's printer in this process, on pages of the test's own
// (under xvfb-run, as the window tests): it prints a page only once the
// page says it is ready, looks for that itself (the page cannot answer for
// it), gives up at its own time limit, ends with the page's own error when
// it has one, and refuses what the page asks permission for.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_config.h"
#include "app/page_bridge.h"
#include "app/page_printer.h"
#include "app/plugin_host.h"
#include "app_test_support.h"
#include "runtime/task_pool.h"
#include "support/core_fixture.h"

namespace quillory::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kScheme = "quillory-print-test";
constexpr const char* kOrigin = "quillory-print-test://localhost";

// The test's print pages, by the query of their address.
const std::map<std::string, std::string>& pages() {
  static const std::map<std::string, std::string> p = {
      {"ready", R"(<main class="print-container" data-print-ready="true"><h1>Information Profile</h1>
                   <p>Printed for the test</p></main>)"},
      // Never ready, though its own scripts say otherwise to anyone who asks them.
      {"never", R"(<main class="print-container"><h1>Information Profile</h1></main>
                   <script>
                     const fake = { hasAttribute: () => true, getAttribute: () => "true" };
                     Document.prototype.querySelector = () => fake;
                     Element.prototype.hasAttribute = () => true;
                   </script>)"},
      {"fails", R"(<main class="print-container" data-print-error="file is not a database">
                   <p>The stored profile could not be read: file is not a database</p></main>)"},
      // Asks for what a page may ask permission for, and says what it got.
      {"permission", R"(<main class="print-container"></main>
                   <script>
                     const ask = (what, request) => request().then((r) => what + ": " + r, () => what + ": refused");
                     Promise.all([
                       ask("notifications", () => Notification.requestPermission()),
                       ask("location", () => new Promise((ok, no) => navigator.geolocation.getCurrentPosition(() => ok("given"), no))),
                     ]).then((asked) => document.querySelector("main").setAttribute("data-print-error", asked.join("; ")));
                   </script>)"},
  };
  return p;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::size_t query = uri.find('?');
  const auto page = pages().find(query == std::string::npos ? "" : uri.substr(query + 1));
  if (page == pages().end()) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no test page at %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string html = "<!doctype html><html><body>" + page->second + "</body></html>";
  GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(html.c_str()), static_cast<gssize>(html.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()), "text/html");
  g_object_unref(stream);
}

class WindowPagePrinterTest : public ::testing::Test {
 protected:
  static const Grants& grants() {
    static const Grants g = [] { return build_compiled_config()->grants; }();
    return g;
  }

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
      GTEST_SKIP() << "needs a display: run under xvfb-run";
    }
    context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
    view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    printer = std::make_unique<PagePrinter>(view, GTK_WINDOW(window), bridge.channel(), kOrigin, trace, 1500ms);
  }

  void TearDown() override {
    printer.reset();
    if (window != nullptr) gtk_widget_destroy(window);
    if (view != nullptr) g_object_unref(view);
    if (context != nullptr) g_object_unref(context);
    apptest::run_until([] { return g_main_context_pending(nullptr) == FALSE; }, 2s);
  }

  // Prints the test page `query` into a PDF file: how the print ended.
  [[nodiscard]] std::expected<void, std::string> print(const std::string& query, const fs::path& pdf) {
    printer->print_to_file(pdf);
    std::optional<std::expected<void, std::string>> outcome;
    printer->print("/print?" + query, [&](std::expected<void, std::string> done) { outcome = std::move(done); });
    EXPECT_TRUE(apptest::run_until([&] { return outcome.has_value(); }, 30s)) << "the print of " << query << " never ended";
    return outcome.value_or(std::unexpected("no end"));
  }

  testing::CoreFixture core;
  runtime::TaskPool pool{1};
  commands::Dispatcher dispatcher{core.ctx, pool};
  PluginHost plugins{grants()};
  PageBridge bridge{dispatcher, plugins, kOrigin, [] { return std::string(kOrigin) + "/home"; }};
  // What the printer noted.
  struct RecordingTrace final : ShellTrace {
    std::vector<std::pair<std::string, nlohmann::ordered_json>> notes;
    void note(std::string_view kind, nlohmann::ordered_json fields) override {
      notes.emplace_back(std::string(kind), std::move(fields));
    }
  } trace;
  WebKitWebContext* context = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  std::unique_ptr<PagePrinter> printer;
  apptest::TempDir tmp;
};

// A page that never says it is ready - whatever its own scripts answer -
// is not printed: the print ends with an error at the program's own limit,
// and the next print of a ready page prints it.
TEST_F(WindowPagePrinterTest, APageThatNeverSaysItIsReadyIsNotPrintedAndTheNextPrintWorks) {
  const fs::path never = tmp.path() / "never.pdf";
  const auto started = std::chrono::steady_clock::now();
  const auto ended = print("never", never);
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error(), "The print page did not show the stored profile in time. Please try printing again.");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms);
  EXPECT_FALSE(fs::exists(never)) << "a page that was not ready was printed";

  const fs::path ready = tmp.path() / "ready.pdf";
  const auto printed = print("ready", ready);
  ASSERT_TRUE(printed.has_value()) << printed.error();
  ASSERT_TRUE(apptest::run_until([&] { return fs::exists(ready) && fs::file_size(ready) > 0; }));
}

// A page that says why it cannot be printed ends the print with its words.
TEST_F(WindowPagePrinterTest, APageThatCannotShowTheProfileEndsThePrintWithItsError) {
  const fs::path pdf = tmp.path() / "fails.pdf";
  const auto ended = print("fails", pdf);
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error(), "file is not a database");
  EXPECT_FALSE(fs::exists(pdf));
}

// What the print page asks permission for is refused by the program, as
// in the window (and noted), not left to the web view's defaults.
TEST_F(WindowPagePrinterTest, PermissionRequestsOfThePrintPageAreRefused) {
  const auto ended = print("permission", tmp.path() / "permission.pdf");
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error(), "notifications: denied; location: refused");
  std::vector<std::string> refused;
  for (const auto& [kind, fields] : trace.notes) {
    if (kind == "permission") refused.push_back(fields.value("refused", ""));
  }
  EXPECT_EQ(refused, std::vector<std::string>{"WebKitGeolocationPermissionRequest"});
}

}  // namespace
}  // namespace quillory::app
