// The page's HTTP facility against a local server, with an allow-list of
// the test's own.
#include "app/http_facility.h"

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "util/base64.h"
#include "util/result.h"

namespace quillory::app {
namespace {

using apptest::Answer;
using apptest::LocalServer;
using apptest::TempDir;

// Drives HttpFacility against a LocalServer and checks both what the page is answered and what the
// server saw. A request takes stages: fetch checks the arguments and returns a request id, then
// fetch_send and fetch_read_body take that id and answer later through a sink. The call helper
// waits for such a late answer, and the fetch helper runs the whole sequence. The allow-list
// covers the server's own port under /api/, so /outside is served and yet not allowed.
class HttpFacilityTest : public ::testing::Test {
 protected:
  // The facility is made after the routes from the server's port. In a route, the fourth field is
  // where a redirect points and the fifth holds extra headers.
  void SetUp() override {
    server.route("/api/echo", {200, "{\"ok\":true}", "application/json"});
    server.route("/api/redirect", {302, "", "text/plain", "/outside"});
    server.route("/api/login", {200, "in", "text/plain", "", {{"Set-Cookie", "session=abc; Max-Age=3600; Path=/"}}});
    server.route("/outside", {200, "secret", "text/plain"});
    facility = make();
  }

  // Each call names the same cookie file in dir, so a second facility starts with the cookies the
  // first one stored.
  std::unique_ptr<HttpFacility> make(std::chrono::seconds idle_limit = kHttpIdleLimit) {
    auto allow = AllowList::parse({"http://127.0.0.1:" + std::to_string(server.port()) + "/api/*"});
    EXPECT_TRUE(allow);
    return std::make_unique<HttpFacility>(*allow, dir.path() / "cookies.sqlite", "Quillory-test", idle_limit);
  }

  // A command answered later: the error it starts with, else what it answers.
  [[nodiscard]] Reply call(Started (HttpFacility::*command)(const Json&, PluginReply), const Json& args) {
    Answer answer;
    // A command that fails to start returns its error here, without the 30 second wait for an
    // answer.
    TRY((facility.get()->*command)(args, answer.sink()));
    // EXPECT, because ASSERT works only in functions returning void; a timeout then falls through
    // to the "no answer" error below.
    EXPECT_TRUE(apptest::run_until([&] { return answer.reply.has_value(); }, std::chrono::seconds(30)))
        << "no answer in time";
    return answer.reply.value_or(std::unexpected("no answer"));
  }

  // fetch, fetch_send and fetch_read_body in a row.
  struct Fetched {
    Reply head;
    Reply body;
  };
  [[nodiscard]] Fetched fetch(const Json& request) {
    Reply rid = facility->fetch(request);
    // A refused request has no id to go on with, so its one error stands for both head and body.
    if (!rid) return {rid, rid};
    Reply head = call(&HttpFacility::fetch_send, Json{{"rid", *rid}});
    Reply body = call(&HttpFacility::fetch_read_body, Json{{"rid", *rid}});
    return {head, body};
  }

