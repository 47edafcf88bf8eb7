/*
 * Assembles the run-time services into one object and connects them to each other. The constructor
 * takes ownership of the platform parts, builds the key cache and the transfer state over them,
 * and gathers references in the context that the dispatcher receives. for_desktop picks the
 * concrete parts and goes through the same constructor.
 */
#include "commands/core_services.h"

#include "keychain/libsecret_keystore.h"
#include "security/biometric_linux.h"

namespace quillory::commands {

// None of the five pointers may be null, as each is dereferenced here. Members are initialised in
// the order the class declares them, so the owned parts must stay declared ahead of those built
// from them.
CoreServices::CoreServices(std::unique_ptr<keychain::Keystore> keystore,
                           std::unique_ptr<security::BiometricAuthenticator> biometric,
                           std::unique_ptr<platform::Opener> opener, std::unique_ptr<paths::AppPathsResolver> app_paths,
                           std::unique_ptr<platform::Clock> clock, std::size_t pool_threads)
    : keystore_(std::move(keystore)),
      biometric_(std::move(biometric)),
      opener_(std::move(opener)),
      app_paths_(std::move(app_paths)),
      clock_(std::move(clock)),
      keys_(*keystore_, *app_paths_),
      transfer_(*app_paths_, *clock_),
      context_{state_, *keystore_, keys_, signing_key_, *biometric_, *opener_, transfer_, *app_paths_, *clock_},
      pool_(pool_threads),
      dispatcher_(context_, pool_) {}

CoreServices::~CoreServices() = default;

std::unique_ptr<CoreServices> CoreServices::for_desktop(std::shared_ptr<security::BiometricDialogHost> dialogs) {
  // The prompt counts its time on the program's one clock, which the
  // services keep for as long as the prompt lives.
  auto clock = std::make_unique<platform::SystemClock>();
  // Takes the clock by reference before the pointer is moved away below; the move transfers
  // ownership but leaves the clock object where it is.
  auto biometric = std::make_unique<security::LinuxBiometric>(*clock, std::move(dialogs));
  return std::make_unique<CoreServices>(std::make_unique<keychain::LibsecretKeystore>(), std::move(biometric),
                                        std::make_unique<platform::XdgOpener>(),
                                        std::make_unique<paths::SystemAppPathsResolver>(), std::move(clock));
}

}  // namespace quillory::commands
