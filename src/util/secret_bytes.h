// SecretBytes: an owned byte buffer for keys, seeds and plaintexts that wipes
// its memory (memory::secure_zero) when it is destroyed, reassigned or cleared.
// Copying is explicit (clone) so secrets are not duplicated by accident.
// Not thread-safe; treat like std::vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quillory::util {

// An allocator that leaves new elements uninitialised, so a large buffer
// about to be overwritten is not first filled with zeros (which would touch
// every page of it twice).
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class SecretBytes {
 public:
  SecretBytes() = default;
  // `size` zero bytes.
  explicit SecretBytes(std::size_t size);
  // `size` bytes of unspecified content, for a buffer the caller fills.
  static SecretBytes uninitialized(std::size_t size);
  explicit SecretBytes(std::span<const std::uint8_t> bytes);
  static SecretBytes from_string(std::string_view text);
  ~SecretBytes();

  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  SecretBytes clone() const { return SecretBytes(span()); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::span<std::uint8_t> span() { return bytes_; }
  std::span<const std::uint8_t> span() const { return bytes_; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

  // Wipes the contents and leaves the buffer empty.
  void clear();

  // Keeps the first `size` bytes (size <= this->size()). The dropped tail is
  // not wiped: shrink only past bytes that were never written, as when a
  // buffer sized for the worst case was filled only in part.
  void shrink_unwritten_tail(std::size_t size) { bytes_.resize(size); }

  // Same size and content, compared in constant time.
  friend bool operator==(const SecretBytes& a, const SecretBytes& b);

 private:
  void wipe();
  std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> bytes_;
};

// Wipes any byte container in place (strings, vectors, arrays).
void wipe(void* data, std::size_t size);
template <class Container>
void wipe(Container& c) {
  if (!c.empty()) wipe(c.data(), c.size() * sizeof(c[0]));
}

}  // namespace quillory::util
