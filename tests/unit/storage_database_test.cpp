/*
 * Exercises the storage functions directly on an encrypted SQLite database: file format, schema
 * creation and upgrade, key errors, transactions and time stamps. Most tests call ensure() to
 * build the schema, run a function that takes the paths and the key cache, and then inspect the
 * result through a separate connection or a query helper. Failures are provoked with a second key
 * cache, a faulty keystore or SQL triggers, and the stored rows are then compared with their
 * earlier state. The StorageTime tests need no database and check the parser that reads the
 * stamps.
 */
#include <gtest/gtest.h>

#include <regex>

#include "storage/file_store.h"
#include "storage/meta.h"
#include "storage/time.h"
#include "storage_test_support.h"

namespace quillory::storage {
namespace {

using testsupport::read_bytes;
using testsupport::StorageFixture;
namespace fs = std::filesystem;

class StorageDatabase : public StorageFixture {};

// Leaves out SQLite's own objects, such as sqlite_sequence, which AUTOINCREMENT creates, and the
// automatic indexes behind unique constraints. Sorting by name makes the result independent of the
// order of creation.
std::vector<std::string> schema_names(Connection& c, std::string_view type) {
  std::vector<std::string> out;
  auto stmt = c.prepare("SELECT name FROM sqlite_master WHERE type=?1 AND name NOT LIKE 'sqlite_%' ORDER BY name");
  EXPECT_TRUE(stmt) << stmt.error();
  // SQLite numbers parameters from 1 but result columns from 0, hence bind(1) beside text(0).
  stmt->bind(1, type);
  while (*stmt->step()) out.push_back(*stmt->text(0));
  return out;
}

// table_info gives one row per column in table order, with the name in field 1, so callers check
// the column order too.
std::vector<std::string> files_columns(Connection& c) {
  std::vector<std::string> out;
  auto stmt = c.prepare("PRAGMA table_info(files)");
  while (*stmt->step()) out.push_back(*stmt->text(1));
  return out;
}

TEST_F(StorageDatabase, FileIsSqlcipher4AndNeverPlainSqlite) {
  ensure();
  auto c = conn();
  auto version = c.prepare("PRAGMA cipher_version");
  ASSERT_TRUE(version) << version.error();
  ASSERT_TRUE(*version->step());
  EXPECT_TRUE(version->text(0)->starts_with("4.")) << *version->text(0);

  // The settings of major version 4.
  for (const auto& [pragma, expected] : std::vector<std::pair<std::string, std::string>>{
           {"PRAGMA cipher_page_size", "4096"}, {"PRAGMA cipher_hmac_algorithm", "HMAC_SHA512"}}) {
    auto stmt = c.prepare(pragma);
    ASSERT_TRUE(stmt) << stmt.error();
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(*stmt->text(0), expected) << pragma;
  }

  const auto bytes = read_bytes(paths.db_path);
  // At least one whole page must be on disk, which also keeps the 16-byte header read below within
  // range.
  ASSERT_GE(bytes.size(), 4096u);
  // The length is passed because the plain SQLite header ends in a zero byte, which would
  // otherwise be cut off. SQLCipher keeps its salt in these 16 bytes.
  EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 16), std::string("SQLite format 3\0", 16));
  // Nothing of the schema or the profile is readable on disk.
  const std::string all(bytes.begin(), bytes.end());
  // SQLite stores the text of each CREATE statement in its schema table, so an unencrypted file
  // would contain these words.
  EXPECT_EQ(all.find("CREATE TABLE"), std::string::npos);
  EXPECT_EQ(all.find("last_profile_change_at"), std::string::npos);
}

TEST_F(StorageDatabase, ForeignKeysAreOnForEveryConnectionAndEnforced) {
  ensure();
  // SQLite keeps this setting per connection and not in the file, so one good connection proves
  // nothing about the next.
  for (int i = 0; i < 3; ++i) {
    auto c = conn();
    auto stmt = c.prepare("PRAGMA foreign_keys");
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(*stmt->int64(0), 1) << "connection " << i;
  }
  auto c = conn();
  // No folder 42 exists and the other required columns are filled, which leaves the foreign key as
  // the reason for refusal.
  auto orphan = c.exec("INSERT INTO folders(name, parent_id, created_at, updated_at) VALUES('x', 42, 't', 't')");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), "FOREIGN KEY constraint failed");
  auto share = c.exec("INSERT INTO folder_shares VALUES(42, 'p', 'read', 't')");
  ASSERT_FALSE(share);
  EXPECT_EQ(share.error(), "FOREIGN KEY constraint failed");
}

