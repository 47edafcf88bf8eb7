#include "security/keys.h"

#include <sys/stat.h>

#include <cerrno>

#include <nlohmann/json.hpp>
#include <set>

#include "crypto/random.h"
#include "util/base64.h"
#include "util/result.h"

namespace quillory::security {
namespace {

constexpr std::size_t kKeySize = 32;

// Whether something may be at `p`: anything but a clear "no such file"
// counts, so a check that cannot look never makes a key.
bool may_exist(const std::filesystem::path& p) {
  struct stat st{};
  if (p.empty()) return false;
  return ::lstat(p.c_str(), &st) == 0 || errno != ENOENT;
}

bool folder_may_have_entries(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return ec != std::errc::no_such_file_or_directory;
  return it != std::filesystem::directory_iterator();
}

// The data that a key of this account seals, if any may exist now. The
// database counts for both keys: the two are always made together, so a
// database means a device key has existed, and data keys wrapped with it may
// be kept elsewhere (the pages' storage, the cloud copy).
std::optional<std::filesystem::path> sealed_data_for(std::string_view account, const SealedData& sealed) {
  if (may_exist(sealed.db_path)) return sealed.db_path;
  if (account == kDbKeyAccount) return std::nullopt;
  if (may_exist(sealed.private_key_path)) return sealed.private_key_path;
  if (folder_may_have_entries(sealed.documents_dir)) return sealed.documents_dir;
  if (folder_may_have_entries(sealed.images_dir)) return sealed.images_dir;
  return std::nullopt;
}

// Decodes base64 into a wiping buffer; the error carries the fixed prefix.
[[nodiscard]] std::expected<util::SecretBytes, std::string> decode_key(std::string_view text) {
  auto bytes = util::base64_decode(text);
  if (!bytes) return std::unexpected("base64 decode: " + bytes.error());
  util::SecretBytes key(*bytes);
  util::wipe(*bytes);
  return key;
}

}  // namespace

std::expected<util::SecretBytes, std::string> get_or_create_key_from_keychain(keychain::Keystore& store,
                                                                               std::string_view account,
                                                                               const SealedData* sealed) {
  auto stored = store.get(kKeychainService, account);
  if (stored) {
    auto key = decode_key(*stored);
    util::wipe(*stored);
    if (!key) return key;
    if (key->size() == kKeySize) return key;
    // Base64 of another length: replaced by a fresh key below.
  } else if (stored.error().kind != keychain::KeystoreError::NotFound) {
    return std::unexpected(stored.error().message);
  }

  if (auto data = sealed ? sealed_data_for(account, *sealed) : std::nullopt) {
    return std::unexpected("refusing to create a new " + std::string(account) +
                           ": the keychain holds no usable key, but data sealed under the old key exists (" +
                           data->string() + ")");
  }
  util::SecretBytes key = crypto::random_key32();
  std::string text = util::base64_encode(key.span());
  auto saved = store.set(kKeychainService, account, text);
  util::wipe(text);
  if (!saved) return std::unexpected(saved.error());  // after the wipe (source-rules: allow)
  return key;
}

std::expected<std::pair<std::string, std::string>, std::string> parse_keys_bundle_json(std::string_view text) {
  using nlohmann::json;
  std::set<std::string> seen;
  bool duplicate = false;
  json::parser_callback_t refuse_duplicates = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && parsed.is_string()) {
      if (!seen.insert(parsed.get<std::string>()).second) duplicate = true;
    }
    return true;
  };
  json doc = json::parse(text.begin(), text.end(), refuse_duplicates, /*allow_exceptions=*/false);
  // Wipes every string the parser copied out of the bundle text.
  auto wipe_doc = [&doc] {
    auto wipe_value = [](json& v) {
      if (v.is_string()) util::wipe(v.get_ref<std::string&>());
    };
    if (doc.is_object() || doc.is_array()) {
      for (auto& v : doc) wipe_value(v);
    }
    wipe_value(doc);
  };
  std::expected<std::pair<std::string, std::string>, std::string> result =
      std::unexpected("keys bundle is not usable");
  if (doc.is_discarded()) {
    result = std::unexpected("keys bundle is not JSON");
  } else if (duplicate) {
    result = std::unexpected("keys bundle repeats a member");
  } else if (doc.is_object()) {
    const auto device = doc.find("device_key");
    const auto db = doc.find("db_key");
    if (device != doc.end() && db != doc.end() && device->is_string() && db->is_string()) {
      result = std::pair(device->get<std::string>(), db->get<std::string>());
    }
  } else if (doc.is_array() && doc.size() == 2 && doc[0].is_string() && doc[1].is_string()) {
    result = std::pair(doc[0].get<std::string>(), doc[1].get<std::string>());
  }
  wipe_doc();
  return result;
}

std::expected<KeysBundle, std::string> get_or_create_keys_bundle(keychain::Keystore& store,
                                                                 const SealedData* sealed) {
  auto stored = store.get(kKeychainService, kKeysBundleAccount);
  if (!stored && stored.error().kind != keychain::KeystoreError::NotFound) {
    return std::unexpected(stored.error().message);
  }
  if (stored) {
    auto texts = parse_keys_bundle_json(*stored);
    util::wipe(*stored);
    if (texts) {
      auto device = decode_key(texts->first);
      auto db = device ? decode_key(texts->second) : std::expected<util::SecretBytes, std::string>();
      util::wipe(texts->first);
      util::wipe(texts->second);
      // Only after the wipes (source-rules: allow).
      if (!device) return std::unexpected(device.error());  // source-rules: allow
      if (!db) return std::unexpected(db.error());  // source-rules: allow
      if (device->size() == kKeySize && db->size() == kKeySize) {
        return KeysBundle{std::move(*device), std::move(*db)};
      }
    }
  }

  // Missing or unusable bundle: the single-key items, then rebuild the bundle.
  auto device = TRY(get_or_create_key_from_keychain(store, kDeviceKeyAccount, sealed));
  auto db = TRY(get_or_create_key_from_keychain(store, kDbKeyAccount, sealed));
  std::string device_b64 = util::base64_encode(device.span());
  std::string db_b64 = util::base64_encode(db.span());
  std::string bundle = "{\"device_key\":\"" + device_b64 + "\",\"db_key\":\"" + db_b64 + "\"}";
  (void)store.set(kKeychainService, kKeysBundleAccount, bundle);  // best effort: the items still hold the keys
  util::wipe(device_b64);
  util::wipe(db_b64);
  util::wipe(bundle);
  return KeysBundle{std::move(device), std::move(db)};
}

std::expected<const KeysBundle*, std::string> KeyCache::bundle() {
  if (const KeysBundle* ready = cached_.load(std::memory_order_acquire)) return ready;
  std::lock_guard lock(fill_lock_);
  if (const KeysBundle* ready = cached_.load(std::memory_order_acquire)) return ready;
  // Without the data folder nothing can be checked, and nothing can be
  // stored either: fail rather than make keys blind.
  auto paths = TRY(app_paths_.resolve());
  const SealedData sealed{paths.db_path, paths.private_key_path, paths.documents_dir, paths.images_dir};
  auto read = TRY(get_or_create_keys_bundle(store_, &sealed));
  owned_ = std::make_unique<KeysBundle>(std::move(read));
  cached_.store(owned_.get(), std::memory_order_release);
  return owned_.get();
}

std::expected<util::SecretBytes, std::string> KeyCache::get_device_key() {
  return TRY(bundle())->device_key.clone();
}

std::expected<util::SecretBytes, std::string> KeyCache::get_db_key() {
  return TRY(bundle())->db_key.clone();
}

}  // namespace quillory::security
