// CoreServices: everything the native core needs at run time, built once by
// the host (the window program, the devbridge, or a test) and kept for the
// life of the process: the managed state, the task pool, the keystore and
// the key cache over it, the biometric prompt, the opener, the resolver of
// the data folder, the clock, and the dispatcher over the command table.
//
// The host chooses each platform implementation when it builds the object;
// nothing is switched behind its back.
#pragma once

#include <memory>

#include "commands/context.h"
#include "commands/dispatcher.h"
#include "keychain/keystore.h"
#include "paths/resolver.h"
#include "platform/clock.h"
#include "platform/opener.h"
#include "runtime/task_pool.h"
#include "secure_transfer/transfer_state.h"
#include "security/biometric.h"
#include "security/biometric_dialog.h"
#include "security/identity.h"
#include "security/keys.h"

namespace quillory::commands {

class CoreServices {
 public:
  CoreServices(std::unique_ptr<keychain::Keystore> keystore,
               std::unique_ptr<security::BiometricAuthenticator> biometric, std::unique_ptr<platform::Opener> opener,
               std::unique_ptr<paths::AppPathsResolver> app_paths = std::make_unique<paths::SystemAppPathsResolver>(),
               std::unique_ptr<platform::Clock> clock = std::make_unique<platform::SystemClock>(),
               std::size_t pool_threads = 0);
  ~CoreServices();
  CoreServices(const CoreServices&) = delete;
  CoreServices& operator=(const CoreServices&) = delete;

  // The program's own choices: the Secret Service keystore, the Linux
  // biometric layer (fprintd) showing its prompts through `dialogs` (none:
  // no prompt), xdg-open, the data folder the environment names and the
  // system clock.
  static std::unique_ptr<CoreServices> for_desktop(std::shared_ptr<security::BiometricDialogHost> dialogs);

  CommandContext& context() { return context_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  runtime::TaskPool& pool() { return pool_; }
  keychain::Keystore& keystore() { return *keystore_; }
  platform::Opener& opener() { return *opener_; }
  const paths::AppPathsResolver& app_paths() const { return *app_paths_; }
  const platform::Clock& clock() const { return *clock_; }

 private:
  AppState state_;
  std::unique_ptr<keychain::Keystore> keystore_;
  std::unique_ptr<security::BiometricAuthenticator> biometric_;
  std::unique_ptr<platform::Opener> opener_;
  std::unique_ptr<paths::AppPathsResolver> app_paths_;
  std::unique_ptr<platform::Clock> clock_;
  security::KeyCache keys_;
  security::SigningKeySlot signing_key_;
  secure_transfer::TransferState transfer_;
  CommandContext context_;
  // Declared last: destroyed first, so queued tasks finish while everything
  // they use still exists.
  runtime::TaskPool pool_;
  Dispatcher dispatcher_;
};

}  // namespace quillory::commands