TEST_F(StorageDatabase, FreshSchemaHasEveryTableIndexAndTheEmptyProfile) {
  ensure();
  auto c = conn();
  EXPECT_EQ(schema_names(c, "table"),
            (std::vector<std::string>{"files", "folder_shares", "folders", "local_records", "meta", "profile"}));
  EXPECT_EQ(schema_names(c, "index"),
            (std::vector<std::string>{"idx_files_folder", "idx_folder_shares_folder", "idx_folders_category",
                                      "idx_folders_parent"}));
  EXPECT_EQ(files_columns(c), (std::vector<std::string>{"id", "kind", "original_name", "stored_path", "mime", "size",
                                                        "created_at", "folder_id", "metadata"}));
  EXPECT_EQ(query_text("SELECT count(*) FROM profile"), "1");
  const auto changed = get_meta(c, kLastProfileChangeAt);
  ASSERT_TRUE(changed && *changed);
  // The fraction is optional, has at most nine digits and may not end in zero: ".5Z" matches,
  // ".50Z" does not.
  EXPECT_TRUE(std::regex_match(**changed, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{0,8}[1-9])?Z)")))
      << **changed;
  EXPECT_TRUE(parse_rfc3339(**changed));
  EXPECT_EQ(*get_meta(c, kLastSnapshotAt), std::optional<std::string>(""));

  // A second schema step and a load change nothing, stamps included.
  ensure();
  auto loaded = load_profile_json(paths, keys);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, std::optional<std::string>("{}"));
  EXPECT_EQ(get_meta(c, kLastProfileChangeAt), changed);
}

TEST_F(StorageDatabase, LegacyDatabaseGainsColumnsAndKeepsItsRows) {
  {
    // Opened without ensure(), so the file holds just the tables made here. The block closes this
    // connection before the upgrade runs.
    auto c = conn();
    auto made = c.exec(
        "CREATE TABLE files (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, original_name TEXT NOT NULL,"
        " stored_path TEXT NOT NULL, mime TEXT, size INTEGER NOT NULL, created_at TEXT NOT NULL);"
        "INSERT INTO files(kind, original_name, stored_path, mime, size, created_at)"
        " VALUES('document', 'old.pdf', 'uploads/documents/a.bin', NULL, 3, '2024-01-01T00:00:00Z');"
        // Two folders that share a category: the unique index cannot be built.
        "CREATE TABLE folders (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
        " parent_id INTEGER REFERENCES folders(id) ON DELETE CASCADE, category TEXT,"
        " created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "INSERT INTO folders(name, category, created_at, updated_at) VALUES('A', 'wills', 't', 't'),"
        " ('B', 'wills', 't', 't');");
    ASSERT_TRUE(made) << made.error();
  }
  // Before the upgrade, listing works without the column and ignores the filter.
  auto before = list_files(paths, keys, 7, std::nullopt);
  ASSERT_TRUE(before) << before.error();
  ASSERT_EQ(before->size(), 1u);
  EXPECT_EQ((*before)[0].folder_id, std::nullopt);

  ensure();
  auto c = conn();
  // The upgraded table ends up with the same columns in the same order as a fresh one.
  EXPECT_EQ(files_columns(c), (std::vector<std::string>{"id", "kind", "original_name", "stored_path", "mime", "size",
                                                        "created_at", "folder_id", "metadata"}));
  // idx_folders_category is absent because of the duplicate category. The upgrade must still
  // succeed and build the other three indexes.
  EXPECT_EQ(schema_names(c, "index"),
            (std::vector<std::string>{"idx_files_folder", "idx_folder_shares_folder", "idx_folders_parent"}));
  auto after = list_files(paths, keys, std::nullopt, std::nullopt);
  ASSERT_TRUE(after) << after.error();
  ASSERT_EQ(after->size(), 1u);
  // The old row survives, and the columns it never had read as null.
  EXPECT_EQ((*after)[0].original_name, "old.pdf");
  EXPECT_EQ((*after)[0].folder_id, std::nullopt);
  EXPECT_EQ((*after)[0].metadata, std::nullopt);
  EXPECT_EQ(query_text("SELECT data FROM profile"), "{}");
}

