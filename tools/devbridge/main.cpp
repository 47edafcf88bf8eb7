// quillory-devbridge: the real command table over HTTP on 127.0.0.1, and
// the built web pages with the window's global interface object, so a
// browser (or a test) can drive the real interface against the native core
// without the window.
//
//   GET  /<page path>          the built pages (web/dist), looked up and typed
//                              by the window's own code; HTML pages get the
//                              interface object, which carries the bridge token
//   POST /invoke/<command>     body: the JSON arguments object
//     200 {"ok": value} | 200 {"error": "text"} | 404 for an unknown command
//     ("plugin:..." names are the shell's own commands, answered by the
//     window's own shell code, see shell.h). With bytes (the README's
//     framed form, application/x-quillory-call) and x-bridge-answer: bytes,
//     a byte answer comes raw, the value beside it in x-bridge-value; with
//     x-bridge-answer: hold the bridge keeps it, as the window does:
//     200 {"ok": value, "held": {"rid": id, "size": n}}; a run "h<id>" in
//     x-bridge-runs names such an answer (and takes no bytes of the body)
//   POST /__bridge/deep-link   {"url": ...}: the link a second launch would
//                              hand over becomes the current deep link
//   GET  /__bridge/opened      the addresses pages asked to open
//   GET  /__bridge/printed     how many times pages asked to print
//   POST /__bridge/reset       forgets all three, as a new start would
//
// /invoke/ and /__bridge/ need the header x-bridge-token with the token
// printed at start (or given with --token); the pages carry it, so page
// requests need none. Every request must carry a Host header naming
// 127.0.0.1 and the bridge's port, so a page on another origin cannot reach
// the bridge through DNS rebinding. Sync commands run one at a time on the
// main-loop thread, as in the window; async commands run on the task pool.
// --http-idle-seconds N gives the shell's HTTP facility a shorter idle
// limit than the window's (for tests of a request that stalls).
#include <glib-unix.h>
#include <libsoup/soup.h>

#include <array>
#include <charconv>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/core_services.h"
#include "crypto/random.h"
#include "keychain/libsecret_keystore.h"
#include "keychain/memory_keystore.h"
#include "memory/constant_time.h"
#include "pages.h"
#include "security/biometric_linux.h"
#include "shell.h"
#include "util/hex.h"
#include "util/result.h"
#include "util/scratch_buffer.h"
#include "util/secret_bytes.h"

namespace {

namespace fs = std::filesystem;
using quillory::commands::Json;
using quillory::commands::Reply;

constexpr const char* kPageScheme = "quillory-app";

struct Options {
  unsigned port = 4010;
  std::string token;
  std::string keystore = "memory";
  std::optional<fs::path> pages;
  unsigned cloud_port = 4001;
  std::vector<std::string> deep_links;
  // How long a request of the HTTP facility may go with no byte moving.
  std::chrono::seconds http_idle_limit = quillory::app::kHttpIdleLimit;
};

int usage(const char* argv0) {
  std::cerr << "usage: " << argv0
            << " [--port N] [--token TEXT] [--keystore memory|secret-service] [--pages DIR]"
               " [--cloud-port N] [--deep-link URL]... [--http-idle-seconds N]\n";
  return 2;
}

std::string random_token() { return quillory::util::hex_encode(quillory::crypto::random_array<24>()); }

// The folders the repository may be in: above the executable's build
// folder, then where this source file was compiled from.
std::vector<fs::path> repository_candidates(const char* argv0) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  if (!exe.empty()) {
    out.push_back(exe.parent_path().parent_path());
    out.push_back(exe.parent_path().parent_path().parent_path());
  }
  out.push_back(fs::path(__FILE__).parent_path().parent_path().parent_path());
  return out;
}

std::optional<fs::path> find_in_repository(const std::vector<fs::path>& roots, const fs::path& relative) {
  std::error_code ec;
  for (const fs::path& root : roots) {
    if (fs::exists(root / relative, ec)) return root / relative;
  }
  return std::nullopt;
}

struct Bridge {
  Options options;
  quillory::commands::Dispatcher* dispatcher = nullptr;
  devbridge::BridgeShell* shell = nullptr;
  std::optional<devbridge::FolderPages> pages;
  std::string page_script;  // empty when the window's interface script was not found
  std::string page_problem;
};

void send_json(SoupServerMessage* msg, unsigned status, const Json& body) {
  const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(), text.size());
}

Json reply_body(const Reply& reply) {
  if (reply) return Json{{"ok", *reply}};
  return Json{{"error", reply.error()}};
}

