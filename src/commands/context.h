// CommandContext: what the host (the window or the devbridge) hands to every
// command body besides its parsed arguments: the services, the resolver of
// the data folder (each command asks it for a fresh AppPaths) and the one
// clock every command reads the time from. The host owns every object
// referenced here (see CoreServices) and keeps it alive for as long as
// commands may run. Each referenced object is safe to use from several
// threads.
#pragma once

#include "commands/app_state.h"

namespace quillory::keychain {
class Keystore;
}
namespace quillory::security {
class KeyCache;
class SigningKeySlot;
class BiometricAuthenticator;
}  // namespace quillory::security
namespace quillory::platform {
class Opener;
class Clock;
}  // namespace quillory::platform
namespace quillory::paths {
class AppPathsResolver;
}
namespace quillory::secure_transfer {
class TransferState;
}

namespace quillory::commands {

struct CommandContext {
  AppState& state;
  keychain::Keystore& keystore;
  security::KeyCache& keys;
  security::SigningKeySlot& signing_key;
  security::BiometricAuthenticator& biometric;
  platform::Opener& opener;
  secure_transfer::TransferState& transfer;
  const paths::AppPathsResolver& app_paths;
  const platform::Clock& clock;
};

}  // namespace quillory::commands
