// The shell's own commands ("plugin:<facility>|<command>") as the devbridge
// answers them for a page under test: the same grants and the same
// argument and reply shapes as the window, with the desktop left alone.
//
//   deep-link|get_current   the links the bridge was started with, or the
//                           last one a test delivered; null when none
//   http|fetch, fetch_send, fetch_read_body, fetch_cancel
//                           proxied with libsoup, to the loopback devcloud
//                           only (localhost, 127.0.0.1 or ::1 at its port)
//   shell|open              recorded, not opened
//   updater|check           no update (null)
//   webview|print           counted, nothing printed
//   resources|close, app|name, app|version, app|identifier
//
// Every handler answers exactly once through its reply, on the main-loop
// thread. Header-only: the devbridge is one translation unit.
#pragma once

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/base64.h"

namespace devbridge {

using Json = nlohmann::json;
using PluginResult = std::expected<Json, std::string>;
using PluginReply = std::function<void(PluginResult)>;

// ---- arguments --------------------------------------------------------------

[[nodiscard]] inline std::expected<std::string, std::string> text_arg(const Json& args, const char* key,
                                                                      std::string_view command) {
  // Returns the failure as text that callers hand straight to the page. A missing key and a value
  // of another type, null included, give the same error, so optional arguments have to be tested
  // before this is called.
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: expected a text");
  }
  return it->get<std::string>();
}

// Takes only a JSON number stored as unsigned: 7 passes, while -1, 7.0 and "7" are refused with
// the same error as a missing key.
[[nodiscard]] inline std::expected<std::uint64_t, std::string> id_arg(const Json& args, const char* key,
                                                                      std::string_view command) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_number_unsigned()) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: expected a resource id");
  }
  return it->get<std::uint64_t>();
}

// ---- grants -------------------------------------------------------------------

// The granted shell commands of the window, read from config/grants.json.
[[nodiscard]] inline std::expected<std::set<std::string>, std::string> load_grants(const std::string& text) {
  // With exceptions turned off, malformed JSON comes back as a discarded value, so it is refused
  // by the check below together with a document of the wrong shape.
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("granted") || !doc["granted"].is_object()) {
    return std::unexpected("the grants file is not the expected JSON object");
  }
  // Each grant is stored under the full name that a page calls: {"granted": {"http": ["fetch"]}}
  // yields "plugin:http|fetch". Duplicates collapse in the set, and a single malformed entry
  // rejects the whole document instead of being skipped.
  std::set<std::string> granted;
  for (const auto& [facility, commands] : doc["granted"].items()) {
    if (!commands.is_array()) return std::unexpected("the grants of " + facility + " are not a list");
    for (const auto& command : commands) {
      if (!command.is_string()) return std::unexpected("a grant of " + facility + " is not a text");
      granted.insert("plugin:" + facility + "|" + command.get<std::string>());
    }
  }
  return granted;
}

// ---- HTTP proxy ------------------------------------------------------------------

inline bool is_transport_header(std::string name) {
  // The name is taken by value so it can be lowered in place, which makes "Content-Length" and
  // "content-length" match alike. The cast to unsigned char is needed because tolower is undefined
  // for negative values.
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "host" || name == "content-length" || name == "transfer-encoding" || name == "connection";
}

// Carries out page requests in steps joined by an id: fetch starts the transfer and answers with
// the id, fetch_send waits for status and headers, and fetch_read_body waits for the body and
// retires the id. The table holds a request until its body is delivered or it is closed; calls
// that arrive before the response are parked as waiters on the request.
class HttpProxy {
 public:
  // The timeout is in seconds. The u suffix matters, as the property is an unsigned int read
  // through variable arguments, where no conversion takes place.
  explicit HttpProxy(unsigned cloud_port)
      : cloud_port_(cloud_port), session_(soup_session_new_with_options("timeout", 60u, nullptr)) {}
  ~HttpProxy() {
    for (auto& [rid, request] : requests_) g_cancellable_cancel(request->cancellable);
    soup_session_abort(session_);
    g_object_unref(session_);
  }
  // Copying is ruled out because the session is an owned raw reference, which two copies would
  // both release, and because waiting body readers hold a pointer to this object.
  HttpProxy(const HttpProxy&) = delete;
  HttpProxy& operator=(const HttpProxy&) = delete;