bool token_matches(const std::string& expected, const char* given) {
  if (given == nullptr) return false;
  const std::string_view g(given);
  const auto bytes = [](std::string_view t) {
    return std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
  };
  return quillory::memory::constant_time_equal(bytes(g), bytes(expected));
}

// Finishes a paused request from the main-loop thread.
struct PendingReply {
  SoupServerMessage* msg;
  Reply reply;  // with bytes: the value that goes beside them
  std::shared_ptr<quillory::util::SecretBytes> answer;  // set: a successful reply sends these bytes
  std::shared_ptr<quillory::util::ScratchBuffer> held = {};  // set: a successful reply holds these bytes
  quillory::app::HeldAnswers* holder = nullptr;
};

gboolean finish_on_main(gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  if (pending->reply && pending->answer) {
    auto answer = pending->answer;
    GBytes* bytes = g_bytes_new_with_free_func(answer->data(), answer->size(), [](gpointer keep) {
      delete static_cast<std::shared_ptr<quillory::util::SecretBytes>*>(keep);
    }, new std::shared_ptr<quillory::util::SecretBytes>(answer));
    soup_server_message_set_status(pending->msg, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(pending->msg);
    soup_message_headers_replace(headers, "Content-Type", "application/octet-stream");
    // The value that goes beside the bytes, as JSON in plain ASCII.
    if (!pending->reply->is_null()) {
      soup_message_headers_replace(headers, "x-bridge-value",
                                   pending->reply->dump(-1, ' ', true, Json::error_handler_t::replace).c_str());
    }
    soup_message_body_append_bytes(soup_server_message_get_response_body(pending->msg), bytes);
    g_bytes_unref(bytes);
  } else if (pending->reply && pending->held) {
    const std::span<const std::uint8_t> bytes = pending->held->span();
    const std::uint64_t rid = pending->holder->keep(quillory::util::SharedBytes(std::move(pending->held), bytes));
    send_json(pending->msg, 200, Json{{"ok", *pending->reply}, {"held", {{"rid", rid}, {"size", bytes.size()}}}});
  } else {
    send_json(pending->msg, 200, reply_body(pending->reply));
  }
  soup_server_message_unpause(pending->msg);
  g_object_unref(pending->msg);
  delete pending;
  return G_SOURCE_REMOVE;
}

std::string request_body(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  return body->length > 0 ? std::string(body->data, body->length) : std::string("{}");
}

// A call in the framed form of the page channel's stand-in: the JSON text,
// then each byte run, with their lengths in the headers (or "h<id>" for an
// answer the bridge holds). The runs stay in the request body's memory.
[[nodiscard]] std::expected<quillory::commands::Call, std::string> framed_call(SoupServerMessage* msg,
                                                                              quillory::app::HeldAnswers& held) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  const char* json_length = soup_message_headers_get_one(headers, "x-bridge-json-length");
  const char* runs = soup_message_headers_get_one(headers, "x-bridge-runs");
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
  std::shared_ptr<GBytes> owner(body, g_bytes_unref);
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(body, &size));
  const auto number = [](std::string_view text) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
  };
  const auto length = number(json_length != nullptr ? json_length : "");
  if (!length || *length > size) return std::unexpected(std::string("x-bridge-json-length does not fit the body"));
  quillory::commands::Call call;
  call.args_json.assign(reinterpret_cast<const char*>(data), *length);
  std::size_t at = *length;
  const std::string_view list(runs != nullptr ? runs : "");
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = list.substr(start, comma - start);
    if (item.starts_with('h')) {
      const auto rid = number(item.substr(1));
      if (!rid) return std::unexpected(std::string("x-bridge-runs names no held answer"));
      call.attachments.push_back(TRY(held.use(*rid)));
      start = comma + 1;
      continue;
    }
    const auto run = number(item);
    if (!run || *run > size - at) return std::unexpected(std::string("x-bridge-runs does not fit the body"));
    call.attachments.emplace_back(owner, std::span(data + at, static_cast<std::size_t>(*run)));
    at += static_cast<std::size_t>(*run);
    start = comma + 1;
  }
  if (at != size) return std::unexpected(std::string("the body is longer than its headers say"));
  // The caps, at the runs' real sizes (a held answer's own), as in the window.
  std::vector<std::uint64_t> sizes;
  for (const auto& run : call.attachments) sizes.push_back(run.size());
  if (auto too_much = quillory::commands::byte_runs_refusal(sizes)) return std::unexpected(std::move(*too_much));
  return call;
}

