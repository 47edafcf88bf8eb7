#include "platform/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "util/file_io.h"

extern char** environ;

namespace quillory::platform {

std::expected<void, std::string> XdgOpener::open(const std::string& target) {
  reap_finished();
  char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) return std::unexpected(util::os_error_text(err));
  std::lock_guard lock(mutex_);
  children_.push_back(pid);
  return {};
}

// Collects the openers that have finished since the last call, so they do
// not linger as zombies; nobody ever waits for a running one.
void XdgOpener::reap_finished() {
  std::lock_guard lock(mutex_);
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

std::expected<void, std::string> RecordingOpener::open(const std::string& target) {
  std::lock_guard lock(mutex_);
  opened_.push_back(target);
  return {};
}

std::vector<std::string> RecordingOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace quillory::platform
