// Standard base64 (RFC 4648 alphabet with "=" fill). The decoder is strict on
// purpose: every encoded value we read was written by an encoder, so anything
// else (missing fill, whitespace, the URL alphabet, non-zero trailing bits)
// is refused rather than guessed at. Hand-written because the libraries at
// hand either accept whitespace or ignore trailing bits.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::util {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Errors name what was wrong ("invalid base64: ...").
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

}  // namespace quillory::util