std::string decoded_path_part(std::string_view encoded) {
  char* decoded = g_uri_unescape_string(std::string(encoded).c_str(), nullptr);
  if (decoded == nullptr) return {};
  std::string out(decoded);
  g_free(decoded);
  return out;
}

void handle_invoke(Bridge& bridge, SoupServerMessage* msg, std::string_view encoded_name) {
  if (std::string_view(soup_server_message_get_method(msg)) != "POST") {
    send_json(msg, 405, Json{{"error", "use POST"}});
    return;
  }
  const std::string name = decoded_path_part(encoded_name);
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  const bool framed_form = type != nullptr && std::string_view(type) == "application/x-quillory-call";
  const bool plugin = name.starts_with("plugin:");
  if (!plugin && bridge.dispatcher->find(name) == nullptr) {
    send_json(msg, 404, Json{{"error", "command " + name + " not found"}});
    return;
  }
  quillory::commands::Call call{request_body(msg), {}, {}};
  if (framed_form) {
    auto framed = framed_call(msg, bridge.shell->held());
    if (!framed) {
      send_json(msg, 400, Json{{"error", framed.error()}});
      return;
    }
    call = std::move(*framed);
  }
  const char* wanted = soup_message_headers_get_one(headers, "x-bridge-answer");
  const bool hold = wanted != nullptr && std::string_view(wanted) == "hold";
  const bool wants_bytes = hold || (wanted != nullptr && std::string_view(wanted) == "bytes");

  if (plugin) {
    if (wants_bytes) {
      send_json(msg, 200, Json{{"error", "the shell's own commands answer no bytes: " + name}});
      return;
    }
    // The shell's own commands may answer later (the HTTP facility does).
    g_object_ref(msg);
    soup_server_message_pause(msg);
    bridge.shell->call(name, call.args_json, call.attachments, [msg](Reply reply) {
      // Answered on the main loop already; finish from an idle callback so
      // that a handler answering at once never unpauses before pausing ends.
      g_idle_add(finish_on_main, new PendingReply{msg, std::move(reply), nullptr});
    });
    return;
  }

  // The answer as raw bytes: kept here until it is sent.
  std::shared_ptr<quillory::util::SecretBytes> answer;
  std::shared_ptr<quillory::util::ScratchBuffer> held;
  if (hold) {
    held = std::make_shared<quillory::util::ScratchBuffer>();
    call.answer_bytes = [held](std::size_t n) -> std::expected<std::span<std::uint8_t>, std::string> {
      *held = quillory::util::ScratchBuffer::take(n);
      return held->span();
    };
  } else if (wants_bytes) {
    answer = std::make_shared<quillory::util::SecretBytes>();
    call.answer_bytes = [answer](std::size_t n) -> std::expected<std::span<std::uint8_t>, std::string> {
      *answer = quillory::util::SecretBytes::uninitialized(n);
      return answer->span();
    };
  }
  g_object_ref(msg);
  soup_server_message_pause(msg);
  bridge.dispatcher->dispatch(name, std::move(call), [msg, answer, held, holder = &bridge.shell->held()](Reply reply) {
    // Queued, never run in place: after the loop ends nobody owns the main
    // context, and the message must not be finished from a pool thread.
    g_idle_add(finish_on_main, new PendingReply{msg, std::move(reply), answer, held, holder});
  });
}

void handle_bridge_route(Bridge& bridge, SoupServerMessage* msg, std::string_view route) {
  const std::string_view method(soup_server_message_get_method(msg));
  if (route == "deep-link" && method == "POST") {
    const Json body = Json::parse(request_body(msg), nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("url") || !body["url"].is_string()) {
      send_json(msg, 400, Json{{"error", "expected {\"url\": text}"}});
      return;
    }
    bridge.shell->received_link(body["url"].get<std::string>());
    send_json(msg, 200, Json{{"ok", nullptr}});
    return;
  }
  if (route == "reset" && method == "POST") {
    bridge.shell->reset();
    send_json(msg, 200, Json{{"ok", nullptr}});
    return;
  }
  if (route == "opened" && method == "GET") {
    send_json(msg, 200, Json{{"ok", bridge.shell->opened()}});
    return;
  }
  if (route == "printed" && method == "GET") {
    send_json(msg, 200, Json{{"ok", bridge.shell->printed()}});
    return;
  }
  send_json(msg, 404, Json{{"error", "not found"}});
}

void send_text(SoupServerMessage* msg, unsigned status, const std::string& text) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

