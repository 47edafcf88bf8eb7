/*
 * Carries out the commands for the program's keys, for credentials in the keychain and for
 * biometric checks. Each one works through the services in CommandContext and answers a Reply that
 * holds either a JSON value or an error text. The three credential commands keep one order:
 * form_entry() checks the names, is_key_item() bars the program's own keys, and only then is the
 * keystore touched. A new command that takes a service and account from a page needs the same two
 * checks first.
 */
#include "commands/key_commands.h"

#include "keychain/keystore.h"
#include "paths/app_paths.h"
#include "security/biometric.h"
#include "security/identity.h"
#include "security/keys.h"
#include "util/result.h"
#include "util/secret_bytes.h"

namespace quillory::commands {
namespace {

// The items that hold this program's own keys. Pages may keep their own
// items in the keychain, but these never leave the native side: reading
// them would hand out the master keys, and overwriting or deleting them
// would make every sealed byte unreadable.
bool is_key_item(std::string_view service, std::string_view account) {
  // Both parts must match exactly, so the same account name under another service remains usable
  // by pages.
  return service == security::kKeychainService &&
         (account == security::kKeysBundleAccount || account == security::kDeviceKeyAccount ||
          account == security::kDbKeyAccount);
}

std::string key_item_refusal(std::string_view prefix, std::string_view account) {
  return std::string(prefix) + "the item " + std::string(account) +
         " holds this program's encryption keys and cannot be used through this command";
}

// Forms the entry as the keystore will see it, or answers why it cannot.
[[nodiscard]] std::expected<void, std::string> form_entry(std::string_view service, std::string_view account) {
  // A refusal here has its own prefix, so it reads differently from a failure of the store, read
  // or delete itself.
  auto ok = keychain::validate_entry(service, account);
  if (!ok) return std::unexpected("Failed to create keychain entry: " + ok.error());
  return {};
}

}  // namespace

Reply get_public_key(CommandContext& ctx) {
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  return Json(TRY(security::get_public_key(paths, ctx.keys)));
}

Reply ensure_signing_key_loaded(CommandContext& ctx) {
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  TRY(security::ensure_signing_key_loaded(paths, ctx.keys, ctx.signing_key));
  // Answers null on success, so the reply tells only that the call worked and carries no key.
  return Json(nullptr);
}

Reply store_credential(CommandContext& ctx, std::string service, std::string account, std::string password) {
  constexpr std::string_view kPrefix = "Failed to store credential: ";
  auto formed = form_entry(service, account);
  // Asked only for a well-formed entry, so an error in the names takes precedence over the
  // refusal.
  if (formed && is_key_item(service, account)) formed = std::unexpected(key_item_refusal(kPrefix, account));
  Reply reply = Json(nullptr);
  // Errors are collected in `reply` and not returned early as in the other commands, so that each
  // outcome passes the wipe of the password below. An early return or TRY added above it would
  // skip that step.
  if (!formed) {
    reply = std::unexpected(formed.error());
  } else if (auto stored = ctx.keystore.set(service, account, password); !stored) {
    reply = std::unexpected(std::string(kPrefix) + stored.error());
  }
  util::wipe(password);
  return reply;
}

Reply get_credential(CommandContext& ctx, std::string service, std::string account) {
  constexpr std::string_view kPrefix = "Failed to retrieve credential: ";
  TRY(form_entry(service, account));
  if (is_key_item(service, account)) return std::unexpected(key_item_refusal(kPrefix, account));
  auto secret = ctx.keystore.get(service, account);
  if (!secret) {
    // NotFound is answered with the fixed text kNoMatchingEntry, other failures with the
    // keystore's own message.
    const bool missing = secret.error().kind == keychain::KeystoreError::NotFound;
    return std::unexpected(std::string(kPrefix) + (missing ? kNoMatchingEntry : secret.error().message));
  }
  Json reply(std::move(*secret));
  return reply;
}

Reply delete_credential(CommandContext& ctx, std::string service, std::string account) {
  constexpr std::string_view kPrefix = "Failed to delete credential: ";
  TRY(form_entry(service, account));
  if (is_key_item(service, account)) return std::unexpected(key_item_refusal(kPrefix, account));
  auto removed = ctx.keystore.remove(service, account);
  if (!removed) {
    // When the keystore reports NotFound, the command answers an error, not null, so deleting an
    // entry twice is not silently accepted.
    const bool missing = removed.error().kind == keychain::KeystoreError::NotFound;
    return std::unexpected(std::string(kPrefix) + (missing ? kNoMatchingEntry : removed.error().message));
  }
  return Json(nullptr);
}

Reply check_biometric_availability(CommandContext& ctx) { return Json(ctx.biometric.can_evaluate()); }

Reply authenticate_biometric(CommandContext& ctx, std::string message) {
  // A failure of authenticate() becomes an error reply through TRY, so callers have to handle that
  // as well as the value.
  return Json(TRY(security::authenticate(ctx.biometric, message)));
}

}  // namespace quillory::commands
