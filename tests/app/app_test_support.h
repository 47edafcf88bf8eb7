// Helpers for the window program's component tests: a temporary folder, a
// local HTTP server on the default main context, running the main loop until
// something has happened, and the minisign tool.
#pragma once

#include <glib.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/plugin_host.h"

namespace quillory::apptest {

namespace fs = std::filesystem;

// Gives component tests real files, a real HTTP server and real signatures without threads of
// their own. The server's handler and its timers run on the default main context, so a test must
// keep that loop turning, usually through run_until, or no request is answered. Answer joins the
// two: its sink stores a command's reply and its wait turns the loop until the reply is there.
// Routes are set before the request that needs them, and the requests seen can be read afterwards.
// Key pairs and signatures come from running an external tool through the shell.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "quillory-app-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken away rights on the folder; without owner access its contents could not
    // be removed. The error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, possibly while the other is still in use.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Opens at the end so that tellg() gives the size, then rewinds to read. A file that cannot be
// opened gives an empty string, the same as an empty file.
inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string out(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  return out;
}

// Replaces existing content. The parent folder must already exist, and a failed write is not
// reported.
inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Iterates the default main context until `done` holds or the time is up.
inline bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds gives true even with a
  // limit of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // FALSE means don't block: with nothing to dispatch the call returns at once, and the deadline
    // is still checked.
    g_main_context_iteration(nullptr, FALSE);
    // The pause of one millisecond keeps the wait from spinning at full speed; it is skipped once
    // the condition holds.
    if (!done()) g_usleep(1000);
  }
  return true;
}

// A plugin command's answer, waited for on the main loop.
struct Answer {
  std::optional<app::Reply> reply;
  // The callback holds a pointer to this Answer, which must therefore stay in place and alive
  // until the reply has come. A second reply would overwrite the first.
  app::PluginReply sink() {
    return [this](app::Reply r) { reply = std::move(r); };
  }
  // False means that no reply came within run_until's default ten seconds.
  bool wait() {
    return run_until([this] { return reply.has_value(); });
  }
};

// A small HTTP server on 127.0.0.1 (any free port), answering from a table
// of routes and recording the requests it saw.
class LocalServer {
 public:
  struct Route {
    // Every argument has a default because held() and `routes_[path]` in route() need to construct
    // a Route from nothing.
    Route(unsigned status = 200, std::string body = {}, std::string content_type = "application/octet-stream",
          std::string location = {}, std::map<std::string, std::string> headers = {})
        : status(status),
          body(std::move(body)),
          content_type(std::move(content_type)),
          location(std::move(location)),
          headers(std::move(headers)) {}
    unsigned status;
    std::string body;
    std::string content_type;
    std::string location;  // for redirects
    std::map<std::string, std::string> headers;
    // Held: never answered. Trickled: the body goes out in `pieces` chunks,
    // one every `every`.
    bool hold = false;
    int pieces = 1;
    std::chrono::milliseconds every{0};

    static Route held() {
      Route r;
      r.hold = true;
      return r;
    }
    // Changes a copy, so the route it is called on stays as it was. A count of 1 is answered in
    // the ordinary way, without chunks or delay.
    Route trickled(int count, std::chrono::milliseconds gap) const {
      Route r = *this;
      r.pieces = count;
      r.every = gap;
      return r;
    }
  };
  struct Seen {
    std::string method;
    std::string path;
    // Names are stored in lower case; when a header is repeated, the last value stays.
    std::map<std::string, std::string> headers;
    std::string body;
  };

