// Command bodies; see command_table.cpp for where each is listed.
#pragma once

#include "commands/command.h"

namespace quillory::commands {}  // namespace quillory::commands
