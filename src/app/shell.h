// Shell: the window program's platform facilities around the command table,
// built once the configuration is known, in the order of the start-up
// sequence: the updater, the deep-link handler, the HTTP facility, the
// opener of links; then the page bridge over the dispatcher, and the window
// `main`. It also carries out the single-instance relay. Lives on the GTK
// thread for the life of the process.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/deep_links.h"
#include "app/events.h"
#include "app/http_facility.h"
#include "app/links.h"
#include "app/main_window.h"
#include "app/page_bridge.h"
#include "app/plugin_host.h"
#include "app/shell_trace.h"
#include "app/updater.h"
#include "commands/core_services.h"

namespace quillory::app {

// The window's web data folder: $XDG_DATA_HOME/Quillory/webview (0700),
// which also keeps the HTTP facility's cookies.
[[nodiscard]] std::expected<WebDataPaths, std::string> prepare_web_data_paths(const paths::AppPathsResolver& app_paths);

class Shell final : public PageLink {
 public:
  Shell(const AppConfig& config, commands::CoreServices& services, ShellTrace& trace);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Sets up the facilities (the starting command line gives the deep-link
  // handler its links) and opens the window. `quit` ends the main loop.
  [[nodiscard]] std::expected<void, std::string> start(const std::vector<std::string>& args,
                                                       std::function<void()> quit);

  // The relay of a later launch: sends the first argument that is a link of
  // the program's scheme as "deep-link://new-url" (a one-element array) and
  // asks for the focus of the window. Never fails.
  void second_launch(const std::vector<std::string>& args);

  MainWindow* window() const { return window_.get(); }

  // PageLink, forwarded to the window (nothing before it exists).
  void run_script(const std::string& script) override;
  std::string current_uri() const override;

 private:
  // The app and resources commands (shell_commands.h).
  void register_shell_commands();

  const AppConfig& config_;
  commands::CoreServices& services_;
  ShellTrace& trace_;
  PluginHost plugins_;
  EventHub events_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<DeepLinks> deep_links_;
  std::unique_ptr<HttpFacility> http_;
  std::unique_ptr<LinkOpener> links_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace quillory::app
