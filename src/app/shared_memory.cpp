#include "app/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "util/file_io.h"

namespace quillory::app {
namespace {

constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

std::unexpected<std::string> fail(const std::string& what, int err) {
  return std::unexpected(what + ": " + util::os_error_text(err));
}

// A read-only mapping, unmapped by whoever holds it last.
class Mapping {
 public:
  Mapping(void* address, std::size_t size) : address_(address), size_(size) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { ::munmap(address_, size_); }

 private:
  void* address_;
  std::size_t size_;
};

}  // namespace

std::expected<util::SharedBytes, std::string> map_sealed_run(int fd, std::uint64_t declared_size) {
  const auto size = static_cast<std::size_t>(declared_size);
  const bool copied = declared_size <= kCopiedRunLimit;
  // A run that is copied at once needs no seals: what the page's process
  // might still change while it is read could only be other bytes it sent.
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0) return fail("a byte run from the page is not a memory file", errno);
  if (!copied && (seals & kRequiredSeals) != kRequiredSeals) {
    return std::unexpected(std::string("a byte run from the page is not sealed against changes"));
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) return fail("a byte run from the page cannot be read", errno);
  // Memory kept for runs may be larger than this run; a mapped run must be exact.
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) < declared_size ||
      (!copied && static_cast<std::uint64_t>(st.st_size) != declared_size)) {
    return std::unexpected("a byte run from the page holds " + std::to_string(st.st_size) + " bytes, not the " +
                           std::to_string(declared_size) + " it announced");
  }
  if (declared_size == 0) return util::SharedBytes();
  if (copied) {
    // Copied by the kernel into a buffer of our own: read through a mapping
    // of the file, every page would cost a fault or a miss on its way.
    auto copy = std::make_shared<util::ScratchBuffer>(util::ScratchBuffer::take(size));
    const std::span<std::uint8_t> into = copy->span();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd, into.data() + done, size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail("a byte run from the page cannot be read", n < 0 ? errno : EIO);
      done += static_cast<std::size_t>(n);
    }
    return util::SharedBytes(std::move(copy), into);
  }
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (address == MAP_FAILED) return fail("a byte run from the page cannot be mapped", errno);
  auto mapping = std::make_shared<const Mapping>(address, size);
  return util::SharedBytes(mapping, std::span(static_cast<const std::uint8_t*>(address), size));
}

std::expected<std::unique_ptr<AnswerBuffer>, std::string> AnswerBuffer::lend(int fd) {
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
  return std::unique_ptr<AnswerBuffer>(new AnswerBuffer(owned));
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
  staging_ = util::ScratchBuffer::take(size);
  return staging_.span();
}

std::expected<std::uint64_t, std::string> AnswerBuffer::finish() {
  if (!allocated_) return 0;
  allocated_ = false;
  // Copied in by the kernel rather than through a fresh mapping of the
  // file, which would fault in page by page.
  std::size_t done = 0;
  const std::size_t size = staging_.size();
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, staging_.span().data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      staging_ = {};
      return fail("the answer cannot be handed to the page", n < 0 ? errno : EIO);
    }
    done += static_cast<std::size_t>(n);
  }
  return size;  // the staging buffer is wiped when this goes, after the answer is sent
}

}  // namespace quillory::app
