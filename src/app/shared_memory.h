// Memory files: how runs of bytes cross between the page's process and the
// program without being copied into messages.
//
// A run up to kCopiedRunLimit is copied out of its memory file at once,
// before the call runs, so the page's process may keep that file and reuse
// it. A larger run is mapped: it must arrive as a memfd that can no longer
// be written, grown or shrunk (its seals say so), so the page's process
// keeps no way to change or truncate it under us. A byte answer is written
// into a memory file the page's process lends, which is checked before
// anything touches it. Everything here may be used from any thread;
// mappings are released when their last owner goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "util/scratch_buffer.h"
#include "util/shared_bytes.h"

namespace quillory::app {

// Runs up to this size are copied into the program's memory rather than mapped.
inline constexpr std::size_t kCopiedRunLimit = std::size_t{64} << 20;

// Takes a run the page sent. Up to kCopiedRunLimit, `fd` is a memory file
// of at least `declared_size` bytes, whose first `declared_size` are copied
// into a buffer of the program's (wiped when let go); a larger run must be
// a sealed memfd of exactly that size, and is mapped. The descriptor stays
// the caller's.
[[nodiscard]] std::expected<util::SharedBytes, std::string> map_sealed_run(int fd, std::uint64_t declared_size);

// Where a byte answer goes: a memory file that the page's process lends
// with the call and keeps for later answers, so its pages are not allocated
// afresh every time. allocate() grows the file to the answer's size when
// needed (and seals it against shrinking) and gives a buffer of our own;
// finish() copies the buffer into the file and wipes it.
class AnswerBuffer {
 public:
  // Takes the memory the page lends, after checking it and before changing
  // anything about it: a memory file (memfd) that can still take seals and
  // is sealed neither against growing nor against writing. Anything else (a
  // plain file, a memfd made without sealing, one sealed already) is
  // refused untouched. Takes a duplicate of `fd`; the caller keeps its own.
  [[nodiscard]] static std::expected<std::unique_ptr<AnswerBuffer>, std::string> lend(int fd);
  AnswerBuffer(const AnswerBuffer&) = delete;
  AnswerBuffer& operator=(const AnswerBuffer&) = delete;
  ~AnswerBuffer();

  [[nodiscard]] std::expected<std::span<std::uint8_t>, std::string> allocate(std::size_t size);
  // Hands what was written to the page's memory; the answer's size (0 when
  // nothing was allocated).
  [[nodiscard]] std::expected<std::uint64_t, std::string> finish();

 private:
  explicit AnswerBuffer(int owned_fd) : fd_(owned_fd) {}

  int fd_ = -1;
  bool allocated_ = false;
  util::ScratchBuffer staging_;
};

}  // namespace quillory::app
