// ScratchBuffer: a large temporary buffer taken from a small process-wide
// stock and given back when it goes. Where page faults are dear, filling a
// fresh 20 MB buffer costs more than the work done in it; a buffer that was
// used before is already in memory. A buffer is wiped before it is kept or
// freed, so it may hold plaintext. At most four are kept, none above 64 MiB
// and 128 MiB together (a large upload's pieces: the file, the encrypted
// text, the request's body).
// Taking and giving back are thread-safe; one buffer is used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/secret_bytes.h"

namespace quillory::util {

class ScratchBuffer {
 public:
  // A buffer of exactly `size` bytes of unspecified content.
  static ScratchBuffer take(std::size_t size);
  ScratchBuffer() = default;
  ScratchBuffer(ScratchBuffer&& other) noexcept;
  ScratchBuffer& operator=(ScratchBuffer&& other) noexcept;
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  ~ScratchBuffer();

  std::span<std::uint8_t> span() { return std::span(bytes_).first(size_); }
  std::span<const std::uint8_t> span() const { return std::span(bytes_).first(size_); }
  std::size_t size() const { return size_; }

 private:
  void give_back();
  std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> bytes_;  // capacity in use: bytes_.size()
  std::size_t size_ = 0;
};

}  // namespace quillory::util