void handle_page(Bridge& bridge, SoupServerMessage* msg, std::string_view path) {
  const std::string_view method(soup_server_message_get_method(msg));
  if (method != "GET" && method != "HEAD") {
    send_json(msg, 405, Json{{"error", "pages are read with GET"}});
    return;
  }
  if (!bridge.pages) {
    send_text(msg, 404, bridge.page_problem);
    return;
  }
  const auto page = bridge.pages->lookup(path);
  if (!page) {
    send_text(msg, 404, "not found");
    return;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(page->bytes, &size));
  std::string_view body(data, size);
  // Only an HTML page is rewritten; every other file is sent as it was read.
  std::string with_script;
  if (page->content_type.starts_with("text/html")) {
    if (bridge.page_script.empty()) {
      send_text(msg, 503, bridge.page_problem);
      return;
    }
    with_script = devbridge::inject_script(std::string(body), bridge.page_script);
    body = with_script;
  }
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  // The pages carry the bridge token: never cached, never sniffed, never
  // framed by another site (the print dialog frames our own print page).
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
  soup_message_headers_replace(headers, "X-Frame-Options", "SAMEORIGIN");
  soup_message_headers_replace(headers, "Content-Security-Policy", "frame-ancestors 'self'");
  soup_server_message_set_status(msg, 200, nullptr);
  soup_server_message_set_response(msg, page->content_type.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
}

void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer user_data) {
  auto* bridge = static_cast<Bridge*>(user_data);
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);

  const char* host = soup_message_headers_get_one(headers, "Host");
  const std::string expected_host = "127.0.0.1:" + std::to_string(bridge->options.port);
  if (host == nullptr || expected_host != host) {
    send_json(msg, 403, Json{{"error", "requests must address 127.0.0.1 and this port"}});
    return;
  }

  const std::string_view route(path);
  constexpr std::string_view kInvoke = "/invoke/";
  constexpr std::string_view kBridge = "/__bridge/";
  const bool is_invoke = route.starts_with(kInvoke);
  const bool is_bridge = route.starts_with(kBridge);
  if (!is_invoke && !is_bridge) {
    handle_page(*bridge, msg, route);
    return;
  }
  if (!token_matches(bridge->options.token, soup_message_headers_get_one(headers, "x-bridge-token"))) {
    send_json(msg, 401, Json{{"error", "missing or wrong x-bridge-token"}});
    return;
  }
  if (is_invoke) handle_invoke(*bridge, msg, route.substr(kInvoke.size()));
  else handle_bridge_route(*bridge, msg, route.substr(kBridge.size()));
}

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

