/*
 * Sorts an address by the lower-cased text before its first colon. navigation_with_gesture narrows
 * the choice navigation_for makes, while may_show_in_frame is a separate, stricter test that
 * leaves out blob and data.
 */
#include "app/navigation_policy.h"

#include <glib.h>

#include <string>

namespace quillory::app {
namespace {

std::string scheme_of(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  return scheme;
}

}  // namespace

Navigation navigation_for(std::string_view uri, std::string_view page_scheme) {
  const std::string scheme = scheme_of(uri);
  // Covers an address with no colon and one that begins with it.
  if (scheme.empty()) return Navigation::Refuse;
  // Only the address is lower-cased, so `page_scheme` must already be lower-case to match.
  if (scheme == page_scheme || scheme == "about" || scheme == "blob" || scheme == "data") return Navigation::Follow;
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel") return Navigation::OpenOutside;
  return Navigation::Refuse;
}

bool may_show_in_frame(std::string_view uri, std::string_view page_scheme) {
  const std::string scheme = scheme_of(uri);
  return !scheme.empty() && (scheme == page_scheme || scheme == "about");
}

Navigation navigation_with_gesture(std::string_view uri, std::string_view page_scheme, bool user_gesture) {
  const Navigation choice = navigation_for(uri, page_scheme);
  // Follow and Refuse pass through unchanged, with or without a gesture.
  return choice == Navigation::OpenOutside && !user_gesture ? Navigation::Refuse : choice;
}

}  // namespace quillory::app
