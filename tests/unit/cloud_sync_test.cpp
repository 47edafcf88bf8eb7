// The whole-profile cloud-sync envelope: made from the stored profile by
// prepare_profile_sync, opened by decrypt_cloud_sync_data, on real SQLCipher
// files in a temporary data folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud_sync/envelope.h"
#include "crypto/encrypted_blob.h"
#include "paths/app_paths.h"
#include "sharing/section_crypto.h"
#include "sharing_test_support.h"
#include "storage/connection.h"

namespace quillory::test {
namespace {

using testing::CoreFixture;

// Keeps the record's own iteration order. The tests compare it with lists such as success,
// sync_data, error, which are not alphabetical, so they pin the order of the fields as well as
// their names.
std::vector<std::string> keys_of(const Json& record) {
  std::vector<std::string> keys;
  for (auto& [k, v] : record.items()) keys.push_back(k);
  return keys;
}

// Renames the envelope's snake_case fields to the camelCase arguments of decrypt_cloud_sync_data.
// device_id is left behind, as opening an envelope does not take it.
Json restore_args(const Json& envelope) {
  return {{"dataType", envelope["data_type"]},
          {"encryptedData", envelope["encrypted_data"]},
          {"nonce", envelope["nonce"]},
          {"encryptedDek", envelope["encrypted_dek"]},
          {"version", envelope["version"]}};
}

// A fresh installation with its data folders made.
struct Fixture : CoreFixture {
  Fixture() { make_data_folders(app_paths); }
};

[[nodiscard]] Reply call(CoreFixture& f, std::string_view name, const Json& args = Json::object()) {
  return f.call(name, args.dump());
}

// The envelope of a successful prepare_profile_sync.
Json envelope_of(CoreFixture& f) {
  Json result = answer_of(call(f, "prepare_profile_sync"));
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"success", "sync_data", "error"}));
  EXPECT_EQ(result["success"], true) << result.dump();
  EXPECT_TRUE(result["error"].is_null());
  return result["sync_data"];
}

TEST(CloudSyncTest, EnvelopeRoundTripsTheStoredProfile) {
  Fixture f;
  const std::string profile =
      R"({"personal.fullName":"Mere Te Ao","children.0.name":"T\u0101ne","_lastModified":1718000000000})";
  ASSERT_TRUE(call(f, "save_profile_data", {{"profileJson", profile}}));

  Json envelope = envelope_of(f);
  EXPECT_EQ(keys_of(envelope),
            (std::vector<std::string>{"data_type", "encrypted_data", "nonce", "encrypted_dek", "version", "device_id"}));
  EXPECT_EQ(envelope["data_type"], "profile");
  EXPECT_EQ(envelope["version"], 1);
  EXPECT_EQ(text_of(envelope["nonce"]).size(), 16u);
  // 80 base64 characters are 60 bytes: a 12-byte nonce, the 32-byte wrapped key and a 16-byte tag.
  // The 16 characters of the separate nonce are 12 bytes.
  EXPECT_EQ(text_of(envelope["encrypted_dek"]).size(), 80u);
  EXPECT_EQ(unb64(text_of(envelope["encrypted_data"])).size(), profile.size() + 16);
  // The host name differs between machines, so the expected id is worked out through the same
  // functions. A host with no usable name must give an explicit null.
  const auto host_id = cloud_sync::device_id_for_host(cloud_sync::read_host_name());
  EXPECT_EQ(envelope["device_id"], host_id ? Json(*host_id) : Json(nullptr));

  Json restored = answer_of(call(f, "decrypt_cloud_sync_data", restore_args(envelope)));
  EXPECT_EQ(restored.dump(), Json({{"success", true}, {"profile_json", profile}, {"error", nullptr}}).dump());

  // data_type and version are carried, never examined.
  Json odd = restore_args(envelope);
  odd["dataType"] = "checklist";
  odd["version"] = 2147483647;
  EXPECT_EQ(answer_of(call(f, "decrypt_cloud_sync_data", odd))["profile_json"], profile);
}

