// Opener: hands a path or address to the desktop's default application.
//
// open() starts the opener and returns as soon as it has started; it never
// waits for it or looks at how it ended, so a path the desktop cannot open
// still counts as opened. The only error is failing to start the process.
// XdgOpener runs `xdg-open` with the target as its one argument (no shell);
// RecordingOpener remembers what it was asked to open, for tests.
#pragma once

#include <expected>
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace quillory::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  [[nodiscard]] virtual std::expected<void, std::string> open(const std::string& target) = 0;
};

class XdgOpener final : public Opener {
 public:
  // `program` is the opener to start; tests may point it elsewhere.
  explicit XdgOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  [[nodiscard]] std::expected<void, std::string> open(const std::string& target) override;

 private:
  void reap_finished();

  std::string program_;
  std::mutex mutex_;
  std::vector<pid_t> children_;
};

class RecordingOpener final : public Opener {
 public:
  [[nodiscard]] std::expected<void, std::string> open(const std::string& target) override;
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace quillory::platform
