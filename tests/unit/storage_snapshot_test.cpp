/*
 * Checks when an encrypted database is copied to the backups folder and what that copy contains.
 * Each decision rests on two times kept as text in the meta table, the last profile change and the
 * last snapshot, compared with a clock the test supplies. Most tests stamp both values, ask for a
 * snapshot at a chosen instant and look at the result, which is an error, nothing or the path of
 * the copy. A successful snapshot overwrites the second stamp, so a test that wants another one
 * must reset it first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sqlite3.h>

#include <chrono>
#include <limits>

#include "storage/meta.h"
#include "storage/snapshot.h"
#include "storage/time.h"
#include "storage_test_support.h"

namespace quillory::storage {
namespace {

using namespace std::chrono_literals;
using testsupport::files_in;
using testsupport::read_bytes;
namespace fs = std::filesystem;

constexpr std::int64_t kDay = 86'400;

// 2026-03-04T05:06:07.123456Z
const util::SystemTime kChange = util::SystemTime(1772600767s + 123456us);

class StorageSnapshot : public testsupport::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    ensure();
  }

  // Opens its own connection for the write. A failed ASSERT in here returns from this helper
  // alone, and the calling test goes on with the old value.
  void stamp(std::string_view key, std::string_view value) {
    auto c = conn();
    ASSERT_TRUE(set_meta(c, key, value));
  }

  // A missing key and a failed read both return nullopt; the failed read also records a test
  // failure.
  std::optional<std::string> meta(std::string_view key) {
    auto c = conn();
    auto v = get_meta(c, key);
    EXPECT_TRUE(v) << v.error();
    return v ? *v : std::nullopt;
  }

  // Runs the check at a fixed instant instead of the fixture's clock. The outer layer of the
  // result is the error, and the inner optional is empty when no snapshot was due.
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> snapshot_at(util::SystemTime now,
                                                                                   std::int64_t days) {
    const platform::ManualClock at(now);
    return maybe_snapshot_profile(paths, keys, at, days);
  }
};

// A clock whose every reading runs `read`: a test acts at the moment the
// code under test looks at the time.
class ReadingClock final : public platform::Clock {
 public:
  explicit ReadingClock(std::function<util::SystemTime()> read) : read_(std::move(read)) {}
  // The method is const, yet calling a std::function through a const object is allowed and may
  // still change what the callable captured by reference. The locking test counts its calls that
  // way.
  util::SystemTime wall() const override { return read_(); }
  platform::MonotonicTime monotonic() const override { return {}; }

 private:
  std::function<util::SystemTime()> read_;
};

struct BoundaryCase {
  const char* label;
  std::int64_t stable_days;
  util::SystemTime now;
  bool taken;
};

TEST_F(StorageSnapshot, TakenExactlyWhenTheStablePeriodHasPassed) {
  // A snapshot is due once the time since the change reaches the period, with equality included: 3
  // days are 259200 seconds, and one nanosecond less is too early. Negative periods act as 0, but
  // a change lying in the future still blocks. Periods too long to represent must answer "not due"
  // rather than overflow.
  const std::vector<BoundaryCase> cases = {
      {"3 days to the nanosecond", 3, kChange + std::chrono::seconds(3 * kDay), true},
      {"one nanosecond short of 3 days", 3, kChange + std::chrono::seconds(3 * kDay) - 1ns, false},
      {"4 days later", 3, kChange + std::chrono::seconds(4 * kDay), true},
      {"0 days, same instant", 0, kChange, true},
      {"negative days count as 0", -7, kChange, true},
      {"lowest integer counts as 0", std::numeric_limits<std::int64_t>::min(), kChange, true},
      {"0 days but the change lies ahead", 0, kChange - 1ns, false},
      {"the longest period that fits", kMaxStableDays, kChange + std::chrono::seconds(10 * kDay), false},
      {"a period too long to represent", kMaxStableDays + 1, kChange + std::chrono::seconds(10 * kDay), false},
      {"the largest integer", std::numeric_limits<std::int64_t>::max(), kChange, false},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Both stamps are reset for each case, because a snapshot taken by an earlier case would
    // otherwise make the change look already copied. Three cases run at kChange itself and so
    // arrive at the same file name, which must not make them fail.
    stamp(kLastProfileChangeAt, util::rfc3339_utc(kChange));
    stamp(kLastSnapshotAt, "");
    auto taken = snapshot_at(c.now, c.stable_days);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(taken->has_value(), c.taken);
  }
}

TEST_F(StorageSnapshot, ChangeTimeInAnotherOffsetComparesAsTheSameInstant) {
  // 07:06:07 at +02:00 is 05:06:07 UTC, the same instant as kChange. The early attempt takes
  // nothing and so leaves the stamps usable for the second one.
  stamp(kLastProfileChangeAt, "2026-03-04T07:06:07.123456+02:00");
  stamp(kLastSnapshotAt, "");
  auto early = snapshot_at(kChange + std::chrono::seconds(kDay) - 1ns, 1);
  ASSERT_TRUE(early);
  EXPECT_FALSE(*early);
  auto due = snapshot_at(kChange + std::chrono::seconds(kDay), 1);
  ASSERT_TRUE(due);
  EXPECT_TRUE(*due);
}

TEST_F(StorageSnapshot, NoRecordedChangeMeansNoSnapshotAndNoError) {
  const util::SystemTime later = kChange + std::chrono::seconds(30 * kDay);
  // The samples are an empty text, two words, a date that does not exist and a time without an
  // offset. With a period of 0 and 30 days gone by, a readable time would give a snapshot, so the
  // unreadable text is what prevents it.
  for (const char* text : {"", "unknown", "yesterday", "2026-02-30T00:00:00Z", "2026-03-04T05:06:07"}) {
    SCOPED_TRACE(text);
    stamp(kLastProfileChangeAt, text);
    auto taken = snapshot_at(later, 0);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_FALSE(*taken);
  }
  exec("DELETE FROM meta WHERE key='last_profile_change_at'");
  auto taken = snapshot_at(later, 0);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_FALSE(*taken);
  EXPECT_TRUE(files_in(paths.backups_dir).empty());
}

TEST_F(StorageSnapshot, OnlyAChangeAfterTheLastSnapshotIsCopied) {
  const std::string change = util::rfc3339_utc(kChange);
  const util::SystemTime later = kChange + std::chrono::seconds(10 * kDay);
  struct Case {
    std::string last_snapshot;
    bool taken;
  };
  // Ten days have passed against a period of 3, so the last snapshot time alone decides. An equal
  // time counts as already copied, one nanosecond earlier does not, and unreadable text is treated
  // as no snapshot yet.
  for (const Case& c : std::vector<Case>{{change, false},
                                          {util::rfc3339_utc(kChange + 1ns), false},
                                          {util::rfc3339_utc(kChange - 1ns), true},
                                          {"unknown", true},
                                          {"", true}}) {
    SCOPED_TRACE(c.last_snapshot);
    stamp(kLastProfileChangeAt, change);
    stamp(kLastSnapshotAt, c.last_snapshot);
    auto taken = snapshot_at(later, 3);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(taken->has_value(), c.taken);
  }
}

TEST_F(StorageSnapshot, CopyIsTheExactEncryptedFileAndOpensWithTheSameKey) {
  ASSERT_TRUE(save_profile_json(paths, keys, clock, R"({"personal.fullName":"Ana"})"));
  stamp(kLastProfileChangeAt, util::rfc3339_utc(kChange));
  stamp(kLastSnapshotAt, "");
  // Read before the snapshot, since taking one writes a new stamp into the live database. The copy
  // has to match these earlier bytes, which means it is made before that stamp is stored.
  const auto db_bytes = read_bytes(paths.db_path);

  const util::SystemTime now = kChange + std::chrono::seconds(3 * kDay);
  auto taken = snapshot_at(now, 3);
  ASSERT_TRUE(taken) << taken.error();
  ASSERT_TRUE(*taken);
  const fs::path expected = paths.backups_dir / "snapshot_2026-03-07T05-06-07.123456Z.db";
  EXPECT_EQ(**taken, expected.string());
  EXPECT_EQ(files_in(paths.backups_dir), std::vector<fs::path>{expected}) << "no temporary file is left";
  EXPECT_EQ(read_bytes(expected), db_bytes);
  EXPECT_EQ(meta(kLastSnapshotAt), util::rfc3339_utc(now));

  // The snapshot is a database in its own right under the same key.
  paths::AppPaths copy = paths;
  copy.db_path = expected;
  auto profile = load_profile_json(copy, keys);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(*profile, std::optional<std::string>(R"({"personal.fullName":"Ana"})"));

  // Nothing more until the next change.
  auto again = snapshot_at(now + std::chrono::seconds(kDay), 3);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

TEST_F(StorageSnapshot, FileNamesNeverHoldColons) {
  EXPECT_EQ(snapshot_file_name(kChange), "snapshot_2026-03-04T05-06-07.123456Z.db");
  EXPECT_EQ(snapshot_file_name(util::SystemTime(1772600767s)), "snapshot_2026-03-04T05-06-07Z.db");
  // Trailing zeros of the fraction are dropped, so 120 ms becomes ".12", and a whole second has no
  // fraction at all.
  EXPECT_EQ(snapshot_file_name(util::SystemTime(1772600767s + 120ms)), "snapshot_2026-03-04T05-06-07.12Z.db");
  EXPECT_EQ(snapshot_file_name(util::SystemTime::min()).find(':'), std::string::npos);
}

TEST_F(StorageSnapshot, MissingBackupsFolderFailsAndStampsNothing) {
  // The snapshot must not recreate the folder. The empty stamp has to stay as well, or the failed
  // attempt would count as done and the change would not be copied later.
  fs::remove_all(paths.backups_dir);
  stamp(kLastProfileChangeAt, util::rfc3339_utc(kChange));
  stamp(kLastSnapshotAt, "");
  auto taken = snapshot_at(kChange + std::chrono::seconds(kDay), 0);
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().find("No such file or directory"), std::string::npos) << taken.error();
  EXPECT_EQ(meta(kLastSnapshotAt), "");
  EXPECT_FALSE(fs::exists(paths.backups_dir));
}

// While the copy is taken no other connection can write: the clock is read
// inside the snapshot's transaction, so a write attempted from it must find
// the database locked, while reading still works.
TEST_F(StorageSnapshot, WritersAreHeldOffWhileTheCopyIsTaken) {
  stamp(kLastProfileChangeAt, util::rfc3339_utc(kChange));
  stamp(kLastSnapshotAt, "");
  int calls = 0;
  std::string write_error;
  std::optional<std::string> read_back;
  const ReadingClock reading([&] {
    // Acts on the first reading alone. The zero timeout makes the blocked write fail at once; the
    // lock is held by the code that called this function, so waiting could not free it.
    if (calls++ == 0) {
      auto other = conn();
      sqlite3_busy_timeout(other.handle(), 0);
      auto written = other.exec("UPDATE profile SET data='changed during the copy'");
      write_error = written ? "" : written.error();
      auto stmt = other.prepare("SELECT data FROM profile");
      if (stmt && *stmt->step()) read_back = *stmt->text(0);
    }
    return kChange + std::chrono::seconds(kDay);
  });
  auto taken = maybe_snapshot_profile(paths, keys, reading, 0);
  ASSERT_TRUE(taken) << taken.error();
  ASSERT_TRUE(*taken);
  EXPECT_EQ(write_error, "database is locked");
  EXPECT_EQ(read_back, "{}");
  // Pins two clock readings for each snapshot taken. Code that reads the time once more or once
  // less fails here, even if the copy is right.
  EXPECT_EQ(calls, 2);
}

TEST_F(StorageSnapshot, CommandTakesThreeDaysWhenNoneIsGiven) {
  // A brand-new profile row counts as a change made just now.
  auto taken = maybe_snapshot_profile(paths, keys, clock, 3);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_FALSE(*taken);
  auto at_once = maybe_snapshot_profile(paths, keys, clock, 0);
  ASSERT_TRUE(at_once) << at_once.error();
  ASSERT_TRUE(*at_once);
  EXPECT_TRUE(fs::exists(**at_once));
  // Sizes are compared instead of bytes, because the live database has received the snapshot stamp
  // since the copy was made.
  EXPECT_EQ(fs::file_size(**at_once), fs::file_size(paths.db_path));
}

}  // namespace
}  // namespace quillory::storage
