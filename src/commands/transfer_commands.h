// Command bodies of the device transfer: pairing with the owner's phone
// (initiate_secure_handshake, complete_secure_handshake), the transfer that
// follows (receive_mobile_message, send_transfer_data,
// terminate_transfer_session, check_mobile_connection) and the signed
// payload with the owner's key material (prepare_mobile_transfer). The
// state they share, and its lock order, is secure_transfer::TransferState.
//
// A transfer session is known by the protocol session id that
// complete_secure_handshake hands back in its HandshakeComplete: that id is
// the `sessionId` of the later commands, and a message must name the same
// session it is sent to.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"

namespace quillory::commands {

[[nodiscard]] Reply initiate_secure_handshake(CommandContext& ctx, std::string device_id);
[[nodiscard]] Reply complete_secure_handshake(CommandContext& ctx, std::string response_json,
                                              std::optional<std::string> expected_mobile_public_key_b64);
[[nodiscard]] Reply receive_mobile_message(CommandContext& ctx, std::string session_id,
                                           std::string encrypted_message_json);
[[nodiscard]] Reply send_transfer_data(CommandContext& ctx, std::string session_id, std::string encrypted_message_json);
[[nodiscard]] Reply terminate_transfer_session(CommandContext& ctx, std::string session_id);
[[nodiscard]] Reply check_mobile_connection(CommandContext& ctx);
[[nodiscard]] Reply prepare_mobile_transfer(CommandContext& ctx, std::string session_id);

inline constexpr const char* kMessageSessionMismatch = "Message is for another session";

}  // namespace quillory::commands
