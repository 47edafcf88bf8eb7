/*
 * Computes unkeyed BLAKE2b through libsodium, either in one call or through a state that the
 * constructor starts, update() feeds and finish() closes. Both routes initialise libsodium before
 * hashing.
 */
#include "crypto/blake2b.h"

#include <sodium.h>

#include "crypto/sodium_init.h"

namespace quillory::crypto {

// The constructor asks for this maximum while finish() passes the array's size, so the two must
// agree.
static_assert(crypto_generichash_BYTES_MAX == std::tuple_size_v<Blake2b512Digest>);

struct Blake2b512::State {
  crypto_generichash_state sodium;
};

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data) {
  ensure_sodium_initialized();
  Blake2b512Digest digest{};
  crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  return digest;
}

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  ensure_sodium_initialized();
  crypto_generichash_init(&state_->sodium, nullptr, 0, crypto_generichash_BYTES_MAX);
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::span<const std::uint8_t> data) {
  crypto_generichash_update(&state_->sodium, data.data(), data.size());
}

Blake2b512Digest Blake2b512::finish() {
  Blake2b512Digest digest{};
  crypto_generichash_final(&state_->sodium, digest.data(), digest.size());
  return digest;
}

}  // namespace quillory::crypto
