/*
 * Decides which addresses may leave the page for the desktop and hands the accepted ones to the
 * Opener. Both the page's shell command and direct callers pass through LinkOpener::open, which
 * applies is_openable_link before anything is launched.
 */
#include "app/links.h"

#include <algorithm>
#include <cctype>

#include "app/url_pattern.h"
#include "util/result.h"

namespace quillory::app {

bool is_openable_link(std::string_view address) {
  if (std::ranges::any_of(address, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return false;
  }
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(address.substr(0, colon));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == "http" || scheme == "https") return parse_http_address(address).has_value();
  if (scheme == "mailto" || scheme == "tel") {
    const std::string_view rest = address.substr(colon + 1);
    return !rest.empty() && rest.find(' ') == std::string_view::npos;
  }
  return false;
}

std::expected<void, std::string> LinkOpener::open(const std::string& address) {
  if (!is_openable_link(address)) {
    return std::unexpected("only web, mail and telephone addresses can be opened: " + address);
  }
  return opener_.open(address);
}

void LinkOpener::register_commands(PluginHost& host) {
  host.add("plugin:shell|open", [this](const Json& args) -> Reply {
    const std::string path = TRY(text_arg(args, "path", "plugin:shell|open"));
    if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
      return std::unexpected("plugin:shell|open: choosing the program to open with is not allowed");
    }
    TRY(open(path));
    return Json(nullptr);
  });
}

}  // namespace quillory::app
