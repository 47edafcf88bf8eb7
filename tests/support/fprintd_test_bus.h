// Fingerprint services for tests, on a system bus of the test's own: a
// dbus-daemon of type "system" in a temporary folder, the fprintd stand-in
// (tests/support/fprintd_standin.py under python-dbusmock, Debian's
// python3-dbusmock), and the real fprintd with libfprint's virtual reader
// ("virtual_device": fingers are scanned by writing "SCAN <print id>" to its
// socket) behind a policy-kit stand-in that allows every action.
//
// Nothing here touches the machine's own system bus. Each object starts its
// processes in its constructor and ends them in its destructor.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quillory::testing {

namespace fs = std::filesystem;

inline constexpr const char* kPython = "/usr/bin/python3";  // Debian's, which has python3-dbusmock
inline constexpr const char* kFprintdProgram = "/usr/libexec/fprintd";

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "quillory-fprint-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A child process; standard error goes to `log`, standard output to a pipe
// (read_line) or nowhere. Killed when destroyed.
class TestProcess {
 public:
  TestProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const fs::path& log, bool read_output = false) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        read_output ? G_SUBPROCESS_FLAGS_STDOUT_PIPE : G_SUBPROCESS_FLAGS_STDOUT_SILENCE);
    for (const auto& [name, value] : env) g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    g_subprocess_launcher_set_stderr_file_path(launcher, log.c_str());
    std::vector<const gchar*> args;
    for (const auto& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    process_ = g_subprocess_launcher_spawnv(launcher, args.data(), &error);
    g_object_unref(launcher);
    if (process_ == nullptr) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
      g_error_free(error);
      return;
    }
    if (read_output) output_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  }
  ~TestProcess() { stop(); }
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  bool running() const { return process_ != nullptr; }

  // The next line of standard output; nothing at its end.
  std::optional<std::string> read_line() {
    if (output_ == nullptr) return std::nullopt;
    gsize length = 0;
    gchar* line = g_data_input_stream_read_line(output_, &length, nullptr, nullptr);
    if (line == nullptr) return std::nullopt;
    std::string out(line, length);
    g_free(line);
    return out;
  }

  void stop() {
    if (output_ != nullptr) g_clear_object(&output_);
    if (process_ == nullptr) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_clear_object(&process_);
  }

 private:
  GSubprocess* process_ = nullptr;
  GDataInputStream* output_ = nullptr;
};

// Waits for `done` (checked every 20 ms) for at most `limit`.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A test's own system bus.
class TestSystemBus {
 public:
  TestSystemBus() {
    const fs::path config = dir_.path() / "system-bus.conf";
    const std::string text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>system</type>\n  <listen>unix:path=" +
        (dir_.path() / "system_bus_socket").string() +
        "</listen>\n"
        "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    if (FILE* f = std::fopen(config.c_str(), "w")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    daemon_ = std::make_unique<TestProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                 "--print-address=1"},
        std::map<std::string, std::string>{}, dir_.path() / "dbus-daemon.log", true);
    if (auto line = daemon_->read_line()) address_ = *line;
    EXPECT_FALSE(address_.empty()) << "dbus-daemon did not start";
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection_ == nullptr) {
      ADD_FAILURE() << "cannot connect to the test's system bus: " << error->message;
      g_error_free(error);
    }
  }
  ~TestSystemBus() {
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }
  TestSystemBus(const TestSystemBus&) = delete;
  TestSystemBus& operator=(const TestSystemBus&) = delete;

  const std::string& address() const { return address_; }
  const fs::path& dir() const { return dir_.path(); }
  GDBusConnection* connection() const { return connection_; }

  // Ends the bus, as when the system's bus daemon dies: every connection to it closes.
  void end() {
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_clear_object(&connection_);
    }
    daemon_->stop();
  }

  // A method call from the test; the reply, or the error's text.
  [[nodiscard]] std::expected<GVariant*, std::string> call(const char* name, const char* path, const char* interface,
                                             const char* method, GVariant* args, int timeout_ms = 10000) const {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_, name, path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
    if (reply != nullptr) return reply;
    std::string text = error->message;
    g_error_free(error);
    return std::unexpected(text);
  }

  bool has_owner(const char* name) const {
    auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                      g_variant_new("(s)", name));
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(*reply, "(b)", &owned);
    g_variant_unref(*reply);
    return owned != FALSE;
  }

 private:
  ScratchDir dir_;
  std::unique_ptr<TestProcess> daemon_;
  std::string address_;
  GDBusConnection* connection_ = nullptr;
};

