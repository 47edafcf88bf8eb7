// Whole-file replacement that never leaves a half-written target behind.
//
// write_file_atomically writes `bytes` to a fresh temporary file in the
// target's own folder (created with O_EXCL and O_NOFOLLOW under a random
// name, so nobody can plant a link or a file there first), gives it `mode`
// exactly (whatever the umask), syncs it, renames it over the target and
// syncs the folder. Readers see either the old file or the new one, never a
// mix. Any failure removes the temporary file and leaves the target as it
// was. A link at the target is replaced, not followed. The folder is not
// created. Errors are the operating system's text, as
// "No such file or directory (os error 2)".
//
// Safe to call from several threads, also for the same target: the last
// rename wins and each caller's temporary name is its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "util/file_io.h"

namespace quillory::util {

[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                                     std::span<const std::uint8_t> bytes,
                                                                     mode_t mode = 0600);

// As write_file_atomically, with the content produced piece by piece: `fill`
// gets a function that appends bytes to the temporary file. An error from
// `fill` (its own, or one the append function reported) abandons the
// temporary file and is returned as it stands.
using FileAppender = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;
[[nodiscard]] std::expected<void, std::string> write_file_atomically_with(
    const std::filesystem::path& target, mode_t mode,
    const std::function<std::expected<void, std::string>(const FileAppender& append)>& fill);

}  // namespace quillory::util
