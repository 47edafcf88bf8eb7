// The installed program file, and replacing it with a new one.
//
// StagedFile writes the new program into a temporary file in the same folder
// as the one it will replace, so that commit() can swap it in with one
// rename: a reader sees either the old file or the whole new one, never a
// mix. commit() flushes the data to disk, gives the new file the old file's
// permission bits, renames it over the old one and flushes the folder. A
// StagedFile dropped without commit() removes its temporary file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace quillory::app {

// The running program's own file (/proc/self/exe resolved).
[[nodiscard]] std::expected<std::filesystem::path, std::string> running_program_path();

class StagedFile {
 public:
  [[nodiscard]] static std::expected<StagedFile, std::string> create_beside(const std::filesystem::path& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  [[nodiscard]] std::expected<void, std::string> write(std::span<const std::uint8_t> bytes);
  // Flushes the data to disk and closes the file; commit() does this too.
  [[nodiscard]] std::expected<void, std::string> finish();
  [[nodiscard]] std::expected<void, std::string> commit();

  const std::filesystem::path& path() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }
  std::uint64_t size() const { return size_; }

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path temp, int fd)
      : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool committed_ = false;
};

}  // namespace quillory::app
