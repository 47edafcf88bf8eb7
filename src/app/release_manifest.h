// The release manifest that the update feed serves, and the decision whether
// it offers an update.
//
// Fields read: "version" (a semantic version; "name" is taken when there is
// no "version"), "notes" (text), "pub_date" (RFC 3339 date and time), and the
// package: either "platforms"[<platform key>] with "url" and "signature", or
// "url" and "signature" at the top level. Other fields are ignored. The
// platform key of this build is current_platform_key(), "linux-" followed by
// the processor ("linux-x86_64", "linux-aarch64").
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/semver.h"

namespace quillory::app {

struct Release {
  SemVer version;
  std::string version_text;  // as the manifest wrote it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
  nlohmann::ordered_json raw;
};

std::string current_platform_key();

[[nodiscard]] std::expected<Release, std::string> parse_release_manifest(std::string_view body,
                                                                         std::string_view platform_key);

// Whether `release` is newer than the running version.
bool offers_update(const Release& release, const SemVer& running);

}  // namespace quillory::app
