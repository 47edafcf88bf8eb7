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

// The page-side script of the bridge, installed at the top of every HTML
// page's head before any page script runs:
// 1. a stand-in for the window's script message channel that carries each
//    call to POST /invoke/<name> with the bridge token (events stay in the
//    page: the bridge has no way to push them);
// 2. a stand-in for the window's page channel (calls that carry bytes, or
//    want bytes back): POST /invoke/<name> with the body "application/
//    x-quillory-call" - the arguments' JSON followed by each byte run, their
//    lengths in the headers x-bridge-json-length and x-bridge-runs - and
//    with x-bridge-answer: bytes when the answer should be raw bytes;
// 3. the window's own interface script, wrapped exactly as the window
//    wraps it, so the pages see the very same window.__QUILLORY__;
// 4. window.__QUILLORY_DEVBRIDGE__, the test hooks: emit(event, payload)
//    delivers an event as the shell does, openDeepLink(url) does what a
//    second launch with that link does (remember it as the current link,
//    then emit "deep-link://new-url"), opened() lists the addresses the page
//    asked to open, printed() counts print requests.
inline std::string page_script(const std::string& token, const std::string& window_script,
                               const std::string& page_scheme) {
  const std::string token_json = nlohmann::json(token).dump();
  const std::string config_json = nlohmann::json{{"pageScheme", page_scheme}}.dump();
  std::string s;
  s += "(function () {\n\"use strict\";\n";
  s += "const TOKEN = " + token_json + ";\n";
  s += R"JS(
const EVENT_NAME = /^[A-Za-z0-9\-\/:_]+$/;
function deliver(event, payload) {
  setTimeout(() => {
    if (window.__QUILLORY__) window.__QUILLORY__.__event({ event, payload });
  }, 0);
}
function localEvent(cmd, args) {
  const name = String(args.event);
  if (!EVENT_NAME.test(name)) return { err: "invalid event name \"" + name + "\"" };
  if (cmd === "plugin:event|listen") return { ok: args.handler };
  if (cmd === "plugin:event|unlisten") return { ok: null };
  deliver(name, args.payload === undefined ? null : args.payload);
  return { ok: null };
}
async function bridgeCall(method, path, body) {
  const response = await fetch(path, {
    method,
    headers: { "x-bridge-token": TOKEN, "Content-Type": "application/json" },
    body: body === undefined ? undefined : body,
    cache: "no-store",
  });
  let reply;
  try {
    reply = await response.json();
  } catch (e) {
    return { err: "the devbridge answered " + response.status + " without JSON" };
  }
  if (reply && Object.prototype.hasOwnProperty.call(reply, "ok")) return { ok: reply.ok };
  return { err: reply && typeof reply.error === "string" ? reply.error : "no answer from the devbridge" };
}
function post(message) {
  const cmd = String(message.cmd);
  if (cmd.startsWith("plugin:event|")) {
    let args;
    try {
      args = JSON.parse(message.args);
    } catch (e) {
      return Promise.resolve({ err: "invalid args for command `" + cmd + "`" });
    }
    return Promise.resolve(localEvent(cmd, args || {}));
  }
  return bridgeCall("POST", "/invoke/" + encodeURIComponent(cmd), message.args).catch((e) => ({
    err: "the devbridge cannot be reached: " + String((e && e.message) || e),
  }));
}
async function channelCall(cmd, argsJson, secret, runs, wantBytes, done) {
  let ok = false, text = "", bytes = null;
  try {
    const headers = {
      "x-bridge-token": TOKEN,
      "Content-Type": "application/x-quillory-call",
      "x-bridge-json-length": String(new TextEncoder().encode(argsJson).length),
      "x-bridge-runs": runs.map((run) => run.byteLength).join(","),
    };
    if (wantBytes) headers["x-bridge-answer"] = "bytes";
    const response = await fetch("/invoke/" + encodeURIComponent(cmd), {
      method: "POST",
      headers,
      body: new Blob([argsJson].concat(runs)),
      cache: "no-store",
    });
    if ((response.headers.get("content-type") || "").startsWith("application/octet-stream")) {
      ok = true;
      text = "null";
      bytes = new Uint8Array(await response.arrayBuffer());
    } else {
      const reply = await response.json();
      if (reply && Object.prototype.hasOwnProperty.call(reply, "ok")) {
        ok = true;
        text = JSON.stringify(reply.ok);
      } else {
        text = reply && typeof reply.error === "string" ? reply.error : "no answer from the devbridge";
      }
    }
  } catch (e) {
    ok = false;
    text = "the devbridge cannot be reached: " + String((e && e.message) || e);
  }
  done(ok, text, bytes);
}
Object.defineProperty(window, "__quilloryPageChannel", {
  value: (...args) => {
    channelCall(...args);
  },
  configurable: true,
});
const hadWebkit = Object.prototype.hasOwnProperty.call(window, "webkit");
const savedWebkit = window.webkit;
window.webkit = { messageHandlers: { quillory: { postMessage: post } } };
try {
)JS";
  s += "(function (config) {\n" + window_script + "\n})(" + config_json + ");\n";
  s += R"JS(
} finally {
  if (hadWebkit) window.webkit = savedWebkit;
  else delete window.webkit;
}
const unwrap = (answer) => {
  if (Object.prototype.hasOwnProperty.call(answer, "ok")) return answer.ok;
  throw new Error(answer.err);
};
Object.defineProperty(window, "__QUILLORY_DEVBRIDGE__", {
  value: Object.freeze({
    emit(event, payload) {
      deliver(String(event), payload === undefined ? null : payload);
    },
    async openDeepLink(url) {
      unwrap(await bridgeCall("POST", "/__bridge/deep-link", JSON.stringify({ url: String(url) })));
      deliver("deep-link://new-url", [String(url)]);
    },
    async opened() {
      return unwrap(await bridgeCall("GET", "/__bridge/opened"));
    },
    async printed() {
      return unwrap(await bridgeCall("GET", "/__bridge/printed"));
    },
  }),
  writable: false,
  configurable: false,
  enumerable: false,
});
})();
)JS";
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
