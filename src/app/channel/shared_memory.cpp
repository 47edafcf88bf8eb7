#include "app/channel/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ranges>

#include "runtime/main_loop.h"
#include "util/file_io.h"
#include "util/positional_io.h"
#include "util/result.h"

namespace quillory::app {
namespace {

constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

std::unexpected<std::string> fail(const std::string& what, int err) {
  return std::unexpected(what + ": " + util::os_error_text(err));
}

// What the checks of a run's memory file found.
struct RunFile {
  struct stat st;
  int seals;
  bool copied;
};

[[nodiscard]] std::expected<RunFile, std::string> check_run(int fd, std::uint64_t declared_size) {
  RunFile file{};
  file.copied = declared_size <= kCopiedRunLimit;
  // A run that is copied at once needs no seals: what the page's process
  // might still change while it is read could only be other bytes it sent.
  file.seals = ::fcntl(fd, F_GET_SEALS);
  if (file.seals < 0) return fail("a byte run from the page is not a memory file", errno);
  if (!file.copied && (file.seals & kRequiredSeals) != kRequiredSeals) {
    return std::unexpected(std::string("a byte run from the page is not sealed against changes"));
  }
  if (::fstat(fd, &file.st) != 0) return fail("a byte run from the page cannot be read", errno);
  // Memory kept for runs may be larger than this run; a mapped run must be exact.
  const auto st_size = file.st.st_size;
  if (st_size < 0 || static_cast<std::uint64_t>(st_size) < declared_size ||
      (!file.copied && static_cast<std::uint64_t>(st_size) != declared_size)) {
    return std::unexpected("a byte run from the page holds " + std::to_string(st_size) + " bytes, not the " +
                           std::to_string(declared_size) + " it announced");
  }
  return file;
}

[[nodiscard]] std::expected<util::SharedBytes, std::string> take_checked_run(int fd, const RunFile& file,
                                                                             std::size_t size) {
  if (size == 0) return util::SharedBytes();
  if (file.copied) {
    // Copied by the kernel into a buffer of our own: read through a new
    // mapping of the file, every page would cost a fault on its way.
    auto copy = std::make_shared<util::ScratchBuffer>(util::ScratchBuffer::take(size));
    const std::span<std::uint8_t> into = copy->span();
    if (const int error = util::read_all_at(fd, into)) return fail("a byte run from the page cannot be read", error);
    return util::SharedBytes(std::move(copy), into);
  }
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (address == MAP_FAILED) return fail("a byte run from the page cannot be mapped", errno);
  auto mapping = std::make_shared<const FileMapping>(address, size);
  return util::SharedBytes(mapping, std::span(static_cast<const std::uint8_t*>(address), size));
}

struct MapWhenIdle {
  RunMappings* owner;
  int fd;
  bool writable;
};

}  // namespace

std::expected<util::SharedBytes, std::string> map_sealed_run(int fd, std::uint64_t declared_size) {
  const RunFile file = TRY(check_run(fd, declared_size));
  return take_checked_run(fd, file, static_cast<std::size_t>(declared_size));
}

FileMapping::~FileMapping() { ::munmap(address_, size_); }

RunMappings::~RunMappings() {
  for (const Waiting& waiting : waiting_) {
    g_source_remove(waiting.source);
    ::close(waiting.fd);
  }
  while (!kept_.empty()) drop(kept_.front());
}

RunMappings::Kept* RunMappings::find(dev_t device, ino_t inode, bool writable) {
  const auto it = std::ranges::find_if(
      kept_, [&](const Kept& k) { return k.device == device && k.inode == inode && k.writable == writable; });
  return it == kept_.end() ? nullptr : &*it;
}

std::shared_ptr<const void> RunsInPlace::hold(std::shared_ptr<const FileMapping> mapping) {
  {
    const std::lock_guard guard(lock_);
    ++held_;
  }
  return std::shared_ptr<const void>(mapping.get(),
                                     [self = shared_from_this(), mapping](const void*) { self->let_go(); });
}

void RunsInPlace::then(std::move_only_function<void()> answer) {
  {
    const std::lock_guard guard(lock_);
    if (held_ > 0) {
      waiting_ = std::move(answer);
      return;
    }
  }
  answer();
}

void RunsInPlace::let_go() {
  std::move_only_function<void()> answer;
  {
    const std::lock_guard guard(lock_);
    if (--held_ == 0) answer = std::move(waiting_);
  }
  if (answer) runtime::run_on_main(std::move(answer));
}

std::expected<util::SharedBytes, std::string> RunMappings::take(int fd, std::uint64_t declared_size,
                                                                RunsInPlace* in_place) {
  const RunFile file = TRY(check_run(fd, declared_size));
  const auto size = static_cast<std::size_t>(declared_size);
  if (!file.copied || size == 0 || (file.seals & F_SEAL_SHRINK) == 0) return take_checked_run(fd, file, size);
  Kept* kept = find(file.st.st_dev, file.st.st_ino, false);
  if (kept != nullptr && kept->mapping->size_ >= size) {
    kept->used = ++uses_;
    restart_timer(*kept);
    const std::span<const std::uint8_t> in_mapping(kept->mapping->address_, size);
    // The file cannot shrink, and the page's process leaves it alone until
    // it has the answer, which waits for this run to be let go.
    if (in_place != nullptr) return util::SharedBytes(in_place->hold(kept->mapping), in_mapping);
    auto copy = std::make_shared<util::ScratchBuffer>(util::ScratchBuffer::take(size));
    std::ranges::copy(in_mapping, copy->span().begin());
    const std::span<std::uint8_t> bytes = copy->span();
    return util::SharedBytes(std::move(copy), bytes);
  }
  auto run = take_checked_run(fd, file, size);
  // Mapped anew (at its new length, when it grew) once the program is idle,
  // when it carried a run large enough for the mapping to be worth it.
  if (run && size >= kRunMappedFrom) map_when_idle(fd, file.st, false);
  return run;
}

std::unique_ptr<LentMapping> RunMappings::lend_for_answer(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return nullptr;
  Kept* kept = find(st.st_dev, st.st_ino, true);
  if (kept == nullptr || kept->mapping->lent_.exchange(true)) return nullptr;
  kept->used = ++uses_;
  restart_timer(*kept);
  return std::make_unique<LentMapping>(kept->mapping);
}

void RunMappings::answered(int fd, std::size_t size) {
  struct stat st{};
  if (size < kRunMappedFrom || ::fstat(fd, &st) != 0) return;
  const Kept* kept = find(st.st_dev, st.st_ino, true);
  if (kept == nullptr || kept->mapping->size_ < size) map_when_idle(fd, st, true);
}

void RunMappings::map_when_idle(int fd, const struct stat& file, bool writable) {
  const bool waiting = std::ranges::any_of(waiting_, [&](const Waiting& w) {
    struct stat st{};
    return w.writable == writable && ::fstat(w.fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
  });
  if (waiting || waiting_.size() >= kMaxWaitingMappings) return;
  const int owned = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (owned < 0) return;  // copied through the kernel, as before
  const guint source = g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        const auto* job = static_cast<MapWhenIdle*>(data);
        RunMappings& owner = *job->owner;
        std::erase_if(owner.waiting_, [&](const Waiting& w) { return w.fd == job->fd; });
        owner.map_now(job->fd, job->writable);
        ::close(job->fd);
        return G_SOURCE_REMOVE;
      },
      new MapWhenIdle{this, owned, writable}, [](gpointer data) { delete static_cast<MapWhenIdle*>(data); });
  waiting_.push_back(Waiting{owned, writable, source});
}

