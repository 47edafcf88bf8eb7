// Grants of the shell's own commands and the plugin host that enforces them.
#include "app/grants.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "app/app_config.h"
#include "app/plugin_host.h"

namespace quillory::app {
namespace {

// Loads the grants of the compiled configuration and tests them in two layers. First the list
// itself is asked which command names it allows, and malformed names and lists are refused. Then a
// plugin host built on the same grants is called with registered handlers, to see which calls
// reach a handler and what the caller is told. The grants are built once and shared by the tests,
// which only read them.
const Grants& program_grants() {
  static const Grants grants = [] {
    auto config = build_compiled_config();
    EXPECT_TRUE(config) << config.error();
    // Returned by value, since the configuration it belongs to ends with this lambda.
    return config->grants;
  }();
  return grants;
}

TEST(Grants, ProgramGrantsAdmitWhatThePagesUseAndNothingElse) {
  const Grants& grants = program_grants();
  for (const char* granted :
       {"plugin:updater|check", "plugin:updater|download_and_install", "plugin:deep-link|get_current",
        "plugin:shell|open", "plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body",
        "plugin:http|fetch_cancel", "plugin:event|listen", "plugin:event|unlisten", "plugin:resources|close",
        "plugin:webview|print", "plugin:window|internal_toggle_maximize", "plugin:app|version"}) {
    EXPECT_TRUE(grants.allows(granted)) << granted;
  }
  // The last two differ from a granted name only by a capital letter and a trailing space: names
  // are compared exactly.
  for (const char* refused :
       {"plugin:deep-link|register", "plugin:deep-link|is_registered", "plugin:deep-link|unregister",
        "plugin:process|restart", "plugin:shell|execute", "plugin:shell|spawn", "plugin:window|close",
        "plugin:window|set_size", "plugin:window|set_focus", "plugin:webview|create_webview",
        "plugin:app|app_hide", "plugin:app|default_window_icon", "plugin:updater|Check", "plugin:updater|check "}) {
    EXPECT_FALSE(grants.allows(refused)) << refused;
  }
}

TEST(Grants, ParsesPluginNames) {
  auto name = parse_plugin_command("plugin:deep-link|get_current");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->facility, "deep-link");
  EXPECT_EQ(name->command, "get_current");
  // In order: no plugin prefix, no bar, an empty facility, an empty command, and a capital letter
  // in the facility.
  for (const char* bad : {"initialize_app", "plugin:updater", "plugin:|check", "plugin:updater|", "plugin:Up|x"}) {
    EXPECT_FALSE(parse_plugin_command(bad)) << bad;
  }
}

TEST(Grants, RefusesMalformedGrantLists) {
  using J = nlohmann::ordered_json;
  // One fault per line: no window, a string where a list belongs, a space in a name, and a name
  // given twice. The final list is well formed and shows that the others fail for those reasons.
  EXPECT_FALSE(Grants::from_json(J::parse(R"({"granted": {}})")));
  EXPECT_FALSE(Grants::from_json(J::parse(R"({"window": "main", "granted": {"app": "version"}})")));
  EXPECT_FALSE(Grants::from_json(J::parse(R"({"window": "main", "granted": {"app": ["ver sion"]}})")));
  EXPECT_FALSE(Grants::from_json(J::parse(R"({"window": "main", "granted": {"app": ["a", "a"]}})")));
  EXPECT_TRUE(Grants::from_json(J::parse(R"({"window": "main", "granted": {"app": ["version"]}})")));
}

// Fit only for handlers that answer before call() returns, because the callback writes to a local
// variable. An empty result means that no answer came.
std::optional<Reply> call(const PluginHost& host, std::string_view name, std::string_view args = "{}") {
  std::optional<Reply> answer;
  host.call(name, args, [&answer](Reply r) { answer = std::move(r); });
  return answer;
}

TEST(Grants, HostRefusesUngrantedRunsGrantedAndNamesWhatHasNoMeaning) {
  PluginHost host(program_grants());
  int runs = 0;
  host.add("plugin:updater|check", [&runs](const Json& args) -> Reply {
    ++runs;
    return Json{{"seen", args}};
  });
  // Registered but not granted: still refused.
  host.add("plugin:deep-link|register", [&runs](const Json&) -> Reply {
    ++runs;
    return Json(nullptr);
  });

  auto granted = call(host, "plugin:updater|check", R"({"x":1})");
  // Two questions in one: whether an answer came at all, and whether it is a value rather than an
  // error.
  ASSERT_TRUE(granted && *granted);
  EXPECT_EQ((**granted)["seen"]["x"], 1);

  // One of these has a handler and the other has none, yet the answer is the same, so a caller
  // cannot tell them apart.
  for (const char* refused : {"plugin:deep-link|register", "plugin:process|restart"}) {
    auto answer = call(host, refused);
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error(), std::string("Command ") + refused + " not allowed by ACL");
  }
  // Still 1 from the granted call, so the refused handler never ran.
  EXPECT_EQ(runs, 1);

