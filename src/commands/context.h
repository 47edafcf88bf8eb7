// CommandContext: what the host (the window or the devbridge) hands to every
// command body besides its parsed arguments. The host owns every object
// referenced here and keeps it alive for as long as commands may run.
#pragma once

#include "commands/app_state.h"

namespace quillory::commands {

struct CommandContext {
  AppState& state;
};

}  // namespace quillory::commands