// How the stand-in's reader is set up (see fprintd_standin.py).
struct StandInReader {
  bool reader = true;
  std::vector<std::string> enrolled = {"right-index-finger"};
  std::string scan_type = "press";
  std::string claim_error{};  // an fprintd error name without its prefix, such as "AlreadyInUse"
  std::string start_error{};  // VerifyStart fails with this message
  bool hang = false;        // the manager never answers
  bool hold_stop = false;   // VerifyStop is left unanswered until answer_held()
};

// What the stand-in's reader went through since it was last configured.
struct StandInState {
  bool claimed = false;
  bool verifying = false;
  int claims = 0;
  int releases = 0;
  int verify_starts = 0;
  int verify_stops = 0;
  int stops_held = 0;  // VerifyStop calls taken and not answered yet
  std::string claim_user;
  std::string finger;
};

class FprintdStandIn {
 public:
  explicit FprintdStandIn(const TestSystemBus& bus) : bus_(bus) {
    process_ = std::make_unique<TestProcess>(
        std::vector<std::string>{kPython, "-m", "dbusmock", "--system", "--template",
                                 std::string(QUILLORY_SOURCE_DIR) + "/tests/support/fprintd_standin.py", "--logfile",
                                 (bus.dir() / "standin-calls.log").string()},
        std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}},
        bus.dir() / "standin.log");
    EXPECT_TRUE(wait_until([&] { return bus_.has_owner("net.reactivated.Fprint"); }))
        << "the fprintd stand-in did not appear on the test's system bus (python3-dbusmock missing?)";
  }

  void configure(const StandInReader& r) {
    GVariantBuilder settings;
    g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&settings, "{sv}", "reader", g_variant_new_boolean(r.reader));
    GVariantBuilder fingers;
    g_variant_builder_init(&fingers, G_VARIANT_TYPE("as"));
    for (const auto& f : r.enrolled) g_variant_builder_add(&fingers, "s", f.c_str());
    g_variant_builder_add(&settings, "{sv}", "enrolled", g_variant_builder_end(&fingers));
    g_variant_builder_add(&settings, "{sv}", "scan_type", g_variant_new_string(r.scan_type.c_str()));
    g_variant_builder_add(&settings, "{sv}", "claim_error", g_variant_new_string(r.claim_error.c_str()));
    g_variant_builder_add(&settings, "{sv}", "start_error", g_variant_new_string(r.start_error.c_str()));
    g_variant_builder_add(&settings, "{sv}", "hang", g_variant_new_boolean(r.hang));
    g_variant_builder_add(&settings, "{sv}", "hold_stop", g_variant_new_boolean(r.hold_stop));
    mock("Configure", g_variant_new("(a{sv})", &settings));
  }
  void scan(const std::string& result, bool done) {
    mock("Scan", g_variant_new("(sb)", result.c_str(), done));
  }
  // Gives up the service name, as fprintd does when it exits.
  void vanish() { mock("Vanish", nullptr); }
  // Answers the VerifyStop calls held back (see StandInReader::hold_stop).
  void answer_held() { mock("AnswerHeld", nullptr); }

  StandInState state() {
    StandInState s;
    GVariant* reply = mock("Reader", nullptr);
    if (reply == nullptr) return s;
    GVariant* dict = g_variant_get_child_value(reply, 0);
    g_variant_lookup(dict, "claimed", "b", &s.claimed);
    g_variant_lookup(dict, "verifying", "b", &s.verifying);
    g_variant_lookup(dict, "claims", "i", &s.claims);
    g_variant_lookup(dict, "releases", "i", &s.releases);
    g_variant_lookup(dict, "verify_starts", "i", &s.verify_starts);
    g_variant_lookup(dict, "verify_stops", "i", &s.verify_stops);
    g_variant_lookup(dict, "stops_held", "i", &s.stops_held);
    const gchar* text = nullptr;
    if (g_variant_lookup(dict, "claim_user", "&s", &text)) s.claim_user = text;
    if (g_variant_lookup(dict, "finger", "&s", &text)) s.finger = text;
    g_variant_unref(dict);
    g_variant_unref(reply);
    return s;
  }

 private:
  // Calls the stand-in's mock interface by its unique name, which stays
  // while the service name is given up.
  GVariant* mock(const char* method, GVariant* args) {
    if (unique_.empty()) {
      auto owner = bus_.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                             g_variant_new("(s)", "net.reactivated.Fprint"));
      if (!owner) {
        ADD_FAILURE() << "the stand-in has no name: " << owner.error();
        return nullptr;
      }
      const gchar* name = nullptr;
      g_variant_get(*owner, "(&s)", &name);
      unique_ = name;
      g_variant_unref(*owner);
    }
    auto reply = bus_.call(unique_.c_str(), "/net/reactivated/Fprint/Manager", "org.freedesktop.DBus.Mock", method,
                           args);
    if (!reply) {
      ADD_FAILURE() << "stand-in " << method << ": " << reply.error();
      return nullptr;
    }
    return *reply;
  }

  const TestSystemBus& bus_;
  std::unique_ptr<TestProcess> process_;
  std::string unique_;
};

