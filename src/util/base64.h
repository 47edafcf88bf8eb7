// Standard base64 (RFC 4648 alphabet with "=" fill). The decoder is strict on
// purpose: every encoded value we read was written by an encoder, so anything
// else (missing fill, whitespace, the URL alphabet, non-zero trailing bits)
// is refused rather than guessed at. Hand-written because the libraries at
// hand either accept whitespace or ignore trailing bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::util {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// The length of the base64 text of `byte_count` bytes (with its fill).
std::size_t base64_encoded_size(std::size_t byte_count);
// Writes the base64 text of `bytes` at the start of `out`; its length, or 0
// when `out` is shorter than base64_encoded_size(bytes.size()). Pieces whose
// lengths are multiples of 3 encode to pieces of one text, so a long input
// may be encoded piece by piece.
std::size_t base64_encode_into(std::span<const std::uint8_t> bytes, std::span<char> out);
std::string base64_encode(std::string_view bytes);

// Errors name what was wrong ("invalid base64: ...").
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

}  // namespace quillory::util
