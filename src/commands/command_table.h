// The table of every command the web interface can call, in one list.
#pragma once

#include <span>

#include "commands/command.h"

namespace quillory::commands {

// All commands, in table order. Built once; safe to read from any thread.
std::span<const Command> command_table();

// The table as the tools print it: {"commands": [{"name", "kind" ("sync" or
// "async"), "args": [{"key", "type", "optional"} and, for a record,
// "record" and "fields" of the same form]}]}, in table order.
Json describe_command_table();

}  // namespace quillory::commands
