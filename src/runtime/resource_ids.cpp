/*
 * Hands out process-wide ids from one atomic counter starting at 1.
 */
#include "runtime/resource_ids.h"

#include <atomic>

namespace quillory::runtime {

std::uint64_t next_resource_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

}  // namespace quillory::runtime
