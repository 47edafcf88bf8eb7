// Memory files: how runs of bytes cross between the page's process and the
// program without being copied into messages (page_channel.h tells the
// life of a call).
//
// A run up to kCopiedRunLimit comes in a memory file the page's process
// keeps and reuses once it has the call's answer: the run is copied out of
// it before the call runs, or, from a file the program keeps mapped, read
// in place while the answer waits until the command has let go of it
// (RunsInPlace). A larger run is mapped: it must arrive as a memfd that can
// no longer be written, grown or shrunk (its seals say so), so the page's
// process keeps no way to change or truncate it under us. A byte answer is
// written into a memory file the page's process lends, which is checked
// before anything touches it. Everything here may be used from any thread;
// mappings are released when their last owner goes.
#pragma once

#include <glib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "app/channel/protocol.h"
#include "util/scratch_buffer.h"
#include "util/shared_bytes.h"

namespace quillory::app {

// Takes a run the page sent. Up to kCopiedRunLimit, `fd` is a memory file
// of at least `declared_size` bytes, whose first `declared_size` are copied
// into a buffer of the program's (wiped when let go); a larger run must be
// a sealed memfd of exactly that size, and is mapped. The descriptor stays
// the caller's.
[[nodiscard]] std::expected<util::SharedBytes, std::string> map_sealed_run(int fd, std::uint64_t declared_size);

// How long a mapping of a memory file of the page's process stays after the
// file last came, and how many are kept at once of each kind (the page's
// process keeps two files for runs and two for answers).
inline constexpr std::chrono::milliseconds kRunMappingLifetime{60'000};
inline constexpr std::size_t kMaxRunMappings = 2;
// How many files may wait for their idle mapping at once, each holding a
// descriptor of its own: no more than can be kept. A file that comes while
// so many wait is copied through the kernel and not mapped, as when its
// descriptor cannot be duplicated, so a page that floods calls cannot make
// the program hold descriptors without end.
inline constexpr std::size_t kMaxWaitingMappings = 2 * kMaxRunMappings;
// Only a file that carried a run or an answer of at least this size is
// mapped: a smaller one costs little to copy through the kernel.
inline constexpr std::size_t kRunMappedFrom = std::size_t{1} << 20;

// A mapping of a memory file of the page's process, unmapped when its last
// holder lets go (on any thread).
class FileMapping {
 public:
  FileMapping(void* address, std::size_t size) : address_(static_cast<std::uint8_t*>(address)), size_(size) {}
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();

  std::span<std::uint8_t> span() const { return {address_, size_}; }

 private:
  friend class LentMapping;
  friend class RunMappings;
  std::uint8_t* address_;
  std::size_t size_;
  std::atomic<bool> lent_ = false;  // written into by an answer now
};

// The mapping of an answer's memory file, lent to one answer at a time:
// given back when this goes (on any thread).
class LentMapping {
 public:
  explicit LentMapping(std::shared_ptr<FileMapping> mapping) : mapping_(std::move(mapping)) {}
  LentMapping(const LentMapping&) = delete;
  LentMapping& operator=(const LentMapping&) = delete;
  ~LentMapping() { mapping_->lent_ = false; }

  std::span<std::uint8_t> span() const { return mapping_->span(); }

 private:
  std::shared_ptr<FileMapping> mapping_;
};

// The runs of one call read in place, in memory the page's process keeps:
// that process reuses the memory as soon as it has the call's answer, so
// the answer waits until the command has let go of every such run. Runs
// are let go on any thread. Only for calls whose runs are let go once they
// are done (the command table's commands): a run kept past the answer,
// waiting for the page's next call, would keep that answer from it.
class RunsInPlace : public std::enable_shared_from_this<RunsInPlace> {
 public:
  // An owner for bytes read in place out of `mapping`: while it lives, the
  // mapping stays and the answer waits.
  std::shared_ptr<const void> hold(std::shared_ptr<const FileMapping> mapping);
  // Calls `answer` once no run is held: at once when none is, else on the
  // GTK thread once the last goes. Called once, on the GTK thread.
  void then(std::move_only_function<void()> answer);

 private:
  void let_go();

  std::mutex lock_;
  std::size_t held_ = 0;
  std::move_only_function<void()> waiting_;
};

// Keeps mappings of the memory files the page's process sends again and
// again: those that carry its runs and those it lends for answers. Reading
// or writing a mapping whose pages are in place costs about a third of
// copying through the kernel, but the first pass over a new mapping costs
// about three times as much: so a file is copied through the kernel when it
// first comes with a large run or answer, and mapped (its pages touched)
// once the program is idle. Later runs in it are read in place (take,
// instead of map_sealed_run), and later answers are written straight into
// it (lend_for_answer). Only a file sealed against shrinking is mapped,
// so that no part of a mapping can ever lie past the file's end. A mapping
// goes when its file has not come for `kept_for`, or when more files of its
// kind come than it keeps (the one used longest ago goes). Used on the GTK
// thread only (its idle work and timers run on the default main context).
class RunMappings {
 public:
  explicit RunMappings(std::chrono::milliseconds kept_for = kRunMappingLifetime, std::size_t max_kept = kMaxRunMappings)
      : kept_for_(kept_for), max_kept_(max_kept) {}
  RunMappings(const RunMappings&) = delete;
  RunMappings& operator=(const RunMappings&) = delete;
  ~RunMappings();

  // A run of `declared_size` bytes in the memory file `fd`: when the file
  // is mapped and `in_place` is given, read in place (held by `in_place`
  // while used); else copied, out of the mapping or through the kernel.
  [[nodiscard]] std::expected<util::SharedBytes, std::string> take(int fd, std::uint64_t declared_size,
                                                                   RunsInPlace* in_place);
  // The mapping of the memory file `fd` lent for an answer; null when it has
  // none yet, or when another answer is being written into it.
  std::unique_ptr<LentMapping> lend_for_answer(int fd);
  // After an answer of `size` bytes was written into `fd`: maps the file
  // once idle when it has no mapping that long yet and the answer was large.
  void answered(int fd, std::size_t size);
  // How many files are mapped now, and how many wait to be.
  std::size_t mapped() const { return kept_.size(); }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  struct Kept {
    dev_t device;
    ino_t inode;
    bool writable;  // an answer's file
    std::shared_ptr<FileMapping> mapping;
    guint timer;
    std::uint64_t used;  // when it was last used, in uses: the smallest goes first
  };
  struct Waiting {
    int fd;  // a duplicate, closed once mapped
    bool writable;
    guint source;
  };

  Kept* find(dev_t device, ino_t inode, bool writable);
  void map_when_idle(int fd, const struct stat& st, bool writable);
  void map_now(int fd, bool writable);
  void restart_timer(Kept& kept);
  void drop(Kept& kept);

  std::chrono::milliseconds kept_for_;
  std::size_t max_kept_;
  std::uint64_t uses_ = 0;
  std::vector<Kept> kept_;
  std::vector<Waiting> waiting_;
};

// Where a byte answer goes: a memory file that the page's process lends
// with the call and keeps for later answers, so its pages are not allocated
// afresh every time. allocate() grows the file to the answer's size when
// needed (and seals it against shrinking) and gives the mapping of the file
// lent with it when that is long enough, else a buffer of our own, which
// finish() copies into the file and wipes.
class AnswerBuffer {
 public:
  // Takes the memory the page lends, after checking it and before changing
  // anything about it: a memory file (memfd) that can still take seals and
  // is sealed neither against growing nor against writing. Anything else (a
  // plain file, a memfd made without sealing, one sealed already) is
  // refused untouched. Takes a duplicate of `fd`; the caller keeps its own.
  // `mapping`, when given, is a mapping of that file the answer may be
  // written into.
  [[nodiscard]] static std::expected<std::unique_ptr<AnswerBuffer>, std::string> lend(
      int fd, std::unique_ptr<LentMapping> mapping = nullptr);
  AnswerBuffer(const AnswerBuffer&) = delete;
  AnswerBuffer& operator=(const AnswerBuffer&) = delete;
  ~AnswerBuffer();

  [[nodiscard]] std::expected<std::span<std::uint8_t>, std::string> allocate(std::size_t size);
  // Hands what was written to the page's memory; the answer's size (0 when
  // nothing was allocated).
  [[nodiscard]] std::expected<std::uint64_t, std::string> finish();
  // The lent memory file (this buffer's own duplicate).
  int fd() const { return fd_; }

 private:
  AnswerBuffer(int owned_fd, std::unique_ptr<LentMapping> mapping) : fd_(owned_fd), mapping_(std::move(mapping)) {}

  int fd_ = -1;
  bool allocated_ = false;
  std::unique_ptr<LentMapping> mapping_;
  std::size_t mapped_size_ = 0;  // the answer's size when written into the mapping
  util::ScratchBuffer staging_;
};

}  // namespace quillory::app