// The real fprintd on the test's bus, with libfprint's virtual reader and a
// policy-kit stand-in that allows everything; prints are kept in the bus's
// folder.
class RealFprintd {
 public:
  explicit RealFprintd(const TestSystemBus& bus) : bus_(bus), socket_(bus.dir() / "virtual-reader") {
    const std::map<std::string, std::string> env{{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}};
    polkit_ = std::make_unique<TestProcess>(
        std::vector<std::string>{kPython, "-m", "dbusmock", "--system", "--template", "polkitd"}, env,
        bus.dir() / "polkit.log");
    EXPECT_TRUE(wait_until([&] { return bus_.has_owner("org.freedesktop.PolicyKit1"); }))
        << "the policy-kit stand-in did not start";
    auto allowed = bus_.call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                             "org.freedesktop.DBus.Mock", "AllowUnknown", g_variant_new("(b)", TRUE));
    if (allowed) g_variant_unref(*allowed);
    else ADD_FAILURE() << allowed.error();

    fs::create_directories(bus.dir() / "state");
    fs::create_directories(bus.dir() / "run");
    std::map<std::string, std::string> daemon_env = env;
    daemon_env["FP_VIRTUAL_DEVICE"] = socket_.string();
    daemon_env["STATE_DIRECTORY"] = (bus.dir() / "state").string();
    daemon_env["RUNTIME_DIRECTORY"] = (bus.dir() / "run").string();
    daemon_env["G_MESSAGES_DEBUG"] = "all";
    fprintd_ = std::make_unique<TestProcess>(std::vector<std::string>{kFprintdProgram, "--no-timeout"}, daemon_env,
                                             bus.dir() / "fprintd.log");
    EXPECT_TRUE(wait_until([&] { return bus_.has_owner("net.reactivated.Fprint"); }))
        << "fprintd did not start on the test's bus:\n" << log();
  }

  // One command to the virtual reader ("SCAN finger-1", "RETRY 0" ...). Its
  // socket exists while fprintd has the reader open (claimed).
  bool reader_command(const std::string& command) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
    bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size());
    ::close(fd);
    return sent;
  }

  std::string log() const {
    std::string out;
    if (FILE* f = std::fopen((bus_.dir() / "fprintd.log").c_str(), "r")) {
      char buf[4096];
      std::size_t n = 0;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      std::fclose(f);
    }
    return out.size() > 6000 ? out.substr(out.size() - 6000) : out;
  }

 private:
  const TestSystemBus& bus_;
  fs::path socket_;
  std::unique_ptr<TestProcess> polkit_;
  std::unique_ptr<TestProcess> fprintd_;
};

}  // namespace quillory::testing
