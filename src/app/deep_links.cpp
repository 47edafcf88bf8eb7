/*
 * Picks link arguments out of command lines by their prefix and answers the remembered ones as
 * JSON through a plugin command.
 */
#include "app/deep_links.h"

namespace quillory::app {

std::optional<std::string> first_deep_link(const std::vector<std::string>& args, std::string_view prefix) {
  for (const std::string& arg : args) {
    if (arg.starts_with(prefix)) return arg;
  }
  return std::nullopt;
}

void DeepLinks::started_with(const std::vector<std::string>& args) {
  current_.clear();
  // The first argument is the program's own name, so the search starts at 1.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].starts_with(prefix_)) current_.push_back(args[i]);
  }
}

Json DeepLinks::current() const {
  if (current_.empty()) return Json(nullptr);
  Json out = Json::array();
  for (const std::string& link : current_) out.push_back(link);
  return out;
}

void DeepLinks::register_commands(PluginHost& host) {
  // The handler keeps a pointer to this object, which must outlive its use.
  host.add("plugin:deep-link|get_current", [this](const Json&) -> Reply { return current(); });
}

}  // namespace quillory::app
