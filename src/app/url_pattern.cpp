/*
 * Turns addresses and allow-list patterns into comparable parts and decides whether an address is
 * admitted. An address goes through GLib's URI parser, while a pattern is split by hand because
 * its host, port and path may hold "*". Both sides end up with a lower-case scheme and host, so
 * matching can compare bytes. The allow-list admits an address as soon as one pattern agrees on
 * scheme, host, port and path, and text that does not parse as an address is refused.
 */
#include "app/url_pattern.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "util/result.h"

namespace quillory::app {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

int default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

std::optional<int> parse_port(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check demands that the whole text was used, so "80a" fails although from_chars reads
  // 80 from it. Empty text fails through ec, and "0" or "65536" through the range.
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

std::expected<HttpAddress, std::string> parse_http_address(std::string_view url) {
  const std::string text(url);
  GError* error = nullptr;
  // The ENCODED flags leave percent escapes in place, so "%2F" in a path stays three characters
  // and is not taken for a "/" when a path glob is compared.
  GUri* uri = g_uri_parse(text.c_str(),
                          static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY |
                                                 G_URI_FLAGS_ENCODED_FRAGMENT | G_URI_FLAGS_SCHEME_NORMALIZE),
                          &error);
  if (uri == nullptr) {
    std::string message = "invalid address " + text + ": " + error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  HttpAddress address;
  address.scheme = lower(g_uri_get_scheme(uri));
  const char* host = g_uri_get_host(uri);
  address.host = host != nullptr ? lower(host) : std::string();
  const int port = g_uri_get_port(uri);
  const char* path = g_uri_get_path(uri);
  address.path = (path != nullptr && path[0] != '\0') ? path : "/";
  // The getters return pointers owned by uri, so host and path must be copied into address before
  // this release.
  g_uri_unref(uri);
  if (address.scheme != "http" && address.scheme != "https") {
    return std::unexpected("not an http or https address: " + text);
  }
  if (address.host.empty()) return std::unexpected("address without a host: " + text);
  // GLib reports -1 when no port is known, and the default then fills in, so an address without a
  // port and one that spells out its default compare equal.
  address.port = port > 0 ? port : default_port(address.scheme);
  return address;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: the classic wildcard algorithm.
  std::size_t p = 0, t = 0;
  // star is the position of the latest "*" and resume the text position where its run currently
  // ends. With pattern "*ab" and text "aab", the first "a" matches, "b" fails against the second
  // "a", resume moves to 1, and "ab" then matches from there.
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the latest "*" swallow one more character and retries what follows it. Earlier stars
      // need no second try, since the latest one can absorb whatever they could have taken.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::expected<UrlPattern, std::string> UrlPattern::parse(std::string_view pattern) {
  UrlPattern out;
  out.text_ = std::string(pattern);
  const auto bad = [&](std::string_view why) {
    return std::unexpected("invalid URL pattern \"" + std::string(pattern) + "\": " + std::string(why));
  };
  const std::size_t sep = pattern.find("://");
  if (sep == std::string_view::npos) return bad("no \"://\"");
  out.scheme_ = lower(pattern.substr(0, sep));
  if (out.scheme_ != "http" && out.scheme_ != "https") return bad("only http and https patterns are supported");
  std::string_view rest = pattern.substr(sep + 3);
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  // The slash stays part of the path, so a pattern ending in "/" admits just the root path,
  // whereas a pattern without a slash leaves path_ unset.
  if (slash != std::string_view::npos) out.path_ = std::string(rest.substr(slash));
  if (authority.empty()) return bad("no host");
  if (authority.find('@') != std::string_view::npos) return bad("user names are not supported");
  const std::size_t colon = authority.rfind(':');
  std::string_view host = authority;
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    if (port == "*") {
      out.any_port_ = true;
    } else if (auto number = parse_port(port)) {
      out.port_ = *number;
    } else {
      return bad("invalid port");
    }
  }
  if (host.empty()) return bad("no host");
  // Bracketed IPv6 hosts are refused here or already by the port check, and so is a "?" that
  // directly follows the host.
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '-' || c == '.' || c == '*')) return bad("invalid character in the host");
  }
  out.host_ = lower(host);
  return out;
}

bool UrlPattern::matches(const HttpAddress& address) const {
  if (address.scheme != scheme_) return false;
  if (!glob_match(host_, address.host)) return false;
  if (!any_port_) {
    const int wanted = port_ ? *port_ : default_port(scheme_);
    if (address.port != wanted) return false;
  }
  if (path_ && !glob_match(*path_, address.path)) return false;
  return true;
}

std::expected<AllowList, std::string> AllowList::parse(const std::vector<std::string>& patterns) {
  std::vector<UrlPattern> parsed;
  for (const std::string& text : patterns) {
    // One malformed pattern fails the whole list, so no shortened list is ever built. An empty
    // input gives a list that admits nothing.
    auto pattern = TRY(UrlPattern::parse(text));
    parsed.push_back(std::move(pattern));
  }
  return AllowList(std::move(parsed));
}

bool AllowList::allows(const HttpAddress& address) const {
  return std::ranges::any_of(patterns_, [&](const UrlPattern& p) { return p.matches(address); });
}

bool AllowList::allows(std::string_view url) const {
  auto address = parse_http_address(url);
  return address && allows(*address);
}

}  // namespace quillory::app
