// Comparison of secret-dependent bytes (tags, keys, tokens) in time that
// depends only on the lengths, never on where the first difference is.
#pragma once

#include <cstdint>
#include <span>

namespace quillory::memory {

// False when the lengths differ (the lengths themselves are not secret).
bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace quillory::memory
