// URL patterns of the HTTP allow-list, and the allow-list itself.
//
// A pattern has the form scheme "://" host [":" port] [path], where
//   - the host is a name that may hold "*" wildcards ("*" alone is any host,
//     "*.example.com" any name under example.com), compared without letter
//     case;
//   - the port is a number or "*" (any port); without one only the scheme's
//     default port matches;
//   - the path may hold "*" wildcards; without one every path matches.
// The query and the fragment of an address play no part in matching. Only
// http and https addresses are matched at all. Everything here is plain data,
// safe to share between threads once built.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::app {

// The parts of an http or https address that matching looks at. `port` is
// the effective port (the default port when the address names none).
struct HttpAddress {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case, without brackets for IPv6
  int port = 0;
  std::string path;    // as written (percent-encoded), "/" at least
};

// Parses an absolute http or https address. Errors name the problem.
[[nodiscard]] std::expected<HttpAddress, std::string> parse_http_address(std::string_view url);

// "*" matches any run of characters (also none); every other character
// matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

class UrlPattern {
 public:
  [[nodiscard]] static std::expected<UrlPattern, std::string> parse(std::string_view pattern);

  bool matches(const HttpAddress& address) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;               // lower case glob
  std::optional<int> port_;        // a fixed port; unset with any_port_ false: the default port
  bool any_port_ = false;
  std::optional<std::string> path_;  // glob; unset: any path
};

class AllowList {
 public:
  AllowList() = default;
  explicit AllowList(std::vector<UrlPattern> patterns) : patterns_(std::move(patterns)) {}
  [[nodiscard]] static std::expected<AllowList, std::string> parse(const std::vector<std::string>& patterns);

  // Whether the address is an http or https address that a pattern admits.
  bool allows(std::string_view url) const;
  bool allows(const HttpAddress& address) const;
  const std::vector<UrlPattern>& patterns() const { return patterns_; }

 private:
  std::vector<UrlPattern> patterns_;
};

}  // namespace quillory::app
