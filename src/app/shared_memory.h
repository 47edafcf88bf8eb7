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

#include <glib.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// How long a mapping of a run's memory file stays after the file last came,
// and how many are kept at once (the page's process keeps two such files).
inline constexpr std::chrono::milliseconds kRunMappingLifetime{60'000};
inline constexpr std::size_t kMaxRunMappings = 2;
// Only a file that carried a run of at least this size is mapped: a smaller
// run costs little to read through the kernel.
inline constexpr std::size_t kRunMappedFrom = std::size_t{1} << 20;

// Takes runs as map_sealed_run does, and keeps mappings of the memory files
// the page's process sends again and again. Copying a run out of a mapping
// whose pages are in place costs about a third of reading it through the
// kernel, but the first pass over a new mapping costs about three times as
// much: so a file is read through the kernel when it first comes with a
// large run, and mapped (its pages touched) once the program is idle; later
// runs in it are
// copied out of the mapping. Only a file sealed against shrinking is mapped,
// so that no part of a mapping can ever lie past the file's end. A mapping
// goes when its file has not come for `kept_for`, or when more files come
// than it keeps (the one used longest ago goes). Used on the GTK thread only
// (its idle work and timers run on the default main context).
class RunMappings {
 public:
  explicit RunMappings(std::chrono::milliseconds kept_for = kRunMappingLifetime, std::size_t max_kept = kMaxRunMappings)
      : kept_for_(kept_for), max_kept_(max_kept) {}
  RunMappings(const RunMappings&) = delete;
  RunMappings& operator=(const RunMappings&) = delete;
  ~RunMappings();

  [[nodiscard]] std::expected<util::SharedBytes, std::string> take(int fd, std::uint64_t declared_size);
  // How many files are mapped now.
  std::size_t mapped() const { return kept_.size(); }

 private:
  struct Kept {
    dev_t device;
    ino_t inode;
    const std::uint8_t* address;
    std::size_t size;
    guint timer;
    std::uint64_t used;  // when it was last used, in takes: the smallest goes first
  };
  struct Waiting {
    int fd;  // a duplicate, closed once mapped
    guint source;
  };

  void map_when_idle(int fd);
  void map_now(int fd);
  void restart_timer(Kept& kept);
  void drop(dev_t device, ino_t inode);

  std::chrono::milliseconds kept_for_;
  std::size_t max_kept_;
  std::uint64_t takes_ = 0;
  std::vector<Kept> kept_;
  std::vector<Waiting> waiting_;
};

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
