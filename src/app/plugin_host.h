// PluginHost: the shell's own commands ("plugin:<facility>|<command>") and
// the grants that guard them.
//
// call() first checks the grants: a name that is not granted is refused
// with "Command <name> not allowed by ACL", whether or not a handler exists.
// A granted name runs its handler with the parsed arguments object; a
// granted name that this program gives no meaning answers an error naming
// it. A handler answers by returning its answer (add(), add_taking_bytes()),
// or, when it answers later (add_answering_later()), through the reply it is
// given, on the GTK thread; an error such a handler returns answers the call
// instead, unless it has answered already. Either way call() answers once:
// a second answer is dropped. A call may carry byte runs beside its
// arguments (the page channel's), which the arguments name as {"$bytes": N};
// only handlers added with add_taking_bytes() get them, every other handler
// refuses a call that carries any. Used on the GTK thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <set>
#include <string_view>
#include <vector>

#include "app/grants.h"
#include "commands/command.h"
#include "commands/dispatcher.h"
#include "util/shared_bytes.h"

namespace quillory::app {

using commands::Json;
using commands::Reply;
using PluginReply = commands::Responder;
using ByteRuns = std::vector<util::SharedBytes>;
// A command answered at once: what it returns is its answer.
using PluginHandler = std::function<Reply(const Json& args)>;
using PluginBytesHandler = std::function<Reply(const Json& args, const ByteRuns& runs)>;
// A command that may answer later, through `reply`, says whether it started:
// an error it returns answers the call unless it has answered already.
using Started = std::expected<void, std::string>;
using PluginLaterHandler = std::function<Started(const Json& args, PluginReply reply)>;

class PluginHost {
 public:
  explicit PluginHost(const Grants& grants) : grants_(grants) {}

  void add(const std::string& full_name, PluginHandler handler);
  void add_taking_bytes(const std::string& full_name, PluginBytesHandler handler);
  void add_answering_later(const std::string& full_name, PluginLaterHandler handler);
  bool has(const std::string& full_name) const { return handlers_.contains(full_name); }

  void call(std::string_view name, std::string_view args_json, PluginReply reply) const {
    call(name, args_json, {}, std::move(reply));
  }
  void call(std::string_view name, std::string_view args_json, const ByteRuns& runs, PluginReply reply) const;

 private:
  // Every handler as call() runs it.
  using Runner = std::function<Started(const Json& args, const ByteRuns& runs, PluginReply reply)>;
  [[nodiscard]] Started run(std::string_view name, std::string_view args_json, const ByteRuns& runs,
                            PluginReply reply) const;

  const Grants& grants_;
  std::map<std::string, Runner, std::less<>> handlers_;
  std::set<std::string, std::less<>> taking_bytes_;
};

// Helpers for handlers reading their arguments.
[[nodiscard]] std::expected<std::string, std::string> text_arg(const Json& args, const char* key,
                                                               std::string_view command);
[[nodiscard]] std::expected<std::uint64_t, std::string> id_arg(const Json& args, const char* key,
                                                               std::string_view command);
// The index of the byte run that `value` names ({"$bytes": N}), or nothing
// when it names none of the call's `run_count` runs.
[[nodiscard]] std::optional<std::size_t> named_run_index(const Json& value, std::size_t run_count);

}  // namespace quillory::app
