// Command bodies of the identity keys, the credential store and the
// biometric prompt.
#pragma once

#include <string>

#include "commands/command.h"

namespace quillory::commands {

[[nodiscard]] Reply get_public_key(CommandContext& ctx);
[[nodiscard]] Reply ensure_signing_key_loaded(CommandContext& ctx);

[[nodiscard]] Reply store_credential(CommandContext& ctx, std::string service, std::string account,
                                     std::string password);
[[nodiscard]] Reply get_credential(CommandContext& ctx, std::string service, std::string account);
[[nodiscard]] Reply delete_credential(CommandContext& ctx, std::string service, std::string account);

[[nodiscard]] Reply check_biometric_availability(CommandContext& ctx);
[[nodiscard]] Reply authenticate_biometric(CommandContext& ctx, std::string message);

// The text after "Failed to retrieve credential: " for an item that does not
// exist; the pages tell it apart from every other failure.
inline constexpr const char* kNoMatchingEntry = "No matching entry found in secure storage";

}  // namespace quillory::commands
