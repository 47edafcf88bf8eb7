// ByteBuffer: where a run of bytes is written by whoever makes it (a
// command's byte answer, a stored file's plaintext). Given the run's size it
// answers a writable buffer of exactly that size, in memory of the caller's
// choosing (so the bytes land straight where they go on, and are not copied
// again), or an error that ends the work. Called at most once per run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

namespace quillory::util {

using ByteBuffer = std::function<std::expected<std::span<std::uint8_t>, std::string>(std::size_t size)>;

}  // namespace quillory::util
