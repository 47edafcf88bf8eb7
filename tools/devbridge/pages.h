// The built web pages served from a folder, looked up by the window's own
// rule and answered with the window's content types (src/app/stored_pages.h:
// this is one more PageSource), and the script that gives every HTML page
// the window's global interface object over the bridge's HTTP channel.
//
// Header-only: the devbridge is one translation unit.
#pragma once

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/stored_pages.h"

namespace devbridge {

namespace fs = std::filesystem;

inline std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

// The files of a pages folder under their keys. A key that climbs out of
// the folder, through "..", "." or an empty part, or through a link, names
// no file; nor does one holding a NUL or a backslash.
class FolderPages final : public quillory::app::PageSource {
 public:
  explicit FolderPages(fs::path root) : root_(std::move(root)) {}

  bool contains(const std::string& key) const override { return file_of(key).has_value(); }

  GBytes* read(const std::string& key) const override {
    const auto file = file_of(key);
    if (!file) return nullptr;
    gchar* contents = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(file->c_str(), &contents, &size, nullptr)) return nullptr;
    return g_bytes_new_take(contents, size);
  }

  const fs::path& root() const { return root_; }

 private:
  std::optional<fs::path> file_of(const std::string& key) const {
    if (!key.starts_with('/') || key.find('\0') != std::string::npos || key.find('\\') != std::string::npos) {
      return std::nullopt;
    }
    const std::string_view path = std::string_view(key).substr(1);
    for (std::size_t start = 0; start <= path.size();) {
      const std::size_t end = std::min(path.find('/', start), path.size());
      const std::string_view part = path.substr(start, end - start);
      if (part.empty() || part == "." || part == "..") return std::nullopt;
      start = end + 1;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root_, ec);
    if (ec) return std::nullopt;
    const fs::path full = fs::weakly_canonical(base / path, ec);
    if (ec) return std::nullopt;
    const auto rel = full.lexically_relative(base);
    if (rel.empty() || rel.native().starts_with("..") || !fs::is_regular_file(full, ec)) return std::nullopt;
    return full;
  }

  fs::path root_;
};

// The page-side script of the bridge (page_standin.js, which says what it
// gives the page), placed inside a function after the names it expects: the
// bridge token, the configuration the window hands its interface script,
// and that script (`window_script`, src/app/bridge.js) as the body of
// installWindowScript(config), exactly as the window wraps it.
inline std::string page_script(const std::string& token, const std::string& window_script,
                               const std::string& standin_script, const std::string& page_scheme) {
  std::string s;
  s += "(function () {\n\"use strict\";\n";
  s += "const TOKEN = " + nlohmann::json(token).dump() + ";\n";
  s += "const CONFIG = " + nlohmann::json{{"pageScheme", page_scheme}}.dump() + ";\n";
  s += "function installWindowScript(config) {\n" + window_script + "\n}\n";
  s += standin_script;
  s += "\n})();\n";
  return s;
}

// `html` with `script` as the first element of its head (or, without a
// head, at the very start).
inline std::string inject_script(const std::string& html, const std::string& script) {
  const std::string tag = "<script>\n" + script + "\n</script>";
  std::string lower(html.size(), '\0');
  std::ranges::transform(html, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.find("<head");
  while (at != std::string::npos) {
    const char next = at + 5 < lower.size() ? lower[at + 5] : '\0';
    if (next == '>' || std::isspace(static_cast<unsigned char>(next))) break;
    at = lower.find("<head", at + 5);
  }
  if (at == std::string::npos) return tag + html;
  const std::size_t close = html.find('>', at);
  if (close == std::string::npos) return tag + html;
  return html.substr(0, close + 1) + tag + html.substr(close + 1);
}

// Whether `text` can sit inside an inline script element unchanged.
inline bool fits_inline_script(const std::string& text) {
  std::string lower(text.size(), '\0');
  std::ranges::transform(text, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("</script") == std::string::npos && lower.find("<!--") == std::string::npos;
}

}  // namespace devbridge