TEST(CloudSyncTest, EveryEnvelopeHasItsOwnKeyAndNonces) {
  Fixture f;
  ASSERT_TRUE(call(f, "save_profile_data", {{"profileJson", "{}"}}));
  Json a = envelope_of(f);
  Json b = envelope_of(f);
  EXPECT_EQ(a["encrypted_data"].get<std::string>().size(), 24u) << "\"{}\" is 2 bytes plus the 16-byte tag";
  for (const char* field : {"encrypted_data", "nonce", "encrypted_dek"}) EXPECT_NE(a[field], b[field]) << field;
  for (const char* field : {"data_type", "version", "device_id"}) EXPECT_EQ(a[field], b[field]) << field;
}

TEST(CloudSyncTest, MissingDatabaseOrRowRejectsTheCall) {
  Fixture f;
  // Never loaded or saved: the read fails with the engine's text and the
  // schema is not created by this command.
  EXPECT_EQ(rejection_of(call(f, "prepare_profile_sync")), "no such table: profile");
  // Asking twice shows that the first failure left no table behind; with an empty table the answer
  // would be the missing-row text checked below.
  EXPECT_EQ(rejection_of(call(f, "prepare_profile_sync")), "no such table: profile");

  ASSERT_TRUE(call(f, "save_profile_data", {{"profileJson", "{\"a\":\"b\"}"}}));
  auto paths = f.app_paths.resolve();
  ASSERT_TRUE(paths);
  // Opens the same database directly with the fixture's keys, so that the row can be removed while
  // the table stays. The save above is needed first, as it creates the schema.
  auto conn = storage::open_cipher_conn(paths->db_path, f.keys);
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(conn->exec("DELETE FROM profile"));
  EXPECT_EQ(rejection_of(call(f, "prepare_profile_sync")), "No profile data found");
}

TEST(CloudSyncTest, AnotherInstallationCannotOpenTheEnvelope) {
  Fixture mine;
  ASSERT_TRUE(call(mine, "save_profile_data", {{"profileJson", "{}"}}));
  Json envelope = envelope_of(mine);
  // Each fixture has its own device key, and the data key travels wrapped under the key of the
  // installation that made it. Unwrapping fails here, and that failure comes back in the record,
  // not as a rejection.
  Fixture other;
  Json restored = answer_of(call(other, "decrypt_cloud_sync_data", restore_args(envelope)));
  EXPECT_EQ(restored["success"], false);
  EXPECT_TRUE(restored["profile_json"].is_null());
  EXPECT_TRUE(matches_error(text_of(restored["error"]), "Decryption failed: "));
}

