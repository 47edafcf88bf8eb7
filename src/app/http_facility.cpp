/*
 * Carries out HTTP requests for the page with libsoup, limited to addresses on an allow-list.
 * fetch() checks the arguments, starts the send and answers an id at once; fetch_send and
 * fetch_read_body then wait under that id for the head and the body. Each request's progress lives
 * in a shared Request, which the libsoup and stream callbacks fill in while settle() answers
 * whoever is waiting, so it does not matter whether the page asks before or after the data
 * arrives. Reading the body or cancelling takes the id out of the table.
 */
#include "app/http_facility.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "app/stream_reader.h"
#include "commands/json_args.h"
#include "runtime/resource_ids.h"
#include "util/base64.h"
#include "util/result.h"
#include "util/scratch_buffer.h"

namespace quillory::app {
namespace {

// Used for both methods and header names, so neither can hold blanks, line ends or a colon.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// A line end would let a value start another header line, and a NUL would cut it short where it is
// passed on as a C string.
bool is_header_value(std::string_view s) {
  return std::ranges::none_of(s, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Headers that describe the connection or the framing of the body, which the transport works out
// itself. The name is taken by value so that it can be lowered in place: "Host" and "HOST" both
// match.
bool is_transport_header(std::string name) {
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "host" || name == "content-length" || name == "transfer-encoding" || name == "connection";
}

std::string refusal(std::string_view url) { return "url not allowed by the HTTP allow-list: " + std::string(url); }

std::string uri_text(GUri* uri) {
  gchar* text = g_uri_to_string(uri);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}


// The request body the page gives: base64 text, one byte run (sent from
// the page's memory as it is, kept alive until the request lets go), or a
// list of runs joined in one buffer (reused after the request). A run may
// be named once in a body, and the runs hold at most the byte-run cap in
// all (at their real sizes): both are checked before anything is
// allocated, so a short list cannot make the program copy without end.
[[nodiscard]] std::expected<GBytes*, std::string> request_body(const Json& value, const ByteRuns& runs) {
  if (value.is_string()) {
    // Bad base64 leaves here with the decoder's error. g_bytes_new copies, so the decoded bytes
    // may go at the end of the block.
    const auto bytes = TRY(util::base64_decode(value.get<std::string>()));
    return g_bytes_new(bytes.data(), bytes.size());
  }
  std::vector<std::size_t> named;
  if (auto index = named_run_index(value, runs.size())) named.push_back(*index);
  for (const Json& part : value.is_array() ? value : Json::array()) {
    auto index = named_run_index(part, runs.size());
    if (!index) {
      // One part that names no run spoils the whole list: what was gathered is dropped, so the
      // test below refuses the body instead of sending part of it.
      named.clear();
      break;
    }
    named.push_back(*index);
  }
  if (named.empty()) return std::unexpected("expected base64 text, a byte run or a list of them");
  // Sorted in a copy because `named` holds the order in which the runs are joined. A list 2, 0, 2
  // sorts to 0, 2, 2, which puts the repeated index side by side for adjacent_find.
  std::vector<std::size_t> sorted = named;
  std::ranges::sort(sorted);
  if (std::ranges::adjacent_find(sorted) != sorted.end()) {
    return std::unexpected("a byte run may be named only once in a body");
  }
  std::vector<std::uint64_t> sizes;
  for (const std::size_t index : named) sizes.push_back(runs[index].size());
  if (auto too_much = commands::byte_runs_refusal(sizes)) return std::unexpected(*too_much);

  if (named.size() == 1) {
    // A single run is not joined: a heap copy of the SharedBytes handle keeps its bytes alive, and
    // GBytes deletes that handle with its last reference.
    auto* keep = new util::SharedBytes(runs[named.front()]);
    return g_bytes_new_with_free_func(keep->data(), keep->size(),
                                      [](gpointer owner) { delete static_cast<util::SharedBytes*>(owner); }, keep);
  }
  std::size_t total = 0;
  for (const std::uint64_t size : sizes) total += static_cast<std::size_t>(size);
  auto joined = std::make_unique<util::ScratchBuffer>(util::ScratchBuffer::take(total));
  std::size_t at = 0;
  for (const std::size_t index : named) {
    const util::SharedBytes& part = runs[index];
    // Runs of 3 and 5 bytes give a total of 8, with the second copied to offset 3. Empty runs are
    // skipped because memcpy must not be given a null pointer, even for no bytes.
    if (!part.empty()) std::memcpy(joined->span().data() + at, part.data(), part.size());
    at += part.size();
  }
  // Ownership passes to the GBytes, whose free function deletes the buffer.
  auto* owner = joined.release();
  return g_bytes_new_with_free_func(owner->span().data(), total,
                                    [](gpointer data) { delete static_cast<util::ScratchBuffer*>(data); }, owner);
}

}  // namespace

// Shared by the facility's table, the pending send and the body reader, so it can outlive its
// place in the table. It moves from nothing known to a head and then a finished body, and
// `failure` may be set at any point before the end.
struct HttpFacility::Request {
  std::uint64_t rid = 0;
  // A copy, so that the redirect check does not depend on the facility still being there.
  AllowList allow;
  std::chrono::seconds idle_limit{0};
  SoupMessage* message = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  std::optional<std::string> refused_redirect;
  bool cancelled = false;

  std::optional<Json> head;
  std::optional<std::string> failure;
  std::string body;
  bool body_done = false;
  std::vector<PluginReply> head_waiters;
  std::vector<PluginReply> body_waiters;

  ~Request() {
    if (message != nullptr) g_object_unref(message);
    g_object_unref(cancellable);
  }

  // Why the transport failed, in the page's words, given its error's text
  // (take_error_text) and what was being done.
  std::string failure_text(const std::string& transport_error, const char* doing) const {
    // Tested first because a refused redirect is stopped through the cancellable too and would
    // otherwise read as a plain cancellation.
    if (refused_redirect) return refusal(*refused_redirect);
    if (cancelled || transport_error == kCancelled) return "the request was cancelled";
    if (transport_error == kTimedOut) {
      return "no data moved for " + std::to_string(idle_limit.count()) + " seconds: the request was given up";
    }
    return doing + transport_error;
  }

  void fail(const std::string& text) {
    // The text must be stored before settle(), which answers the waiters from it.
    failure = text;
    settle();
  }

  // Answers every waiter whose answer is known.
  void settle() {
    if (head || failure) {
      // The list is emptied before its waiters run, so each is called once and a waiter that leads
      // to new ones being added does not disturb the loop.
      for (auto& waiter : std::exchange(head_waiters, {})) {
        // A head that has arrived is still answered when the body fails later.
        if (head) waiter(*head);
        else waiter(std::unexpected(*failure));
      }
    }
    if (body_done || failure) {
      // A body waiter may remove this request from the table, so whoever calls settle() must hold
      // a shared pointer of its own.
      for (auto& waiter : std::exchange(body_waiters, {})) {
        // Failure wins here, so a body cut short is never handed over as a complete one.
        if (failure) waiter(std::unexpected(*failure));
        else waiter(Json(util::base64_encode(body)));
      }
    }
  }
};

namespace {

using RequestPtr = std::shared_ptr<HttpFacility::Request>;

// Runs when libsoup sends the message again, as after a redirect, with the new address already
// set. The raw pointer stays good because the pending send holds a RequestPtr until on_sent. A
// signal handler cannot refuse, so the address is noted and the request cancelled; on_sent then
// reports the refusal.
void on_restarted(SoupMessage* message, gpointer data) {
  auto* request = static_cast<HttpFacility::Request*>(data);
  GUri* uri = soup_message_get_uri(message);
  const std::string url = uri_text(uri);
  if (!request->allow.allows(url)) {
    request->refused_redirect = url;
    g_cancellable_cancel(request->cancellable);
  }
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the heap copy made in fetch(), so it is freed on each way out.
  std::unique_ptr<RequestPtr> holder(static_cast<RequestPtr*>(data));
  RequestPtr request = *holder;
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  // Only transport trouble ends here. A status such as 404 still has a stream and is passed to the
  // page as an ordinary head.
  if (stream == nullptr) {
    return request->fail(request->failure_text(take_error_text(error), "error sending request: "));
  }

  Json head;
  head["status"] = soup_message_get_status(request->message);
  const char* reason = soup_message_get_reason_phrase(request->message);
  head["statusText"] = reason != nullptr ? reason : "";
  // The address after redirects, which may differ from the one the page asked for.
  head["url"] = uri_text(soup_message_get_uri(request->message));
  // A list of pairs and not an object, so that a header sent several times, such as Set-Cookie,
  // keeps each of its values.
  Json headers = Json::array();
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_message_get_response_headers(request->message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.push_back(Json::array({name, value}));
  head["headers"] = std::move(headers);
  head["rid"] = request->rid;
  request->head = std::move(head);
  // Answers fetch_send before the body is read, so the page need not wait for a long download to
  // see the status.
  request->settle();

  read_stream(
      stream, request->cancellable,
      [request](GBytes* chunk) -> std::expected<void, std::string> {
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
        // Tested before the chunk is added, so the stored body stays within the cap; one of
        // exactly that size is accepted. The shift turns bytes into MiB: 67108864 >> 20 is 64.
        if (request->body.size() + size > kMaxResponseBody) {
          return std::unexpected("the response body is larger than " + std::to_string(kMaxResponseBody >> 20) +
                                 " MiB");
        }
        try {
          request->body.append(bytes, size);
        } catch (const std::bad_alloc&) {
          // Running out of memory fails this request with a text instead of letting the exception
          // leave the callback.
          return std::unexpected("there was not enough memory for the response");
        }
        return {};
      },
      [request](std::expected<void, std::string> done) {
        if (!done) return request->fail(request->failure_text(done.error(), "error reading the response: "));
        request->body_done = true;
        request->settle();
      });
  // Gives up the reference that soup_session_send_finish handed over.
  g_object_unref(stream);
}

}  // namespace

// The timeout is raised to at least 1 second because libsoup takes 0 as no timeout at all; failure
// texts still quote `idle_limit` as given.
HttpFacility::HttpFacility(AllowList allow, const std::optional<std::filesystem::path>& cookie_db,
                           const std::string& user_agent, std::chrono::seconds idle_limit)
    : allow_(std::move(allow)),
      idle_limit_(idle_limit),
      // The session's timeout bounds each wait of its sockets for a byte to
      // move, not a request's whole time.
      session_(soup_session_new_with_options("user-agent", user_agent.c_str(), "proxy-resolver",
                                             g_proxy_resolver_get_default(), "timeout",
                                             static_cast<guint>(std::max<std::chrono::seconds::rep>(idle_limit.count(), 1)),
                                             nullptr)) {
  if (cookie_db) {
    // FALSE opens the cookie store for writing too, so cookies outlast the session. The session
    // takes its own reference to the jar, hence the unref below.
    SoupCookieJar* jar = soup_cookie_jar_db_new(cookie_db->c_str(), FALSE);
    soup_session_add_feature(session_, SOUP_SESSION_FEATURE(jar));
    g_object_unref(jar);
  }
}

// Clearing the table drops only its own shares: a send still under way keeps its Request until its
// callback has run, which can be after this object is gone.
HttpFacility::~HttpFacility() {
  for (auto& [rid, request] : requests_) g_cancellable_cancel(request->cancellable);
  requests_.clear();
  soup_session_abort(session_);
  g_object_unref(session_);
}

// The address is checked twice: as parsed from the page's text, and again as the finished message
// holds it, since the two parsers could read one text differently. An answer of an id means only
// that the request was started; transport errors come through the waiting commands.
Reply HttpFacility::fetch(const Json& args, const ByteRuns& runs) {
  constexpr const char* kCommand = "plugin:http|fetch";
  const std::string url = TRY(text_arg(args, "url", kCommand));
  std::string method = "GET";
  if (const auto it = args.find("method"); it != args.end() && !it->is_null()) {
    if (!it->is_string() || !is_token(it->get<std::string>())) {
      return std::unexpected("invalid args `method` for command `plugin:http|fetch`: not an HTTP method");
    }
    method = it->get<std::string>();
  }
  auto address = parse_http_address(url);
  if (!address || !allow_.allows(*address)) return std::unexpected(refusal(url));

  GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
  if (uri == nullptr) return std::unexpected(refusal(url));
  SoupMessage* message = soup_message_new_from_uri(method.c_str(), uri);
  g_uri_unref(uri);
  if (message == nullptr) return std::unexpected("cannot make a request for " + url);
  // Check the address exactly as the transport will use it.
  if (!allow_.allows(uri_text(soup_message_get_uri(message)))) {
    g_object_unref(message);
    return std::unexpected(refusal(url));
  }

  auto request = std::make_shared<Request>();
  request->rid = runtime::next_resource_id();
  request->allow = allow_;
  request->idle_limit = idle_limit_;
  // From here the Request owns the message, so the early returns below need no unref.
  request->message = message;

  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  if (const auto it = args.find("headers"); it != args.end() && !it->is_null()) {
    if (!it->is_array()) {
      return std::unexpected("invalid args `headers` for command `plugin:http|fetch`: expected a list");
    }
    for (const auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string() ||
          !is_token(pair[0].get<std::string>()) || !is_header_value(pair[1].get<std::string>())) {
        return std::unexpected("invalid args `headers` for command `plugin:http|fetch`: bad header");
      }
      const std::string name = pair[0].get<std::string>();
      // Dropped without an error, so a page that sets such a header still gets its request sent.
      if (is_transport_header(name)) continue;
      soup_message_headers_append(headers, name.c_str(), pair[1].get<std::string>().c_str());
    }
  }
  if (const auto it = args.find("body"); it != args.end() && !it->is_null()) {
    auto body = request_body(*it, runs);
    if (!body) {
      return std::unexpected("invalid args `body` for command `plugin:http|fetch`: " + body.error());
    }
    // With no content type given here, a Content-Type among the page's headers is left as it is.
    // The message keeps its own reference to the bytes.
    soup_message_set_request_body_from_bytes(message, nullptr, *body);
    g_bytes_unref(*body);
  }

  g_signal_connect(message, "restarted", G_CALLBACK(on_restarted), request.get());
  requests_[request->rid] = request;
  // The heap copy of the shared pointer keeps the request alive during the send; on_sent deletes
  // it.
  soup_session_send_async(session_, message, G_PRIORITY_DEFAULT, request->cancellable, on_sent,
                          new RequestPtr(request));
  return Json(request->rid);
}

std::expected<std::shared_ptr<HttpFacility::Request>, std::string> HttpFacility::find(const Json& args,
                                                                                     const char* command) {
  const std::uint64_t rid = TRY(id_arg(args, "rid", command));
  const auto it = requests_.find(rid);
  if (it == requests_.end()) return std::unexpected("no HTTP request with id " + std::to_string(rid));
  return it->second;
}

Started HttpFacility::fetch_send(const Json& args, PluginReply reply) {
  const auto request = TRY(find(args, "plugin:http|fetch_send"));
  request->head_waiters.push_back(std::move(reply));
  // Answers at once if the head or a failure is already known; otherwise the waiter stays until
  // on_sent or close() settles it.
  request->settle();
  return {};
}

Started HttpFacility::fetch_read_body(const Json& args, PluginReply reply) {
  const auto request = TRY(find(args, "plugin:http|fetch_read_body"));
  const std::uint64_t rid = request->rid;
  // Delivering the body or its failure ends the request: the id is removed before the reply, so a
  // second read is told that there is no such request. The answer can come after the facility is
  // destroyed, so `this` is used only while `alive_` still exists.
  request->body_waiters.push_back([alive = std::weak_ptr<int>(alive_), this, rid, reply = std::move(reply)](
                                      Reply body) mutable {
    if (alive.lock()) requests_.erase(rid);
    reply(std::move(body));
  });
  request->settle();
  return {};
}

Reply HttpFacility::fetch_cancel(const Json& args) {
  const std::uint64_t rid = TRY(id_arg(args, "rid", "plugin:http|fetch_cancel"));
  // The result is ignored, so cancelling an unknown or finished id also answers null.
  close(rid);
  return Json(nullptr);
}

// Fails the waiters right away instead of waiting for the transport to notice the cancellation.
// The local shared pointer keeps the request alive once it is out of the table. When the
// transport's own error arrives later, the waiter lists are already empty, so nobody is answered
// twice. A request whose body is complete, or that has failed already, is only removed.
bool HttpFacility::close(std::uint64_t rid) {
  const auto it = requests_.find(rid);
  if (it == requests_.end()) return false;
  RequestPtr request = it->second;
  requests_.erase(it);
  request->cancelled = true;
  g_cancellable_cancel(request->cancellable);
  if (!request->head && !request->failure) request->fail("the request was cancelled");
  else if (!request->body_done && !request->failure) request->fail("the request was cancelled");
  return true;
}

// fetch also receives the byte runs that a body may name. The two waiting commands are registered
// as answering later, because their reply is kept in the Request until the data is there.
void HttpFacility::register_commands(PluginHost& host) {
  host.add_taking_bytes("plugin:http|fetch", [this](const Json& a, const ByteRuns& runs) { return fetch(a, runs); });
  host.add_answering_later("plugin:http|fetch_send",
                           [this](const Json& a, PluginReply r) { return fetch_send(a, std::move(r)); });
  host.add_answering_later("plugin:http|fetch_read_body",
                           [this](const Json& a, PluginReply r) { return fetch_read_body(a, std::move(r)); });
  host.add("plugin:http|fetch_cancel", [this](const Json& a) { return fetch_cancel(a); });
}

}  // namespace quillory::app
