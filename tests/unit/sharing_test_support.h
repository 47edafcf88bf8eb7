// Plumbing for the sharing and cloud-sync suites: an installation with its
// identity loaded, and readers for command replies.
//
// Each Installation is a CoreFixture (own HOME, keystore, key cache and
// signing-key slot). Constructing one points HOME and XDG_DATA_HOME at its own
// folder, so commands that build AppPaths must run on the newest one; the
// cryptography commands only use the key cache and the slot, which stay with
// their installation, so several installations can trade values freely.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command.h"
#include "paths/app_paths.h"
#include "support/core_fixture.h"
#include "util/base64.h"

namespace quillory::test {

using commands::Json;
using commands::Reply;

inline Json answer_of(const Reply& reply) {
  if (!reply) {
    ADD_FAILURE() << "rejected: " << reply.error();
    return Json::object();
  }
  return *reply;
}

inline std::string rejection_of(const Reply& reply) {
  return reply ? "<answered " + reply->dump() + ">" : reply.error();
}

// A text that ends in ": " is a prefix followed by a library's description;
// any other text must match whole.
inline ::testing::AssertionResult matches_error(const std::string& actual, const std::string& expected) {
  const bool prefix = expected.ends_with(": ");
  if (prefix ? actual.starts_with(expected) && actual.size() > expected.size() : actual == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "error \"" << actual << "\" does not match \"" << expected << "\""
                                       << (prefix ? " (prefix)" : "");
}

inline std::string text_of(const Json& value) {
  if (!value.is_string()) {
    ADD_FAILURE() << "not a string: " << value.dump();
    return {};
  }
  return value.get<std::string>();
}

inline std::string b64(const std::vector<std::uint8_t>& bytes) { return util::base64_encode(bytes); }
inline std::string b64_of_size(std::size_t n, std::uint8_t fill = 7) {
  return util::base64_encode(std::vector<std::uint8_t>(n, fill));
}
inline std::vector<std::uint8_t> unb64(const std::string& text) {
  auto bytes = util::base64_decode(text);
  EXPECT_TRUE(bytes) << text;
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// The data folders, as initialize_app makes them.
inline void make_data_folders(const paths::AppPathsResolver& app_paths) {
  auto paths = app_paths.resolve();
  ASSERT_TRUE(paths) << paths.error();
  auto made = paths->ensure_all();
  ASSERT_TRUE(made) << made.error();
}

struct Installation {
  testing::CoreFixture core;
  std::string public_key;

  // As the program's first start does: the data folders, then the identity.
  Installation() {
    make_data_folders(core.app_paths);
    public_key = answer_of(core.call("get_public_key")).get<std::string>();
    EXPECT_TRUE(core.call("ensure_signing_key_loaded"));
  }

  [[nodiscard]] Reply call(std::string_view name, const Json& args) { return core.call(name, args.dump()); }
  Json ok(std::string_view name, const Json& args) { return answer_of(call(name, args)); }
};

}  // namespace quillory::test
