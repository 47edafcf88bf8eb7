// A child process saves the profile and uploads files in a loop and is
// killed with SIGKILL at a random moment; afterwards the store must be whole:
// the database opens, the profile is one of the saved versions, and every
// file row has a readable file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "storage/connection.h"
#include "storage/file_store.h"
#include "storage_test_support.h"

namespace quillory::storage {
namespace {

// Version v of the profile: large enough to span several database pages,
// and different in size from one version to the next.
std::string profile_version(long v) {
  return "{\"v\":" + std::to_string(v) + ",\"pad\":\"" + std::string(1000 + (v * 7919) % 60000, 'p') + "\"}";
}

std::vector<std::uint8_t> upload_content(long v) {
  std::vector<std::uint8_t> bytes(512 + (v * 104729) % 300000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + v) & 0xFF);
  return bytes;
}

[[noreturn]] void write_forever(const paths::AppPaths& paths, security::KeyCache& keys, const platform::Clock& clock,
                                long first) {
  for (long v = first;; ++v) {
    (void)save_profile_json(paths, keys, clock, profile_version(v));
    const auto bytes = upload_content(v);
    auto saved = save_upload_bytes(paths, keys, clock, bytes, "file-" + std::to_string(v), v % 2 ? "image" : "document",
                                   std::nullopt, std::nullopt);
    if (saved && v % 3 == 0) (void)delete_file(paths, keys, saved->id);
  }
}

class StorageCrash : public testsupport::StorageFixture {};

TEST_F(StorageCrash, KilledWritesLeaveAWholeStore) {
  ensure();
  ASSERT_TRUE(keys.get_db_key());  // fill the cache before forking
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::size_t rows_checked = 0;

  for (long round = 0; round < 16; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) write_forever(paths, keys, clock, round * 1'000'000);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 120'000)(rng)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto profile = load_profile_json(paths, keys);
    ASSERT_TRUE(profile) << "round " << round << ": " << profile.error();
    ASSERT_TRUE(*profile);
    if (**profile != "{}") {
      // {"v":<n>,... : the version number, then the whole text must be that version.
      const std::string& text = **profile;
      ASSERT_TRUE(text.starts_with("{\"v\":")) << "round " << round;
      const long v = std::stol(text.substr(5, text.find(',') - 5));
      EXPECT_EQ(text, profile_version(v)) << "round " << round << ": a torn profile";
    }

    auto files = list_files(paths, keys, std::nullopt, std::nullopt);
    ASSERT_TRUE(files) << files.error();
    for (const SavedFile& f : *files) {
      auto plain = read_file_bytes(paths, keys, f.id);
      ASSERT_TRUE(plain) << "round " << round << ", " << f.original_name << ": " << plain.error();
      const auto expected = upload_content(std::stol(f.original_name.substr(5)));
      EXPECT_TRUE(std::equal(plain->span().begin(), plain->span().end(), expected.begin(), expected.end()))
          << f.original_name;
      EXPECT_EQ(f.size, static_cast<std::int64_t>(expected.size()));
      ++rows_checked;
    }
    EXPECT_EQ(query_text("PRAGMA integrity_check"), "ok");
  }
  RecordProperty("file_rows_checked", static_cast<int>(rows_checked));
}

}  // namespace
}  // namespace quillory::storage
