// The floors the benchmarks hold the program against: the least work this
// machine must do for the same result, done the fastest way we know - the
// cipher streamed in pieces through one buffer that is reused, so no large
// buffer is allocated or faulted in, and a file written as it is encrypted,
// so the disk starts on the first pieces while the last are encrypted.
// Header-only: shared by the benchmark programs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "sharing/section_crypto.h"

namespace quillory::bench {

inline bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// Reused between rounds by whoever holds it.
struct FloorBuffers {
  std::vector<std::uint8_t> piece;
  std::vector<char> text;
};

// AES-256-GCM of `plain` under `key`, as a sealed file holds it (nonce,
// ciphertext, tag), written to a new file `target` piece by piece and
// synced. False when anything failed.
inline bool seal_to_file(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plain,
                         const std::filesystem::path& target, FloorBuffers& buffers) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  buffers.piece.resize(kPiece);
  const auto nonce = crypto::random_nonce();
  auto sealer = crypto::Aes256GcmSealer::start(key, nonce);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = sealer.has_value() && fd >= 0 && write_all(fd, nonce);
  for (std::size_t at = 0; ok && at < plain.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, plain.size() - at);
    const auto out = std::span(buffers.piece).first(n);
    ok = sealer->update(plain.subspan(at, n), out).has_value() && write_all(fd, out);
  }
  auto tag = ok ? sealer->finish() : std::unexpected(std::string("failed"));
  ok = ok && tag && write_all(fd, *tag) && ::fsync(fd) == 0;
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  return ok;
}

// AES-256-GCM of `plain` under `key` and the base64 text of ciphertext and
// tag, encrypted and encoded piece by piece into buffers.text, which is
// kept for the next round. False when anything failed.
inline bool seal_to_base64(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plain,
                           FloorBuffers& buffers) {
  buffers.text.resize(sharing::sealed_text_size(plain.size()));
  return sharing::encrypt_as_base64_into(plain, key, crypto::random_nonce(), buffers.text).has_value();
}

}  // namespace quillory::bench
