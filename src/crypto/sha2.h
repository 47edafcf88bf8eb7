// SHA-256 and SHA-512 over OpenSSL. One-shot, stateless, safe from any thread.
// Hashing cannot fail on valid input; a failure inside OpenSSL aborts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillory::crypto {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 32> sha256(std::string_view data);
std::array<std::uint8_t, 64> sha512(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 64> sha512(std::string_view data);

}  // namespace quillory::crypto
