// Keystore: the system's password store, seen as items addressed by a service
// and an account whose secret is a UTF-8 text.
//
// Storing replaces the secret of an existing item with the same service and
// account, or adds the item. A read or a removal tells a missing item
// (KeystoreError::NotFound) apart from every other failure (a locked or
// unreachable store, denied access, a secret that is not text...), because
// callers create keys on "missing" and must never do so on anything else.
//
// Whoever constructs the program picks one implementation (LibsecretKeystore
// or MemoryKeystore); nothing falls back from one store to another.
// Implementations are safe to call from several threads.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quillory::keychain {

struct KeystoreError {
  enum Kind { NotFound, Failure };
  Kind kind = Failure;
  std::string message;  // the store's own text, shown to the person as is
};

// The message of a NotFound error, the same for every implementation.
inline constexpr std::string_view kItemNotFoundMessage = "no matching item in the keychain";

class Keystore {
 public:
  virtual ~Keystore() = default;

  // The secret of the item, or NotFound when no such item exists.
  [[nodiscard]] virtual std::expected<std::string, KeystoreError> get(std::string_view service,
                                                                      std::string_view account) = 0;
  // Stores `secret` (UTF-8 text), replacing the item's secret if it exists.
  [[nodiscard]] virtual std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                                             std::string_view secret) = 0;
  // Removes the item, or NotFound when no such item exists.
  [[nodiscard]] virtual std::expected<void, KeystoreError> remove(std::string_view service,
                                                                  std::string_view account) = 0;
};

// Whether an item can be addressed by this service and account at all: both
// must be UTF-8 text without NUL characters (the store keeps them as C
// strings, so "a\0b" would silently address the item "a"). Every Keystore
// operation checks this first and fails with the same text; a caller that
// reports "cannot form the entry" separately calls it before the operation.
[[nodiscard]] std::expected<void, std::string> validate_entry(std::string_view service, std::string_view account);

// Whether `secret` can be stored as a text secret (valid UTF-8).
[[nodiscard]] std::expected<void, std::string> validate_secret(std::string_view secret);

}  // namespace quillory::keychain
