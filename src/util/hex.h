// Lower-case hexadecimal.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::util {

std::string hex_encode(std::span<const std::uint8_t> bytes);
// Accepts either letter case; refuses odd lengths and non-hex characters.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> hex_decode(std::string_view text);

}  // namespace quillory::util
