// AppConfig: the application configuration compiled into the program
// (config/app.json and config/grants.json, kept as resources), checked and
// turned into typed values once at start-up. Nothing of it is read from a
// file, the environment or the command line at run time. Read-only once
// built; safe to share between threads.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/grants.h"
#include "app/minisign.h"
#include "app/semver.h"
#include "app/url_pattern.h"

namespace quillory::app {

inline constexpr std::string_view kResourceRoot = "/com/quillory/app";

struct WindowConfig {
  std::string label;
  std::string url;  // page of the stored pages
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  // Unset when the build carries no update key: then no update is looked for.
  std::optional<MinisignPublicKey> public_key;
};

struct AppConfig {
  std::string product_name;
  std::string version_text;
  SemVer version;
  std::string identifier;
  WindowConfig window;
  std::string page_scheme;  // the custom scheme that serves the stored pages
  std::vector<std::string> deep_link_schemes;
  UpdaterConfig updater;
  AllowList http_allow;
  Grants grants;
  std::string default_window_icon;  // resource path under kResourceRoot

  // The address of the window's first page, e.g. "quillory-app://localhost/index.html".
  std::string start_url() const;
  // The origin of the stored pages, e.g. "quillory-app://localhost".
  std::string page_origin() const;
};

// The application's configuration error text: "application configuration: " + why.
std::string config_error(const std::string& why);

// Whether an address may be used for the update feed or a package: https,
// or http to the loopback host (a development feed on this computer).
bool is_acceptable_feed_address(std::string_view url);

// Builds the configuration from the two JSON texts; `program_version` is the
// version the program was built as, which the configuration must repeat.
[[nodiscard]] std::expected<AppConfig, std::string> build_app_config(std::string_view app_json,
                                                                     std::string_view grants_json,
                                                                     std::string_view program_version);

// The program's compiled-in resources (compiled_config.cpp: in the window
// program only, not in the shell code the devbridge shares).

// Builds the configuration from the program's compiled-in resources and
// checks that the stored pages hold "index.html".
[[nodiscard]] std::expected<AppConfig, std::string> build_compiled_config();

// Registers the program's compiled-in resources (once; safe to call again).
void register_compiled_resources();

// A compiled-in resource as text (path relative to kResourceRoot).
[[nodiscard]] std::expected<std::string, std::string> resource_text(std::string_view relative_path);

}  // namespace quillory::app
