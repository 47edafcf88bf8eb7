// The shell's commands that belong to no facility of their own, as the
// window and the devbridge both answer them:
//
//   "plugin:app|name", "version", "identifier"  the configuration's product
//       name, version and identifier; "shell_version" too where the shell
//       names its web view (the window: "WebKitGTK <major>.<minor>.<micro>")
//   "plugin:resources|close" {rid} -> null  lets go of the resource the id
//       names (an HTTP request, an update, a held answer: the closers are
//       asked in turn), else "no resource with id <rid>"
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/plugin_host.h"

namespace quillory::app {

void register_app_commands(PluginHost& host, const AppConfig& config, std::optional<std::string> shell_version);

// Lets go of the resource `rid` names; false when it is not one of its own.
using ResourceCloser = std::function<bool(std::uint64_t rid)>;
void register_resource_close(PluginHost& host, std::vector<ResourceCloser> closers);

}  // namespace quillory::app
