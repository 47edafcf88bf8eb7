// Shared set-up of the storage suites: a fresh data folder with its layout,
// an in-memory keychain holding a known key pair, and small helpers to look
// at the database and the disk directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "keychain/memory_keystore.h"
#include "paths/app_paths.h"
#include "security/keys.h"
#include "storage/connection.h"
#include "storage/profile.h"
#include "platform/clock.h"
#include "support/temp_home.h"
#include "util/base64.h"

namespace quillory::storage::testsupport {

namespace fs = std::filesystem;

inline std::string keys_bundle(char device_fill, char db_fill) {
  return "{\"device_key\":\"" + util::base64_encode(std::string(32, device_fill)) + "\",\"db_key\":\"" +
         util::base64_encode(std::string(32, db_fill)) + "\"}";
}

inline std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
  return out;
}

class StorageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    keystore.put("Quillory", "keys_bundle", keys_bundle('D', 'K'));
    paths = home.paths();
    ASSERT_TRUE(paths.ensure_all());
  }

  void ensure() {
    auto ready = ensure_database(paths, keys, clock);
    ASSERT_TRUE(ready) << ready.error();
  }

  Connection conn() {
    auto c = open_cipher_conn(paths.db_path, keys);
    EXPECT_TRUE(c) << c.error();
    return std::move(*c);
  }

  void exec(const std::string& sql) {
    auto c = conn();
    auto done = c.exec(sql.c_str());
    ASSERT_TRUE(done) << sql << ": " << done.error();
  }

  // The first column of the first row as text (NULL: nothing).
  std::optional<std::string> query_text(const std::string& sql) {
    auto c = conn();
    auto stmt = c.prepare(sql);
    EXPECT_TRUE(stmt) << sql << ": " << stmt.error();
    if (!stmt) return std::nullopt;
    auto row = stmt->step();
    EXPECT_TRUE(row) << row.error();
    if (!row || !*row) return std::nullopt;
    auto text = stmt->opt_text(0);
    if (text) return *text;
    auto n = stmt->int64(0);
    return n ? std::optional<std::string>(std::to_string(*n)) : std::nullopt;
  }

  testing::TempHome home;
  paths::FixedAppPathsResolver app_paths = home.resolver();
  keychain::MemoryKeystore keystore;
  security::KeyCache keys{keystore, app_paths};
  // Stands at the time the test started until a test moves it.
  platform::ManualClock clock{platform::SystemClock().wall()};
  paths::AppPaths paths;
};

}  // namespace quillory::storage::testsupport
