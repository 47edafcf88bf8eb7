// The installation's two symmetric keys, kept in the keychain and served from
// memory after the first successful read.
//
//   device key   - AES-256-GCM key of uploads on disk, the private-key file
//                  and every data key wrapped on this device;
//   database key - the raw SQLCipher key.
//
// Both live in the item "keys_bundle" of the service "Quillory" as compact
// JSON {"device_key":"<b64>","db_key":"<b64>"}; the older single-key items
// "device_key" and "db_key" are read when the bundle is missing or unusable
// and are never deleted.
//
// KeyCache is the process's one cache of the pair: the host creates one
// beside its keystore and hands it to every command. Before it makes a key
// it asks the resolver where the data folder is, to find sealed data. The first successful
// read fills it for good under a lock; later reads take no lock. A failed
// read leaves it empty, so the next request reads the keychain again.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "keychain/keystore.h"
#include "paths/app_paths.h"
#include "paths/resolver.h"
#include "util/secret_bytes.h"

namespace quillory::security {

inline constexpr std::string_view kKeychainService = "Quillory";
inline constexpr std::string_view kKeysBundleAccount = "keys_bundle";
inline constexpr std::string_view kDeviceKeyAccount = "device_key";
inline constexpr std::string_view kDbKeyAccount = "db_key";

struct KeysBundle {
  util::SecretBytes device_key;
  util::SecretBytes db_key;
};

// Where sealed data may already exist. A new key is never made while data
// sealed under the old one exists: that would make it unreadable for good.
struct SealedData {
  std::filesystem::path db_path;
  std::filesystem::path private_key_path;
  std::filesystem::path documents_dir;
  std::filesystem::path images_dir;
};

// Reads one single-key item, creating it with a fresh random key when it is
// missing or holds base64 of another length.
[[nodiscard]] std::expected<util::SecretBytes, std::string> get_or_create_key_from_keychain(keychain::Keystore& store,
                                                                                            std::string_view account,
                                                                                            const SealedData* sealed);

// Reads the bundle, falling back to (and migrating from) the single-key items.
[[nodiscard]] std::expected<KeysBundle, std::string> get_or_create_keys_bundle(keychain::Keystore& store,
                                                                               const SealedData* sealed);

// Parses KeysBundleJson: an object with string members device_key and db_key
// (each exactly once; other members ignored), or a two-element array of the
// two texts. Nothing but white space may follow. Returns the two texts.
[[nodiscard]] std::expected<std::pair<std::string, std::string>, std::string> parse_keys_bundle_json(
    std::string_view text);

class KeyCache {
 public:
  KeyCache(keychain::Keystore& store, const paths::AppPathsResolver& app_paths)
      : store_(store), app_paths_(app_paths) {}

  [[nodiscard]] std::expected<util::SecretBytes, std::string> get_device_key();
  [[nodiscard]] std::expected<util::SecretBytes, std::string> get_db_key();

 private:
  [[nodiscard]] std::expected<const KeysBundle*, std::string> bundle();

  keychain::Keystore& store_;
  const paths::AppPathsResolver& app_paths_;
  std::mutex fill_lock_;
  std::unique_ptr<KeysBundle> owned_;
  std::atomic<const KeysBundle*> cached_{nullptr};
};

}  // namespace quillory::security
