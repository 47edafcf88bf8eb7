/*
 * Finds the path of the running executable and replaces a file by way of a temporary one beside
 * it. A staged file is created, written in as many pieces as needed and then committed, which
 * flushes and closes it, sets its mode and renames it over the target. Until that rename the
 * target keeps its old content. The open descriptor and the committed flag tell what is left to
 * clean up, and destruction removes a temporary that was not committed.
 */
#include "app/program_file.h"
#include "util/file_io.h"
#include "util/result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quillory::app {
namespace fs = std::filesystem;
namespace {

}  // namespace

std::expected<fs::path, std::string> running_program_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("cannot find the program file: " + ec.message());
  const std::string text = exe.string();
  // Linux adds this suffix to the link's text once the running file's name has been unlinked, so
  // the path would no longer lead to this program.
  if (text.ends_with(" (deleted)")) {
    return std::unexpected("the program file " + text + " has been removed or replaced since the program started");
  }
  return exe;
}

std::expected<StagedFile, std::string> StagedFile::create_beside(const fs::path& target) {
  // A bare file name has an empty parent, hence ".". The temporary shares the target's folder
  // because rename() cannot move a file across file systems.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string tmpl = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  // mkostemp() fills in the X's inside `tmpl` itself, so the real name can be read from it
  // afterwards. The file starts with mode 0600.
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return std::unexpected("cannot write beside " + target.string() + ": " + util::os_error_text(err));
  }
  return StagedFile(target, fs::path(tmpl), fd);
}

// The source is left closed and marked committed, so its destructor neither closes the descriptor
// nor unlinks the file that now belongs to this object.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      committed_(std::exchange(other.committed_, true)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    committed_ = std::exchange(other.committed_, true);
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!committed_ && !temp_.empty()) {
    ::unlink(temp_.c_str());
    committed_ = true;
  }
}

// One write() may take only part of the bytes, so the loop goes on from `done`, and a call
// interrupted by a signal is repeated. `size_` grows only once the whole span is written; after an
// error, part of it may already be in the file.
std::expected<void, std::string> StagedFile::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return std::unexpected("the staged file is already closed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      return std::unexpected("cannot write " + temp_.string() + ": " + util::os_error_text(err));
    }
    done += static_cast<std::size_t>(n);
  }
  size_ += bytes.size();
  return {};
}

std::expected<void, std::string> StagedFile::finish() {
  if (fd_ < 0) return {};
  // The data is flushed before commit() renames the file, so that a crash does not leave the
  // target's name on content that never reached the disk.
  if (::fsync(fd_) != 0) {
    const int err = errno;
    return std::unexpected("cannot flush " + temp_.string() + ": " + util::os_error_text(err));
  }
  if (::close(std::exchange(fd_, -1)) != 0) {
    const int err = errno;
    return std::unexpected("cannot close " + temp_.string() + ": " + util::os_error_text(err));
  }
  return {};
}

std::expected<void, std::string> StagedFile::commit() {
  if (committed_) return std::unexpected("the staged file was already used");
  struct stat st{};
  mode_t mode = 0755;
  // The replacement takes over the target's permissions, or 0755 if stat() fails. Set-user-ID and
  // set-group-ID are then dropped: 04755 becomes 0755.
  if (::stat(target_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  TRY(finish());
  if (::chmod(temp_.c_str(), mode) != 0) {
    const int err = errno;
    return std::unexpected("cannot set the permissions of " + temp_.string() + ": " + util::os_error_text(err));
  }
  // The rename swaps the target in one step. If it fails, `committed_` stays false and the
  // temporary is still removed by discard().
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    return std::unexpected("cannot replace " + target_.string() + ": " + util::os_error_text(err));
  }
  committed_ = true;
  // Make the rename itself durable.
  const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quillory::app
