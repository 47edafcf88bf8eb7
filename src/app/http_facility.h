// HttpFacility: HTTP requests for the page, over libsoup 3, limited to the
// addresses of the allow-list.
//
// A request goes through four commands, each naming it by its resource id:
//   "plugin:http|fetch"      {method, url, headers: [[name, value]...], body:
//                            base64, a byte run ({"$bytes": N}), a list of
//                            byte runs (sent one after another) or null} ->
//                            rid; checks the address and starts sending
//   "plugin:http|fetch_send" {rid} -> {status, statusText, url, headers, rid}
//                            once the response head has arrived
//   "plugin:http|fetch_read_body" {rid} -> the body as base64 text; the
//                            request is then finished and forgotten
//   "plugin:http|fetch_cancel" {rid} -> null; stops and forgets it
// An address outside the allow-list is refused with "url not allowed by the
// HTTP allow-list: <url>"; so is a redirect to one (the request stops
// there). The headers Host, Content-Length, Transfer-Encoding and
// Connection are the transport's and are not taken from the page. The
// session follows the system proxy settings and keeps its cookies in a
// SQLite file when given one. A request on which no byte moves in either
// direction for the idle limit (connecting, sending, waiting for the
// answer, reading it) fails with "no data moved for N seconds: the request
// was given up"; there is no limit on its whole time, so a large body on a
// slow line still goes through. Used on the GTK thread only.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/plugin_host.h"
#include "app/url_pattern.h"

namespace quillory::app {

inline constexpr std::size_t kMaxResponseBody = 256u * 1024 * 1024;
inline constexpr std::chrono::seconds kHttpIdleLimit{60};

class HttpFacility {
 public:
  HttpFacility(AllowList allow, const std::optional<std::filesystem::path>& cookie_db, const std::string& user_agent,
               std::chrono::seconds idle_limit = kHttpIdleLimit);
  ~HttpFacility();
  HttpFacility(const HttpFacility&) = delete;
  HttpFacility& operator=(const HttpFacility&) = delete;

  // The commands: fetch and fetch_cancel answer at once, fetch_send and
  // fetch_read_body through `reply` once the request is that far.
  [[nodiscard]] Reply fetch(const Json& args, const ByteRuns& runs = {});
  [[nodiscard]] Started fetch_send(const Json& args, PluginReply reply);
  [[nodiscard]] Started fetch_read_body(const Json& args, PluginReply reply);
  [[nodiscard]] Reply fetch_cancel(const Json& args);
  // Stops and forgets a request; false when the id is not one of ours.
  bool close(std::uint64_t rid);

  void register_commands(PluginHost& host);

  struct Request;

 private:
  [[nodiscard]] std::expected<std::shared_ptr<Request>, std::string> find(const Json& args, const char* command);

  AllowList allow_;
  std::chrono::seconds idle_limit_;
  SoupSession* session_;
  std::map<std::uint64_t, std::shared_ptr<Request>> requests_;
  // Expires with the facility, for callbacks that may outlive it.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillory::app
