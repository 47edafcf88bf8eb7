// Deep links of the program's URL scheme ("quillory://...").
//
// DeepLinks remembers the links the program was started with and, later,
// the last link a second launch handed over; "plugin:deep-link|get_current"
// answers them (an array of texts) or null when there are none. The relay
// of a second launch (see SingleInstance) uses first_deep_link() to pick
// the link out of that launch's arguments. Used on the GTK thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugin_host.h"

namespace quillory::app {

// The first argument that begins with `prefix` exactly (letter case
// included); later arguments are not looked at.
std::optional<std::string> first_deep_link(const std::vector<std::string>& args, std::string_view prefix);

class DeepLinks {
 public:
  explicit DeepLinks(std::string prefix) : prefix_(std::move(prefix)) {}

  const std::string& prefix() const { return prefix_; }
  // Keeps every argument of the starting command line that is a link.
  void started_with(const std::vector<std::string>& args);
  void received(const std::string& link) { current_ = {link}; }
  Json current() const;

  void register_commands(PluginHost& host);

 private:
  std::string prefix_;
  std::vector<std::string> current_;
};

}  // namespace quillory::app