  // Members are destroyed in reverse order: the facility goes before the server it talks to and
  // the directory holding its cookie file.
  TempDir dir;
  LocalServer server;
  std::unique_ptr<HttpFacility> facility;
};

TEST_F(HttpFacilityTest, AllowedRequestGoesOutWithMethodHeadersAndBody) {
  // Headers are given as name and value pairs and the body as base64. The Host pair is there to be
  // overruled: the server must see its own address instead.
  auto got = fetch(Json{{"method", "POST"},
                        {"url", server.url("/api/echo")},
                        {"headers", Json::array({Json::array({"x-native-client", "true"}),
                                                 Json::array({"content-type", "application/json"}),
                                                 Json::array({"Host", "evil.example"})})},
                        {"body", util::base64_encode(std::string("{\"a\":1}"))}});
  ASSERT_TRUE(got.head) << got.head.error();
  EXPECT_EQ((*got.head)["status"], 200);
  EXPECT_EQ((*got.head)["statusText"], "OK");
  EXPECT_EQ((*got.head)["url"], server.url("/api/echo"));
  bool saw_test_header = false;
  // The route sets no x-test header, so it has to come with LocalServer's answers; the |= keeps a
  // match found earlier in the list.
  for (const auto& pair : (*got.head)["headers"]) saw_test_header |= pair[0] == "x-test" && pair[1] == "yes";
  EXPECT_TRUE(saw_test_header);
  ASSERT_TRUE(got.body) << got.body.error();
  EXPECT_EQ(*got.body, util::base64_encode(std::string("{\"ok\":true}")));

  ASSERT_EQ(server.seen().size(), 1u);
  const auto& seen = server.seen()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "{\"a\":1}");
  EXPECT_EQ(seen.headers.at("x-native-client"), "true");
  EXPECT_EQ(seen.headers.at("content-type"), "application/json");
  EXPECT_EQ(seen.headers.at("host"), "127.0.0.1:" + std::to_string(server.port())) << "Host is the transport's";
}

// The page channel's form: the body crosses as a byte run, sent as it is,
// or as a list of runs, sent one after another.
TEST_F(HttpFacilityTest, BodyFromAByteRunGoesOutAsItIs) {
  std::string payload(300 * 1000, '\0');
  // As 7 is odd, the bytes run through all 256 values before they repeat (i = 37 gives 259, kept
  // as 3). Zeros and bytes that are not valid text are thus among them.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 7) & 0xff);
  const ByteRuns runs{util::SharedBytes::copy_of(
      std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()))};
  // Carries the single run each time, so index 0 is the only one a body can name through this
  // helper.
  const auto fetch_with_runs = [&](const Json& body) {
    return facility->fetch(Json{{"method", "POST"}, {"url", server.url("/api/echo")}, {"body", body}}, runs);
  };

  Reply rid = fetch_with_runs(Json{{"$bytes", 0}});
  ASSERT_TRUE(rid) << rid.error();
  // fetch_send is left out on purpose: asking for the body alone must also make the request go
  // out.
  ASSERT_TRUE(call(&HttpFacility::fetch_read_body, Json{{"rid", *rid}}));
  ASSERT_EQ(server.seen().size(), 1u);
  // Compared inside EXPECT_TRUE so that a failure does not print 300,000 bytes.
  EXPECT_TRUE(server.seen()[0].body == payload) << "the body differs from the run";

  // Parts, sent one after another.
  const ByteRuns parts{util::SharedBytes::copy_of(std::span(reinterpret_cast<const std::uint8_t*>("{\"a\":\""), 6)),
                       runs[0], util::SharedBytes(), util::SharedBytes::copy_of(
                           std::span(reinterpret_cast<const std::uint8_t*>("\"}"), 2))};
  const Reply parts_rid =
      facility->fetch(Json{{"method", "POST"}, {"url", server.url("/api/echo")},
                           {"body", Json::array({Json{{"$bytes", 0}}, Json{{"$bytes", 1}}, Json{{"$bytes", 2}},
                                                 Json{{"$bytes", 3}}})}},
                      parts);
  ASSERT_TRUE(parts_rid) << parts_rid.error();
  ASSERT_TRUE(call(&HttpFacility::fetch_read_body, Json{{"rid", *parts_rid}}));
  ASSERT_EQ(server.seen().size(), 2u);
  EXPECT_TRUE(server.seen()[1].body == "{\"a\":\"" + payload + "\"}") << "the parts were not sent in order";

  // An index past the only run, a negative index, an extra key, a plain number, and a list whose
  // second entry is bad although its first is good.
  for (const Json& bad : {Json{{"$bytes", 1}}, Json{{"$bytes", -1}}, Json{{"$bytes", 0}, {"more", 1}}, Json(7),
                          Json::array({Json{{"$bytes", 0}}, Json{{"$bytes", 1}}})}) {
    SCOPED_TRACE(bad.dump());
    const Reply refused = fetch_with_runs(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "invalid args `body` for command `plugin:http|fetch`: expected base64 text, a byte run or a list of them");
  }
  EXPECT_EQ(server.seen().size(), 2u) << "a refused body sent nothing";
}

