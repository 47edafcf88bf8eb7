// Grants: which of the shell's own commands the window `main` may call.
//
// The shell's commands are named "plugin:" + facility + "|" + command (as in
// "plugin:updater|check"). A call is carried out only when its exact name is
// granted; every other call is refused with "Command <name> not allowed by
// ACL". The program's own commands (the command table) are not subject to
// grants. Immutable once built; safe to share between threads.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillory::app {

inline constexpr std::string_view kPluginPrefix = "plugin:";

struct PluginCommandName {
  std::string facility;
  std::string command;
};

// Splits "plugin:<facility>|<command>"; nothing for any other shape.
std::optional<PluginCommandName> parse_plugin_command(std::string_view name);

// "Command " + name + " not allowed by ACL".
std::string acl_refusal(std::string_view name);

class Grants {
 public:
  // From {"window": "main", "granted": {"<facility>": ["<command>", ...]}}.
  [[nodiscard]] static std::expected<Grants, std::string> from_json(const nlohmann::ordered_json& grants);

  bool allows(std::string_view full_name) const { return granted_.contains(std::string(full_name)); }
  const std::set<std::string>& granted() const { return granted_; }
  const std::string& window() const { return window_; }

 private:
  std::string window_;
  std::set<std::string> granted_;
};

}  // namespace quillory::app