void RunMappings::map_now(int fd, bool writable) {
  struct stat st{};
  // Seals are never taken back: a file sealed against shrinking stays at least this long.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > kCopiedRunLimit ||
      (::fcntl(fd, F_GET_SEALS) & F_SEAL_SHRINK) == 0) {
    return;
  }
  if (Kept* old = find(st.st_dev, st.st_ino, writable)) drop(*old);
  const auto size = static_cast<std::size_t>(st.st_size);
  void* address = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) return;
  auto mapping = std::make_shared<FileMapping>(address, size);
  // The first touch of each page is what costs; done now, not during a
  // call. A page to be written is touched by a write that changes nothing,
  // even while the page's process writes beside it (it may be wiping it).
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t at = 0; at < size; at += page) {
    std::uint8_t* byte = mapping->address_ + at;
    if (writable) __atomic_fetch_or(byte, std::uint8_t{0}, __ATOMIC_RELAXED);
    else static_cast<void>(*static_cast<const volatile std::uint8_t*>(byte));
  }
  while (std::ranges::count(kept_, writable, &Kept::writable) >= static_cast<std::ptrdiff_t>(max_kept_)) {
    auto same_kind = kept_ | std::views::filter([&](const Kept& k) { return k.writable == writable; });
    drop(*std::ranges::min_element(same_kind, {}, &Kept::used));
  }
  kept_.push_back(Kept{st.st_dev, st.st_ino, writable, std::move(mapping), 0, ++uses_});
  restart_timer(kept_.back());
}

