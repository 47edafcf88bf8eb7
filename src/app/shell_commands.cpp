/*
 * Registers commands that answer with fixed facts about the program, and one that closes a
 * resource by asking each owner in turn.
 */
#include "app/shell_commands.h"

#include <algorithm>

#include "util/result.h"

namespace quillory::app {

void register_app_commands(PluginHost& host, const AppConfig& config, std::optional<std::string> shell_version) {
  const auto constant = [&host](const char* name, Json value) {
    // The handler keeps its own copy of the value, so it does not depend on the config later.
    host.add(std::string("plugin:app|") + name, [value](const Json&) -> Reply { return value; });
  };
  constant("name", Json(config.product_name));
  constant("version", Json(config.version_text));
  constant("identifier", Json(config.identifier));
  if (shell_version) constant("shell_version", Json(*shell_version));
}

void register_resource_close(PluginHost& host, std::vector<ResourceCloser> closers) {
  host.add("plugin:resources|close", [closers = std::move(closers)](const Json& args) -> Reply {
    const std::uint64_t rid = TRY(id_arg(args, "rid", "plugin:resources|close"));
    // none_of stops at the first closer that returns true, so closers after it are not called for
    // that id.
    if (std::ranges::none_of(closers, [rid](const ResourceCloser& close) { return close(rid); })) {
      return std::unexpected("no resource with id " + std::to_string(rid));
    }
    return Json(nullptr);
  });
}

}  // namespace quillory::app
