// libsodium must be initialised once before its first use (it picks the
// fastest implementations and sets up its random source). Every wrapper that
// calls libsodium calls ensure_sodium_initialized() first; the call is cheap
// after the first time and safe from any thread.
#pragma once

namespace quillory::crypto {

// Aborts the process if libsodium cannot be initialised: nothing that uses
// Curve25519 can work without it.
void ensure_sodium_initialized();

}  // namespace quillory::crypto
