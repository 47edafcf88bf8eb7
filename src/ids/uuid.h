// Random (version 4) UUIDs, lower-case with hyphens: the names of stored
// uploads and the ids of transfer sessions, devices and snapshots. Drawn from
// the cryptographic generator (crypto/random.h), so they cannot be guessed.
#pragma once

#include <string>

namespace quillory::ids {

std::string uuid_v4();

}  // namespace quillory::ids
