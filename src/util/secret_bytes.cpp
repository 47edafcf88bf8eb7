/*
 * Keeps secrets in a vector and zeroes them before that memory is let go. Destruction, move
 * assignment and clear all pass through the private wipe, which covers the current size, not spare
 * capacity.
 */
#include "util/secret_bytes.h"

#include "memory/constant_time.h"
#include "memory/secure_zero.h"
#include "util/huge_pages.h"

#include <utility>

namespace quillory::util {

SecretBytes::SecretBytes(std::size_t size) : bytes_(size, 0) {}

SecretBytes SecretBytes::uninitialized(std::size_t size) {
  SecretBytes out;
  // The allocator leaves the new elements unset, so the huge page advice comes before the caller's
  // first write.
  out.bytes_.resize(size);
  prefer_huge_pages(out.bytes_.data(), size);
  return out;
}

SecretBytes::SecretBytes(std::span<const std::uint8_t> bytes)
    : bytes_(bytes.begin(), bytes.end()) {}

SecretBytes SecretBytes::from_string(std::string_view text) {
  return SecretBytes(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SecretBytes::~SecretBytes() { wipe(); }

// Moving hands the buffer over without copying; the source is left empty
// rather than in the "valid but unspecified" state a moved vector may keep.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
  other.bytes_.clear();
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // Must precede the move, which would otherwise release the old bytes unwiped.
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

void SecretBytes::clear() {
  wipe();
  // Swapping with an empty temporary releases the memory; bytes_.clear() would keep the capacity.
  decltype(bytes_)().swap(bytes_);
}

void SecretBytes::wipe() { util::wipe(bytes_.data(), bytes_.size()); }

bool operator==(const SecretBytes& a, const SecretBytes& b) { return memory::constant_time_equal(a.span(), b.span()); }

void wipe(void* data, std::size_t size) { memory::secure_zero(data, size); }

}  // namespace quillory::util
