/*
 * Turns the two JSON texts into one AppConfig, stopping at the first rule that fails with an error
 * built by config_error. The readers text_at, size_at and texts_at take one member each and refuse
 * a missing one just as they refuse one of the wrong type, so nothing is silently defaulted.
 * build_app_config fills a local config section by section and returns it only after the last
 * check, so a caller gets either a whole configuration or an error text.
 */
#include "app/app_config.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace quillory::app {
namespace {

using Json = nlohmann::ordered_json;

// `where` only prefixes the message: "window " with key "label" gives: window "label" must be
// text. An empty string passes, so callers that need content check for it themselves.
[[nodiscard]] std::expected<std::string, std::string> text_at(const Json& object, const char* key,
                                                              std::string_view where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    return std::unexpected(config_error(std::string(where) + "\"" + key + "\" must be text"));
  }
  return it->get<std::string>();
}

[[nodiscard]] std::expected<int, std::string> size_at(const Json& object, const char* key) {
  const auto it = object.find(key);
  // The range is tested on the long long, before the cast to int: 4294967297 narrowed first could
  // pass as 1. An unsigned value too large for long long turns negative and fails the lower bound.
  // 800.0 is refused too, since JSON floats are not integers here.
  if (it == object.end() || !it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 100000) {
    return std::unexpected(config_error(std::string("window \"") + key + "\" must be a positive whole number"));
  }
  return static_cast<int>(it->get<long long>());
}

