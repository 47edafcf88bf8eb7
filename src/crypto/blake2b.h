// BLAKE2b-512 (libsodium's generichash with its largest output), one-shot or
// streamed. Minisign signs this digest of a file. Hashing cannot fail.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace quillory::crypto {

using Blake2b512Digest = std::array<std::uint8_t, 64>;

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data);

// A digest fed piece by piece. Not copyable; one thread at a time.
class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;

  void update(std::span<const std::uint8_t> data);
  // Ends the digest; the object is not used afterwards.
  Blake2b512Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillory::crypto
