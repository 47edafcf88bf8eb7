// The shell's own commands ("plugin:<facility>|<command>") as the devbridge
// answers them for a page under test. The grants, the host of the commands,
// the HTTP facility with its allow-list, the opener of links and the
// deep-link handler are the window program's own (src/app, the library
// quillory_shell_code); only what would touch the desktop differs:
//
//   http|fetch, fetch_send, fetch_read_body, fetch_cancel
//                           the window's HTTP facility, allowed to reach the
//                           loopback devcloud only (localhost or 127.0.0.1
//                           at its port, http or https)
//   shell|open              the window's link opener over an opener that
//                           records, and opens nothing
//   deep-link|get_current   the window's deep-link handler: the links the
//                           bridge was started with, or the last one a test
//                           delivered
//   updater|check           no update (null): the bridge never looks
//   webview|print           counted, nothing printed
//   resources|close         closes an HTTP request or a held answer, as in the window
//   app|name, app|version, app|identifier
//
// Events stay in the page (page_standin.js): the bridge cannot push them.
// Every handler answers exactly once through its reply, on the main-loop
// thread. Header-only: the devbridge is one translation unit.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/deep_links.h"
#include "app/grants.h"
#include "app/held_answers.h"
#include "app/http_facility.h"
#include "app/links.h"
#include "app/plugin_host.h"
#include "app/url_pattern.h"
#include "platform/opener.h"
#include "util/result.h"

namespace devbridge {

namespace app = quillory::app;

// The addresses of the devcloud at `port` that pages may fetch.
[[nodiscard]] inline std::expected<app::AllowList, std::string> devcloud_allow_list(unsigned port) {
  std::vector<std::string> patterns;
  for (const char* scheme : {"http", "https"}) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
      patterns.push_back(std::string(scheme) + "://" + host + ":" + std::to_string(port) + "/*");
    }
  }
  return app::AllowList::parse(patterns);
}

class BridgeShell {
 public:
  // `grants_json`: the window's grants (config/grants.json).
  [[nodiscard]] static std::expected<std::unique_ptr<BridgeShell>, std::string> create(
      const std::string& grants_json, unsigned cloud_port, const std::vector<std::string>& start_links,
      std::chrono::seconds http_idle_limit) {
    const auto doc = nlohmann::ordered_json::parse(grants_json, nullptr, false);
    if (doc.is_discarded()) return std::unexpected(std::string("the grants are not JSON"));
    auto grants = TRY(app::Grants::from_json(doc));
    auto allow = TRY(devcloud_allow_list(cloud_port));
    return std::unique_ptr<BridgeShell>(
        new BridgeShell(std::move(grants), std::move(allow), start_links, http_idle_limit));
  }
  BridgeShell(const BridgeShell&) = delete;
  BridgeShell& operator=(const BridgeShell&) = delete;

  // Runs a shell command for the page; `reply` is called exactly once.
  void call(const std::string& name, const std::string& args_json, const app::ByteRuns& runs,
            app::PluginReply reply) {
    host_.call(name, args_json, runs, std::move(reply));
  }

  // What a second launch with `link` would hand over.
  void received_link(const std::string& link) { deep_links_.received(link); }
  // Forgets the links, what was opened and printed, as a new start would.
  void reset() {
    deep_links_.started_with({});
    opened_before_ = opener_.opened().size();
    printed_ = 0;
  }
  std::vector<std::string> opened() const {
    const std::vector<std::string> all = opener_.opened();
    return {all.begin() + static_cast<std::ptrdiff_t>(opened_before_), all.end()};
  }
  unsigned printed() const { return printed_; }
  // Byte answers kept for the page, as the window keeps them.
  app::HeldAnswers& held() { return held_; }

 private:
  BridgeShell(app::Grants grants, app::AllowList allow, const std::vector<std::string>& start_links,
              std::chrono::seconds http_idle_limit)
      : grants_(std::move(grants)),
        host_(grants_),
        http_(std::move(allow), std::nullopt, "quillory-devbridge/" QUILLORY_VERSION, http_idle_limit),
        deep_links_("quillory://") {
    // DeepLinks takes a command line: the program's name, then its arguments.
    std::vector<std::string> command_line = {"quillory"};
    command_line.insert(command_line.end(), start_links.begin(), start_links.end());
    deep_links_.started_with(command_line);
    http_.register_commands(host_);
    deep_links_.register_commands(host_);
    links_.register_commands(host_);
    host_.add("plugin:updater|check", [](const app::Json&, app::PluginReply reply) { reply(app::Json(nullptr)); });
    host_.add("plugin:webview|print", [this](const app::Json&, app::PluginReply reply) {
      ++printed_;
      reply(app::Json(nullptr));
    });
    host_.add("plugin:resources|close", [this](const app::Json& args, app::PluginReply reply) {
      auto rid = app::id_arg(args, "rid", "plugin:resources|close");
      if (!rid) return reply(std::unexpected(rid.error()));
      if (!http_.close(*rid) && !held_.release(*rid)) {
        return reply(std::unexpected("no resource with id " + std::to_string(*rid)));
      }
      reply(app::Json(nullptr));
    });
    const auto constant = [this](const char* name, app::Json value) {
      host_.add(std::string("plugin:app|") + name, [value](const app::Json&, app::PluginReply reply) { reply(value); });
    };
    constant("name", app::Json("Quillory"));
    constant("version", app::Json(QUILLORY_VERSION));
    constant("identifier", app::Json("com.quillory.app"));
  }

  app::Grants grants_;
  app::PluginHost host_;
  app::HttpFacility http_;
  app::HeldAnswers held_;
  app::DeepLinks deep_links_;
  quillory::platform::RecordingOpener opener_;  // what pages asked to open, never opened
  app::LinkOpener links_{opener_};
  std::size_t opened_before_ = 0;  // what was opened before the last reset
  unsigned printed_ = 0;
};

}  // namespace devbridge