[[nodiscard]] std::expected<std::vector<std::string>, std::string> texts_at(const Json& object, const char* key,
                                                                            std::string_view where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) {
    return std::unexpected(config_error(std::string(where) + "\"" + key + "\" must be a list of texts"));
  }
  std::vector<std::string> out;
  for (const auto& item : *it) {
    // One item of another type refuses the whole list; an empty list passes.
    if (!item.is_string()) return std::unexpected(config_error(std::string(where) + "\"" + key + "\" holds a non-text"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Takes a lower-case letter followed by lower-case letters, digits, '+', '-' or '.':
// "quillory-app" passes, "Quillory" and "1app" do not. The casts matter because the cctype
// functions are undefined for negative char values.
bool is_scheme_name(std::string_view s) {
  if (s.empty() || !std::islower(static_cast<unsigned char>(s[0]))) return false;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::islower(u) || std::isdigit(u) || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

}  // namespace

std::string config_error(const std::string& why) { return "application configuration: " + why; }

std::string AppConfig::start_url() const { return page_origin() + "/" + window.url; }
std::string AppConfig::page_origin() const { return page_scheme + "://localhost"; }

bool is_acceptable_feed_address(std::string_view url) {
  auto address = parse_http_address(url);
  if (!address) return false;
  if (address->scheme == "https") return true;
  return address->host == "localhost" || address->host == "127.0.0.1" || address->host == "::1";
}

std::expected<AppConfig, std::string> build_app_config(std::string_view app_json, std::string_view grants_json,
                                                       std::string_view program_version) {
  // With exceptions turned off, malformed text yields a discarded value instead of a throw, hence
  // the is_discarded tests. For the grants only the syntax is checked here; their shape is left to
  // Grants::from_json.
  const Json app = Json::parse(app_json, nullptr, false);
  if (app.is_discarded() || !app.is_object()) return std::unexpected(config_error("app.json is not a JSON object"));
  const Json grants_doc = Json::parse(grants_json, nullptr, false);
  if (grants_doc.is_discarded()) return std::unexpected(config_error("grants.json is not JSON"));

  AppConfig config;
  config.product_name = TRY(text_at(app, "productName", ""));
  config.version_text = TRY(text_at(app, "version", ""));
  config.identifier = TRY(text_at(app, "identifier", ""));
  config.page_scheme = TRY(text_at(app, "pageScheme", ""));
  config.default_window_icon = TRY(text_at(app, "defaultWindowIcon", ""));
  auto version = SemVer::parse(config.version_text);
  if (!version) return std::unexpected(config_error(version.error()));
  config.version = *version;
  // Compares the texts, not the parsed versions, so two spellings that order as equal still count
  // as different.
  if (config.version_text != program_version) {
    return std::unexpected(config_error("version " + config.version_text + " differs from the program's version " +
                                     std::string(program_version)));
  }
  if (config.product_name.empty() || config.identifier.empty()) {
    return std::unexpected(config_error("the product name and identifier must not be empty"));
  }

  const auto window = app.find("window");
  if (window == app.end() || !window->is_object()) return std::unexpected(config_error("\"window\" must be an object"));
  config.window.label = TRY(text_at(*window, "label", "window "));
  config.window.url = TRY(text_at(*window, "url", "window "));
  config.window.title = TRY(text_at(*window, "title", "window "));
  config.window.width = TRY(size_at(*window, "width"));
  config.window.height = TRY(size_at(*window, "height"));
  config.window.min_width = TRY(size_at(*window, "minWidth"));
  config.window.min_height = TRY(size_at(*window, "minHeight"));
  // Equal sizes pass: a minimum width of 800 suits a width of 800, but 801 is refused.
  if (config.window.min_width > config.window.width || config.window.min_height > config.window.height) {
    return std::unexpected(config_error("the window's minimum size is larger than its size"));
  }
  // start_url puts its own "/" before this path, so "/index.html" would end up with two slashes
  // after the host.
  if (config.window.url.empty() || config.window.url.starts_with('/')) {
    return std::unexpected(config_error("the window's page must be a path of the stored pages without a leading /"));
  }

  const auto deep_link = app.find("deepLink");
  if (deep_link == app.end() || !deep_link->is_object()) {
    return std::unexpected(config_error("\"deepLink\" must be an object"));
  }
  config.deep_link_schemes = TRY(texts_at(*deep_link, "desktopSchemes", "deepLink "));
  for (const std::string& scheme : config.deep_link_schemes) {
    if (!is_scheme_name(scheme)) return std::unexpected(config_error("invalid deep-link scheme \"" + scheme + "\""));
  }
  if (!is_scheme_name(config.page_scheme)) {
    return std::unexpected(config_error("invalid page scheme \"" + config.page_scheme + "\""));
  }
  // Both sides have passed is_scheme_name and so hold no capitals, which lets a plain comparison
  // stand in for the case-insensitive one that URL schemes need.
  for (const std::string& scheme : config.deep_link_schemes) {
    if (scheme == config.page_scheme) {
      return std::unexpected(config_error("the page scheme must differ from the deep-link scheme " + scheme));
    }
  }

  const auto updater = app.find("updater");
  if (updater == app.end() || !updater->is_object()) return std::unexpected(config_error("\"updater\" must be an object"));
  config.updater.endpoints = TRY(texts_at(*updater, "endpoints", "updater "));
  std::string pubkey;
  pubkey = TRY(text_at(*updater, "pubkey", "updater "));
  // The member must be present even when there is no key: an empty text leaves public_key unset,
  // while a non-empty one that does not parse fails the whole configuration.
  if (!pubkey.empty()) {
    auto key = MinisignPublicKey::parse(pubkey);
    if (!key) return std::unexpected(config_error("updater public key: " + key.error()));
    config.updater.public_key = *key;
  }
  // Checked whether or not a key is set; an empty list passes.
  for (const std::string& endpoint : config.updater.endpoints) {
    if (!is_acceptable_feed_address(endpoint)) {
      return std::unexpected(config_error("the update endpoint " + endpoint + " is not an https address"));
    }
  }

  const auto http = app.find("http");
  if (http == app.end() || !http->is_object()) return std::unexpected(config_error("\"http\" must be an object"));
  std::vector<std::string> allow;
  allow = TRY(texts_at(*http, "allow", "http "));
  auto allow_list = AllowList::parse(allow);
  if (!allow_list) return std::unexpected(config_error(allow_list.error()));
  config.http_allow = std::move(*allow_list);

  auto grants = Grants::from_json(grants_doc);
  if (!grants) return std::unexpected(config_error(grants.error()));
  config.grants = std::move(*grants);
  // Ties the two documents together: the grants' window must match the configured label exactly.
  if (config.grants.window() != config.window.label) {
    return std::unexpected(config_error("the grants are for window \"" + config.grants.window() +
                                     "\", which the configuration does not have"));
  }
  return config;
}

}  // namespace quillory::app
