// Reading or writing all of a buffer at an offset of a file (a memory file,
// mostly), going on after a short count and when a signal interrupted the
// call. Header-only: the page channel module uses it too.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillory::util {

// 0 once all of `into` was read from `offset` on; else the error (EIO when the file ended first).
inline int read_all_at(int fd, std::span<std::uint8_t> into, std::uint64_t offset = 0) {
  for (std::size_t done = 0; done < into.size();) {
    const ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// 0 once all of `bytes` was written from `offset` on; else the error.
inline int write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset = 0) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace quillory::util
