// Serving the stored pages: the fallback rules and the content types.
#include "app/stored_pages.h"

#include <gtest/gtest.h>

#include <set>

#include "app/app_config.h"

namespace quillory::app {
namespace {

// The key table of the built web interface, by role.
const std::set<std::string> kSite = {
    "/index.html",        "/index.txt",          "/home/index.html",          "/home/index.txt",
    "/print/index.html",  "/shared/index.html",  "/auth/register/index.html", "/auth/callback/index.html",
    "/404.html",          "/404/index.html",     "/favicon.ico",              "/QLR.svg",
    "/caf\xc3\xa9.html",
};

// Runs the fallback rules against kSite instead of the compiled-in pages, so the results do not
// depend on which web interface was built.
std::optional<std::string> resolve(std::string_view path) {
  return resolve_page_key(path, [](const std::string& key) { return kSite.contains(key); });
}

TEST(StoredPages, ResolvesWithFallbacks) {
  struct Case {
    const char* request;
    const char* key;
  };
  // For "/home" there is no key of that name and no "/home.html", so "/home/index.html" is taken;
  // "/settings/profile" finds none of these and ends at "/index.html". Queries are dropped before
  // the lookup. Percent escapes are decoded first, so the "%2e%2e" row is just another name
  // missing from the table.
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index.txt", "/index.txt"},
      {"/home", "/home/index.html"},
      {"/home/", "/home/index.html"},
      {"/home/index.txt", "/home/index.txt"},
      {"/print?sections=assets,loans", "/print/index.html"},
      {"/auth/callback?accessToken=a&refreshToken=b", "/auth/callback/index.html"},
      {"/404", "/404.html"},  // ".html" comes before "/index.html"
      {"/settings/profile", "/index.html"},
      {"/QLR.svg", "/QLR.svg"},
      {"/caf%C3%A9", "/caf\xc3\xa9.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/caf%E9", "/index.html"},  // invalid UTF-8 becomes U+FFFD, which matches nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve(c.request), std::optional<std::string>(c.key)) << c.request;
  }
  // "/index.html" is itself looked up like the other candidates, so a site without it gives no key
  // at all.
  EXPECT_FALSE(resolve_page_key("/x", [](const std::string&) { return false; }));
}

TEST(StoredPages, ContentTypes) {
  // With an empty body, only the extension can decide the type. The ".JS" row shows that its case
  // does not matter.
  EXPECT_EQ(page_content_type("/index.html", "", 0), "text/html; charset=utf-8");
  EXPECT_EQ(page_content_type("/_next/static/chunks/app.JS", "", 0), "text/javascript; charset=utf-8");
  EXPECT_EQ(page_content_type("/style.css", "", 0), "text/css; charset=utf-8");
  EXPECT_EQ(page_content_type("/QLR.svg", "", 0), "image/svg+xml");
  EXPECT_EQ(page_content_type("/favicon.ico", "", 0), "image/vnd.microsoft.icon");
  EXPECT_EQ(page_content_type("/home/index.txt", "", 0), "text/plain; charset=utf-8");
  const char png[] = "\x89PNG\r\n\x1a\n";
  // Without an extension the type comes from the leading bytes. The `- 1` leaves out the literal's
  // closing NUL, so exactly the eight signature bytes are passed.
  EXPECT_EQ(page_content_type("/no-extension", png, sizeof png - 1), "image/png");
}

TEST(StoredPages, ServesCompiledInPages) {
  // The pages are read from resources built into the program, so these are registered before the
  // first lookup.
  register_compiled_resources();
  const StoredPages pages;
  for (const char* request : {"/", "/index.html", "/no/such/page"}) {
    auto page = pages.lookup(request);
    ASSERT_TRUE(page) << request;
    EXPECT_EQ(page->key, "/index.html");
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(page->bytes, &size));
    // The view is built with the explicit size because the data of a GBytes need not end in a NUL.
    EXPECT_NE(std::string_view(data, size).find("<html"), std::string_view::npos);
  }
}

}  // namespace
}  // namespace quillory::app
