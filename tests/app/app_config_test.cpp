// The compiled-in application configuration and its checks.
#include "app/app_config.h"

#include <gtest/gtest.h>

#include "app/single_instance.h"

namespace quillory::app {
namespace {

// Builds the application configuration, first from the compiled-in resources and then from altered
// copies of their text, and checks the values or the error text that come back. The fixture holds
// the two JSON resources as strings; a row of the refusal table spoils one of them and leaves the
// other as shipped, so the error can be tied to that change. The last test calls the feed address
// check directly.
TEST(AppConfig, CompiledConfigurationHoldsTheWindowAndIdentity) {
  auto config = build_compiled_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->product_name, "Quillory");
  EXPECT_EQ(config->version_text, "1.0.1");
  EXPECT_EQ(config->identifier, kApplicationId);
  EXPECT_EQ(config->window.label, "main");
  EXPECT_EQ(config->window.title, "Quillory");
  EXPECT_EQ(config->window.url, "index.html");
  EXPECT_EQ(config->window.width, 1400);
  EXPECT_EQ(config->window.height, 900);
  EXPECT_EQ(config->window.min_width, 800);
  EXPECT_EQ(config->window.min_height, 600);
  EXPECT_EQ(config->deep_link_schemes, std::vector<std::string>{"quillory"});
  EXPECT_NE(config->page_scheme, "quillory");
  EXPECT_EQ(config->start_url(), config->page_scheme + "://localhost/index.html");
  // An assertion rather than an expectation, because the next line indexes the first endpoint.
  ASSERT_EQ(config->updater.endpoints.size(), 1u);
  EXPECT_TRUE(config->updater.endpoints[0].ends_with("/latest.json"));
  EXPECT_EQ(config->grants.window(), "main");
}

class AppConfigChecks : public ::testing::Test {
 protected:
  std::string app = *resource_text("config/app.json");
  std::string grants = *resource_text("config/grants.json");

  // Returns an edited copy and leaves `app` as it was, so the rows don't affect each other. Only
  // the first occurrence of `from` is replaced. If the resource no longer contains `from`, the
  // failure names it and replace() then throws std::out_of_range, so keep these strings in step
  // with the spacing of app.json.
  std::string with(std::string_view from, std::string_view to) const {
    std::string edited = app;
    const std::size_t at = edited.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    edited.replace(at, from.size(), to);
    return edited;
  }
};

TEST_F(AppConfigChecks, RefusesBrokenConfigurations) {
  struct Case {
    std::string app;
    std::string grants;
    const char* expect;
  };
  // `expect` is a fragment of the error, not the whole text. In the third row the minimum width of
  // 1800 exceeds the width of 1400.
  const Case cases[] = {
      {"{", grants, "not a JSON object"},
      {app, "{", "grants.json is not JSON"},
      {with("\"minWidth\": 800", "\"minWidth\": 1800"), grants, "minimum size"},
      {with("\"width\": 1400", "\"width\": 0"), grants, "positive whole number"},
      {with("\"pageScheme\": \"quillory-app\"", "\"pageScheme\": \"quillory\""), grants, "must differ"},
      {with("\"https://*:*\"", "\"ftp://*\""), grants, "invalid URL pattern"},
      {with("\"pubkey\": \"", "\"pubkey\": \"nonsense"), grants, "updater public key"},
      {with("\"label\": \"main\"", "\"label\": \"other\""), grants, "the grants are for window"},
      {app, R"({"window":"main","granted":{"app":["bad name"]}})", "invalid command name"},
  };
  for (const Case& c : cases) {
    auto config = build_app_config(c.app, c.grants, "1.0.1");
    // Stops the test if a broken configuration is accepted, since there would be no error to read
    // below.
    ASSERT_FALSE(config) << c.expect;
    EXPECT_NE(config.error().find(c.expect), std::string::npos) << config.error();
  }
  // Both texts are unaltered here; only the program version passed in disagrees with the one they
  // carry.
  auto version = build_app_config(app, grants, "9.9.9");
  ASSERT_FALSE(version);
  EXPECT_NE(version.error().find("differs from the program's version"), std::string::npos);
}

TEST(AppConfig, FeedAddressesMustBeHttpsOrLoopback) {
  EXPECT_TRUE(is_acceptable_feed_address("https://updates.example/latest.json"));
  EXPECT_TRUE(is_acceptable_feed_address("http://127.0.0.1:8080/latest.json"));
  EXPECT_TRUE(is_acceptable_feed_address("http://localhost/latest.json"));
  EXPECT_FALSE(is_acceptable_feed_address("http://updates.example/latest.json"));
  EXPECT_FALSE(is_acceptable_feed_address("file:///tmp/latest.json"));
}

}  // namespace
}  // namespace quillory::app
