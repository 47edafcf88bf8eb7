// SharedBytes: a read-only run of bytes together with whatever keeps that
// memory alive - a decoded buffer, a region the page handed over, a request
// body. Copies share the memory; it is released with the last copy, on
// whichever thread drops it, so every owner must be safe to release from any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "util/secret_bytes.h"

namespace quillory::util {

class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes)
      : owner_(std::move(owner)), bytes_(bytes) {}

  // Takes over a buffer; it is wiped when the last copy goes.
  static SharedBytes adopt(SecretBytes&& buffer) {
    auto owned = std::make_shared<const SecretBytes>(std::move(buffer));
    const std::span<const std::uint8_t> view = owned->span();
    return SharedBytes(std::move(owned), view);
  }
  static SharedBytes copy_of(std::span<const std::uint8_t> bytes) { return adopt(SecretBytes(bytes)); }

  std::span<const std::uint8_t> span() const { return bytes_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> bytes_;
};

}  // namespace quillory::util
