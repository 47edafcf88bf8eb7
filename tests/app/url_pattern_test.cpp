// The HTTP allow-list: URL pattern matching, and the program's own list.
#include "app/url_pattern.h"

#include <gtest/gtest.h>

#include "app/app_config.h"

namespace quillory::app {
namespace {

TEST(UrlPattern, MatchesByPattern) {
  struct Case {
    const char* pattern;
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.example.com/*", "https://api.example.com/api/v1/sections/mine", true},
      {"https://api.example.com/*", "https://API.Example.com/x?q=1#f", true},
      {"https://api.example.com/*", "https://api.example.com:8443/x", false},
      {"https://api.example.com/*", "https://api.example.com.evil.net/x", false},
      {"https://api.example.com/*", "http://api.example.com/x", false},
      {"https://*.example.com/*", "https://a.b.example.com/x", true},
      {"https://*.example.com/*", "https://example.com/x", false},
      {"https://*.example.com/*", "https://notexample.com/x", false},
      {"https://*", "https://anything.test/deep/path?q", true},
      {"https://*", "https://anything.test:444/", false},
      {"https://*", "https://anything.test:443/", true},
      {"https://*:*", "https://anything.test:444/", true},
      {"https://*:*", "http://anything.test/", false},
      {"http://localhost:4001/*", "http://localhost:4001/api/v1/auth/verify", true},
      {"http://localhost:4001/*", "http://localhost:4002/", false},
      {"http://localhost:4001/*", "http://127.0.0.1:4001/", false},
      {"http://localhost:4001/*", "http://localhost/", false},
      {"http://localhost:4001/api/*", "http://localhost:4001/other", false},
      {"http://localhost:4001/*", "ftp://localhost:4001/", false},
      {"http://localhost:4001/*", "not a url", false},
  };
  for (const Case& c : cases) {
    auto pattern = UrlPattern::parse(c.pattern);
    ASSERT_TRUE(pattern) << pattern.error();
    // A list of one pattern, so the answer for the address comes from this row's pattern alone.
    auto list = AllowList({*pattern});
    EXPECT_EQ(list.allows(c.url), c.allowed) << c.pattern << " vs " << c.url;
  }
}

TEST(UrlPattern, RefusesMalformedPatterns) {
  // In turn: no scheme, a scheme other than HTTP or HTTPS, no host, a port above 65535, a port
  // that is not a number, user information, and a space in the host.
  for (const char* bad : {"example.com/*", "ftp://x/*", "https://", "https://a:99999/", "https://a:b/",
                          "https://user@host/*", "https://ho st/*"}) {
    EXPECT_FALSE(UrlPattern::parse(bad)) << bad;
  }
}

TEST(UrlPattern, GlobMatching) {
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("/*", "/"));
  // The pattern must cover the whole text: the stars take "xx" and "yy" here, and the next line
  // fails because nothing is left to match the final "c". A star may also match nothing, as the
  // first line shows.
  EXPECT_TRUE(glob_match("a*b*c", "axxbyyc"));
  EXPECT_FALSE(glob_match("a*b*c", "axxbyy"));
  EXPECT_TRUE(glob_match("*.x.com", "a.x.com"));
  EXPECT_FALSE(glob_match("*.x.com", "x.com"));
}

// The program's own allow-list: the cloud service, the hosting domain, any
// HTTPS address and the local development backend only.
TEST(UrlPattern, ProgramAllowList) {
  // Comes before build_compiled_config(), as the configuration is taken from what is compiled into
  // the program.
  register_compiled_resources();
  auto config = build_compiled_config();
  ASSERT_TRUE(config) << config.error();
  const AllowList& list = config->http_allow;
  EXPECT_TRUE(list.allows("https://any.host.test/path"));
  EXPECT_TRUE(list.allows("https://any.host.test:8443/path"));
  EXPECT_TRUE(list.allows("http://localhost:4001/api/v1/auth/login"));
  // Plain HTTP is open for exactly one host and port, so another port, the numeric address and any
  // other host are each refused.
  EXPECT_FALSE(list.allows("http://localhost:4000/api"));
  EXPECT_FALSE(list.allows("http://127.0.0.1:4001/api"));
  EXPECT_FALSE(list.allows("http://example.com/"));
  EXPECT_FALSE(list.allows("file:///etc/passwd"));
}

}  // namespace
}  // namespace quillory::app
