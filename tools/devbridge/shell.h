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
//   resources|close         the window's: closes an HTTP request or a held
//                           answer
//   app|name, app|version, app|identifier
//                           the window's, from the window's configuration
//
// Events stay in the page (page_standin.js): the bridge cannot push them.
// Every call is answered exactly once, on the main-loop thread.
// Header-only: the devbridge is one translation unit.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/deep_links.h"
#include "app/channel/held_answers.h"
#include "app/http_facility.h"
#include "app/links.h"
#include "app/plugin_host.h"
#include "app/shell_commands.h"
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
  // `config`: the window's configuration, with its grants.
  [[nodiscard]] static std::expected<std::unique_ptr<BridgeShell>, std::string> create(
      app::AppConfig config, unsigned cloud_port, const std::vector<std::string>& start_links,
      std::chrono::seconds http_idle_limit) {
    auto allow = TRY(devcloud_allow_list(cloud_port));
    return std::unique_ptr<BridgeShell>(
        new BridgeShell(std::move(config), std::move(allow), start_links, http_idle_limit));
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
  BridgeShell(app::AppConfig config, app::AllowList allow, const std::vector<std::string>& start_links,
              std::chrono::seconds http_idle_limit)
      : config_(std::move(config)),
        host_(config_.grants),
        http_(std::move(allow), std::nullopt, "quillory-devbridge/" QUILLORY_VERSION, http_idle_limit),
        deep_links_("quillory://") {
    // DeepLinks takes a command line: the program's name, then its arguments.
    std::vector<std::string> command_line = {"quillory"};
    command_line.insert(command_line.end(), start_links.begin(), start_links.end());
    deep_links_.started_with(command_line);
    http_.register_commands(host_);
    deep_links_.register_commands(host_);
    links_.register_commands(host_);
    host_.add("plugin:updater|check", [](const app::Json&) -> app::Reply { return app::Json(nullptr); });
    host_.add("plugin:webview|print", [this](const app::Json&) -> app::Reply {
      ++printed_;
      return app::Json(nullptr);
    });
    app::register_resource_close(host_, {[this](std::uint64_t rid) { return http_.close(rid); },
                                         [this](std::uint64_t rid) { return held_.release(rid); }});
    app::register_app_commands(host_, config_, std::nullopt);
  }

  app::AppConfig config_;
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