  // Only the devcloud: plain or TLS HTTP to a loopback name at its port.
  bool allows(const std::string& url) const {
    GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (uri == nullptr) return false;
    // Scheme and host are copied into strings because the pointers belong to the GUri, which is
    // released a few lines below.
    const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    int port = g_uri_get_port(uri);
    const bool has_user = g_uri_get_userinfo(uri) != nullptr;
    g_uri_unref(uri);
    std::ranges::transform(host, host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    if (port < 0) port = scheme == "https" ? 443 : 80;
    const bool loopback = host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
    return loopback && !has_user && static_cast<unsigned>(port) == cloud_port_;
  }

  // Checks the arguments, builds the message and starts the transfer. Until the message is handed
  // to a Request, this method owns the reference, so each refusal after its creation has to
  // release it before replying.
  void fetch(const Json& args, PluginReply reply) {
    constexpr const char* kCommand = "plugin:http|fetch";
    auto url = text_arg(args, "url", kCommand);
    if (!url) return reply(std::unexpected(url.error()));
    if (!allows(*url)) return reply(std::unexpected("url not allowed by the HTTP allow-list: " + *url));
    std::string method = "GET";
    if (const auto it = args.find("method"); it != args.end() && !it->is_null()) {
      if (!it->is_string() || it->get<std::string>().empty()) {
        return reply(std::unexpected("invalid args `method` for command `plugin:http|fetch`: not an HTTP method"));
      }
      method = it->get<std::string>();
    }
    SoupMessage* message = soup_message_new(method.c_str(), url->c_str());
    if (message == nullptr) return reply(std::unexpected("cannot make a request for " + *url));
    // Redirects are handed to the page as they are: the proxy never leaves the devcloud.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);

    // The headers stay owned by the message and must not be released here.
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    if (const auto it = args.find("headers"); it != args.end() && !it->is_null()) {
      if (!it->is_array()) {
        g_object_unref(message);
        return reply(std::unexpected("invalid args `headers` for command `plugin:http|fetch`: expected a list"));
      }
      for (const auto& pair : *it) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
          g_object_unref(message);
          return reply(std::unexpected("invalid args `headers` for command `plugin:http|fetch`: bad header"));
        }
        const std::string name = pair[0].get<std::string>();
        const std::string value = pair[1].get<std::string>();
        // A line break inside a value would end the header line and let the remainder be read as
        // further headers, so the whole request is refused.
        if (value.find_first_of("\r\n") != std::string::npos) {
          g_object_unref(message);
          return reply(std::unexpected("invalid args `headers` for command `plugin:http|fetch`: bad header"));
        }
        // Transport headers are dropped silently, since libsoup sets them from the address and the
        // body it really sends. Appending, rather than replacing, keeps a name that the page lists
        // twice.
        if (!is_transport_header(name)) soup_message_headers_append(headers, name.c_str(), value.c_str());
      }
    }
    if (const auto it = args.find("body"); it != args.end() && !it->is_null()) {
      // Starts out as an error, so a body that is not a string takes the same refusal path as
      // base64 that fails to decode.
      std::expected<std::vector<std::uint8_t>, std::string> bytes = std::unexpected(std::string("expected base64 text"));
      if (it->is_string()) bytes = quillory::util::base64_decode(it->get<std::string>());
      if (!bytes) {
        g_object_unref(message);
        return reply(std::unexpected("invalid args `body` for command `plugin:http|fetch`: " + bytes.error()));
      }
      // The bytes are copied, and the message takes its own reference, so both the decoded vector
      // and this reference can go. No content type is passed; the call adds none of its own to the
      // page's headers.
      GBytes* body = g_bytes_new(bytes->data(), bytes->size());
      soup_message_set_request_body_from_bytes(message, nullptr, body);
      g_bytes_unref(body);
    }

