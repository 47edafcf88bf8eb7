#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "util/result.h"

namespace quillory::util {
namespace fs = std::filesystem;
namespace {

// A file descriptor closed on every path out of the function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the close error, which on some file systems is
  // where a failed delayed write shows up.
  int close_checked() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::unexpected<std::string> fail(int err) { return std::unexpected(os_error_text(err)); }

// ".<name>.tmp-<16 hex digits>": hidden, next to the target, unguessable.
// A long name is shortened so the temporary name stays a valid file name.
[[nodiscard]] std::expected<std::string, std::string> temp_name_for(const std::string& name) {
  std::array<unsigned char, 8> raw{};
  std::size_t got = 0;
  while (got < raw.size()) {
    const ssize_t n = ::getrandom(raw.data() + got, raw.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  constexpr std::size_t kSuffix = 1 + 5 + 2 * raw.size();  // ".", ".tmp-", hex
  std::string out = "." + name.substr(0, NAME_MAX - kSuffix) + ".tmp-";
  for (unsigned char b : raw) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int fsync_retrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::span<const std::uint8_t> bytes,
                                                       mode_t mode) {
  return write_file_atomically_with(target, mode, [&](const FileAppender& append) { return append(bytes); });
}

std::expected<void, std::string> write_file_atomically_with(
    const fs::path& target, mode_t mode,
    const std::function<std::expected<void, std::string>(const FileAppender& append)>& fill) {
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return fail(EISDIR);

  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0) return fail(errno);

  // Everything below works relative to the open folder, so the folder cannot
  // be swapped for another between the steps.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = TRY(temp_name_for(name));
    fd = ::openat(dir_fd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
    if (fd < 0 && (errno != EEXIST || attempt >= 8)) return fail(errno);
  }
  Fd file(fd);

  const auto abandon = [&](int err) {
    ::unlinkat(dir_fd.get(), temp.c_str(), 0);
    return fail(err);
  };

  // The umask may have taken bits away; set exactly what was asked for.
  if (::fchmod(file.get(), mode & 07777) != 0) return abandon(errno);
  const FileAppender append = [&](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
    if (int err = write_all(file.get(), bytes); err != 0) return fail(err);
    return {};
  };
  if (auto filled = fill(append); !filled) {
    ::unlinkat(dir_fd.get(), temp.c_str(), 0);
    return filled;
  }
  if (int err = fsync_retrying(file.get()); err != 0) return abandon(err);
  if (int err = file.close_checked(); err != 0) return abandon(err);
  if (::renameat(dir_fd.get(), temp.c_str(), dir_fd.get(), name.c_str()) != 0) return abandon(errno);

  // Make the rename itself durable. Some file systems cannot sync a folder
  // (EINVAL); the new file is in place either way, so only a real I/O error
  // is reported.
  if (int err = fsync_retrying(dir_fd.get()); err != 0 && err != EINVAL && err != ENOTSUP && err != EROFS) {
    return fail(err);
  }
  return {};
}

}  // namespace quillory::util
