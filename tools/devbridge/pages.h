// Serving the built web pages from a folder, with the window's lookup rules
// (the path, the path followed by ".html", by "/index.html", and at last
// "index.html"), and the script that gives every HTML page the window's
// global interface object over the bridge's HTTP channel.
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
#include <vector>

#include <nlohmann/json.hpp>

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

// The file of the pages folder that answers a request path (still
// percent-encoded), or nothing. Paths that climb out of the folder, through
// ".." or a link, answer nothing.
inline std::optional<fs::path> find_page(const fs::path& root, std::string_view request_path) {
  char* decoded_c = g_uri_unescape_string(std::string(request_path).c_str(), nullptr);
  if (decoded_c == nullptr) return std::nullopt;
  std::string path(decoded_c);
  g_free(decoded_c);
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return std::nullopt;

  if (path.ends_with('/')) path.pop_back();
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment(path.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }

  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    const fs::path full = fs::weakly_canonical(base / candidate, ec);
    if (ec) continue;
    const auto rel = full.lexically_relative(base);
    if (rel.empty() || rel.native().starts_with("..")) continue;
    if (fs::is_regular_file(full, ec)) return full;
  }
  return std::nullopt;
}

inline std::string content_type_for(const fs::path& file) {
  std::string ext = file.extension().string();
  std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json" || ext == ".map") return "application/json";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".webp") return "image/webp";
  if (ext == ".woff2") return "font/woff2";
  if (ext == ".woff") return "font/woff";
  return "application/octet-stream";
}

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