    auto request = std::make_shared<Request>();
    // Ids start at 1 and are not handed out again, so a late call with a retired id finds nothing
    // instead of reaching a newer request.
    request->rid = next_rid_++;
    request->message = message;
    requests_[request->rid] = request;
    // The callback data is a shared_ptr on the heap, which on_read takes over and deletes. It
    // keeps the Request, and with it the message, alive while the transfer runs, even if close has
    // already removed it from the table.
    soup_session_send_and_read_async(session_, message, G_PRIORITY_DEFAULT, request->cancellable, on_read,
                                     new std::shared_ptr<Request>(request));
    // Answers with the id while the transfer is still under way; network errors therefore show up
    // in fetch_send or fetch_read_body, not here.
    reply(Json(request->rid));
  }

  void fetch_send(const Json& args, PluginReply reply) {
    auto request = find(args, "plugin:http|fetch_send", reply);
    if (!request) return;
    // Parking the reply first and then settling covers both orders: a finished request answers at
    // once, an unfinished one when it completes. The request stays in the table, so the body can
    // still be read afterwards.
    request->head_waiters.push_back(std::move(reply));
    request->settle();
  }

  void fetch_read_body(const Json& args, PluginReply reply) {
    auto request = find(args, "plugin:http|fetch_read_body", reply);
    if (!request) return;
    const std::uint64_t rid = request->rid;
    // The id is retired before the reply runs, on failure as well as success, so a later read gets
    // "no HTTP request with id". The lambda captures the id rather than the request, as a
    // shared_ptr stored in the request's own waiter list would keep it alive in a cycle.
    request->body_waiters.push_back([this, rid, reply = std::move(reply)](PluginResult body) {
      requests_.erase(rid);
      reply(std::move(body));
    });
    request->settle();
  }

  void fetch_cancel(const Json& args, PluginReply reply) {
    auto rid = id_arg(args, "rid", "plugin:http|fetch_cancel");
    if (!rid) return reply(std::unexpected(rid.error()));
    // The result is ignored: cancelling an id that is unknown or already finished is answered with
    // null as well.
    close(*rid);
    reply(Json(nullptr));
  }

  bool close(std::uint64_t rid) {
    const auto it = requests_.find(rid);
    if (it == requests_.end()) return false;
    // This copy keeps the request alive once the table entry is erased. Waiters are failed right
    // here, without waiting for libsoup; when on_read runs later it finds done set and changes
    // nothing.
    auto request = it->second;
    requests_.erase(it);
    g_cancellable_cancel(request->cancellable);
    request->fail("the request was cancelled");
    return true;
  }

 private:
  // One transfer and the replies waiting on it. It owns a reference to the message and one to the
  // cancellable, both released in the destructor. The first of succeed and fail to arrive decides
  // the outcome; later ones are ignored.
  struct Request {
    std::uint64_t rid = 0;
    SoupMessage* message = nullptr;
    GCancellable* cancellable = g_cancellable_new();
    bool done = false;
    Json head;
    std::string body;
    // Set only when the request failed; settle uses it to choose between the error and the
    // response, so head and body count only while it is empty.
    std::optional<std::string> failure;
    std::vector<PluginReply> head_waiters;
    std::vector<PluginReply> body_waiters;

    ~Request() {
      if (message != nullptr) g_object_unref(message);
      g_object_unref(cancellable);
    }

    void succeed(Json response_head, std::string response_body) {
      if (done) return;
      done = true;
      head = std::move(response_head);
      body = std::move(response_body);
      settle();
    }

    void fail(std::string text) {
      if (done) return;
      done = true;
      failure = std::move(text);
      settle();
    }

    void settle() {
      if (!done) return;
      // The list is swapped out before the replies run, so each waiter is answered once even if a
      // reply calls back into settle or adds another waiter. Head waiters go before body waiters.
      for (auto& waiter : std::exchange(head_waiters, {})) {
        if (failure) waiter(std::unexpected(*failure));
        else waiter(head);
      }
      for (auto& waiter : std::exchange(body_waiters, {})) {
        if (failure) waiter(std::unexpected(*failure));
        else waiter(Json(quillory::util::base64_encode(body)));
      }
    }
  };

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the heap pointer made in fetch, so it is freed on every return path.
    std::unique_ptr<std::shared_ptr<Request>> holder(static_cast<std::shared_ptr<Request>*>(data));
    std::shared_ptr<Request> request = *holder;
    GError* error = nullptr;
    GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    // No bytes means the transfer itself failed or was cancelled. An HTTP error such as 404 still
    // has bytes and goes on to succeed with its status.
    if (bytes == nullptr) {
      std::string text = error != nullptr ? error->message : "unknown error";
      if (error != nullptr) g_error_free(error);
      return request->fail("error sending request: " + text);
    }
    gsize size = 0;
    const auto* data_ptr = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty body may come with a null data pointer, which std::string must not be given; the
    // empty literal with size 0 stands in for it.
    std::string body(data_ptr != nullptr ? data_ptr : "", size);
    g_bytes_unref(bytes);

    Json head;
    head["status"] = soup_message_get_status(request->message);
    const char* reason = soup_message_get_reason_phrase(request->message);
    head["statusText"] = reason != nullptr ? reason : "";
    gchar* url = g_uri_to_string(soup_message_get_uri(request->message));
    head["url"] = url != nullptr ? url : "";
    g_free(url);
    // Headers are a list of name and value pairs, not an object, so repeated names such as
    // Set-Cookie each survive.
    Json headers = Json::array();
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_message_get_response_headers(request->message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) headers.push_back(Json::array({name, value}));
    head["headers"] = std::move(headers);
    head["rid"] = request->rid;
    request->succeed(std::move(head), std::move(body));
  }

  // Answers the reply itself when it returns null, so callers must then return without replying.
  // On success the reply is untouched and the caller can still move it.
  std::shared_ptr<Request> find(const Json& args, const char* command, PluginReply& reply) {
    auto rid = id_arg(args, "rid", command);
    if (!rid) {
      reply(std::unexpected(rid.error()));
      return nullptr;
    }
    const auto it = requests_.find(*rid);
    if (it == requests_.end()) {
      reply(std::unexpected("no HTTP request with id " + std::to_string(*rid)));
      return nullptr;
    }
    return it->second;
  }

  unsigned cloud_port_;
  SoupSession* session_;
  std::uint64_t next_rid_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Request>> requests_;
};

