/*
 * Wraps a GApplication that registers an application id on the session bus. acquire() registers,
 * is_remote() then tells whether another process holds the id, and run() either enters the main
 * loop or forwards the command line. A forwarded command line arrives at the primary as a signal,
 * which on_command_line() turns into a call of the stored callback.
 */
#include "app/single_instance.h"

namespace quillory::app {

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::acquire(const char* application_id) {
  GApplication* app = g_application_new(application_id, G_APPLICATION_HANDLES_COMMAND_LINE);
  std::unique_ptr<SingleInstance> instance(new SingleInstance(app));
  // The signal keeps the heap object's address, which stays the same when the unique_ptr is moved
  // to the caller.
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), instance.get());
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    std::string message = std::string("the single-instance guard could not be set up: ") + error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  return instance;
}

SingleInstance::~SingleInstance() {
  if (held_) g_application_release(app_);
  g_object_unref(app_);
}

bool SingleInstance::is_remote() const { return g_application_get_is_remote(app_); }

int SingleInstance::run(int argc, char** argv) {
  if (!is_remote() && !held_) {
    // The window, not a pending call, keeps the primary running.
    g_application_hold(app_);
    // Remembered so that a second run() adds no further hold and the destructor releases just this
    // one.
    held_ = true;
  }
  return g_application_run(app_, argc, argv);
}

void SingleInstance::quit() { g_application_quit(app_); }

// The returned 0 becomes the exit status of the launch that sent the command line.
int SingleInstance::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  // The primary's own command line arrives here too; only later launches
  // are relayed.
  if (!g_application_command_line_get_is_remote(command_line)) return 0;
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(command_line);
  if (instance->second_launch_) instance->second_launch_(args, cwd != nullptr ? cwd : "");
  return 0;
}

}  // namespace quillory::app
