// AppState: the managed state the window shell keeps for the program,
// created once at start-up and handed to every command through its context.
// It holds nothing at present: whether the identity signing key has been
// loaded is the signing-key slot's own state (security/identity.h).
#pragma once

namespace quillory::commands {

struct AppState {};

}  // namespace quillory::commands
