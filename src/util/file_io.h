// Reading whole files, and the one way errno values become error texts.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quillory::util {

// The operating system's text for an errno value, as
// "No such file or directory (os error 2)".
std::string os_error_text(int err);

enum class LastLink { Follow, Refuse };

// The whole content of a file. With LastLink::Refuse a symbolic link as the
// last component is an error (for files that are always plain files).
// Errors are os_error_text of the failing call.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path, LastLink last_link = LastLink::Follow);

}  // namespace quillory::util
