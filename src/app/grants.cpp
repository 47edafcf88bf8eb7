/*
 * Checks and splits the names of the shell's commands, and turns the JSON description of the
 * grants into a set of full command names. Reading is all or nothing: the first entry of the wrong
 * shape ends it with an error text, and no Grants is returned.
 */
#include "app/grants.h"

#include <cctype>

namespace quillory::app {
namespace {

// Facility and command names: lower-case letters, digits, "_" and "-".
bool is_name(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::islower(u) || std::isdigit(u) || c == '_' || c == '-')) return false;
  }
  return true;
}

}  // namespace

std::optional<PluginCommandName> parse_plugin_command(std::string_view name) {
  if (!name.starts_with(kPluginPrefix)) return std::nullopt;
  const std::string_view rest = name.substr(kPluginPrefix.size());
  // Splits at the first bar; a second one lands in the command part, where is_name refuses it:
  // "plugin:a|b|c" gives "a" and "b|c", so the answer is nothing. An empty part on either side is
  // refused too.
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  PluginCommandName out{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
  if (!is_name(out.facility) || !is_name(out.command)) return std::nullopt;
  return out;
}

std::string acl_refusal(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

std::expected<Grants, std::string> Grants::from_json(const nlohmann::ordered_json& grants) {
  if (!grants.is_object()) return std::unexpected("grants: not a JSON object");
  Grants out;
  const auto window = grants.find("window");
  if (window == grants.end() || !window->is_string() || window->get<std::string>().empty()) {
    return std::unexpected("grants: \"window\" must name the window the grants apply to");
  }
  out.window_ = window->get<std::string>();
  const auto granted = grants.find("granted");
  if (granted == grants.end() || !granted->is_object()) {
    return std::unexpected("grants: \"granted\" must be an object of facility names");
  }
  for (const auto& [facility, commands] : granted->items()) {
    if (!is_name(facility)) return std::unexpected("grants: invalid facility name \"" + facility + "\"");
    // An empty list is accepted and grants nothing.
    if (!commands.is_array()) return std::unexpected("grants: the commands of " + facility + " must be a list");
    for (const auto& command : commands) {
      if (!command.is_string() || !is_name(command.get<std::string>())) {
        return std::unexpected("grants: invalid command name in " + facility);
      }
      // Stored in the form a caller writes, so allows() is one exact lookup: "updater" with
      // "check" becomes "plugin:updater|check".
      const std::string full = std::string(kPluginPrefix) + facility + "|" + command.get<std::string>();
      if (!out.granted_.insert(full).second) return std::unexpected("grants: " + full + " is listed twice");
    }
  }
  return out;
}

}  // namespace quillory::app