void RunMappings::restart_timer(Kept& kept) {
  if (kept.timer != 0) g_source_remove(kept.timer);
  kept.timer = runtime::run_after(kept_for_, [this, device = kept.device, inode = kept.inode,
                                              writable = kept.writable] {
    Kept* expired = find(device, inode, writable);
    expired->timer = 0;  // this source ends as it returns
    drop(*expired);
  });
}

void RunMappings::drop(Kept& kept) {
  if (kept.timer != 0) g_source_remove(kept.timer);
  // An answer being written into the mapping keeps it until done.
  kept_.erase(kept_.begin() + (&kept - kept_.data()));
}

std::expected<std::unique_ptr<AnswerBuffer>, std::string> AnswerBuffer::lend(int fd, std::unique_ptr<LentMapping> mapping) {
  constexpr const char* kWhat = "the page's memory for the answer";
  if (fd < 0) return std::unexpected(std::string("the page lent no memory for the answer"));
  struct stat st{};
  if (::fstat(fd, &st) != 0) return fail(std::string(kWhat) + " cannot be used", errno);
  // Only memfd_create(MFD_ALLOW_SEALING) makes a file that answers its seals
  // without F_SEAL_SEAL; a file of any other kind answers EINVAL, or
  // F_SEAL_SEAL when it lives in shared memory.
  const int seals = S_ISREG(st.st_mode) ? ::fcntl(fd, F_GET_SEALS) : -1;
  if (seals < 0 || (seals & F_SEAL_SEAL) != 0) {
    return std::unexpected(std::string(kWhat) + " cannot be sealed: it is no memory file made for sealing");
  }
  if ((seals & (F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_FUTURE_WRITE)) != 0) {
    return std::unexpected(std::string(kWhat) + " is sealed against growing or writing");
  }
  const int owned = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (owned < 0) return fail(std::string(kWhat) + " cannot be used", errno);
  return std::unique_ptr<AnswerBuffer>(new AnswerBuffer(owned, std::move(mapping)));
}

AnswerBuffer::~AnswerBuffer() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::span<std::uint8_t>, std::string> AnswerBuffer::allocate(std::size_t size) {
  if (allocated_) return std::unexpected(std::string("the answer's memory was already given out"));
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return fail("the page's memory for the answer cannot be used", errno);
  if (static_cast<std::uint64_t>(st.st_size) < size && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    return fail("the page's memory for the answer cannot grow", errno);
  }
  if (::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK) != 0) {
    return fail("the page's memory for the answer cannot be sealed", errno);
  }
  allocated_ = true;
  if (mapping_ && mapping_->span().size() >= size) {
    // Written straight into the page's memory, whose pages are in place.
    mapped_size_ = size;
    return mapping_->span().first(size);
  }
  mapping_.reset();
  staging_ = util::ScratchBuffer::take(size);
  return staging_.span();
}

std::expected<std::uint64_t, std::string> AnswerBuffer::finish() {
  if (!allocated_) return 0;
  allocated_ = false;
  if (mapping_) {
    mapping_.reset();  // lent to the next answer from now on
    return mapped_size_;
  }
  // Copied in by the kernel rather than through a fresh mapping of the
  // file, which would fault in page by page.
  const std::size_t size = staging_.size();
  if (const int error = util::write_all_at(fd_, staging_.span())) {
    staging_ = {};
    return fail("the answer cannot be handed to the page", error);
  }
  return size;  // the staging buffer is wiped when this goes, after the answer is sent
}

}  // namespace quillory::app