  // This name gets an error of its own, which names the command and avoids the wording of a
  // refused grant.
  auto meaningless = call(host, "plugin:menu|set_as_help_menu_for_nsapp");
  ASSERT_TRUE(meaningless && !*meaningless);
  EXPECT_NE(meaningless->error().find("plugin:menu|set_as_help_menu_for_nsapp"), std::string::npos);
  EXPECT_EQ(meaningless->error().find("not allowed by ACL"), std::string::npos);

  // The arguments must be a JSON object; an array is valid JSON but is refused even for a granted
  // command.
  auto bad_args = call(host, "plugin:updater|check", "[1]");
  ASSERT_TRUE(bad_args && !*bad_args);
  EXPECT_NE(bad_args->error().find("invalid args"), std::string::npos);
}

// A command answering later answers once, whatever it does: through its
// reply (a second answer is dropped), or with the error it returns, which
// answers only a call not answered yet.
TEST(Grants, HostAnswersACallOnceWhateverItsHandlerDoes) {
  std::optional<PluginReply> kept;  // a reply a handler keeps, to answer after it returned
  const auto answers_one = [](PluginReply reply) -> Started {
    reply(Json(1));
    return {};
  };
  const auto answers_twice = [](PluginReply reply) -> Started {
    reply(Json(1));
    reply(Json(2));
    return {};
  };
  const auto fails = [](PluginReply) -> Started { return std::unexpected("no update with id 7"); };
  const auto answers_then_fails = [](PluginReply reply) -> Started {
    reply(Json(1));
    return std::unexpected("too late");
  };
  // Keeps the reply beyond its own return, so that the loop below can use it after the error has
  // been delivered.
  const auto fails_then_answers = [&kept](PluginReply reply) -> Started {
    kept = std::move(reply);
    return std::unexpected("failed");
  };
  // The third field is the single answer the caller should see: whichever comes first, value or
  // error.
  const std::vector<std::tuple<const char*, std::function<Started(PluginReply)>, Reply>> cases = {
      {"answers", answers_one, Json(1)},
      {"answers twice", answers_twice, Json(1)},
      {"returns an error", fails, std::unexpected("no update with id 7")},
      {"answers, then returns an error", answers_then_fails, Json(1)},
      {"returns an error, then answers", fails_then_answers, std::unexpected("failed")},
  };
  for (const auto& [what, handler, answer] : cases) {
    SCOPED_TRACE(what);
    // A new host for each case, as each registers its handler under the same name.
    PluginHost host(program_grants());
    host.add_answering_later("plugin:updater|check",
                             [&handler](const Json&, PluginReply reply) { return handler(std::move(reply)); });
    std::vector<Reply> answers;
    host.call("plugin:updater|check", "{}", [&answers](Reply r) { answers.push_back(std::move(r)); });
    // Only the last case fills `kept`. The exchange empties it before the late answer of 3 is
    // sent, and that answer must be dropped.
    if (kept) (*std::exchange(kept, std::nullopt))(Json(3));
    // Comparing whole lists checks the number of answers as well as their content.
    EXPECT_EQ(answers, std::vector<Reply>{answer});
  }
}

}  // namespace
}  // namespace quillory::app
