// Dispatcher: routes one call from the web interface to its command.
//
// dispatch() answers every known command exactly once through `respond`, and
// tells the host whether it handled the call; an unknown name is left to the
// host (respond is dropped unanswered). Sync commands parse and run on the
// calling thread before dispatch() returns; async commands are handed to the
// task pool, which parses and runs them and answers from the worker thread.
// The dispatcher keeps no state between calls; it may be used from several
// threads, though the hosts deliver calls from one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command.h"
#include "runtime/task_pool.h"
#include "util/shared_bytes.h"

namespace quillory::commands {

using Responder = std::move_only_function<void(Reply)>;

// One call as a host delivers it.
struct Call {
  // The arguments object as JSON text.
  std::string args_json = "{}";
  // Byte runs sent beside the JSON (the page's binary channel), which the
  // arguments name as {"$bytes": N}.
  std::vector<util::SharedBytes> attachments;
  // Set when the caller wants the answer as raw bytes: the command writes
  // them here and answers the value that goes beside them (null when the
  // bytes are the whole answer). Only commands with a bytes form accept it.
  util::ByteBuffer answer_bytes;
};

class Dispatcher {
 public:
  // `ctx` and `pool` must outlive the dispatcher and every task it starts.
  Dispatcher(CommandContext& ctx, runtime::TaskPool& pool);

  bool dispatch(std::string_view name, Call call, Responder respond);
  // A call whose arguments are all JSON, answered as JSON.
  bool dispatch(std::string_view name, std::string args_json, Responder respond) {
    return dispatch(name, Call{std::move(args_json), {}, {}}, std::move(respond));
  }

  // The command of that exact name, or null.
  const Command* find(std::string_view name) const;

 private:
  CommandContext& ctx_;
  runtime::TaskPool& pool_;
  std::unordered_map<std::string_view, const Command*> by_name_;
};

// Parses the call's arguments and runs `command` on this thread.
[[nodiscard]] Reply run_command(const Command& command, CommandContext& ctx, const Call& call);
[[nodiscard]] inline Reply run_command(const Command& command, CommandContext& ctx, std::string_view args_json) {
  return run_command(command, ctx, Call{std::string(args_json), {}, {}});
}

}  // namespace quillory::commands
