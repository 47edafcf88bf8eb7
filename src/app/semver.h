// Semantic versions (semver.org 2.0.0): parsing and precedence.
//
// A version is MAJOR.MINOR.PATCH with an optional pre-release ("-rc.1") and
// optional build metadata ("+abc"). Numbers have no leading zeros. One
// leading "v" is accepted ("v1.0.2"), as release feeds often write it.
// Precedence ignores build metadata; a pre-release ranks below its release.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::app {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::string build;

  [[nodiscard]] static std::expected<SemVer, std::string> parse(std::string_view text);
  // The canonical text, without a leading "v".
  std::string text() const;
};

// Negative, zero or positive as a ranks below, equal to or above b.
int compare(const SemVer& a, const SemVer& b);

}  // namespace quillory::app
