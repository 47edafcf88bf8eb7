/*
 * Brings the program up step by step on the calling thread and then stays in the main loop. The
 * single-instance guard is asked before the configuration and the display, so a later launch
 * leaves early. The configuration, the services and a trace then go into the Shell by reference,
 * and once it has started, the guard's callback, the fingerprint dialogs and the optional test
 * driver are tied to it. Objects are declared in the order they depend on each other, so they are
 * destroyed in reverse, the shell first.
 */
#include "app/startup.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/fingerprint_dialog.h"
#include "app/shell.h"
#include "app/single_instance.h"
#include "app/startup_thread.h"
#include "app/test_driver.h"
#include "commands/core_services.h"

namespace quillory::app {
namespace {

[[noreturn]] void fail(const std::string& message) {
  // std::endl flushes the message before std::_Exit, which runs no destructors or exit handlers.
  std::cerr << "quillory: " << message << std::endl;
  // Worker threads of the task pool may be running: end without unwinding.
  std::_Exit(kStartupFailure);
}

}  // namespace

int run(int argc, char** argv) {
  g_set_prgname("quillory");
  g_set_application_name("Quillory");
  // Copied before gtk_init_check(), which may take the options it handles out of argv.
  const std::vector<std::string> args(argv, argv + argc);

  // The managed state, task pool, keystore and command table; the
  // fingerprint prompt shows its dialog over the window once there is one.
  auto fingerprint_dialogs = std::make_shared<FingerprintDialogs>();
  std::unique_ptr<commands::CoreServices> services = commands::CoreServices::for_desktop(fingerprint_dialogs);

  auto instance = SingleInstance::acquire(kApplicationId);
  if (!instance) fail("fatal error: " + instance.error());
  if ((*instance)->is_remote()) return (*instance)->run(argc, argv);

  std::optional<std::expected<AppConfig, std::string>> config;
  // Two failures are kept apart: `started` tells that the thread could not be created, `config`
  // holds what the build returned. The thread has been joined by then, so reading `config` needs
  // no lock.
  if (auto started = run_on_startup_thread([&config] { config = build_compiled_config(); }); !started) {
    fail("fatal runtime error: " + started.error());
  }
  if (!config || !*config) {
    fail("error while building the generated application configuration during creation: " +
         (config ? config->error() : std::string("the start-up thread ended without a result")));
  }
  // The guard needs the name before the configuration exists and takes it from the constant, so
  // the two are compared here.
  if ((*config)->identifier != kApplicationId) {
    fail("error while building the generated application configuration during creation: the identifier " +
         (*config)->identifier + " differs from the single-instance name " + kApplicationId);
  }

  if (!gtk_init_check(&argc, &argv)) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    fail(std::string("error while running the application: cannot open the display (DISPLAY=") +
         (display != nullptr ? display : "unset") + ", WAYLAND_DISPLAY=" + (wayland != nullptr ? wayland : "unset") +
         ")");
  }

  std::unique_ptr<TestDriver> driver;
  NullTrace quiet;
  if (TestDriver::enabled()) driver = std::make_unique<TestDriver>();
  ShellTrace& trace = driver ? static_cast<ShellTrace&>(*driver) : quiet;

  SingleInstance& guard = **instance;
  Shell shell(**config, *services, trace);
  if (auto started = shell.start(args, [&guard] { guard.quit(); }); !started) {
    fail("error while running the application: " + started.error());
  }
  guard.on_second_launch([&shell](const std::vector<std::string>& later, const std::string&) {
    shell.second_launch(later);
  });
  // Both attachments need the window, so they come after shell.start().
  fingerprint_dialogs->attach(shell.window()->gtk_window(), trace);
  if (driver) driver->attach(*shell.window());

  return guard.run(argc, argv);
}

}  // namespace quillory::app
