// SingleInstance: keeps the program to one running instance per user
// session, through GApplication on the session bus (the name
// kApplicationId).
//
// The first launch becomes the primary instance and runs the main loop. A
// later launch finds the primary, hands it its command line and exits with
// the primary's answer (0) without opening a window; the primary calls the
// second-launch callback with that launch's arguments (the program path
// first) and working directory. Without a session bus every launch is a
// primary of its own, as GApplication falls back to.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory::app {

inline constexpr const char* kApplicationId = "com.quillory.app";

class SingleInstance {
 public:
  using SecondLaunch = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

  // Registers with the session bus. Errors are the bus's own text.
  [[nodiscard]] static std::expected<std::unique_ptr<SingleInstance>, std::string> acquire(const char* application_id);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool is_remote() const;
  void on_second_launch(SecondLaunch callback) { second_launch_ = std::move(callback); }

  // Primary: runs the main loop until quit(); the second instance: hands
  // over the command line and returns the primary's exit status.
  int run(int argc, char** argv);
  void quit();

 private:
  explicit SingleInstance(GApplication* app) : app_(app) {}
  static int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self);

  GApplication* app_;
  SecondLaunch second_launch_;
  bool held_ = false;
};

}  // namespace quillory::app
