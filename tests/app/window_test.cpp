// The real program in a virtual X server (run under xvfb-run): the window
// `main`, the stored pages, the page's interface object, the single-instance
// relay, persistent local storage, the quit shortcut and the exit code
// without a display.
//
// Each test starts its own D-Bus session bus in a fresh temporary HOME, so
// the single-instance guard and anything the web view activates stay inside
// the test. The program runs with QUILLORY_TEST_DRIVER=1: it reports what the
// shell does on standard output and runs the test's scripts in the page.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <expected>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "app_test_support.h"
#include "support/fprintd_test_bus.h"

extern char** environ;

namespace quillory::app {
namespace {

using ordered_json = nlohmann::json;  // compared without regard to key order
using apptest::read_file;
using apptest::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLink = "quillory://auth/callback?accessToken=a%2Bb.c&refreshToken=r-1";

bool has_display() { return std::getenv("DISPLAY") != nullptr && std::getenv("DISPLAY")[0] != '\0'; }

// A child process with pipes to its standard input and output; its standard
// error goes to a file. It runs in `cwd` when one is given.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env_changes,
        const fs::path& stderr_file, const fs::path& cwd = {}) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const std::size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env_changes) {
      if (value) env[name] = *value;
      else env.erase(name);
    }
    std::vector<std::string> env_text;
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = ::posix_spawn(&pid_, argp[0], &actions, &attr, argp.data(), envp.data());
    EXPECT_EQ(rc, 0) << "cannot start " << argv[0] << ": " << std::strerror(rc);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err);
    in_ = in[1];
    out_ = out[0];
  }
  ~Child() {
    stop();
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void send_line(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line of standard output, or nothing when none came in time.
  std::optional<std::string> read_line(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      if (const std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || out_ < 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(out_);
        out_ = -1;
        return std::nullopt;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The exit status, or nothing while it still runs after `limit`.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    if (status_) return status_;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      int status = 0;
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
  }

  void stop() {
    if (status_ || pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    if (!wait_exit(5s)) {
      ::kill(-pid_, SIGKILL);
      wait_exit(5s);
    }
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

std::string command_output(const std::string& command);

// A private session bus for one test, with its own HOME, and an unlocked
// Secret Service on it (gnome-keyring, collection password "test"): the
// stored pages use the keychain, and a locked one would wait for a person.
class SessionBus {
 public:
  explicit SessionBus(const fs::path& home) {
    const fs::path err = home / "dbus.err";
    child_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"},
        std::map<std::string, std::optional<std::string>>{{"HOME", home.string()}}, err);
    const auto line = child_->read_line(std::chrono::steady_clock::now() + 10s);
    EXPECT_TRUE(line) << "dbus-daemon did not start: " << read_file(err);
    if (!line) return;
    address_ = *line;
    // The keyring's own folders too: with the caller's (scripts/with-keyring
    // exports them), every test would share one keyring file and find the
    // items that the tests before it stored.
    const fs::path base = home.parent_path();
    const std::string env = "env HOME='" + home.string() + "' XDG_DATA_HOME='" + (base / "data").string() +
                            "' XDG_CONFIG_HOME='" + (base / "config").string() + "' XDG_CACHE_HOME='" +
                            (base / "cache").string() + "' XDG_RUNTIME_DIR='" + (base / "runtime").string() +
                            "' DBUS_SESSION_BUS_ADDRESS='" + address_ + "' ";
    command_output("printf 'test\\n' | " + env + "gnome-keyring-daemon --unlock --components=secrets");
    const std::string ask = env + "dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus "
                                  "/org/freedesktop/DBus org.freedesktop.DBus.";
    const bool up = apptest::run_until(
        [&] { return command_output(ask + "NameHasOwner string:org.freedesktop.secrets").find("true") != std::string::npos; },
        10s);
    EXPECT_TRUE(up) << "gnome-keyring-daemon did not appear on the test bus";
    const std::string pid = command_output(ask + "GetConnectionUnixProcessID string:org.freedesktop.secrets");
    keyring_pid_ = std::atoi(pid.substr(pid.find_last_of(' ') + 1).c_str());
  }
  ~SessionBus() {
    if (keyring_pid_ > 0) ::kill(keyring_pid_, SIGTERM);
  }
  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<Child> child_;
  std::string address_;
  pid_t keyring_pid_ = 0;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_display()) GTEST_SKIP() << "needs a display: run under xvfb-run";
    for (const char* dir : {"home", "data", "cache", "config", "runtime", "bin"}) {
      fs::create_directories(tmp.path() / dir);
    }
    fs::permissions(tmp.path() / "runtime", fs::perms::owner_all);
    // Links the program opens are recorded, not opened.
    opened_log = tmp.path() / "opened.log";
    const fs::path fake = tmp.path() / "bin" / "xdg-open";
    apptest::write_file(fake, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_log.string() + "'\n");
    fs::permissions(fake, fs::perms::owner_all);
    bus = std::make_unique<SessionBus>(tmp.path() / "home");
    system_bus = "unix:path=" + (tmp.path() / "no-system-bus").string();
  }

  std::map<std::string, std::optional<std::string>> environment(bool driver) const {
    const char* path = std::getenv("PATH");
    return {
        {"HOME", (tmp.path() / "home").string()},
        {"XDG_DATA_HOME", (tmp.path() / "data").string()},
        {"XDG_CACHE_HOME", (tmp.path() / "cache").string()},
        {"XDG_CONFIG_HOME", (tmp.path() / "config").string()},
        {"XDG_RUNTIME_DIR", (tmp.path() / "runtime").string()},
        {"DBUS_SESSION_BUS_ADDRESS", bus->address()},
        {"DBUS_SYSTEM_BUS_ADDRESS", system_bus},
        {"PATH", (tmp.path() / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
        {"QUILLORY_TEST_DRIVER", driver ? std::optional<std::string>("1") : std::nullopt},
        {"GNOME_KEYRING_CONTROL", std::nullopt},
        // The tests run without a network (loopback only), where GLib's
        // network monitor, and so the web view, reports the computer
        // offline; the base monitor reports it online, as on a connected one.
        {"GIO_USE_NETWORK_MONITOR", "base"},
        {"WAYLAND_DISPLAY", std::nullopt},
    };
  }

  struct Program {
    std::unique_ptr<Child> child;
    std::vector<ordered_json> lines;
    fs::path stderr_file;
    int next_id = 1;

    // Waits for a line of standard output for which `match` holds.
    std::optional<ordered_json> wait_for(const std::function<bool(const ordered_json&)>& match,
                                         std::chrono::milliseconds limit = 20s) {
      for (const auto& line : lines) {
        if (match(line)) return line;
      }
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (auto text = child->read_line(deadline)) {
        auto line = ordered_json::parse(*text, nullptr, false);
        if (line.is_discarded()) continue;
        lines.push_back(line);
        if (match(line)) return line;
      }
      return std::nullopt;
    }
    std::optional<ordered_json> wait_kind(const std::string& kind, std::chrono::milliseconds limit = 20s) {
      return wait_for([&](const ordered_json& l) { return l.value("kind", "") == kind; }, limit);
    }
    std::size_t count_kind(const std::string& kind) const {
      std::size_t n = 0;
      for (const auto& l : lines) n += l.value("kind", "") == kind;
      return n;
    }
    // Runs `script` (an async function body) in the page: its JSON result,
    // or the error text.
    [[nodiscard]] std::expected<ordered_json, std::string> try_eval(const std::string& script) {
      const int id = next_id++;
      child->send_line(ordered_json{{"id", id}, {"script", script}}.dump());
      auto result = wait_for([id](const ordered_json& l) { return l.value("kind", "") == "result" && l["id"] == id; });
      if (!result) return std::unexpected("no answer; stderr: " + read_file(stderr_file));
      if (result->contains("error")) return std::unexpected((*result)["error"].get<std::string>());
      return result->contains("ok") ? (*result)["ok"] : ordered_json(nullptr);
    }
    ordered_json eval(const std::string& script) {
      auto result = try_eval(script);
      EXPECT_TRUE(result) << result.error() << " in " << script;
      return result ? *result : ordered_json(nullptr);
    }
    // As eval, tried again while the page is being replaced (the stored
    // pages may move to another page on their own).
    ordered_json eval_settled(const std::string& script) {
      for (int attempt = 0; attempt < 20; ++attempt) {
        auto result = try_eval(script);
        if (result) return *result;
        if (result.error().find("page changed") == std::string::npos) {
          ADD_FAILURE() << result.error() << " in " << script;
          return nullptr;
        }
        std::this_thread::sleep_for(200ms);
      }
      ADD_FAILURE() << "the page never settled";
      return nullptr;
    }
    // Waits in the page until `condition` (an expression) holds, for less
    // than the driver's own limit on a script.
    ordered_json wait_in_page(const std::string& condition) {
      return eval_settled("for (let i = 0; i < 150; i++) { if (" + condition +
                          ") return true; await new Promise((r) => setTimeout(r, 100)); } return false;");
    }
  };

  Program start(std::vector<std::string> args = {}, bool driver = true, const std::string& name = "first") {
    Program p;
    p.stderr_file = tmp.path() / (name + ".err");
    args.insert(args.begin(), QUILLORY_APP_PATH);
    // In its home folder, where GTK's file printer puts its file by default.
    p.child = std::make_unique<Child>(args, environment(driver), p.stderr_file, tmp.path() / "home");
    return p;
  }

  // Starts the program and waits until its page has loaded.
  Program start_loaded(std::vector<std::string> args = {}) {
    Program p = start(std::move(args));
    auto loaded = p.wait_kind("load");
    EXPECT_TRUE(loaded) << "the page did not load; stderr: " << read_file(p.stderr_file);
    return p;
  }

  // A second launch: its exit status and its standard output.
  std::pair<std::optional<int>, std::string> launch_again(std::vector<std::string> args) {
    Program second = start(std::move(args), false, "second");
    auto status = second.child->wait_exit(15s);
    std::string out;
    while (auto line = second.child->read_line(std::chrono::steady_clock::now() + 100ms)) out += *line + "\n";
    return {status, out};
  }

  // The devcloud on the port the stored pages are built for.
  std::unique_ptr<Child> start_devcloud() {
    auto cloud = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/env", "node", std::string(QUILLORY_SOURCE_DIR) + "/tools/devcloud/main.mjs",
                                 "--port", "4001"},
        std::map<std::string, std::optional<std::string>>{{"HOME", (tmp.path() / "home").string()}},
        tmp.path() / "devcloud.err");
    const auto listening = cloud->read_line(std::chrono::steady_clock::now() + 10s);
    if (!listening || !listening->starts_with("devcloud listening on")) return nullptr;
    return cloud;
  }

  // An account at the devcloud, signed in as a restarted program finds it
  // (the tokens in the credential map); `setup` (script run with `shell`,
  // the interface object, in scope) stores what the test needs; then the
  // home page, waited for until its sidebar shows.
  void open_home_signed_in(Program& p, const std::string& setup) {
    const ordered_json email = p.eval(R"(
      const api = "http://localhost:4001/api/v1/auth/";
      const post = (path, body) => fetch(api + path, {
        method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
      const email = "window." + Date.now() + "@example.test";
      const publicKey = btoa(String.fromCharCode(...new Uint8Array(32).fill(7)));
      const registered = await post("register", { email, password: "correct horse", firstName: "Ana", lastName: "Tester", publicKey });
      if (registered.status !== 201) throw new Error("register answered " + registered.status);
      const login = await (await post("login", { email, password: "correct horse" })).json();
      const shell = window.__QUILLORY__;
      await shell.invoke("store_credential", { service: "Quillory", account: "credentials:default_user",
        password: JSON.stringify({ ql_access_token: login.accessToken, ql_refresh_token: login.refreshToken }) });
      await shell.invoke("initialize_app", {}).catch(() => null);
      await shell.invoke("load_profile_data");
)" + setup + R"(
      location.assign("/home");
      return email;
    )");
    ASSERT_TRUE(email.is_string());
    ASSERT_TRUE(p.wait_for([](const ordered_json& l) {
      return l.value("kind", "") == "load" && l.value("uri", "").ends_with("/home");
    })) << read_file(p.stderr_file);
    // The home page stays with the stored refresh token, whether the account
    // check has answered yet or not. The sidebar's entries are drawn just
    // after its frame.
    ASSERT_EQ(p.wait_in_page("location.pathname === '/home' && "
                             "document.querySelector('nav[aria-label=\"Sidebar\"] button[aria-label=\"Settings\"]') !== null"),
              true)
        << "the home page did not open; stderr: " << read_file(p.stderr_file);
  }

  TempDir tmp;
  std::unique_ptr<SessionBus> bus;
  fs::path opened_log;
  // The system bus the program sees: by default one that does not exist, so
  // no test reaches the machine's own (fprintd lives there).
  std::string system_bus;
};

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The X window of the program, found by its title.
std::string find_window() { return command_output("xdotool search --onlyvisible --name '^Quillory$' | head -n1"); }

// Clicks the middle of the element that `selector` finds in the window's
// page with the X pointer, as a person would: the page sees a user gesture.
template <class Program>
void click_element(Program& p, const std::string& selector) {
  const ordered_json at = p.eval("const r = document.querySelector(" + ordered_json(selector).dump() +
                                 ").getBoundingClientRect(); return [Math.round(r.left + r.width / 2), "
                                 "Math.round(r.top + r.height / 2)];");
  ASSERT_TRUE(at.is_array() && at.size() == 2) << at.dump();
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "the window is not on the screen";
  command_output("xdotool mousemove --window " + window + " " + at[0].dump() + " " + at[1].dump() + " click 1");
}

TEST_F(WindowTest, OpensMainWithTheStoredPageAndAnInterfaceObjectThatAnswers) {
  Program p = start();
  auto window = p.wait_kind("window");
  ASSERT_TRUE(window) << read_file(p.stderr_file);
  EXPECT_EQ((*window)["title"], "Quillory");
  EXPECT_EQ((*window)["width"], 1400);
  EXPECT_EQ((*window)["height"], 900);
  EXPECT_EQ((*window)["minWidth"], 800);
  EXPECT_EQ((*window)["minHeight"], 600);
  auto loaded = p.wait_kind("load");
  ASSERT_TRUE(loaded) << read_file(p.stderr_file);
  EXPECT_EQ((*loaded)["uri"], "quillory-app://localhost/index.html");

  // The X server's view of the window: found by its title, its size and its minimum size.
  const std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "no visible window named Quillory";
  const std::string info = command_output("xwininfo -id " + id);
  EXPECT_NE(info.find("Width: 1400"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 900"), std::string::npos) << info;
  const std::string hints = command_output("xprop -id " + id + " WM_NORMAL_HINTS WM_NAME");
  EXPECT_NE(hints.find("program specified minimum size: 800 by 600"), std::string::npos) << hints;

  // The stored pages, fetched by the page itself: fallbacks land on index.html.
  const ordered_json pages = p.eval(R"(
    const text = async (path) => (await fetch(path)).text();
    const index = await text("/index.html");
    return { sameForUnknown: (await text("/settings/profile")) === index,
             sameForRoot: (await text("/")) === index,
             html: index.includes("<html"), ready: document.readyState,
             secure: window.isSecureContext, crypto: typeof crypto.subtle };
  )");
  EXPECT_EQ(pages["sameForUnknown"], true);
  EXPECT_EQ(pages["sameForRoot"], true);
  EXPECT_EQ(pages["html"], true);
  EXPECT_EQ(pages["ready"], "complete");
  EXPECT_EQ(pages["secure"], true) << "Web Crypto needs a secure context";
  EXPECT_EQ(pages["crypto"], "object");

  // invoke: a real command, an unknown one, bad arguments; rejections are bare strings.
  const ordered_json calls = p.eval(R"(
    const shell = window.__QUILLORY__;
    const outcome = async (promise) => {
      try { return { ok: await promise }; } catch (e) { return { kind: typeof e, error: e }; }
    };
    return {
      hasInvoke: typeof shell.invoke,
      biometric: await outcome(shell.invoke("check_biometric_availability", {})),
      unknown: await outcome(shell.invoke("no_such_command", {})),
      badArgs: await outcome(shell.invoke("read_file_bytes_cmd", { fileId: "seven" })),
      version: await outcome(shell.invoke("plugin:app|version", {})),
      granted: await outcome(shell.invoke("plugin:deep-link|get_current", {})),
      refused: await outcome(shell.invoke("plugin:deep-link|register", { protocol: "quillory" })),
      noProcess: await outcome(shell.invoke("plugin:process|restart", {})),
      fetchRefused: await outcome(shell.http.fetch("http://127.0.0.1:9/api")),
      openRefused: await outcome(shell.shell.open("file:///etc/passwd")),
      openWeb: await outcome(shell.shell.open("https://quillory.example/help")),
      // What any other script or frame can reach: the bare message handler,
      // without the secret the interface script sends.
      bareHandler: await window.webkit.messageHandlers.quillory.postMessage(
          { cmd: "check_biometric_availability", args: "{}" }),
      wrongSecret: await window.webkit.messageHandlers.quillory.postMessage(
          { cmd: "check_biometric_availability", args: "{}", secret: "0".repeat(64) }),
    };
  )");
  EXPECT_EQ(calls["bareHandler"], ordered_json({{"err", "commands can only be called from the program's own pages"}}));
  EXPECT_EQ(calls["wrongSecret"], ordered_json({{"err", "commands can only be called from the program's own pages"}}));
  EXPECT_EQ(calls["hasInvoke"], "function");
  EXPECT_EQ(calls["biometric"], ordered_json({{"ok", false}}));
  EXPECT_EQ(calls["unknown"], ordered_json({{"kind", "string"}, {"error", "command no_such_command not found"}}));
  EXPECT_EQ(calls["badArgs"]["kind"], "string");
  EXPECT_NE(calls["badArgs"]["error"].get<std::string>().find("invalid args `fileId`"), std::string::npos);
  EXPECT_EQ(calls["version"], ordered_json({{"ok", "1.0.1"}}));
  EXPECT_EQ(calls["granted"], ordered_json({{"ok", nullptr}}));
  EXPECT_EQ(calls["refused"], ordered_json({{"kind", "string"},
                                            {"error", "Command plugin:deep-link|register not allowed by ACL"}}));
  EXPECT_EQ(calls["noProcess"]["error"], "Command plugin:process|restart not allowed by ACL");
  EXPECT_EQ(calls["fetchRefused"]["error"], "url not allowed by the HTTP allow-list: http://127.0.0.1:9/api");
  EXPECT_NE(calls["openRefused"]["error"].get<std::string>().find("only web, mail and telephone"), std::string::npos);
  EXPECT_EQ(calls["openWeb"], ordered_json({{"ok", nullptr}}));

  // Events: listen, emit through the shell, unlisten.
  const ordered_json events = p.eval(R"(
    const seen = [];
    const stop = await window.__QUILLORY__.event.listen("test-event", (e) => seen.push(e.payload));
    await window.__QUILLORY__.event.emit("test-event", { n: 1 });
    await new Promise((r) => setTimeout(r, 100));
    await stop();
    await window.__QUILLORY__.event.emit("test-event", { n: 2 });
    await new Promise((r) => setTimeout(r, 100));
    return seen;
  )");
  EXPECT_EQ(events, ordered_json::parse(R"([{"n":1}])"));

  // The test's scripts run as the person's own actions (the web view counts
  // a script its program runs as a user gesture): what a page does by
  // itself is done here once an image has failed to load, which no gesture
  // reaches.
  constexpr const char* kByItself = R"(
    const byItself = (f) => { const i = new Image(); i.onerror = f; i.src = "/no-such-image-" + Math.random() + ".png"; };
  )";

  // A link with target "_blank" that the person clicks goes to the default
  // application, not a new window; the same link clicked by the page itself
  // opens nothing.
  p.eval(std::string(kByItself) + R"(
    const a = document.createElement("a");
    a.id = "blank-link"; a.href = "https://quillory.example/blank"; a.target = "_blank"; a.textContent = "a link";
    Object.assign(a.style, { position: "fixed", left: "40px", top: "40px", zIndex: 99999, padding: "8px", background: "#fff" });
    document.body.appendChild(a);
    const scripted = document.createElement("a");
    scripted.href = "https://quillory.example/scripted-blank"; scripted.target = "_blank";
    document.body.appendChild(scripted);
    await new Promise((done) => byItself(() => { scripted.click(); scripted.remove(); done(); }));
    return null;
  )");
  click_element(p, "#blank-link");
  EXPECT_TRUE(apptest::run_until([&] { return read_file(opened_log).find("/blank") != std::string::npos; }, 5s));
  p.eval(R"(document.getElementById("blank-link").remove(); return null;)");
  EXPECT_EQ(read_file(opened_log), "https://quillory.example/help\nhttps://quillory.example/blank\n");

  // The main frame shows only the program's own pages: a web address the
  // person asks for (a button whose handler moves the page) goes to the
  // default application, one that the page moves to by itself opens
  // nothing, a data: page is not shown, and the page stays.
  p.eval(std::string(kByItself) + R"(
    byItself(() => location.assign("https://quillory.example/unasked"));
    const button = document.createElement("button");
    button.id = "leave"; button.textContent = "Leave";
    Object.assign(button.style, { position: "fixed", left: "40px", top: "40px", zIndex: 99999, padding: "8px" });
    button.onclick = () => location.assign("https://quillory.example/elsewhere");
    document.body.appendChild(button);
    return null;
  )");
  ASSERT_TRUE(p.wait_for([](const ordered_json& l) {
    return l.value("kind", "") == "navigation" && l.value("refused", "") == "https://quillory.example/unasked";
  })) << "a page moved to a web address by itself was not refused";
  click_element(p, "#leave");
  EXPECT_TRUE(apptest::run_until([&] { return read_file(opened_log).find("/elsewhere") != std::string::npos; }, 5s));
  p.eval(R"(document.getElementById("leave").remove(); location.href = "data:text/html,<title>planted</title>"; return null;)");
  const auto refused = p.wait_for([](const ordered_json& l) {
    return l.value("kind", "") == "navigation" && l.value("refused", "").starts_with("data:");
  });
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["refused"], "data:text/html,<title>planted</title>");

  // No frame holds another origin's page, and no frame takes the person to
  // a web, mail or telephone address: a data: frame that would move itself
  // there never shows, and frames moved there by the page open nothing.
  p.eval(std::string(kByItself) + R"(
    const data = document.createElement("iframe");
    data.src = "data:text/html,<script>location.href='https://quillory.example/from-data-frame'</script>";
    document.body.appendChild(data);
    for (const address of ["https://quillory.example/from-frame", "mailto:someone@example.com"]) {
      const frame = document.createElement("iframe");
      document.body.appendChild(frame);
      byItself(() => { frame.contentWindow.location.href = address; });
    }
    return null;
  )");
  for (const char* address : {"data:text/html,<script>location.href='https://quillory.example/from-data-frame'</script>",
                              "https://quillory.example/from-frame", "mailto:someone@example.com"}) {
    EXPECT_TRUE(p.wait_for([&](const ordered_json& l) {
      return l.value("kind", "") == "navigation" && l.value("refused", "") == address;
    })) << address << " was not refused";
  }
  const ordered_json stayed = p.eval(R"(
    document.querySelectorAll("iframe").forEach((f) => f.remove());
    return { href: location.href, shell: typeof window.__QUILLORY__ };
  )");
  EXPECT_TRUE(stayed["href"].get<std::string>().starts_with("quillory-app://localhost/")) << stayed.dump();
  EXPECT_EQ(stayed["shell"], "object");
  EXPECT_EQ(read_file(opened_log),
            "https://quillory.example/help\nhttps://quillory.example/blank\nhttps://quillory.example/elsewhere\n");
}

// Bytes cross between the page and the program without JSON: a Uint8Array
// and the same bytes as a JSON array of numbers store the same file, which
// reads back as a Uint8Array; the argument rules are the same on both paths,
// and frames other than the program's own pages have no way in.
TEST_F(WindowTest, BytesCrossWithoutJsonAndFollowTheSameRules) {
  Program p = start_loaded();
  const ordered_json result = p.eval(R"(
    const q = window.__QUILLORY__;
    // Creates the data folders (and fails until the identity key exists).
    await q.invoke("initialize_app").catch(() => null);
    await q.invoke("load_profile_data");
    const bytes = new Uint8Array(300000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 131 + (i >> 8)) & 255;
    const upload = (fileBytes, fileName) =>
      q.invoke("save_upload", { args: { fileBytes, fileName, kind: "document", mime: "application/pdf", folderId: null } });
    const raw = await upload(bytes, "raw.pdf");
    const json = await upload(Array.from(bytes), "json.pdf");
    const rawBack = await q.invoke("read_file_bytes_cmd", { fileId: raw.id }, { bytes: true });
    const jsonBack = await q.invoke("read_file_bytes_cmd", { fileId: json.id }, { bytes: true });
    const base64 = await q.invoke("read_file_bytes_cmd", { fileId: raw.id });
    const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
    const outcome = async (promise) => {
      try { await promise; return "accepted"; } catch (e) { return typeof e === "string" ? e : "not a bare string"; }
    };
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const frameReach = typeof frame.contentWindow.__quilloryPageChannel + "/" + typeof frame.contentWindow.__QUILLORY__;
    frame.remove();
    return {
      channel: q.binaryChannel,
      hidden: typeof window.__quilloryPageChannel,
      frameReach,
      sizes: [raw.size, json.size],
      rawBack: rawBack instanceof Uint8Array && same(rawBack, bytes),
      jsonBack: jsonBack instanceof Uint8Array && same(jsonBack, bytes),
      base64: base64 === btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join("")),
      base64Length: base64.length,
      above255: await outcome(q.invoke("save_upload", { args: { fileBytes: new Uint16Array([1, 256]), fileName: "x", kind: "document" } })),
      missingName: await outcome(q.invoke("save_upload", { args: { fileBytes: bytes, kind: "document" } })),
      bytesAsName: await outcome(q.invoke("save_upload", { args: { fileBytes: bytes, fileName: bytes, kind: "document" } })),
      noByteAnswer: await outcome(q.invoke("list_files_cmd", {}, { bytes: true })),
      files: (await q.invoke("list_files_cmd", {})).length,
    };
  )");
  EXPECT_EQ(result["channel"], true);
  EXPECT_EQ(result["hidden"], "undefined") << "pages reach the channel only through invoke";
  EXPECT_EQ(result["frameReach"], "undefined/undefined") << "a frame not of the program's pages gets neither";
  EXPECT_EQ(result["sizes"], ordered_json::array({300000, 300000}));
  EXPECT_EQ(result["rawBack"], true);
  EXPECT_EQ(result["jsonBack"], true);
  EXPECT_EQ(result["base64"], true) << "the JSON answer stays base64 text";
  EXPECT_EQ(result["base64Length"], 400000);
  const std::string prefix = "invalid args `args` for command `save_upload`: field ";
  EXPECT_EQ(result["above255"], prefix + "fileBytes: expected a byte (0 to 255), found 256");
  EXPECT_EQ(result["missingName"], prefix + "fileName: missing required key fileName");
  EXPECT_EQ(result["bytesAsName"], prefix + "fileName: expected a string, found an object");
  EXPECT_EQ(result["noByteAnswer"], "command `list_files_cmd` does not answer raw bytes");
  EXPECT_EQ(result["files"], 2) << "nothing refused was stored";
}

TEST_F(WindowTest, SecondLaunchRelaysItsLinkToTheFirstAndExits) {
  Program first = start_loaded();
  // The record survives the stored pages' own reaction to the link (a sign-in
  // link may take them to another page).
  first.eval(R"(
    sessionStorage.setItem("seen", "[]");
    await window.__QUILLORY__.event.listen("deep-link://new-url", (e) => {
      const seen = JSON.parse(sessionStorage.getItem("seen") || "[]");
      seen.push(e.payload);
      sessionStorage.setItem("seen", JSON.stringify(seen));
    });
  )");

  auto [status, out] = launch_again({kLink});
  ASSERT_EQ(status, std::optional<int>(0)) << read_file(tmp.path() / "second.err");
  EXPECT_TRUE(out.empty()) << "the second launch opens nothing: " << out;

  auto emitted = first.wait_kind("emit");
  ASSERT_TRUE(emitted);
  EXPECT_EQ((*emitted)["event"], "deep-link://new-url");
  EXPECT_EQ((*emitted)["payload"], ordered_json::array({kLink}));
  EXPECT_EQ((*emitted)["delivered"], true);
  ASSERT_TRUE(first.wait_kind("present"));
  std::this_thread::sleep_for(500ms);
  const ordered_json seen = first.eval_settled(R"(return JSON.parse(sessionStorage.getItem("seen"));)");
  EXPECT_EQ(seen, ordered_json::array({ordered_json::array({kLink})})) << "exactly one event, the link unchanged";
  EXPECT_EQ(first.eval_settled("return await window.__QUILLORY__.deepLink.getCurrent();"),
            ordered_json::array({kLink}));

  // Two links: only the first; a wrong-case scheme or no link: nothing, but still the focus.
  ASSERT_EQ(launch_again({"quillory://first", "quillory://second"}).first, std::optional<int>(0));
  ASSERT_EQ(launch_again({"Quillory://auth/callback?x=1"}).first, std::optional<int>(0));
  ASSERT_EQ(launch_again({}).first, std::optional<int>(0));
  ASSERT_TRUE(first.wait_for([&](const ordered_json&) { return first.count_kind("present") >= 4; }));
  std::vector<ordered_json> payloads;
  for (const auto& line : first.lines) {
    if (line.value("kind", "") == "emit") payloads.push_back(line["payload"]);
  }
  EXPECT_EQ(payloads, (std::vector<ordered_json>{ordered_json::array({kLink}),
                                                 ordered_json::array({"quillory://first"})}));
}

TEST_F(WindowTest, LinkThatStartedTheProgramIsTheCurrentDeepLink) {
  Program p = start_loaded({kLink});
  EXPECT_EQ(p.eval("return await window.__QUILLORY__.deepLink.getCurrent();"), ordered_json::array({kLink}));
}

TEST_F(WindowTest, LocalStorageSurvivesARestartAndCtrlQQuits) {
  {
    Program p = start_loaded();
    EXPECT_EQ(p.eval(R"(localStorage.setItem("probe", "kept"); return localStorage.getItem("probe");)"), "kept");
    const std::string id = find_window();
    ASSERT_FALSE(id.empty());
    command_output("xdotool windowfocus --sync " + id + " key --clearmodifiers ctrl+q");
    EXPECT_EQ(p.child->wait_exit(10s), std::optional<int>(0)) << "Ctrl+Q ends the program";
  }
  struct stat st{};
  ASSERT_EQ(::stat((tmp.path() / "data" / "Quillory" / "webview").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the web data folder is private";

  Program again = start_loaded();
  EXPECT_EQ(again.eval(R"(return localStorage.getItem("probe");)"), "kept");
}

TEST_F(WindowTest, PrintRequestsOpenThePrintDialog) {
  Program p = start_loaded();
  // The print command prints only the print page in a view of its own; any
  // other address is refused before anything loads.
  const ordered_json refused = p.eval(R"(
    const print = (args) => window.__QUILLORY__.invoke("plugin:webview|print", args).then(() => "printed", (e) => e);
    return [await print({ page: "https://quillory.example/print" }), await print({ page: "/home" }),
            await print({ page: 5 })];
  )");
  EXPECT_EQ(refused, ordered_json::parse(R"([
    "Only the print page can be printed this way: https://quillory.example/print",
    "Only the print page can be printed this way: /home",
    "plugin:webview|print: `page` must be text"])"));
  // Both print the window: the page's own print request, then the shell command.
  p.eval("window.print(); return null;");
  ASSERT_TRUE(p.wait_for([&](const ordered_json&) { return p.count_kind("print") >= 1; }));
  EXPECT_EQ(p.eval("return await window.__QUILLORY__.webview.print();"), nullptr);
  ASSERT_TRUE(p.wait_for([&](const ordered_json&) { return p.count_kind("print") >= 2; }));
  std::vector<ordered_json> requests;
  for (const auto& line : p.lines) {
    if (line.value("kind", "") == "print") requests.push_back(line["request"]);
  }
  EXPECT_EQ(requests, (std::vector<ordered_json>{"page", "command"}));
  EXPECT_TRUE(apptest::run_until(
      [] { return !command_output("xdotool search --onlyvisible --name '^Print$'").empty(); }, 10s))
      << "no print dialog on the screen";
}

// What the print tests store, and what they choose to print: Assets, then
// Personal Information.
constexpr const char* kPrintedProfile = R"(
    await shell.invoke("save_profile_data", { profileJson: JSON.stringify({
      "personal.fullName": "Ana Tester",
      "contact.mobile": "027 123 4567",
      "assets.vehicles.count": "1",
      "assets.vehicles.0.makeModel": "Toyota Corolla",
      "loans.mortgage.0.lender": "Kiwibank",
    }) });
    localStorage.setItem("profile-tour-completed", "true");
  )";

// A screenshot of the X window `id` as the X server shows it, taken by the
// test (not the program), saved as a PNG; the colour at its middle as
// 0xRRGGBB.
std::optional<std::uint32_t> middle_colour(const std::string& id, const fs::path& png) {
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), std::stoul(id));
  if (window == nullptr) return std::nullopt;
  const int width = gdk_window_get_width(window);
  const int height = gdk_window_get_height(window);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
  g_object_unref(window);
  if (shot == nullptr) return std::nullopt;
  gdk_pixbuf_save(shot, png.c_str(), "png", nullptr, nullptr);
  const guchar* p = gdk_pixbuf_get_pixels(shot) + (height / 2) * gdk_pixbuf_get_rowstride(shot) +
                    (width / 2) * gdk_pixbuf_get_n_channels(shot);
  const std::uint32_t colour = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  g_object_unref(shot);
  return colour;
}

// The print page's print dialog window, when one is on the screen.
std::string print_dialog() { return command_output("xdotool search --onlyvisible --name '^Print$' | head -n1"); }

class WindowPrintTest : public WindowTest {
 protected:
  // Chooses the print dialog's first printer ("Print to File"), then its
  // "Print" button; GTK enables that once the printer's details have come,
  // so the clicks are tried again until the dialog goes. Whether it went.
  static bool print_to_file_in(const std::string& dialog) {
    return apptest::run_until(
        [&] {
          if (print_dialog().empty()) return true;
          command_output("xdotool mousemove --window " + dialog + " 82 86 click 1");
          std::this_thread::sleep_for(500ms);
          command_output("xdotool mousemove --window " + dialog + " 579 485 click 1");
          std::this_thread::sleep_for(500ms);
          return print_dialog().empty();
        },
        30s);
  }

  // The devcloud, the program signed in with the profile stored and the
  // editor open on it.
  void open_editor(Program& p) {
    cloud = start_devcloud();
    ASSERT_TRUE(cloud) << "the devcloud did not start on port 4001: " << read_file(tmp.path() / "devcloud.err");
    ASSERT_EQ(p.eval("return document.getElementById('root') !== null;"), true)
        << "the program embeds the placeholder page: build the web interface first (scripts/build)";
    open_home_signed_in(p, kPrintedProfile);
    if (HasFatalFailure()) return;
    p.eval(R"(document.querySelector('nav[aria-label="Sidebar"] button[aria-label="Information Profile"]').click();)");
    ASSERT_EQ(p.wait_in_page("document.querySelector('input[name=\"personal.fullName\"]')?.value === 'Ana Tester' && "
                             "!document.body.innerText.includes('Loading your profile')"),
              true)
        << "the editor did not show the stored profile: "
        << p.eval_settled("return location.pathname + ': ' + document.body.innerText.slice(0, 300);");
  }

  // The editor's print dialog: Assets ticked first, then Personal
  // Information, and confirmed; answers the confirm button's label.
  static ordered_json print_two_sections(Program& p) {
    return p.eval(R"(
      const button = (root, text) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
      button(document.querySelector("[data-tour='toolbar']"), "Print").click();
      for (let i = 0; i < 50 && !document.querySelector("[role='dialog']"); i++) await new Promise((r) => setTimeout(r, 100));
      const dialog = document.querySelector("[role='dialog']");
      button(dialog, "Select None").click();
      await new Promise((r) => setTimeout(r, 0));
      const tick = (label) => [...dialog.querySelectorAll("label")].find((l) => l.textContent.trim() === label).querySelector("input").click();
      tick("Assets");
      await new Promise((r) => setTimeout(r, 0));
      tick("Personal Information");
      await new Promise((r) => setTimeout(r, 0));
      const confirm = button(dialog, "Print 2 Sections");
      confirm.click();
      return confirm.textContent;
    )");
  }

  // The editor's Print button is back (the print has settled, whatever its end).
  static bool print_button_back(Program& p) {
    return p.wait_in_page("[...document.querySelectorAll(\"[data-tour='toolbar'] button\")].some("
                          "(b) => b.textContent.trim() === 'Print' && !b.disabled) && "
                          "!document.querySelector(\"[role='dialog']\")") == true;
  }

  // Covers the page with `colour` (0xRRGGBB), then checks that a screenshot
  // of the window shows it: the window still draws.
  void expect_window_draws(Program& p, std::uint32_t colour, const std::string& name) {
    const std::string id = find_window();
    ASSERT_FALSE(id.empty());
    const fs::path before_png = tmp.path() / (name + "-before.png");
    const auto before = middle_colour(id, before_png);
    ASSERT_TRUE(before) << "no screenshot of the window";
    ASSERT_NE(*before, colour) << "the window shows the colour before the change: " << before_png;
    char css[8];
    std::snprintf(css, sizeof css, "#%06x", colour);
    p.eval(R"js(
      document.getElementById("drawn-after-printing")?.remove();
      const cover = document.createElement("div");
      cover.id = "drawn-after-printing";
      cover.style.cssText = "position:fixed;inset:0;z-index:2147483647;background:)js" +
           std::string(css) + R"js(";
      document.body.appendChild(cover);
      return null;
    )js");
    const fs::path after_png = tmp.path() / (name + "-after.png");
    std::optional<std::uint32_t> after;
    const bool drawn = apptest::run_until(
        [&] {
          after = middle_colour(id, after_png);
          return after == colour;
        },
        10s);
    EXPECT_TRUE(drawn) << "the window did not draw the change made in the page after printing; its middle shows "
                       << (after ? std::to_string(*after) : "nothing") << ", see " << after_png;
  }

  std::vector<ordered_json> lines_of(const Program& p, const std::string& kind) const {
    std::vector<ordered_json> out;
    for (const auto& line : p.lines) {
      if (line.value("kind", "") == kind) out.push_back(line);
    }
    return out;
  }

  std::unique_ptr<Child> cloud;
};

// The editor's print dialog in the real window, against the devcloud on the
// port the stored pages are built for: the chosen sections are printed from
// the print page's own view (here into a PDF file, without the dialog) -
// their stored values and headings, nothing of the editor - and the window
// draws a change made in the page afterwards.
TEST_F(WindowPrintTest, TheChosenSectionsArePrintedFromTheirOwnViewNotTheWindow) {
  Program p = start_loaded();
  open_editor(p);
  if (HasFatalFailure()) return;
  const fs::path pdf = tmp.path() / "printed.pdf";
  p.child->send_line(ordered_json{{"id", 0}, {"print_to", pdf.string()}}.dump());
  ASSERT_TRUE(p.wait_for([](const ordered_json& l) { return l.value("kind", "") == "result" && l["id"] == 0; }));

  // The labels of the window's sidebar, none of which the print may show
  // (the print page's own title aside).
  const ordered_json sidebar = p.eval(R"(
    return [...document.querySelectorAll('nav[aria-label="Sidebar"] button[aria-label]')]
      .map((b) => b.getAttribute("aria-label")).filter((label) => label !== "Information Profile");
  )");
  ASSERT_GE(sidebar.size(), 4u) << sidebar.dump();

  EXPECT_EQ(print_two_sections(p), "Print 2 Sections");
  const auto printed = p.wait_kind("printed", 60s);
  ASSERT_TRUE(printed) << "the print did not end; stderr: " << read_file(p.stderr_file);
  EXPECT_FALSE(printed->contains("error")) << printed->dump();
  EXPECT_EQ((*printed)["file"], pdf.string());
  const auto requests = lines_of(p, "print");
  ASSERT_EQ(requests.size(), 1u) << "the window itself was printed too";
  EXPECT_EQ(requests[0]["request"], "print-page");
  EXPECT_EQ(requests[0]["uri"], "quillory-app://localhost/print?sections=assets%2Cpersonal-info");
  EXPECT_TRUE(print_button_back(p)) << "the editor still waits for the print";
  EXPECT_EQ(p.eval("return document.querySelectorAll('iframe').length;"), 0) << "the window framed the print page";

  // What the PDF holds, read by pdftotext: the two sections in their order
  // with their stored values, the unchosen section's value nowhere, and
  // nothing of the editor.
  const std::string text = command_output("pdftotext -layout '" + pdf.string() + "' -");
  ASSERT_NE(text.find("Generated on"), std::string::npos) << "not the print page: " << text;
  const std::size_t assets = text.find("Assets");
  const std::size_t personal = text.find("Personal Information");
  ASSERT_NE(assets, std::string::npos) << text;
  ASSERT_NE(personal, std::string::npos) << text;
  EXPECT_LT(assets, personal) << "Assets was chosen first";
  for (const char* value : {"Toyota Corolla", "Ana Tester", "027 123 4567", "Full Name"}) {
    EXPECT_NE(text.find(value), std::string::npos) << value << " is not printed: " << text;
  }
  EXPECT_EQ(text.find("Kiwibank"), std::string::npos) << "a section that was not chosen is printed: " << text;
  for (const auto& label : sidebar) {
    EXPECT_EQ(text.find(label.get<std::string>()), std::string::npos) << "the editor's sidebar is printed: " << text;
  }
  for (const char* editor : {"Export CSV", "Show Data Folder", "Saved at", "Print 2 Sections"}) {
    EXPECT_EQ(text.find(editor), std::string::npos) << "the editor is printed: " << text;
  }
  // Every page holds something: no blank page at the end.
  const int pages = std::atoi(command_output("pdfinfo '" + pdf.string() + "' | sed -n 's/^Pages: *//p'").c_str());
  ASSERT_GE(pages, 1);
  for (int page = 1; page <= pages; ++page) {
    const std::string on_page = command_output("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                               " '" + pdf.string() + "' - | tr -d ' \\n\\f'");
    EXPECT_FALSE(on_page.empty()) << "page " << page << " of " << pages << " is blank";
  }

  expect_window_draws(p, 0xFF00FF, "after-pdf");

  // A stored profile that cannot be read is not printed: the print answers
  // the read's error, which the editor shows, and no file is written.
  const fs::path database = tmp.path() / "data" / "Quillory" / "database" / "user_data.db";
  ASSERT_TRUE(fs::exists(database));
  apptest::write_file(database, std::string(8192, 'x'));
  const fs::path unreadable = tmp.path() / "unreadable.pdf";
  p.child->send_line(ordered_json{{"id", 0}, {"print_to", unreadable.string()}}.dump());
  EXPECT_EQ(print_two_sections(p), "Print 2 Sections");
  ASSERT_TRUE(p.wait_for([&](const ordered_json&) { return lines_of(p, "printed").size() >= 2; }, 60s));
  const ordered_json refused = lines_of(p, "printed")[1];
  ASSERT_TRUE(refused.contains("error")) << refused.dump();
  const std::string error = refused["error"].get<std::string>();
  EXPECT_NE(error.find("file is not a database"), std::string::npos) << error;
  EXPECT_EQ(p.wait_in_page("document.body.innerText.includes(" + ordered_json(error).dump() + ")"), true)
      << "the editor does not show the print's error";
  EXPECT_FALSE(fs::exists(unreadable)) << "an unreadable profile was printed";
}

// Works the print dialog of the print page's view, over the window, with
// the pointer and the keyboard: closed with Escape, the print ends without
// an error; printed with "Print to File", the file holds the chosen
// sections. Either way the editor's Print button comes back and the window
// draws a change made in the page afterwards.
TEST_F(WindowPrintTest, TheWindowDrawsAfterThePrintDialogClosesHoweverItCloses) {
  Program p = start_loaded();
  open_editor(p);
  if (HasFatalFailure()) return;
  const auto dialog_shown = [&](std::size_t prints) {
    std::string dialog;
    const bool asked = p.wait_for([&](const ordered_json&) { return lines_of(p, "print").size() >= prints; }, 30s).has_value();
    return asked && apptest::run_until([&] { return !(dialog = print_dialog()).empty(); }, 30s) ? dialog : std::string();
  };
  const auto ended = [&](std::size_t count) {
    return p.wait_for([&](const ordered_json&) { return lines_of(p, "printed").size() >= count; }, 60s).has_value();
  };

  EXPECT_EQ(print_two_sections(p), "Print 2 Sections");
  std::string dialog = dialog_shown(1);
  ASSERT_FALSE(dialog.empty()) << "no print dialog on the screen; stderr: " << read_file(p.stderr_file);
  command_output("xdotool windowfocus --sync " + dialog + " key --clearmodifiers Escape");
  ASSERT_TRUE(ended(1)) << "closing the dialog did not end the print; stderr: " << read_file(p.stderr_file);
  const ordered_json cancelled = lines_of(p, "printed")[0];
  EXPECT_FALSE(cancelled.contains("error")) << cancelled.dump();
  EXPECT_TRUE(apptest::run_until([] { return print_dialog().empty(); }, 10s)) << "the dialog stayed on the screen";
  EXPECT_TRUE(print_button_back(p)) << "the editor still waits for the print";
  expect_window_draws(p, 0xFF00FF, "after-escape");
  p.eval(R"(document.getElementById("drawn-after-printing").remove(); return null;)");

  // Printed through the dialog into a file, which goes where GTK puts it by
  // default: the program's working folder, the test's home.
  EXPECT_EQ(print_two_sections(p), "Print 2 Sections");
  dialog = dialog_shown(2);
  ASSERT_FALSE(dialog.empty()) << "no print dialog on the screen the second time";
  ASSERT_TRUE(print_to_file_in(dialog)) << "the dialog did not print";
  ASSERT_TRUE(ended(2)) << "the print did not end; stderr: " << read_file(p.stderr_file);
  const ordered_json printed = lines_of(p, "printed")[1];
  EXPECT_FALSE(printed.contains("error")) << printed.dump();
  const fs::path file = tmp.path() / "home" / "output.pdf";
  ASSERT_TRUE(apptest::run_until([&] { return fs::exists(file); }, 10s)) << "no file printed from the dialog";
  std::string text;
  ASSERT_TRUE(apptest::run_until(
      [&] { return (text = command_output("pdftotext '" + file.string() + "' -")).find("Ana Tester") != std::string::npos; },
      10s))
      << "the printed file lacks the chosen sections: " << text;
  EXPECT_NE(text.find("Toyota Corolla"), std::string::npos) << text;
  EXPECT_EQ(text.find("Kiwibank"), std::string::npos) << text;
  EXPECT_EQ(text.find("Export CSV"), std::string::npos) << "the editor is printed: " << text;
  EXPECT_TRUE(print_button_back(p)) << "the editor still waits for the print";
  EXPECT_EQ(lines_of(p, "print").size(), 2u);
  expect_window_draws(p, 0x00FFFF, "after-dialog-print");
}

// The process ids of the web processes under the program `root` (WebKit
// starts them, through its sandbox).
std::vector<pid_t> web_processes(pid_t root) {
  std::map<pid_t, pid_t> parent_of;
  std::map<pid_t, std::string> name_of;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
    const pid_t pid = std::atoi(name.c_str());
    name_of[pid] = stat.substr(open + 1, close - open - 1);
    parent_of[pid] = std::atoi(stat.c_str() + close + 4);
  }
  std::vector<pid_t> found;
  for (const auto& [pid, name] : name_of) {
    if (!name.starts_with("WebKitWebProces")) continue;
    for (pid_t up = parent_of[pid]; up > 1; up = parent_of[up]) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

// The web process ends while the print dialog is open (the print page and
// the window's page share it; the window loads its page again): "Print" in
// the dialog then prints nothing, the person is told why, the program goes
// on, and the next print prints.
TEST_F(WindowPrintTest, APrintWhosePageStopsWhileItsDialogIsOpenPrintsNothingAndTheNextOneDoes) {
  Program p = start_loaded();
  open_editor(p);
  if (HasFatalFailure()) return;
  const std::string main_window = find_window();
  EXPECT_EQ(print_two_sections(p), "Print 2 Sections");
  ASSERT_TRUE(p.wait_for([&](const ordered_json&) { return lines_of(p, "print").size() >= 1; }, 30s));
  std::string dialog;
  ASSERT_TRUE(apptest::run_until([&] { return !(dialog = print_dialog()).empty(); }, 30s))
      << "no print dialog on the screen; stderr: " << read_file(p.stderr_file);

  const std::size_t loads = p.count_kind("load");
  const auto processes = web_processes(p.child->pid());
  ASSERT_FALSE(processes.empty()) << "no web process under the program";
  for (const pid_t pid : processes) ::kill(pid, SIGKILL);
  ASSERT_TRUE(p.wait_for([&](const ordered_json&) { return p.count_kind("load") > loads; }, 60s))
      << "the window did not load its page again; stderr: " << read_file(p.stderr_file);

  // "Print to File", then "Print", in the dialog that is still open.
  ASSERT_TRUE(print_to_file_in(dialog)) << "the dialog did not close";
  ASSERT_TRUE(p.wait_for([&](const ordered_json&) { return lines_of(p, "printed").size() >= 1; }, 30s))
      << "the print did not end; stderr: " << read_file(p.stderr_file);
  EXPECT_EQ(lines_of(p, "printed")[0].value("error", ""),
            "The print page stopped before it was printed. Please try again.");
  // The person is told, over the window; nothing was printed.
  std::string message;
  ASSERT_TRUE(apptest::run_until(
      [&] {
        message = command_output("xdotool search --onlyvisible --name '^Quillory$' | grep -vx '" + main_window +
                                 "' | head -n1");
        return !message.empty();
      },
      10s))
      << "no message told the person why nothing was printed";
  command_output("xdotool windowfocus --sync " + message + " key --clearmodifiers Return");
  EXPECT_TRUE(apptest::run_until(
      [] { return command_output("xdotool search --onlyvisible --name '^Quillory$' | wc -l") == "1"; }, 10s))
      << "the message stayed on the screen";
  EXPECT_FALSE(fs::exists(tmp.path() / "home" / "output.pdf")) << "a page of a stopped process was printed";

  // The window goes on: its editor again, and the next print prints.
  const fs::path pdf = tmp.path() / "after.pdf";
  p.child->send_line(ordered_json{{"id", 0}, {"print_to", pdf.string()}}.dump());
  ASSERT_EQ(p.wait_in_page("document.querySelector('nav[aria-label=\"Sidebar\"] button[aria-label=\"Information Profile\"]') !== null"),
            true)
      << "the window did not come back to its home page";
  p.eval(R"(document.querySelector('nav[aria-label="Sidebar"] button[aria-label="Information Profile"]').click();)");
  ASSERT_EQ(p.wait_in_page("document.querySelector('input[name=\"personal.fullName\"]')?.value === 'Ana Tester'"), true);
  EXPECT_EQ(print_two_sections(p), "Print 2 Sections");
  ASSERT_TRUE(p.wait_for([&](const ordered_json&) { return lines_of(p, "printed").size() >= 2; }, 60s));
  EXPECT_FALSE(lines_of(p, "printed")[1].contains("error")) << lines_of(p, "printed")[1].dump();
  EXPECT_TRUE(apptest::run_until(
      [&] { return command_output("pdftotext '" + pdf.string() + "' -").find("Ana Tester") != std::string::npos; }, 10s))
      << "the next print did not print the chosen sections";
}

// The fingerprint prompt over the window, against the fprintd stand-in on a
// system bus of the test's own. The dialog reports itself through the test
// driver ("biometric-dialog" lines) and is also looked for on the X server.
std::vector<ordered_json> dialog_lines(const std::vector<ordered_json>& lines, const std::string& event) {
  std::vector<ordered_json> out;
  for (const auto& line : lines) {
    if (line.value("kind", "") == "biometric-dialog" && line.value("event", "") == event) out.push_back(line);
  }
  return out;
}

template <class Program>
bool wait_dialog(Program& p, const std::string& event, std::size_t count) {
  return p.wait_for([&](const ordered_json&) { return dialog_lines(p.lines, event).size() >= count; }).has_value();
}

std::string dialog_window() {
  return command_output("xdotool search --onlyvisible --name '^Fingerprint$' | head -n1");
}

constexpr const char* kStartPrompt = R"(
  window.__prompt = window.__QUILLORY__.invoke("authenticate_biometric", { message: "Unlock Quillory" })
      .then((ok) => ({ ok }), (error) => ({ error }));
  return null;
)";

TEST_F(WindowTest, FingerprintDialogShowsOverTheWindowAndAMatchUnlocks) {
  quillory::testing::TestSystemBus system;
  quillory::testing::FprintdStandIn standin(system);
  system_bus = system.address();
  Program p = start_loaded();
  EXPECT_EQ(p.eval(R"(return await window.__QUILLORY__.invoke("check_biometric_availability", {});)"), true);

  p.eval(kStartPrompt);
  ASSERT_TRUE(wait_dialog(p, "shown", 1)) << read_file(p.stderr_file);
  const ordered_json shown = dialog_lines(p.lines, "shown").back();
  EXPECT_EQ(shown["title"], "Fingerprint");
  EXPECT_EQ(shown["reason"], "Unlock Quillory");
  EXPECT_EQ(shown["hint"], "Touch the sensor");
  EXPECT_FALSE(dialog_window().empty()) << "no fingerprint dialog on the screen";

  standin.scan("verify-retry-scan", false);
  ASSERT_TRUE(wait_dialog(p, "status", 1));
  EXPECT_EQ(dialog_lines(p.lines, "status").back()["text"], "The scan could not be read. Try again.");
  standin.scan("verify-match", true);
  EXPECT_EQ(p.eval("return await window.__prompt;"), ordered_json({{"ok", true}}));
  ASSERT_TRUE(wait_dialog(p, "closed", 1));
  EXPECT_EQ(dialog_lines(p.lines, "closed").back()["by"], "program");
  EXPECT_TRUE(apptest::run_until([] { return dialog_window().empty(); }, 10s)) << "the dialog stayed on the screen";

  const auto reader = standin.state();
  EXPECT_FALSE(reader.claimed) << "the reader was not released";
  EXPECT_EQ(reader.releases, 1);
  EXPECT_EQ(reader.verify_stops, 1);
}

TEST_F(WindowTest, CancelInTheFingerprintDialogRejectsThePromptAndReleasesTheReader) {
  quillory::testing::TestSystemBus system;
  quillory::testing::FprintdStandIn standin(system);
  system_bus = system.address();
  Program p = start_loaded();

  struct Way {
    const char* name;
    std::function<void(const ordered_json& shown)> press;
  };
  const std::vector<Way> ways = {
      {"a click on Cancel",
       [](const ordered_json& shown) {
         ASSERT_TRUE(shown.contains("cancel")) << shown.dump();
         command_output("xdotool mousemove --sync " + std::to_string(shown["cancel"][0].get<int>()) + " " +
                        std::to_string(shown["cancel"][1].get<int>()) + " click 1");
       }},
      {"Escape",
       [](const ordered_json&) {
         const std::string id = dialog_window();
         ASSERT_FALSE(id.empty());
         command_output("xdotool windowfocus --sync " + id + " key Escape");
       }},
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(ways[i].name);
    p.eval(kStartPrompt);
    ASSERT_TRUE(wait_dialog(p, "shown", i + 1)) << read_file(p.stderr_file);
    ways[i].press(dialog_lines(p.lines, "shown").back());
    EXPECT_EQ(p.eval("return await window.__prompt;"), ordered_json({{"error", "Fingerprint check cancelled"}}));
    ASSERT_TRUE(wait_dialog(p, "closed", i + 1));
    EXPECT_EQ(dialog_lines(p.lines, "closed").back()["by"], "cancel");
    EXPECT_TRUE(apptest::run_until([] { return dialog_window().empty(); }, 10s));
    const auto reader = standin.state();
    EXPECT_FALSE(reader.claimed) << "the reader was not released";
    EXPECT_EQ(reader.releases, static_cast<int>(i + 1));
    EXPECT_EQ(reader.verify_stops, reader.verify_starts) << "the check was not stopped";
  }

  // A reader slow to stop keeps nobody looking at the dialog: it is gone
  // while fprintd still holds VerifyStop, and the prompt answers after.
  standin.configure({.hold_stop = true});
  p.eval(kStartPrompt);
  ASSERT_TRUE(wait_dialog(p, "shown", ways.size() + 1));
  const std::string id = dialog_window();
  ASSERT_FALSE(id.empty());
  command_output("xdotool windowfocus --sync " + id + " key Escape");
  ASSERT_TRUE(apptest::run_until([&] { return standin.state().stops_held == 1; }, 10s));
  EXPECT_TRUE(wait_dialog(p, "closed", ways.size() + 1));
  EXPECT_TRUE(apptest::run_until([] { return dialog_window().empty(); }, 10s)) << "the dialog waits for the reader";
  EXPECT_EQ(standin.state().stops_held, 1) << "the dialog closed only once the reader had stopped";
  standin.answer_held();
  EXPECT_EQ(p.eval("return await window.__prompt;"), ordered_json({{"error", "Fingerprint check cancelled"}}));
  EXPECT_FALSE(standin.state().claimed) << "the reader was not released";
}

// Biometric unlock from end to end against the fprintd stand-in: the
// "Biometric Login" switch of the security settings turns it on through a
// first fingerprint check; when the idle lock then locks the home page, the
// lock screen asks for a fingerprint by itself and a match unlocks it. The
// reader is released after each check.
TEST_F(WindowTest, BiometricLoginTurnedOnInTheSettingsUnlocksTheLockScreen) {
  auto cloud = start_devcloud();
  ASSERT_TRUE(cloud) << "the devcloud did not start on port 4001: " << read_file(tmp.path() / "devcloud.err");
  quillory::testing::TestSystemBus system;
  quillory::testing::FprintdStandIn standin(system);
  system_bus = system.address();

  Program p = start_loaded();
  ASSERT_EQ(p.eval("return document.getElementById('root') !== null;"), true)
      << "the program embeds the placeholder page: build the web interface first (scripts/build)";
  // A lock PIN and a one-minute idle timeout, read when the home page opens.
  open_home_signed_in(p, R"(
    localStorage.setItem("app-lock-pin", "2468");
    localStorage.setItem("app-settings", JSON.stringify({ sessionTimeout: "1" }));
  )");
  if (HasFatalFailure()) return;
  const auto page_text = [&] { return p.eval_settled("return document.body.innerText.slice(0, 800);"); };

  // Settings, Security, then the switch.
  p.eval(R"(document.querySelector('nav[aria-label="Sidebar"] button[aria-label="Settings"]').click();)");
  ASSERT_EQ(p.wait_in_page("document.querySelector('[role=tab][aria-label=Security]') !== null"), true) << page_text();
  p.eval("document.querySelector('[role=tab][aria-label=Security]').click();");
  constexpr const char* kSwitch =
      "document.getElementById([...document.querySelectorAll('label')].find((l) => l.textContent === 'Biometric Login')?.htmlFor)";
  ASSERT_EQ(p.wait_in_page(std::string(kSwitch) + "?.getAttribute('aria-checked') === 'false'"), true) << page_text();
  p.eval(std::string(kSwitch) + ".click();");
  ASSERT_TRUE(wait_dialog(p, "shown", 1)) << read_file(p.stderr_file);
  EXPECT_EQ(dialog_lines(p.lines, "shown").back()["reason"], "Enable biometric unlock for Quillory");
  standin.scan("verify-match", true);
  ASSERT_EQ(p.wait_in_page(std::string(kSwitch) + "?.getAttribute('aria-checked') === 'true' && "
                           "document.body.innerText.includes('Biometric authentication enabled!')"),
            true)
      << page_text();
  EXPECT_EQ(p.eval(R"(return localStorage.getItem("biometric_enabled");)"), "true");
  // The sign-in kept for biometric sign-in is the session's refresh token, in the credential map.
  EXPECT_EQ(p.eval(R"(
    const map = JSON.parse(await window.__QUILLORY__.invoke("get_credential",
        { service: "Quillory", account: "credentials:default_user" }));
    return map.biometric_refresh_token === map.ql_refresh_token && typeof map.ql_refresh_token === "string";
  )"),
            true);
  ASSERT_TRUE(wait_dialog(p, "closed", 1));
  auto reader = standin.state();
  EXPECT_FALSE(reader.claimed) << "the reader was not released after turning biometrics on";
  EXPECT_EQ(reader.releases, 1);

  // A minute without activity, made short: the page's timers of one minute
  // last a moment from now on, and a movement of the mouse starts the idle
  // timer again.
  p.eval(R"(
    const ownSetTimeout = window.setTimeout;
    window.setTimeout = (callback, delay, ...args) => ownSetTimeout(callback, delay === 60000 ? 300 : delay, ...args);
    window.dispatchEvent(new MouseEvent("mousemove"));
  )");
  ASSERT_EQ(p.wait_in_page("document.querySelector('[data-testid=lock-screen]') !== null"), true) << page_text();

  // The lock screen tries the fingerprint by itself.
  ASSERT_TRUE(wait_dialog(p, "shown", 2)) << page_text() << read_file(p.stderr_file);
  EXPECT_EQ(dialog_lines(p.lines, "shown").back()["reason"], "Unlock Quillory");
  EXPECT_EQ(p.eval("return document.querySelector('[data-testid=lock-screen]').innerText.includes('Authenticating...');"), true);
  standin.scan("verify-match", true);
  ASSERT_EQ(p.wait_in_page("document.querySelector('[data-testid=lock-screen]') === null && "
                           "document.body.innerText.includes('Unlocked with biometrics')"),
            true)
      << page_text();
  ASSERT_TRUE(wait_dialog(p, "closed", 2));
  EXPECT_EQ(dialog_lines(p.lines, "closed").back()["by"], "program");
  EXPECT_TRUE(apptest::run_until([] { return dialog_window().empty(); }, 10s)) << "the dialog stayed on the screen";
  reader = standin.state();
  EXPECT_FALSE(reader.claimed) << "the reader was not released after the unlock";
  EXPECT_EQ(reader.releases, 2);
  EXPECT_EQ(reader.verify_stops, reader.verify_starts);
  EXPECT_EQ(p.eval(R"(return localStorage.getItem("app-lock-pin");)"), "2468") << "the PIN was not asked for";
}

// "Download" in the documents view saves the stored file into the download
// folder that the person's user-dirs.dirs names, byte for byte; a second
// download of the same file takes a new name and leaves the first alone;
// the toast says where each went.
TEST_F(WindowTest, DownloadSavesTheStoredFileIntoTheDownloadFolderUnderANewNameEachTime) {
  auto cloud = start_devcloud();
  ASSERT_TRUE(cloud) << "the devcloud did not start on port 4001: " << read_file(tmp.path() / "devcloud.err");
  const fs::path downloads = tmp.path() / "home" / "Saved Files";
  apptest::write_file(tmp.path() / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Saved Files\"\n");

  constexpr int kSize = 70000;
  std::string expected(kSize, '\0');
  for (int i = 0; i < kSize; ++i) expected[i] = static_cast<char>((i * 131 + (i >> 8)) & 255);

  Program p = start_loaded();
  ASSERT_EQ(p.eval("return document.getElementById('root') !== null;"), true)
      << "the program embeds the placeholder page: build the web interface first (scripts/build)";
  open_home_signed_in(p, R"(
    const personal = await shell.invoke("ensure_category_folder_cmd", { category: "personal", defaultName: "Personal Documents" });
    const bytes = new Uint8Array(70000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 131 + (i >> 8)) & 255;
    await shell.invoke("save_upload", { args: { fileBytes: bytes, fileName: "Family Will.pdf", kind: "document",
                                                mime: "application/pdf", folderId: personal.id } });
  )");
  if (HasFatalFailure()) return;

  // Documents, then "Personal Documents", where the file is listed.
  p.eval(R"(document.querySelector('nav[aria-label="Sidebar"] button[aria-label="Documents"]').click();)");
  ASSERT_EQ(p.wait_in_page("[...document.querySelectorAll('[role=option]')].some((o) => o.textContent === 'Personal Documents')"), true)
      << p.eval_settled("return document.body.innerText.slice(0, 400);");
  p.eval(R"(
    const root = [...document.querySelectorAll('[role=option]')].find((o) => o.textContent === 'Personal Documents');
    root.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
  )");
  ASSERT_EQ(p.wait_in_page("document.querySelector('[role=option] [title=\"Family Will.pdf\"]') !== null"), true)
      << p.eval_settled("return document.body.innerText.slice(0, 400);");

  // The item menu's "Download", as a secondary click opens it; then the toast.
  const auto download = [&](int toasts_before) {
    p.eval(R"(
      const item = document.querySelector('[role=option] [title="Family Will.pdf"]').closest('[role=option]');
      const box = item.getBoundingClientRect();
      item.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 5, clientY: box.top + 5 }));
    )");
    EXPECT_EQ(p.wait_in_page("[...document.querySelectorAll('[role=menuitem]')].some((m) => m.textContent === 'Download')"), true);
    p.eval(R"([...document.querySelectorAll('[role=menuitem]')].find((m) => m.textContent === 'Download').click();)");
    EXPECT_EQ(p.wait_in_page("(document.body.innerText.match(/Saved to /g) || []).length > " + std::to_string(toasts_before)),
              true)
        << p.eval_settled("return document.body.innerText.slice(0, 600);");
  };

  download(0);
  const fs::path first = downloads / "Family Will.pdf";
  ASSERT_TRUE(apptest::run_until([&] { return read_file(first).size() == expected.size(); }, 10s))
      << "nothing saved at " << first << "; stderr: " << read_file(p.stderr_file);
  EXPECT_TRUE(read_file(first) == expected) << "the downloaded bytes differ";
  EXPECT_NE(p.eval_settled("return document.body.innerText;").get<std::string>().find("Saved to " + first.string()),
            std::string::npos);

  download(1);
  const fs::path second = downloads / "Family Will (1).pdf";
  ASSERT_TRUE(apptest::run_until([&] { return read_file(second).size() == expected.size(); }, 10s))
      << "no second file at " << second;
  EXPECT_TRUE(read_file(second) == expected);
  EXPECT_TRUE(read_file(first) == expected) << "the first download was overwritten";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(downloads)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u) << "something else was left in the download folder";

  // A download that is not an object address of the program's own pages is
  // cancelled: nothing more lands in the folder.
  p.eval(R"(
    const a = document.createElement("a");
    a.href = "data:text/plain,planted"; a.download = "planted.txt";
    document.body.appendChild(a); a.click(); a.remove();
  )");
  const auto refused = p.wait_for([](const ordered_json& l) { return l.value("kind", "") == "download" && l.contains("refused"); });
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["url"], "data:text/plain,planted");
  EXPECT_FALSE(fs::exists(downloads / "planted.txt"));
}

TEST_F(WindowTest, WithoutADisplayTheProgramExitsWith101) {
  auto env = environment(false);
  env["DISPLAY"] = std::nullopt;
  env["WAYLAND_DISPLAY"] = std::nullopt;
  const fs::path err = tmp.path() / "nodisplay.err";
  Child child({QUILLORY_APP_PATH}, env, err);
  EXPECT_EQ(child.wait_exit(20s), std::optional<int>(101));
  EXPECT_NE(read_file(err).find("cannot open the display"), std::string::npos) << read_file(err);
}

}  // namespace
}  // namespace quillory::app
