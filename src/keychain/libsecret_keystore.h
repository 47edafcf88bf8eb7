// LibsecretKeystore: the Keystore over the freedesktop Secret Service
// (gnome-keyring, KeePassXC...) through libsecret.
//
// Items carry this program's own schema (kSchemaName) and the attributes
// `service` and `account`. The schema name is matched on every lookup: the
// Secret Service has no per-program access control, so items that another
// program stored with the same attributes are never read, replaced or removed.
// New items go to the default collection with the label
// "Quillory: <service>/<account>"; the secret is stored as "text/plain".
//
// A missing item is NotFound. Everything else is a Failure carrying the
// service's or libsecret's own text: no session bus, a locked collection that
// could not be unlocked, a secret that could not be read, or a secret whose
// content is not text (a content type other than "text/plain", or bytes that
// are not UTF-8).
//
// Calls block until the service answers (an unlock prompt may wait for the
// person). They are serialised by a mutex, so the object is safe to share
// between threads.
#pragma once

#include <mutex>
#include <string_view>

#include "keychain/keystore.h"

namespace quillory::keychain {

class LibsecretKeystore final : public Keystore {
 public:
  static constexpr std::string_view kSchemaName = "org.quillory.Quillory.Password";
  static constexpr std::string_view kContentType = "text/plain";

  LibsecretKeystore() = default;

  // Whether a secret's content type names text: "text/plain", in any letter
  // case, optionally with parameters ("text/plain; charset=utf8"). Services
  // that drop the content type (gnome-keyring answers "text/plain" for every
  // secret) leave the UTF-8 check on the bytes as the only guard.
  static bool is_text_content_type(std::string_view content_type);

  [[nodiscard]] std::expected<std::string, KeystoreError> get(std::string_view service,
                                                              std::string_view account) override;
  [[nodiscard]] std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                                     std::string_view secret) override;
  [[nodiscard]] std::expected<void, KeystoreError> remove(std::string_view service, std::string_view account) override;

 private:
  std::mutex mu_;
};

}  // namespace quillory::keychain