std::optional<unsigned> parse_port(const char* value) {
  char* end = nullptr;
  const unsigned long port = std::strtoul(value, &end, 10);
  if (*value == '\0' || *end != '\0' || port > 65535) return std::nullopt;
  return static_cast<unsigned>(port);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    if (i + 1 >= argc) return usage(argv[0]);
    const char* value = argv[++i];
    if (a == "--port" || a == "--cloud-port") {
      auto port = parse_port(value);
      if (!port) return usage(argv[0]);
      (a == "--port" ? options.port : options.cloud_port) = *port;
    } else if (a == "--token") {
      options.token = value;
    } else if (a == "--keystore") {
      options.keystore = value;
      if (options.keystore != "memory" && options.keystore != "secret-service") return usage(argv[0]);
    } else if (a == "--pages") {
      options.pages = fs::path(value);
    } else if (a == "--deep-link") {
      options.deep_links.emplace_back(value);
    } else if (a == "--http-idle-seconds") {
      unsigned seconds = 0;
      const char* end = value + std::strlen(value);
      const auto [stop, ec] = std::from_chars(value, end, seconds);
      if (ec != std::errc() || stop != end || seconds == 0) return usage(argv[0]);
      options.http_idle_limit = std::chrono::seconds(seconds);
    } else {
      return usage(argv[0]);
    }
  }
  if (options.token.empty()) options.token = random_token();

  const auto roots = repository_candidates(argv[0]);
  Bridge bridge;
  if (options.pages) {
    std::error_code ec;
    if (!fs::is_regular_file(*options.pages / "index.html", ec)) {
      std::cerr << "quillory-devbridge: " << options.pages->string() << " holds no index.html\n";
      return 1;
    }
    bridge.pages.emplace(*options.pages);
  } else if (auto found = find_in_repository(roots, "web/dist/index.html")) {
    bridge.pages.emplace(found->parent_path());
  } else {
    bridge.page_problem = "no built pages: run `npm run build` in web/ or start the bridge with --pages DIR";
  }

  // The window's interface script and grants, from the source tree, so the
  // pages meet the very object and permissions of the window, and the page
  // stand-in for what runs in the window's web process.
  const auto script_file = find_in_repository(roots, "src/app/bridge.js");
  const auto standin_file = find_in_repository(roots, "tools/devbridge/page_standin.js");
  const auto grants_file = find_in_repository(roots, "config/grants.json");
  const auto script = script_file ? devbridge::read_file(*script_file) : std::nullopt;
  const auto standin = standin_file ? devbridge::read_file(*standin_file) : std::nullopt;
  const auto grants_text = grants_file ? devbridge::read_file(*grants_file) : std::nullopt;
  if (!grants_text) {
    std::cerr << "quillory-devbridge: the window's grants (config/grants.json) were not found next to this program\n";
    return 1;
  }
  // The window's configuration as its build wrote it: the program's name,
  // version and identifier that the shell's app commands answer.
  const auto app_text = devbridge::read_file(QUILLORY_APP_CONFIG_FILE);
  if (!app_text) {
    std::cerr << "quillory-devbridge: the window's configuration (" QUILLORY_APP_CONFIG_FILE ") was not found\n";
    return 1;
  }
  auto config = quillory::app::build_app_config(*app_text, *grants_text, QUILLORY_VERSION);
  if (!config) {
    std::cerr << "quillory-devbridge: " << config.error() << "\n";
    return 1;
  }
  if (!script || !standin) {
    bridge.page_problem = "the window's interface script (src/app/bridge.js) or the page stand-in "
                          "(tools/devbridge/page_standin.js) were not found next to this program";
    if (bridge.pages) std::cerr << "quillory-devbridge: " << bridge.page_problem << "; pages are not served\n";
  } else if (!devbridge::fits_inline_script(*script) || !devbridge::fits_inline_script(*standin)) {
    bridge.page_problem = "src/app/bridge.js or tools/devbridge/page_standin.js cannot be placed inline in a page";
    std::cerr << "quillory-devbridge: " << bridge.page_problem << "\n";
  } else {
    bridge.page_script = devbridge::page_script(options.token, *script, *standin, kPageScheme);
  }

  // Pages opened through the bridge are under test: what they ask the
  // desktop to open is recorded, not opened.
  std::unique_ptr<quillory::keychain::Keystore> keystore;
  if (options.keystore == "memory") {
    keystore = std::make_unique<quillory::keychain::MemoryKeystore>();
  } else {
    keystore = std::make_unique<quillory::keychain::LibsecretKeystore>();
  }
  // No dialog host: the bridge has no fingerprint prompt, so biometrics
  // answer "not available" here.
  auto clock = std::make_unique<quillory::platform::SystemClock>();
  auto biometric = std::make_unique<quillory::security::LinuxBiometric>(*clock);
  quillory::commands::CoreServices services(std::move(keystore), std::move(biometric),
                                            std::make_unique<quillory::platform::RecordingOpener>(),
                                            std::make_unique<quillory::paths::SystemAppPathsResolver>(),
                                            std::move(clock));
  auto shell = devbridge::BridgeShell::create(std::move(*config), options.cloud_port, options.deep_links,
                                              options.http_idle_limit);
  if (!shell) {
    std::cerr << "quillory-devbridge: " << shell.error() << "\n";
    return 1;
  }
  bridge.options = options;
  bridge.dispatcher = &services.dispatcher();
  bridge.shell = shell->get();

  SoupServer* server = soup_server_new("server-header", "quillory-devbridge", nullptr);
  soup_server_add_handler(server, nullptr, handle, &bridge, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, options.port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::cerr << "quillory-devbridge: cannot listen on 127.0.0.1:" << options.port << ": " << error->message
              << "\n";
    g_error_free(error);
    return 1;
  }
  if (options.port == 0) {
    GSList* uris = soup_server_get_uris(server);
    if (uris != nullptr) options.port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    bridge.options.port = options.port;
  }
  std::printf("quillory-devbridge listening on http://127.0.0.1:%u\ntoken %s\n", options.port,
              options.token.c_str());
  if (bridge.pages && !bridge.page_script.empty()) {
    std::printf("pages from %s\n", bridge.pages->root().string().c_str());
  } else {
    std::printf("pages not served: %s\n", bridge.page_problem.c_str());
  }
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, quit_loop, loop);
  g_unix_signal_add(SIGTERM, quit_loop, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_object_unref(server);
  return 0;
}
