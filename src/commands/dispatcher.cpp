#include "commands/dispatcher.h"

#include "commands/command_table.h"

namespace quillory::commands {

std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view problem) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(problem);
}

Reply run_command(const Command& command, CommandContext& ctx, std::string_view args_json) {
  auto args = ArgsObject::parse(args_json);
  if (!args) {
    return std::unexpected("invalid args for command `" + std::string(command.name) + "`: " + args.error());
  }
  return command.run(ctx, *args);
}

Dispatcher::Dispatcher(CommandContext& ctx, runtime::TaskPool& pool) : ctx_(ctx), pool_(pool) {
  for (const Command& c : command_table()) by_name_.emplace(c.name, &c);
}

const Command* Dispatcher::find(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

bool Dispatcher::dispatch(std::string_view name, std::string args_json, Responder respond) {
  const Command* command = find(name);
  if (command == nullptr) return false;
  if (command->kind == CommandKind::Sync) {
    respond(run_command(*command, ctx_, args_json));
    return true;
  }
  pool_.submit([command, &ctx = ctx_, args = std::move(args_json), respond = std::move(respond)]() mutable {
    respond(run_command(*command, ctx, args));
  });
  return true;
}

}  // namespace quillory::commands
