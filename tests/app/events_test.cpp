// Events to the page: sent only to listened names, dropped on a new page.
#include "app/events.h"

#include <gtest/gtest.h>

#include "app/plugin_host.h"

namespace quillory::app {
namespace {

// Stands in for the page by collecting the scripts it is asked to run, so the tests can see
// exactly what an event hub would send. The hub is given this page and a trace, listeners are
// added and removed by name and number, and the collected scripts are compared after each emit.
struct FakePage final : PageLink {
  std::vector<std::string> scripts;
  void run_script(const std::string& script) override { scripts.push_back(script); }
  std::string current_uri() const override { return "quillory-app://localhost/index.html"; }
};

TEST(Events, SendsEventsToListenersOnly) {
  FakePage page;
  NullTrace trace;
  EventHub hub(page, trace);
  ASSERT_TRUE(hub.emit("deep-link://new-url", Json::array({"quillory://x"})));
  EXPECT_TRUE(page.scripts.empty()) << "nobody listens yet";

  ASSERT_TRUE(hub.listen("deep-link://new-url", 7));
  // U+2028 counts as a line break in older JavaScript, so it must reach the script as an escape.
  ASSERT_TRUE(hub.emit("deep-link://new-url", Json::array({"quillory://x\u2028y"})));
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_EQ(page.scripts[0],
            "window.__QUILLORY__&&window.__QUILLORY__.__event({\"event\":\"deep-link://new-url\","
            "\"payload\":[\"quillory://x\\u2028y\"]})");

  hub.unlisten("deep-link://new-url", 7);
  // Emitting without listeners still succeeds; it just adds no script.
  ASSERT_TRUE(hub.emit("deep-link://new-url", nullptr));
  EXPECT_EQ(page.scripts.size(), 1u);

  ASSERT_TRUE(hub.listen("a", 1));
  hub.page_reloaded();
  EXPECT_FALSE(hub.has_listeners("a"));
}

TEST(Events, RefusesInvalidEventNames) {
  FakePage page;
  NullTrace trace;
  EventHub hub(page, trace);
  // The name becomes part of a script, so quotes, brackets and spaces are refused both when
  // listening and when emitting.
  for (const char* bad : {"", "bad name", "quote\"", "x);alert(1"}) {
    EXPECT_FALSE(hub.listen(bad, 1)) << bad;
    EXPECT_FALSE(hub.emit(bad, nullptr)) << bad;
  }
}

}  // namespace
}  // namespace quillory::app
