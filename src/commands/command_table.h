// The table of every command the web interface can call, in one list.
#pragma once

#include <span>

#include "commands/command.h"

namespace quillory::commands {

// All commands, in table order. Built once; safe to read from any thread.
std::span<const Command> command_table();

}  // namespace quillory::commands