  LocalServer() {
    server_ = soup_server_new(nullptr, nullptr);
    // The null path makes this the handler for all paths. It receives a raw `this`, which is why
    // the server cannot be copied.
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free port. On failure the test is marked failed and port_
    // stays 0.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << "cannot listen: " << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the URIs in it, so both are freed once the port is read.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LocalServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Setting a path again replaces its route for later requests.
  void route(const std::string& path, Route r) { routes_[path] = std::move(r); }
  // A reference to the live list, which grows while the main loop runs; copy an entry to keep it
  // across further requests.
  const std::vector<Seen>& seen() const { return seen_; }

 private:
  // Records the request before looking up its route, so unknown paths and held requests show up in
  // seen() too. The route is matched on the path alone, whatever the method.
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
    auto* server = static_cast<LocalServer*>(self);
    Seen seen{soup_server_message_get_method(msg), path, {}, {}};
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(msg));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      gchar* lower = g_ascii_strdown(name, -1);
      seen.headers[lower] = value;
      g_free(lower);
    }
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    // Copies by length, so a binary body with zero bytes stays whole.
    if (body->length > 0) seen.body.assign(body->data, body->length);
    server->seen_.push_back(seen);
    const auto it = server->routes_.find(path);
    if (it == server->routes_.end()) {
      soup_server_message_set_status(msg, 404, nullptr);
      return;
    }
    const Route& r = it->second;
    if (r.hold) {
      // Returning without pausing would let the server send a response; paused, the client waits
      // until it gives up or the server goes away.
      soup_server_message_pause(msg);
      return;
    }
    soup_server_message_set_status(msg, r.status, nullptr);
    // Leaves before the lines below, so a trickled response carries neither Location, nor x-test,
    // nor the route's own headers.
    if (r.pieces > 1) return trickle(msg, r);
    if (!r.location.empty()) {
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Location", r.location.c_str());
    }
    // A 204 response has no body by definition, so none is set.
    if (r.status != 204) {
      soup_server_message_set_response(msg, r.content_type.c_str(), SOUP_MEMORY_COPY, r.body.data(), r.body.size());
    }
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "x-test", "yes");
    // Appended rather than replaced, so a route header does not remove one of the same name set
    // above.
    for (const auto& [name, value] : r.headers) {
      soup_message_headers_append(soup_server_message_get_response_headers(msg), name.c_str(), value.c_str());
    }
  }

  // Sends the body in pieces, one every `r.every`, with chunked encoding.
  static void trickle(SoupServerMessage* msg, const Route& r) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, r.content_type.c_str(), nullptr);
    // Outlives this call: it keeps a reference to the message and its own copies of the pieces, so
    // changing the route meanwhile does no harm.
    struct Trickle {
      SoupServerMessage* msg;
      std::vector<std::string> pieces;
      std::size_t next = 0;
    };
    auto* t = new Trickle{SOUP_SERVER_MESSAGE(g_object_ref(msg)), {}, 0};
    // Rounds up, so there are never more pieces than asked for, though there may be fewer. Ten
    // bytes in 4 pieces give a size of 3 and pieces of 3, 3, 3 and 1; in 6 pieces they give a size
    // of 2 and only five pieces. An empty body gives size 0, but then the loop does not run.
    const std::size_t size = (r.body.size() + static_cast<std::size_t>(r.pieces) - 1) / static_cast<std::size_t>(r.pieces);
    for (std::size_t at = 0; at < r.body.size(); at += size) t->pieces.push_back(r.body.substr(at, size));
    // Holds the response back until the first tick has put something in the body.
    soup_server_message_pause(msg);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(r.every.count()),
        [](gpointer data) -> gboolean {
          auto* t = static_cast<Trickle*>(data);
          SoupMessageBody* body = soup_server_message_get_response_body(t->msg);
          // The end takes a tick of its own after the last piece: four pieces at 50 ms go out at
          // about 50, 100, 150 and 200 ms, and the body completes at about 250.
          const bool last = t->next == t->pieces.size();
          if (last) {
            soup_message_body_complete(body);
          } else {
            const std::string& piece = t->pieces[t->next++];
            soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
          }
          // Needed after each change to the body, so that the new chunk or the end is written out.
          soup_server_message_unpause(t->msg);
          return last ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        t,
        [](gpointer data) {
          // GLib calls this when the timer source is removed, which makes it the one place that
          // drops the message reference and frees the state.
          auto* t = static_cast<Trickle*>(data);
          g_object_unref(t->msg);
          delete t;
        });
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::string, Route> routes_;
  std::vector<Seen> seen_;
};

// Runs a command line; its exit status.
inline int run_command_line(const std::string& command) { return std::system(command.c_str()); }

// A minisign key pair made with the minisign tool (no password).
struct MinisignKeys {
  fs::path public_file;
  fs::path secret_file;

  // Passes -W so that the tool asks for no password, which would stall an unattended run. The
  // quotes keep paths with spaces whole. If the tool fails, the test is marked failed but the
  // paths are still returned, without usable files behind them.
  static MinisignKeys make(const fs::path& dir, const std::string& name) {
    MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key")};
    const int status = run_command_line("minisign -G -W -p '" + keys.public_file.string() + "' -s '" +
                                        keys.secret_file.string() + "' >/dev/null 2>&1");
    EXPECT_EQ(status, 0) << "minisign is needed for these tests (Debian package minisign)";
    return keys;
  }
  // Signs `file`; `legacy` uses the non-prehashed "Ed" algorithm. The text
  // of the signature file.
  std::string sign(const fs::path& file, bool legacy = false) const {
    // The signature is written beside the signed file, with .minisig added to the full name.
    const fs::path sig = file.string() + ".minisig";
    const int status = run_command_line(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" +
                                        secret_file.string() + "' -m '" + file.string() + "' -x '" + sig.string() +
                                        "' -t 'test release' >/dev/null 2>&1");
    EXPECT_EQ(status, 0) << "minisign could not sign " << file;
    // Empty if signing failed and left no file.
    return read_file(sig);
  }
  std::string public_text() const { return read_file(public_file); }
};

}  // namespace quillory::apptest