TEST_F(StorageDatabase, WrongKeyFailsAndLeavesTheFileUnchanged) {
  ensure();
  ASSERT_TRUE(save_profile_json(paths, keys, clock, R"({"a":"1"})"));
  // The whole file is kept so that the failed calls below can be shown to have changed no byte.
  const auto before = read_bytes(paths.db_path);

  keychain::MemoryKeystore other_store;
  other_store.put("Quillory", "keys_bundle", testsupport::keys_bundle('D', 'X'));
  // Same database file, but a cache over a keystore with another bundle. SQLCipher cannot decrypt
  // the first page with a wrong key, and SQLite then reports that the file is not a database.
  security::KeyCache other_keys{other_store, app_paths};
  auto ready = ensure_database(paths, other_keys, clock);
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "file is not a database");
  auto loaded = load_profile_json(paths, other_keys);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "file is not a database");
  auto saved = save_profile_json(paths, other_keys, clock, "{}");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "file is not a database");

  EXPECT_EQ(read_bytes(paths.db_path), before);
  // A leftover rollback journal could be played back into the file at the next open.
  EXPECT_FALSE(fs::exists(paths.db_path.string() + "-journal"));
  auto still = load_profile_json(paths, keys);
  ASSERT_TRUE(still) << still.error();
  EXPECT_EQ(*still, std::optional<std::string>(R"({"a":"1"})"));
}

TEST_F(StorageDatabase, KeyAndTableFailuresReachTheCaller) {
  // Before any schema step: the engine's own message.
  auto loaded = load_profile_json(paths, keys);
  // load_profile_json does not create the schema itself, unlike the load_profile_data command.
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "no such table: profile");

  keychain::MemoryKeystore locked;
  locked.fail_always(keychain::MemoryKeystore::Fault::Locked);
  security::KeyCache locked_keys{locked, app_paths};
  auto ready = ensure_database(paths, locked_keys, clock);
  ASSERT_FALSE(ready);
  // The keystore's message must arrive unchanged, so that the caller sees why the key was
  // unavailable.
  EXPECT_EQ(ready.error(), keychain::MemoryKeystore::fault_message(keychain::MemoryKeystore::Fault::Locked));

  // A 16-byte key must be refused on opening; the wording of the error is left open.
  const std::uint8_t short_key[16] = {};
  auto opened = open_cipher_conn(paths.db_path, short_key);
  EXPECT_FALSE(opened);
}

TEST_F(StorageDatabase, SavedTextIsStoredExactlyAndStamped) {
  ensure();
  auto c = conn();
  // The stamp is moved back to 2000 so that the check at the end can tell a newly written stamp
  // from the one ensure() left.
  ASSERT_TRUE(set_meta(c, kLastProfileChangeAt, "2000-01-01T00:00:00Z"));
  // The profile is opaque text to the store: invalid JSON, an empty text, a two-byte UTF-8
  // character and a text of ten 4096-byte pages must all come back identical.
  for (const std::string& text : {std::string("not json at all"), std::string(""), std::string("{\"k\":\"\xc3\xa9\"}"),
                                 std::string(40 * 1024, 'x')}) {
    auto saved = save_profile_json(paths, keys, clock, text);
    ASSERT_TRUE(saved) << saved.error();
    auto loaded = load_profile_json(paths, keys);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, std::optional<std::string>(text));
  }
  const auto stamp = get_meta(c, kLastProfileChangeAt);
  ASSERT_TRUE(stamp && *stamp);
  // Both sides are optionals, and an empty one compares less than any value, so a stamp that does
  // not parse fails here as well.
  EXPECT_GT(parse_rfc3339(**stamp), parse_rfc3339("2020-01-01T00:00:00Z"));
}

// The save and its stamp are one transaction: a failing stamp keeps the old
// text. A trigger stands in for any failure of the metadata write.
TEST_F(StorageDatabase, SaveAndItsStampCommitTogether) {
  ensure();
  ASSERT_TRUE(save_profile_json(paths, keys, clock, "old"));
  const auto stamp = query_text("SELECT value FROM meta WHERE key='last_profile_change_at'");
  // Installed after the first save, so that save's stamp goes in normally. RAISE(ABORT) undoes
  // just the failing statement, so the new profile text disappears only if the save rolls its
  // transaction back.
  exec("CREATE TRIGGER refuse_stamp BEFORE UPDATE ON meta BEGIN SELECT RAISE(ABORT, 'stamp refused'); END");

  auto saved = save_profile_json(paths, keys, clock, "new");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "stamp refused");
  EXPECT_EQ(query_text("SELECT data FROM profile"), "old");
  EXPECT_EQ(query_text("SELECT value FROM meta WHERE key='last_profile_change_at'"), stamp);
}

