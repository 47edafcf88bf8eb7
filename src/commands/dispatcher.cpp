/*
 * Looks a command up by name, parses the call's JSON arguments and runs the command, on the
 * calling thread or as a pool task. dispatch() finds the entry and picks the thread. Both paths
 * then go through run_command(), so bad arguments come back as an error reply and not as an
 * unhandled call.
 */
#include "commands/dispatcher.h"

#include "commands/command_table.h"
#include "util/result.h"

namespace quillory::commands {

std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view problem) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(problem);
}

Reply run_command(const Command& command, CommandContext& ctx, const Call& call) {
  if (call.answer_bytes && !command.run_bytes) {
    return std::unexpected("command `" + std::string(command.name) + "` does not answer raw bytes");
  }
  auto args = ArgsObject::parse(call.args_json, call.attachments);
  if (!args) {
    return std::unexpected("invalid args for command `" + std::string(command.name) + "`: " + args.error());
  }
  if (call.answer_bytes) return command.run_bytes(ctx, *args, call.answer_bytes);
  return command.run(ctx, *args);
}

Dispatcher::Dispatcher(CommandContext& ctx, runtime::TaskPool& pool) : ctx_(ctx), pool_(pool) {
  // The map holds views of the names and pointers to the entries, so the table must outlive the
  // dispatcher. If two entries share a name, the first stays.
  for (const Command& c : command_table()) by_name_.emplace(c.name, &c);
}

const Command* Dispatcher::find(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

bool Dispatcher::dispatch(std::string_view name, Call call, Responder respond) {
  const Command* command = find(name);
  if (command == nullptr) return false;
  if (command->kind == CommandKind::Sync) {
    respond(run_command(*command, ctx_, call));
    return true;
  }
  // The task may run after dispatch() has returned, so it owns the call and the responder.
  pool_.submit([command, &ctx = ctx_, call = std::move(call), respond = std::move(respond)]() mutable {
    respond(run_command(*command, ctx, call));
  });
  return true;
}

}  // namespace quillory::commands
