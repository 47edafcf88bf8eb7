/*
 * Builds the window program's facilities, registers their commands with one plugin host and
 * connects them to the page. start() does the work in a fixed order: the facilities first, then
 * the bridge that reaches them through the host, then the window that takes the bridge. The
 * callbacks set up on the way capture this Shell, so it has to stay in place while they can run. A
 * later launch enters through second_launch().
 */
#include "app/shell.h"

#include <iostream>

#include "app/shell_commands.h"
#include "paths/resolver.h"
#include "util/result.h"

namespace quillory::app {

std::expected<WebDataPaths, std::string> prepare_web_data_paths(const paths::AppPathsResolver& app_paths) {
  const paths::AppPaths layout = TRY(app_paths.resolve());
  const std::filesystem::path root = layout.data_dir / "webview";
  WebDataPaths out{root / "data", root / "cache", root / "data" / "cookies.sqlite", root / "extension"};
  for (const auto& dir : {root, out.data_dir, out.cache_dir, out.extension_dir}) {
    if (auto made = paths::AppPaths::ensure_dir(dir); !made) {
      return std::unexpected("cannot create the web data folder " + dir.string() + ": " + made.error());
    }
  }
  return out;
}

// events_ is handed this Shell before a window exists; until then run_script does nothing and
// current_uri returns an empty text. config, services and trace are kept as references and must
// outlive the Shell.
Shell::Shell(const AppConfig& config, commands::CoreServices& services, ShellTrace& trace)
    : config_(config), services_(services), trace_(trace), plugins_(config.grants), events_(*this, trace) {}

// reset() empties window_ before it deletes the window, so a run_script or current_uri call made
// meanwhile finds no window.
Shell::~Shell() {
  // The window goes first: nothing may call into the facilities after it.
  window_.reset();
}

void Shell::run_script(const std::string& script) {
  if (window_) window_->run_script(script);
}

std::string Shell::current_uri() const { return window_ ? window_->current_uri() : std::string(); }

std::expected<void, std::string> Shell::start(const std::vector<std::string>& args, std::function<void()> quit) {
  auto web_data = TRY(prepare_web_data_paths(services_.app_paths()));
  const std::string user_agent = config_.product_name + "/" + config_.version_text;

  UpdaterSettings update_settings;
  update_settings.endpoints = config_.updater.endpoints;
  update_settings.public_key = config_.updater.public_key;
  update_settings.current_version = config_.version;
  update_settings.user_agent = user_agent;
  updater_ = std::make_unique<Updater>(std::move(update_settings));
  updater_->register_commands(plugins_, events_);

  const std::string scheme = config_.deep_link_schemes.empty() ? "quillory" : config_.deep_link_schemes.front();
  deep_links_ = std::make_unique<DeepLinks>(scheme + "://");
  deep_links_->started_with(args);
  deep_links_->register_commands(plugins_);

  // The parent of the data folder is the "webview" folder, so this cookie file lies beside the web
  // view's own data, not in it.
  http_ = std::make_unique<HttpFacility>(config_.http_allow, web_data.data_dir.parent_path() / "http_cookies.sqlite",
                                         user_agent);
  http_->register_commands(plugins_);

  links_ = std::make_unique<LinkOpener>(services_.opener());
  links_->register_commands(plugins_);

  events_.register_commands(plugins_);
  register_shell_commands();

  // The window does not exist yet, so the bridge gets a function that asks for the address at each
  // call instead of a fixed value.
  bridge_ = std::make_unique<PageBridge>(services_.dispatcher(), plugins_, config_.page_origin(),
                                         [this] { return current_uri(); });
  MainWindowHooks hooks;
  hooks.page_committed = [this](const std::string&) { events_.page_reloaded(); };
  hooks.open_external = [this](const std::string& address) {
    if (auto opened = links_->open(address); !opened) {
      std::cerr << "quillory: cannot open " << address << ": " << opened.error() << "\n";
    }
  };
  hooks.quit = std::move(quit);
  hooks.download_done = [this](const nlohmann::ordered_json& report) {
    (void)events_.emit("download://finished", report);
  };
  // The window's own commands can be registered only after this succeeds, though the bridge
  // already holds the plugin host by then.
  window_ = TRY(MainWindow::create(config_, web_data, *bridge_, std::move(hooks), trace_));
  window_->register_commands(plugins_);
  return {};
}

// May run before start() has built anything, hence the tests for null. A failed emit is ignored,
// and the window is still brought forward.
void Shell::second_launch(const std::vector<std::string>& args) {
  if (deep_links_) {
    if (auto link = first_deep_link(args, deep_links_->prefix())) {
      deep_links_->received(*link);
      (void)events_.emit("deep-link://new-url", Json::array({*link}));
    }
  }
  if (window_) window_->present();
}

void Shell::register_shell_commands() {
  register_app_commands(plugins_, config_,
                        "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                            std::to_string(webkit_get_minor_version()) + "." +
                            std::to_string(webkit_get_micro_version()));
  // Registration happens before bridge_ is built, so its closer tests for null; updater_ and http_
  // must already exist when a closer runs.
  register_resource_close(plugins_, {[this](std::uint64_t rid) { return updater_->close(rid); },
                                     [this](std::uint64_t rid) { return http_->close(rid); },
                                     [this](std::uint64_t rid) { return bridge_ && bridge_->channel().release_held(rid); }});
}

}  // namespace quillory::app
