/*
 * Hands out large buffers from a mutex-guarded stock of used ones and allocates only when no spare
 * is long enough. The destructor and move assignment both end in give_back, which wipes the used
 * part and then keeps or frees the storage. The storage keeps its full length throughout, while
 * size_ records how much the current user asked for.
 */
#include "util/scratch_buffer.h"

#include <mutex>
#include <utility>

#include "util/huge_pages.h"

namespace quillory::util {
namespace {

constexpr std::size_t kKept = 4;
constexpr std::size_t kKeptLimit = std::size_t{64} << 20;
constexpr std::size_t kKeptTotal = std::size_t{128} << 20;

using Storage = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

struct Stock {
  std::mutex lock;
  std::vector<Storage> spare;
};

Stock& stock() {
  static Stock s;
  return s;
}

}  // namespace

ScratchBuffer ScratchBuffer::take(std::size_t size) {
  ScratchBuffer out;
  {
    Stock& s = stock();
    std::lock_guard guard(s.lock);
    // The smallest spare that fits.
    std::size_t best = s.spare.size();
    for (std::size_t i = 0; i < s.spare.size(); ++i) {
      // best equal to the spare count means none found yet. With spares of 8, 30 and 20 MiB, a
      // request for 16 picks 30, then 20.
      if (s.spare[i].size() >= size && (best == s.spare.size() || s.spare[i].size() < s.spare[best].size())) best = i;
    }
    if (best < s.spare.size()) {
      out.bytes_ = std::move(s.spare[best]);
      s.spare.erase(s.spare.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  if (out.bytes_.empty() && size > 0) {
    out.bytes_.resize(size);
    prefer_huge_pages(out.bytes_.data(), out.bytes_.size());
  }
  out.size_ = size;
  return out;
}

ScratchBuffer::ScratchBuffer(ScratchBuffer&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {
  other.bytes_.clear();
}

ScratchBuffer& ScratchBuffer::operator=(ScratchBuffer&& other) noexcept {
  if (this != &other) {
    give_back();
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    other.bytes_.clear();
  }
  return *this;
}

ScratchBuffer::~ScratchBuffer() { give_back(); }

void ScratchBuffer::give_back() {
  if (bytes_.empty()) return;
  wipe(bytes_.data(), size_);  // only what this user could have written
  size_ = 0;
  // Declared before the guard, so storage that is not kept is freed after the lock is released.
  Storage storage = std::move(bytes_);
  bytes_.clear();
  if (storage.size() > kKeptLimit) return;
  Stock& s = stock();
  std::lock_guard guard(s.lock);
  // The incoming buffer counts too: 50 + 50 kept plus 30 MiB makes 130, over the limit, so it is
  // freed.
  std::size_t kept = storage.size();
  for (const Storage& spare : s.spare) kept += spare.size();
  if (s.spare.size() < kKept && kept <= kKeptTotal) s.spare.push_back(std::move(storage));
}

}  // namespace quillory::util
