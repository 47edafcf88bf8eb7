/*
 * Checks names and secrets before a store sees them, answering success or a message that says
 * which input was refused.
 */
#include "keychain/keystore.h"

#include "util/utf8.h"
#include "util/result.h"

namespace quillory::keychain {

namespace {

[[nodiscard]] std::expected<void, std::string> validate_name(std::string_view what, std::string_view value) {
  // The NUL test has to stand apart from the next one, since NUL is itself valid UTF-8.
  if (value.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string(what) + " contains a NUL character");
  }
  if (!util::is_valid_utf8(value)) {
    return std::unexpected(std::string(what) + " is not valid UTF-8 text");
  }
  return {};
}

}  // namespace

std::expected<void, std::string> validate_entry(std::string_view service,
                                                std::string_view account) {
  TRY(validate_name("service", service));
  return validate_name("account", account);
}

// NUL is not looked for here, unlike in names.
std::expected<void, std::string> validate_secret(std::string_view secret) {
  if (!util::is_valid_utf8(secret)) {
    return std::unexpected(std::string("secret is not valid UTF-8 text"));
  }
  return {};
}

}  // namespace quillory::keychain
