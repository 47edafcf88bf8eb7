// Advice for large buffers that are filled front to back right after they
// are made: back them with huge pages, so filling 20 MB takes ten page
// faults instead of five thousand (a real cost on virtual machines). Only
// whole 2 MiB pages inside the buffer are affected; the advice changes no
// content and may be ignored by the kernel. Header-only: the page channel
// module uses it too.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace quillory::util {

inline void prefer_huge_pages(void* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quillory::util
