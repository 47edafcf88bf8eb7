// The identity key pair: an Ed25519 pair whose public key lies raw in
// keys/public_key.bin and whose 32-byte seed lies sealed under the device
// key (an EncryptedBlob) in keys/encrypted_private_key.bin.
//
// SigningKeySlot is the process's one slot for the decrypted signing key:
// the host creates it empty, ensure_signing_key_loaded() fills it once, and
// signers take a copy. It also knows whether a key was loaded in this
// process. Lock order: the slot's load lock, then its key lock.
#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/ed25519.h"
#include "paths/app_paths.h"
#include "security/keys.h"

namespace quillory::security {

inline constexpr const char* kSigningKeyNotLoaded =
    "Private signing key not loaded. Call load_private_signing_key first.";
inline constexpr const char* kSigningKeyNotInitialized = "Private signing key not initialized";

class SigningKeySlot {
 public:
  using Loader = std::function<std::expected<crypto::Ed25519SigningKey, std::string>()>;

  // A copy of the loaded key, or one of the two errors above.
  [[nodiscard]] std::expected<crypto::Ed25519SigningKey, std::string> get() const;
  // Puts `key` in the slot, wiping any key that was there.
  void put(crypto::Ed25519SigningKey key);
  // Whether a key has been put in the slot in this process; never false again.
  bool loaded() const;
  // Puts the key `load` answers in the slot unless one was loaded before.
  // Loads run one at a time: the load lock is held throughout, so a second
  // caller waits and then finds the key there. An error of `load` is
  // answered and leaves the slot as it was.
  [[nodiscard]] std::expected<void, std::string> load_once(const Loader& load);

 private:
  std::mutex load_mutex_;  // held through a whole load_once()
  mutable std::mutex mutex_;
  bool created_ = false;  // true from the first load on
  std::optional<crypto::Ed25519SigningKey> key_;
};

// The base64 text of the public key, creating the pair when neither file
// exists. An existing private key is never replaced: when only the public
// file is missing it is derived again from the private one, and a private
// key that does not open under the device key is an error that writes
// nothing. New files are written private key first, each through a
// temporary file and a rename.
[[nodiscard]] std::expected<std::string, std::string> get_public_key(const paths::AppPaths& paths, KeyCache& keys);

// Loads the signing key into `slot` once per process (see load_once()).
[[nodiscard]] std::expected<void, std::string> ensure_signing_key_loaded(const paths::AppPaths& paths, KeyCache& keys,
                                                                         SigningKeySlot& slot);

// The base64 text of public_key.bin; never creates a pair.
[[nodiscard]] std::expected<std::string, std::string> read_public_key_b64(const paths::AppPaths& paths);

}  // namespace quillory::security