// ---- the command host ----------------------------------------------------------------

inline bool is_openable_link(std::string_view address) {
  // Control characters are refused anywhere in the address. The cast keeps UTF-8 bytes from 0x80
  // up from counting as negative, and so as below 0x20.
  if (std::ranges::any_of(address, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return false;
  }
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(address.substr(0, colon));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string_view rest = address.substr(colon + 1);
  if (scheme == "http" || scheme == "https") return rest.starts_with("//") && rest.size() > 2;
  if (scheme == "mailto" || scheme == "tel") return !rest.empty() && rest.find(' ') == std::string_view::npos;
  return false;
}

// Dispatches page commands by full name and records what a test wants to look at afterwards. HTTP
// work goes to the proxy, which may hold the reply until a response arrives; the other commands
// are answered before call returns.
class ShellPlugins {
 public:
  ShellPlugins(std::set<std::string> granted, unsigned cloud_port, std::vector<std::string> start_links)
      : granted_(std::move(granted)), http_(cloud_port), deep_links_(std::move(start_links)) {}

  // Runs a shell command for the page; `reply` is called exactly once.
  void call(const std::string& name, const std::string& args_text, PluginReply reply) {
    // The grant is tested before the arguments are parsed or the name is looked up, so an
    // ungranted command gets this error whether or not it exists.
    if (!granted_.contains(name)) return reply(std::unexpected("Command " + name + " not allowed by ACL"));
    // Empty text counts as an empty object, so commands without arguments can be called with none.
    Json args = Json::parse(args_text.empty() ? "{}" : args_text, nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
      return reply(std::unexpected("invalid args for command `" + name + "`: expected a JSON object"));
    }
    if (name == "plugin:deep-link|get_current") return reply(current_links());
    if (name == "plugin:http|fetch") return http_.fetch(args, std::move(reply));
    if (name == "plugin:http|fetch_send") return http_.fetch_send(args, std::move(reply));
    if (name == "plugin:http|fetch_read_body") return http_.fetch_read_body(args, std::move(reply));
    if (name == "plugin:http|fetch_cancel") return http_.fetch_cancel(args, std::move(reply));
    if (name == "plugin:shell|open") {
      auto path = text_arg(args, "path", name);
      if (!path) return reply(std::unexpected(path.error()));
      // An explicit null for "with" is treated like a missing one; any other value is refused
      // before the address is examined.
      if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
        return reply(std::unexpected("plugin:shell|open: choosing the program to open with is not allowed"));
      }
      if (!is_openable_link(*path)) {
        return reply(std::unexpected("only web, mail and telephone addresses can be opened: " + *path));
      }
      opened_.push_back(*path);
      return reply(Json(nullptr));
    }
    if (name == "plugin:updater|check") return reply(Json(nullptr));
    if (name == "plugin:webview|print") {
      ++printed_;
      return reply(Json(nullptr));
    }
    if (name == "plugin:resources|close") {
      auto rid = id_arg(args, "rid", name);
      if (!rid) return reply(std::unexpected(rid.error()));
      // Closing an id that is not in the table still answers null, so a page may close a request
      // whose body it has already read.
      http_.close(*rid);
      return reply(Json(nullptr));
    }
    if (name == "plugin:event|listen") {
      auto handler = id_arg(args, "handler", name);
      if (!handler) return reply(std::unexpected(handler.error()));
      // The page's handler id is echoed back as the result and nothing is stored, which is why
      // unlisten and the emits below have nothing to do.
      return reply(Json(*handler));
    }
    if (name == "plugin:event|unlisten" || name == "plugin:event|emit" || name == "plugin:event|emit_to") {
      return reply(Json(nullptr));
    }
    if (name == "plugin:app|name") return reply(Json("Quillory"));
    if (name == "plugin:app|version") return reply(Json(QUILLORY_VERSION));
    if (name == "plugin:app|identifier") return reply(Json("com.quillory.app"));
    // Reached by a command that is granted but has no branch above, which sets it apart from the
    // ACL error.
    reply(std::unexpected("Command " + name + " is not available in quillory-devbridge"));
  }

  Json current_links() const {
    // No links gives null, not an empty list.
    if (deep_links_.empty()) return Json(nullptr);
    return Json(deep_links_);
  }
  // Replaces the start links or the previous link instead of adding to them, so get_current then
  // returns a list of one.
  void received_link(const std::string& link) { deep_links_ = {link}; }
  // Clears links and records only; HTTP requests under way and the grants are left as they are.
  void reset() {
    deep_links_.clear();
    opened_.clear();
    printed_ = 0;
  }
  const std::vector<std::string>& opened() const { return opened_; }
  unsigned printed() const { return printed_; }

 private:
  std::set<std::string> granted_;
  HttpProxy http_;
  std::vector<std::string> deep_links_;
  std::vector<std::string> opened_;
  unsigned printed_ = 0;
};

}  // namespace devbridge