TEST_F(StorageDatabase, ProfileRowAndItsStampsCommitTogether) {
  ensure();
  // Emptying both tables makes the next schema step insert the profile row and its stamps again.
  exec("DELETE FROM profile; DELETE FROM meta;");
  // The condition lets the other stamp through, so the failure can strike after part of the work
  // is done.
  exec("CREATE TRIGGER refuse_snapshot_stamp BEFORE INSERT ON meta WHEN NEW.key = 'last_snapshot_at'"
       " BEGIN SELECT RAISE(ABORT, 'stamp refused'); END");

  auto ready = ensure_database(paths, keys, clock);
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "stamp refused");
  // Zero rows in both tables show that nothing written before the failure was kept.
  EXPECT_EQ(query_text("SELECT count(*) FROM profile"), "0");
  EXPECT_EQ(query_text("SELECT count(*) FROM meta"), "0");

  exec("DROP TRIGGER refuse_snapshot_stamp");
  // With the trigger gone the same step completes, so the failed attempt left nothing in its way.
  // The two rows are the change stamp and the snapshot stamp.
  ensure();
  EXPECT_EQ(query_text("SELECT data FROM profile"), "{}");
  EXPECT_EQ(query_text("SELECT count(*) FROM meta"), "2");
}

TEST_F(StorageDatabase, TextThatIsNotUtf8IsAnErrorNotAReply) {
  ensure();
  // CAST relabels the bytes as text without checking them. The byte ff cannot occur in UTF-8,
  // while the braces and quotes around it are valid.
  exec("UPDATE profile SET data = CAST(x'7b22ff227d' AS TEXT)");
  auto loaded = load_profile_json(paths, keys);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().find("invalid UTF-8"), std::string::npos) << loaded.error();
}

TEST(StorageTime, ParsesRfc3339WithAnyOffset) {
  struct Case {
    const char* text;
    std::optional<Instant> expected;
  };
  // Offsets are subtracted: 01:00 at +01:00 is 00:00 UTC, second 0. Digits past the ninth are cut
  // off, so .123456789123 gives 123456789 nanoseconds. Second 60 runs on into the next minute:
  // 23:59:59 on the last day of 9999 is 253402300799, so :60 is one more. Lowercase letters and a
  // space as separator are accepted. A missing offset, an offset without a colon, a dot without
  // digits, a trailing space and a day that does not exist are refused.
  const std::vector<Case> cases = {
      {"1970-01-01T00:00:00Z", Instant{0, 0}},
      {"1970-01-01t00:00:01z", Instant{1, 0}},
      {"1970-01-01 00:00:01.5Z", Instant{1, 500'000'000}},
      {"1970-01-01T01:00:00+01:00", Instant{0, 0}},
      {"1969-12-31T23:00:00-01:00", Instant{0, 0}},
      {"2026-03-04T05:06:07.123456789123Z", Instant{1772600767, 123'456'789}},
      {"2024-02-29T00:00:00Z", Instant{1709164800, 0}},
      {"0000-01-01T00:00:00Z", Instant{-62167219200, 0}},
      {"9999-12-31T23:59:60Z", Instant{253402300800, 0}},
      {"unknown", std::nullopt},
      {"", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-01-01T24:00:00Z", std::nullopt},
      {"2026-01-01T00:00:00", std::nullopt},
      {"2026-01-01T00:00:00.Z", std::nullopt},
      {"2026-01-01T00:00:00+0100", std::nullopt},
      {"2026-01-01T00:00:00Z ", std::nullopt},
      {"2026-01-01", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_rfc3339(c.text), c.expected) << c.text;
}

TEST(StorageTime, NowRoundTripsThroughTheParser) {
  // Uses the real system clock, so the fraction differs from run to run.
  const std::string now = now_iso_utc(platform::SystemClock());
  const auto parsed = parse_rfc3339(now);
  ASSERT_TRUE(parsed) << now;
  // Seconds and nanoseconds are joined into one count, so 1 s and 500000000 ns become 1500000000.
  // Formatting it must give the original text, so parsing may not lose a digit.
  EXPECT_EQ(util::rfc3339_utc(util::SystemTime(std::chrono::nanoseconds(parsed->seconds * 1'000'000'000LL +
                                                                         parsed->nanos))),
            now);
}

}  // namespace
}  // namespace quillory::storage
