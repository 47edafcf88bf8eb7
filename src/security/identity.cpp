/*
 * Keeps an Ed25519 pair on disk and its decrypted signing key in memory. get_public_key() works on
 * the files and leaves the slot alone, while ensure_signing_key_loaded() fills the slot and makes
 * no pair, so a new installation needs get_public_key() first. Both open the private file through
 * open_private_key(), which takes the device key from KeyCache.
 */
#include "security/identity.h"

#include <sys/stat.h>

#include "crypto/aes_gcm.h"
#include "crypto/encrypted_blob.h"
#include "util/atomic_file.h"
#include "util/base64.h"
#include "util/file_io.h"
#include "util/result.h"

namespace quillory::security {
namespace {

bool entry_exists(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// Opens the sealed seed with the device key, by the rules of the private-key
// file: at least a nonce, a clean open, exactly 32 bytes.
[[nodiscard]] std::expected<crypto::Ed25519SigningKey, std::string> open_private_key(const paths::AppPaths& paths,
                                                                                     KeyCache& keys) {
  auto device_key = TRY(keys.get_device_key());
  auto sealed = TRY(util::read_whole_file(paths.private_key_path));
  // first(12) and subspan(12) need at least 12 bytes. A file of exactly 12 passes with an empty
  // ciphertext, which is left to the decryption to judge.
  if (sealed.size() < 12) return std::unexpected("ciphertext too short");
  const std::span<const std::uint8_t> all(sealed);
  auto seed = crypto::aes256_gcm_decrypt(device_key.span(), all.first(12), all.subspan(12), {});
  if (!seed) return std::unexpected("decrypt: " + seed.error());
  if (seed->size() != crypto::kEd25519SeedSize) return std::unexpected("Invalid private key length");
  return crypto::Ed25519SigningKey::from_seed(seed->span());
}

}  // namespace

std::expected<crypto::Ed25519SigningKey, std::string> SigningKeySlot::get() const {
  std::lock_guard lock(mutex_);
  if (!created_) return std::unexpected(kSigningKeyNotLoaded);
  if (!key_) return std::unexpected(kSigningKeyNotInitialized);
  // The caller owns its copy, so a later put() cannot wipe a key still being used to sign.
  return key_->clone();
}

void SigningKeySlot::put(crypto::Ed25519SigningKey key) {
  std::lock_guard lock(mutex_);
  created_ = true;
  key_.reset();  // the old key wipes itself
  key_.emplace(std::move(key));
}

bool SigningKeySlot::loaded() const {
  std::lock_guard lock(mutex_);
  return created_;
}

// `load` runs without mutex_, so get() and loaded() never wait for a slow load. It must not call
// load_once() on the same slot, which would deadlock on load_mutex_.
std::expected<void, std::string> SigningKeySlot::load_once(const Loader& load) {
  std::lock_guard lock(load_mutex_);
  if (loaded()) return {};
  // A failed load returns before put(), so created_ stays false and the next call tries again.
  put(TRY(load()));
  return {};
}

std::expected<std::string, std::string> read_public_key_b64(const paths::AppPaths& paths) {
  auto bytes = TRY(util::read_whole_file(paths.public_key_path));
  return util::base64_encode(bytes);
}

std::expected<std::string, std::string> get_public_key(const paths::AppPaths& paths, KeyCache& keys) {
  const bool have_private = entry_exists(paths.private_key_path);
  const bool have_public = entry_exists(paths.public_key_path);
  // With both files present the device key is not needed, so this answer does not depend on the
  // keychain.
  if (have_private && have_public) return read_public_key_b64(paths);

  if (have_private) {
    // Only the public half is gone: derive it again, never replace the pair.
    auto key = open_private_key(paths, keys);
    if (!key) {
      return std::unexpected("the identity public key is missing and the private key cannot be opened (" +
                             key.error() + "); nothing was changed");
    }
    TRY(util::write_file_atomically(paths.public_key_path, key->public_key(), 0644));
    return read_public_key_b64(paths);
  }

  crypto::Ed25519SigningKey key = crypto::Ed25519SigningKey::generate();
  // Fetched before either write, so a keychain error leaves the files untouched.
  auto device_key = TRY(keys.get_device_key());
  auto sealed = crypto::seal_blob(device_key.span(), key.seed());
  if (!sealed) return std::unexpected("encrypt: " + sealed.error());
  // If the second write fails, the next call finds the private key alone and derives the same
  // public key from it.
  TRY(util::write_file_atomically(paths.private_key_path, *sealed, 0600));
  TRY(util::write_file_atomically(paths.public_key_path, key.public_key(), 0644));
  return read_public_key_b64(paths);
}

std::expected<void, std::string> ensure_signing_key_loaded(const paths::AppPaths& paths, KeyCache& keys,
                                                           SigningKeySlot& slot) {
  // Once the slot is loaded the lambda is not run, so neither keychain nor file is read.
  return slot.load_once([&] { return open_private_key(paths, keys); });
}

}  // namespace quillory::security
