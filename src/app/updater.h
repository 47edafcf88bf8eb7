// Updater: looks for a newer release on the update feed, downloads its
// package, checks the package's minisign signature and installs it by
// replacing the installed program file.
//
//   "plugin:updater|check" {} -> null (no update: the feed answered 204, or
//       its version is not above the running one) or {rid, currentVersion,
//       version, date, body, rawJson}
//   "plugin:updater|download" {rid, onEvent} -> null; reports {event:
//       "Started", data: {contentLength}}, {event: "Progress", data:
//       {chunkLength}} per chunk and {event: "Finished"} on the channel
//       onEvent, then verifies the package
//   "plugin:updater|install" {rid} -> null; swaps the verified package in
//   "plugin:updater|download_and_install" {rid, onEvent} -> both
//
// The package is written into a temporary file beside the program file and
// renamed over it only after its signature verified with the configured key
// and it proved to be a program for this computer; a package that fails is
// removed and nothing is replaced. A program folder the user cannot write
// (a system-wide installation) is reported as an error: updates of such an
// installation belong to the package manager. Feed and package addresses
// must be https (http only to the loopback host, for a development feed).
// Used on the GTK thread only.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/minisign.h"
#include "app/plugin_host.h"
#include "app/program_file.h"
#include "app/release_manifest.h"
#include "app/semver.h"

namespace quillory::app {

class EventHub;

inline constexpr std::size_t kMaxManifestSize = 1024 * 1024;
inline constexpr std::uint64_t kMaxPackageSize = 1024ull * 1024 * 1024;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::optional<MinisignPublicKey> public_key;  // none: no update is ever offered
  SemVer current_version;
  std::string platform_key = current_platform_key();
  std::optional<std::filesystem::path> install_target;  // none: the running program file
  std::string user_agent;
};

class Updater {
 public:
  using Progress = std::function<void(const Json& event)>;

  explicit Updater(UpdaterSettings settings);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  void check(PluginReply reply);
  void download(std::uint64_t rid, Progress progress, PluginReply reply);
  void install(std::uint64_t rid, PluginReply reply);
  void download_and_install(std::uint64_t rid, Progress progress, PluginReply reply);
  bool close(std::uint64_t rid);

  void register_commands(PluginHost& host, EventHub& events);

  struct Update;

 private:
  void check_endpoint(std::size_t index, std::string last_error, PluginReply reply);

  UpdaterSettings settings_;
  SoupSession* session_;
  std::map<std::uint64_t, std::shared_ptr<Update>> updates_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Whether the file starts as an ELF program for this computer's processor.
[[nodiscard]] std::expected<void, std::string> check_program_file(const std::filesystem::path& path);

}  // namespace quillory::app
