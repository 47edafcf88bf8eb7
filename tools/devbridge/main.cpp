// quillory-devbridge: the real command table over HTTP on 127.0.0.1, so a
// browser (or a test) can drive the native core without the window.
//
//   POST /invoke/<command>   body: the JSON arguments object
//     200 {"ok": value} | 200 {"error": "text"} | 404 for an unknown command
//
// Every request must carry the header x-bridge-token with the token printed
// at start (or given with --token), and a Host header naming 127.0.0.1 and
// the bridge's port, so a page on another origin cannot reach it through
// DNS rebinding. Sync commands run one at a time on the main-loop thread, as
// in the window; async commands run on the task pool.
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "commands/core_services.h"
#include "keychain/libsecret_keystore.h"
#include "keychain/memory_keystore.h"
#include "security/biometric_linux.h"
#include "util/hex.h"
#include "util/secret_bytes.h"

namespace {

using quillory::commands::Json;
using quillory::commands::Reply;

struct Options {
  unsigned port = 4010;
  std::string token;
  std::string keystore = "memory";
};

int usage(const char* argv0) {
  std::cerr << "usage: " << argv0 << " [--port N] [--token TEXT] [--keystore memory|secret-service]\n";
  return 2;
}

std::string random_token() {
  std::array<std::uint8_t, 24> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) std::abort();
  return quillory::util::hex_encode(bytes);
}

struct Bridge {
  Options options;
  quillory::commands::Dispatcher* dispatcher = nullptr;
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
  return g.size() == expected.size() && CRYPTO_memcmp(g.data(), expected.data(), g.size()) == 0;
}

// Finishes a paused request from the main-loop thread.
struct PendingReply {
  SoupServerMessage* msg;
  Reply reply;
};

gboolean finish_on_main(gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  send_json(pending->msg, 200, reply_body(pending->reply));
  soup_server_message_unpause(pending->msg);
  g_object_unref(pending->msg);
  delete pending;
  return G_SOURCE_REMOVE;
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
  if (!token_matches(bridge->options.token, soup_message_headers_get_one(headers, "x-bridge-token"))) {
    send_json(msg, 401, Json{{"error", "missing or wrong x-bridge-token"}});
    return;
  }

  const std::string_view route(path);
  constexpr std::string_view kInvoke = "/invoke/";
  if (!route.starts_with(kInvoke)) {
    send_json(msg, 404, Json{{"error", "not found"}});
    return;
  }
  if (std::string_view(soup_server_message_get_method(msg)) != "POST") {
    send_json(msg, 405, Json{{"error", "use POST"}});
    return;
  }
  const std::string name(route.substr(kInvoke.size()));
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  std::string args = body->length > 0 ? std::string(body->data, body->length) : std::string("{}");

  const quillory::commands::Command* command = bridge->dispatcher->find(name);
  if (command == nullptr) {
    send_json(msg, 404, Json{{"error", "command " + name + " not found"}});
    return;
  }
  if (command->kind == quillory::commands::CommandKind::Sync) {
    std::optional<Reply> reply;
    bridge->dispatcher->dispatch(name, std::move(args), [&reply](Reply r) { reply = std::move(r); });
    send_json(msg, 200, reply_body(*reply));
    return;
  }
  // An async command answers later from the pool: hold the request until then.
  g_object_ref(msg);
  soup_server_message_pause(msg);
  bridge->dispatcher->dispatch(name, std::move(args), [msg](Reply reply) {
    g_main_context_invoke(nullptr, finish_on_main, new PendingReply{msg, std::move(reply)});
  });
}

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    if (i + 1 >= argc) return usage(argv[0]);
    const char* value = argv[++i];
    if (a == "--port") {
      char* end = nullptr;
      const unsigned long port = std::strtoul(value, &end, 10);
      if (*end != '\0' || port > 65535) return usage(argv[0]);
      options.port = static_cast<unsigned>(port);
    } else if (a == "--token") {
      options.token = value;
    } else if (a == "--keystore") {
      options.keystore = value;
      if (options.keystore != "memory" && options.keystore != "secret-service") return usage(argv[0]);
    } else {
      return usage(argv[0]);
    }
  }
  if (options.token.empty()) options.token = random_token();

  // Pages opened through the bridge are under test: what they ask the
  // desktop to open is recorded, not opened.
  std::unique_ptr<quillory::keychain::Keystore> keystore;
  if (options.keystore == "memory") {
    keystore = std::make_unique<quillory::keychain::MemoryKeystore>();
  } else {
    keystore = std::make_unique<quillory::keychain::LibsecretKeystore>();
  }
  quillory::commands::CoreServices services(std::move(keystore),
                                            std::make_unique<quillory::security::LinuxBiometric>(),
                                            std::make_unique<quillory::platform::RecordingOpener>());
  Bridge bridge{options, &services.dispatcher()};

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
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, quit_loop, loop);
  g_unix_signal_add(SIGTERM, quit_loop, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_object_unref(server);
  return 0;
}