TEST_F(HttpFacilityTest, AddressesOutsideTheAllowListAreRefusedAndNeverContacted) {
  // The first three each miss the allowed pattern in one part (path, port, scheme). Only the first
  // and third name this server's port, so for the others the error is the evidence.
  for (const std::string& url : {server.url("/outside"), std::string("http://127.0.0.1:1/api/echo"),
                                 std::string("https://127.0.0.1:") + std::to_string(server.port()) + "/api/echo",
                                 std::string("file:///etc/passwd")}) {
    Reply rid = facility->fetch(Json{{"url", url}});
    ASSERT_FALSE(rid) << url;
    EXPECT_EQ(rid.error(), "url not allowed by the HTTP allow-list: " + url);
  }
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(HttpFacilityTest, RedirectOutsideTheAllowListIsNotFollowed) {
  auto got = fetch(Json{{"url", server.url("/api/redirect")}});
  ASSERT_FALSE(got.head);
  // The error names the redirect's target, not the allowed address the page asked for.
  EXPECT_EQ(got.head.error(), "url not allowed by the HTTP allow-list: " + server.url("/outside"));
  for (const auto& seen : server.seen()) EXPECT_NE(seen.path, "/outside");
}

TEST_F(HttpFacilityTest, CookiesAreKeptAcrossSessions) {
  // Max-Age is what lets the login cookie outlive its session; a cookie without a lifetime need
  // not be kept.
  ASSERT_TRUE(fetch(Json{{"url", server.url("/api/login")}}).body);
  // Reset first, since assigning alone would build the new facility while the old one still exists
  // on the same cookie file.
  facility.reset();
  facility = make();
  ASSERT_TRUE(fetch(Json{{"url", server.url("/api/echo")}}).body);
  ASSERT_EQ(server.seen().size(), 2u);
  const auto cookie = server.seen()[1].headers.find("cookie");
  ASSERT_NE(cookie, server.seen()[1].headers.end()) << "the stored cookie goes out";
  // Only name and value are sent back; Max-Age and Path stay with the client.
  EXPECT_EQ(cookie->second, "session=abc");
}

TEST_F(HttpFacilityTest, CancelledAndUnknownRequests) {
  Reply rid = facility->fetch(Json{{"url", server.url("/api/echo")}});
  ASSERT_TRUE(rid);
  Answer head;
  ASSERT_TRUE(facility->fetch_send(Json{{"rid", *rid}}, head.sink()));
  // Cancelling comes straight after sending, with no wait between. The pending send must still get
  // its answer, as an error.
  ASSERT_TRUE(facility->fetch_cancel(Json{{"rid", *rid}}));
  ASSERT_TRUE(head.wait());
  ASSERT_FALSE(*head.reply);
  EXPECT_EQ(head.reply->error(), "the request was cancelled");

  // The cancelled id is forgotten, so it serves here as an unknown one.
  Reply unknown = call(&HttpFacility::fetch_send, Json{{"rid", *rid}});
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("no HTTP request with id"), std::string::npos);
  // An HTTP method is a single token, so the space makes it invalid and fetch gives out no id.
  Reply bad = facility->fetch(Json{{"url", server.url("/api/echo")}, {"method", "GET X"}});
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("`method`"), std::string::npos);
}

// A request on which nothing moves for the idle limit fails with a clear
// error, whether the request carries a body or not; one
// whose answer keeps coming, slowly, for longer than the limit completes.
TEST_F(HttpFacilityTest, ARequestOnWhichNothingMovesForTheIdleLimitIsGivenUp) {
  facility = make(std::chrono::seconds(1));
  server.route("/api/never", LocalServer::Route::held());
  const std::string slow(5000, 's');
  // Ten pieces 300 ms apart take about 3 seconds, past the 1 second limit, while each gap stays
  // well under it.
  server.route("/api/slow", LocalServer::Route{200, slow, "text/plain"}.trickled(10, std::chrono::milliseconds(300)));

  const std::string given_up = "no data moved for 1 seconds: the request was given up";
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    Json request{{"method", method}, {"url", server.url("/api/never")}};
    if (std::string_view(method) == "POST") request["body"] = util::base64_encode(std::string(100'000, 'b'));
    const auto got = fetch(request);
    ASSERT_FALSE(got.head.has_value());
    EXPECT_EQ(got.head.error(), given_up);
  }

  const auto slowly = fetch(Json{{"url", server.url("/api/slow")}});
  ASSERT_TRUE(slowly.body.has_value()) << slowly.body.error();
  EXPECT_EQ(*slowly.body, Json(util::base64_encode(slow)));
}

}  // namespace
}  // namespace quillory::app
