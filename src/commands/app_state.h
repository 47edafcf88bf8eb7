// AppState: the one piece of state the window shell keeps for the program.
// Created once at start-up and shared with every command; the flag is only
// touched under its mutex.
#pragma once

#include <mutex>

namespace quillory::commands {

struct AppState {
  std::mutex mutex;
  // True once the identity signing key has been loaded into memory in this
  // process; never set back to false.
  bool signing_key_loaded = false;
};

}  // namespace quillory::commands