TEST(CloudSyncTest, RestoreAnswersEveryFailureInItsRecord) {
  Fixture f;
  ASSERT_TRUE(call(f, "save_profile_data", {{"profileJson", "{}"}}));
  const Json good = envelope_of(f);

  // Envelopes sealed by hand: a wrapped key of 31 bytes, and a profile that
  // is not UTF-8 under a proper key.
  auto device_key = f.keys.get_device_key();
  // The command unwraps with this same device key, so blobs sealed with it pass authentication and
  // reach the later checks.
  ASSERT_TRUE(device_key);
  auto wrap31 = crypto::seal_blob(device_key->span(), std::vector<std::uint8_t>(31, 3));
  ASSERT_TRUE(wrap31);
  const util::SecretBytes dek = sharing::new_dek();
  auto wrap = crypto::seal_blob(device_key->span(), dek.span());
  // 0xFF cannot occur in UTF-8. Since the bytes are sealed properly, decryption succeeds and only
  // the text check can refuse them.
  auto not_text = sharing::encrypt_section_with_dek(std::vector<std::uint8_t>{0xFF, 0xFE}, dek.span());
  ASSERT_TRUE(wrap && not_text);

  // Changes one bit of the last byte. Base64 and length stay valid, so the damage gets through
  // decoding and is caught by authentication. The input must decode to at least one byte.
  auto flipped = [](const Json& text) {
    auto bytes = unb64(text_of(text));
    bytes.back() ^= 0x80;
    return b64(bytes);
  };
  struct Case {
    const char* label;
    Json changes;
    std::string expected;
  };
  // The rows go from the wrapped key to data, nonce and text. 15 characters are no whole number of
  // base64 groups; in B== the B is 1 and sets a bit that the single decoded byte does not use. A
  // key blob of 11 bytes cannot hold its 12-byte nonce, while one of 12 passes the length check
  // and then fails to decrypt.
  const std::vector<Case> cases = {
      {"dek_not_base64", {{"encryptedDek", "AAAAAAAAAAAAAAA"}}, "Invalid base64 for encrypted DEK: "},
      {"dek_trailing_bits", {{"encryptedDek", "AAAAAAAAAAAAAAAAAB=="}}, "Invalid base64 for encrypted DEK: "},
      {"dek_11_bytes", {{"encryptedDek", b64_of_size(11)}}, "Encrypted DEK too short"},
      {"dek_12_bytes", {{"encryptedDek", b64_of_size(12)}}, "Decryption failed: "},
      {"dek_damaged", {{"encryptedDek", flipped(good["encrypted_dek"])}}, "Decryption failed: "},
      {"dek_31", {{"encryptedDek", b64(*wrap31)}}, "Invalid DEK length after decryption"},
      // A bad key is reported before the data and nonce are even decoded.
      {"dek_before_data", {{"encryptedDek", b64_of_size(11)}, {"encryptedData", "!"}, {"nonce", "!"}},
       "Encrypted DEK too short"},
      {"data_not_base64", {{"encryptedData", "AAA"}}, "Invalid base64 for encrypted data: "},
      {"nonce_whitespace", {{"nonce", "AAAAAAAA AAAAAAA"}}, "Invalid base64 for nonce: "},
      {"nonce_13", {{"nonce", b64_of_size(13)}}, "Invalid nonce length"},
      {"nonce_swapped", {{"nonce", b64_of_size(12)}}, "Decryption failed: "},
      {"data_damaged", {{"encryptedData", flipped(good["encrypted_data"])}}, "Decryption failed: "},
      {"not_utf8",
       {{"encryptedDek", b64(*wrap)},
        {"encryptedData", b64(not_text->ciphertext)},
        {"nonce", b64(std::vector<std::uint8_t>(not_text->nonce.begin(), not_text->nonce.end()))}},
       "Invalid UTF-8 in decrypted data: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Json args = restore_args(good);
    args.update(c.changes);
    Json restored = answer_of(call(f, "decrypt_cloud_sync_data", args));
    EXPECT_EQ(keys_of(restored), (std::vector<std::string>{"success", "profile_json", "error"}));
    EXPECT_EQ(restored["success"], false);
    EXPECT_TRUE(restored["profile_json"].is_null());
    EXPECT_TRUE(matches_error(restored["error"].is_string() ? text_of(restored["error"]) : "", c.expected));
  }

  // Only the arguments can reject: a version beyond 32 bits never reaches the body.
  Json too_big = restore_args(good);
  too_big["version"] = 2147483648LL;
  EXPECT_NE(rejection_of(call(f, "decrypt_cloud_sync_data", too_big)).find("`version`"), std::string::npos);
}

TEST(CloudSyncTest, DeviceIdIsTheHostNameUnchangedOrNone) {
  EXPECT_EQ(cloud_sync::device_id_for_host("Mere's-MacBook.Local"), "device_Mere's-MacBook.Local");
  EXPECT_EQ(cloud_sync::device_id_for_host(std::nullopt), std::nullopt);
  // 0xC3 opens a two-byte UTF-8 sequence that never ends, so the name is not valid text and gives
  // no id, not a repaired one.
  EXPECT_EQ(cloud_sync::device_id_for_host(std::string("host\xC3")), std::nullopt);
}

}  // namespace
}  // namespace quillory::test
