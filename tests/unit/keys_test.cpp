#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "crypto/aes_gcm.h"
#include "crypto/encrypted_blob.h"
#include "crypto/random.h"
#include "support/core_fixture.h"
#include "util/base64.h"

namespace quillory::security {
namespace {

using keychain::MemoryKeystore;
using Op = MemoryKeystore::Operation;
namespace fs = std::filesystem;

// Each key is 32 copies of one letter, so a decoded key shows where it came from: A and B are put
// in bundles, C and D in the single items. The encoded form has 44 characters, the last one being
// padding.
const std::string kKeyA = util::base64_encode(std::string(32, 'A'));
const std::string kKeyB = util::base64_encode(std::string(32, 'B'));
const std::string kKeyC = util::base64_encode(std::string(32, 'C'));
const std::string kKeyD = util::base64_encode(std::string(32, 'D'));

// Tests compare a written bundle with this text byte for byte, so the member order and the absence
// of spaces are part of the expected format.
std::string bundle(const std::string& device, const std::string& db) {
  return "{\"device_key\":\"" + device + "\",\"db_key\":\"" + db + "\"}";
}

struct BundleCase {
  const char* label;
  std::string bundle;  // empty: no keys_bundle item
  // What the pair comes from: the bundle (A, B) or the single items (C, D);
  // or an error prefix.
  char device;
  // Empty when the read should succeed. Otherwise only the start of the message is compared, and
  // the device letter is not used.
  std::string error;
  // True when the bundle must end up holding the single-item keys C and D. False also demands that
  // nothing was stored.
  bool bundle_rewritten;
};

class KeysBundleTest : public ::testing::TestWithParam<BundleCase> {};

TEST_P(KeysBundleTest, ReadsOrFallsBackToSingleItems) {
  const BundleCase& c = GetParam();
  MemoryKeystore store;
  // put is set-up and does not count as a Set call, so the counts below show only what the code
  // under test wrote.
  if (!c.bundle.empty()) store.put("Quillory", "keys_bundle", c.bundle);
  // Both single items are present in each case, so a fallback finds its keys and has no need to
  // create any. The bundle is then the one item left to write.
  store.put("Quillory", "device_key", kKeyC);
  store.put("Quillory", "db_key", kKeyD);

  auto pair = get_or_create_keys_bundle(store, nullptr);
  if (!c.error.empty()) {
    ASSERT_FALSE(pair);
    EXPECT_TRUE(pair.error().starts_with(c.error)) << pair.error();
    EXPECT_EQ(store.peek("Quillory", "keys_bundle"), c.bundle) << "a failed read rewrites nothing";
    EXPECT_EQ(store.calls(Op::Set), 0);
    return;
  }
  ASSERT_TRUE(pair) << pair.error();
  EXPECT_EQ(pair->device_key.view(), std::string(32, c.device));
  // The keys must come from the same source: A pairs with B and C with D. A mix such as A with D
  // would fail here.
  EXPECT_EQ(pair->db_key.view(), std::string(32, c.device == 'A' ? 'B' : 'D'));
  if (c.bundle_rewritten) {
    EXPECT_EQ(store.peek("Quillory", "keys_bundle"), bundle(kKeyC, kKeyD));
  } else {
    EXPECT_EQ(store.calls(Op::Set), 0);
  }
  // The single-key items are never touched.
  EXPECT_EQ(store.peek("Quillory", "device_key"), kKeyC);
  EXPECT_EQ(store.peek("Quillory", "db_key"), kKeyD);
}

// A bundle of the wrong shape, with a repeated member or with a key of the wrong decoded length
// falls back to the single items and is rewritten. A well-shaped bundle whose text is not base64
// is an error and stays as it is. bad_base64 swaps in eight characters and keeps the length at 44,
// while bad_base64_db cuts off the padding. The labels become test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, KeysBundleTest,
    ::testing::Values(
        BundleCase{"compact_object", bundle(kKeyA, kKeyB), 'A', "", false},
        BundleCase{"extra_member_and_spaces",
                   "{ \"v\": 2, \"db_key\": \"" + kKeyB + "\", \"device_key\": \"" + kKeyA + "\" }\n", 'A', "",
                   false},
        BundleCase{"array_form", "[\"" + kKeyA + "\",\"" + kKeyB + "\"]", 'A', "", false},
        BundleCase{"missing", "", 'C', "", true},
        BundleCase{"duplicate_member",
                   "{\"device_key\":\"" + kKeyA + "\",\"db_key\":\"" + kKeyB + "\",\"db_key\":\"" + kKeyB + "\"}",
                   'C', "", true},
        BundleCase{"trailing_garbage", bundle(kKeyA, kKeyB) + "x", 'C', "", true},
        BundleCase{"not_json", "device_key=" + kKeyA, 'C', "", true},
        BundleCase{"db_key_only", "{\"db_key\":\"" + kKeyB + "\"}", 'C', "", true},
        BundleCase{"member_not_text", "{\"device_key\":1,\"db_key\":\"" + kKeyB + "\"}", 'C', "", true},
        BundleCase{"array_of_three", "[\"" + kKeyA + "\",\"" + kKeyB + "\",\"" + kKeyB + "\"]", 'C', "", true},
        BundleCase{"wrong_length", bundle(util::base64_encode(std::string(16, 'A')), kKeyB), 'C', "", true},
        BundleCase{"bad_base64", bundle("AAAA*AAA" + kKeyA.substr(8), kKeyB), 0, "base64 decode: ", false},
        BundleCase{"bad_base64_db", bundle(kKeyA, kKeyB.substr(0, 43)), 0, "base64 decode: ", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(KeysTest, FirstRunCreatesDeviceThenDbThenBundleWithEqualKeys) {
  MemoryKeystore store;
  auto pair = get_or_create_keys_bundle(store, nullptr);
  ASSERT_TRUE(pair) << pair.error();
  // One write for each single item and one for the bundle.
  EXPECT_EQ(store.calls(Op::Set), 3);
  const std::string device = util::base64_encode(pair->device_key.span());
  const std::string db = util::base64_encode(pair->db_key.span());
  EXPECT_NE(device, db);
  EXPECT_EQ(store.peek("Quillory", "device_key"), device);
  EXPECT_EQ(store.peek("Quillory", "db_key"), db);
  EXPECT_EQ(store.peek("Quillory", "keys_bundle"), bundle(device, db));
  // 15 characters up to the device key, 44 for the key, 12 between the keys, 44 for the second key
  // and 2 to close make 117.
  EXPECT_EQ(store.peek("Quillory", "keys_bundle")->size(), 117u);
}

TEST(KeysTest, ShortSingleKeyIsReplacedAndBadBase64IsAnError) {
  MemoryKeystore store;
  // This decodes without error but to 16 bytes, which is the wrong length. The database item below
  // cannot be decoded at all, and the two are treated differently.
  store.put("Quillory", "device_key", util::base64_encode(std::string(16, 'x')));
  store.put("Quillory", "db_key", "not base64!");
  auto pair = get_or_create_keys_bundle(store, nullptr);
  ASSERT_FALSE(pair);
  EXPECT_TRUE(pair.error().starts_with("base64 decode: ")) << pair.error();
  EXPECT_EQ(store.peek("Quillory", "db_key"), "not base64!");
  // The new device key stays stored although the call as a whole failed on the database key.
  EXPECT_EQ(util::base64_decode(*store.peek("Quillory", "device_key"))->size(), 32u);
}

// A keychain that cannot be read must not pass for an empty one. Creating keys at that point would
// replace ones that may still exist, and data sealed under them could no longer be opened.
TEST(KeysTest, LockedOrDeniedKeychainCreatesNothing) {
  for (auto fault : {MemoryKeystore::Fault::Locked, MemoryKeystore::Fault::Denied}) {
    MemoryKeystore store;
    store.fail_always(Op::Get, fault);
    auto pair = get_or_create_keys_bundle(store, nullptr);
    ASSERT_FALSE(pair);
    EXPECT_EQ(pair.error(), MemoryKeystore::fault_message(fault));
    EXPECT_EQ(store.size(), 0u);
  }
}

TEST(KeysTest, NoNewKeyWhileDataSealedUnderTheOldOneExists) {
  testing::TempHome home;
  auto paths = home.resolver().resolve();
  ASSERT_TRUE(paths->ensure_all());
  const SealedData sealed{paths->db_path, paths->private_key_path, paths->documents_dir, paths->images_dir};

  // The file holds plain text, not a real database: its presence is enough to stop a new key.
  std::ofstream(paths->db_path) << "encrypted database";
  MemoryKeystore store;
  store.put("Quillory", "device_key", kKeyC);  // the database key is gone
  auto pair = get_or_create_keys_bundle(store, &sealed);
  ASSERT_FALSE(pair);
  EXPECT_NE(pair.error().find("refusing to create a new db_key"), std::string::npos) << pair.error();
  EXPECT_FALSE(store.peek("Quillory", "db_key"));

  // The database also stands for the device key: the two are made together.
  MemoryKeystore none;
  auto both = get_or_create_keys_bundle(none, &sealed);
  ASSERT_FALSE(both);
  EXPECT_NE(both.error().find("refusing to create a new device_key"), std::string::npos) << both.error();
  EXPECT_EQ(none.size(), 0u) << "a refused request stores no key at all";

  // With the database gone, the only sealed data left is one file in the images folder. That alone
  // must block a new device key.
  fs::remove(paths->db_path);
  std::ofstream(paths->images_dir / "upload.bin") << "sealed";
  MemoryKeystore empty;
  auto device = get_or_create_keys_bundle(empty, &sealed);
  ASSERT_FALSE(device);
  EXPECT_NE(device.error().find("refusing to create a new device_key"), std::string::npos) << device.error();
  EXPECT_EQ(empty.size(), 0u);
}

TEST(KeyCacheTest, ManyThreadsAtFirstUseReadTheKeychainOnce) {
  testing::TempHome home;
  MemoryKeystore store;
  store.put("Quillory", "keys_bundle", bundle(kKeyA, kKeyB));
  const paths::FixedAppPathsResolver app_paths = home.resolver();
  KeyCache cache(store, app_paths);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 16; ++i) {
    // i is captured by value because the loop goes on changing it while the thread runs. Odd
    // threads ask for the database key and even ones for the device key.
    threads.emplace_back([&, i] {
      auto key = (i % 2) ? cache.get_db_key() : cache.get_device_key();
      // A thread counts only if it got a key and the key has the right letter, so 16 means that no
      // thread saw an error or the other key.
      if (key && key->view() == std::string(32, (i % 2) ? 'B' : 'A')) ++good;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 16);
  // One read serves both keys because they share the bundle. Two reads would mean that threads
  // raced past the cache or that each key was fetched separately.
  EXPECT_EQ(store.calls(Op::Get), 1);
  // The cell is never emptied: later changes are not seen.
  store.put("Quillory", "keys_bundle", bundle(kKeyC, kKeyD));
  EXPECT_EQ(cache.get_device_key()->view(), std::string(32, 'A'));
  EXPECT_EQ(store.calls(Op::Get), 1);
}

TEST(KeyCacheTest, AFailedReadIsTriedAgainNextTime) {
  testing::TempHome home;
  MemoryKeystore store;
  store.put("Quillory", "keys_bundle", bundle(kKeyA, kKeyB));
  // Only the next Get fails, so the second request finds a working keychain. If the cache kept the
  // error, the program would stay without keys after an unlock.
  store.fail_next(Op::Get, MemoryKeystore::Fault::Locked);
  const paths::FixedAppPathsResolver app_paths = home.resolver();
  KeyCache cache(store, app_paths);
  auto first = cache.get_db_key();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "keychain is locked");
  auto second = cache.get_db_key();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->view(), std::string(32, 'B'));
  // Failed calls are counted too: one for the locked read and one for the successful retry.
  EXPECT_EQ(store.calls(Op::Get), 2);
}

class IdentityTest : public ::testing::Test {
 protected:
  // Must stay above paths, whose initializer calls f.paths(): members are initialized in the order
  // they are declared.
  testing::CoreFixture f;
  paths::AppPaths paths = f.paths();
  void SetUp() override { ASSERT_TRUE(paths.ensure_all()); }

  std::vector<std::uint8_t> read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
  // the statement and the next command sees all the bytes.
  void write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(IdentityTest, CreatesThePairOnceAndKeepsIt) {
  auto first = f.call("get_public_key");
  ASSERT_TRUE(first) << first.error();
  // 32 bytes make 11 base64 groups of 4 characters, the last one padded, which gives 44.
  EXPECT_EQ(first->get<std::string>().size(), 44u);
  EXPECT_EQ(fs::file_size(paths.public_key_path), 32u);
  EXPECT_EQ(fs::file_size(paths.private_key_path), 60u);
  const auto sealed = read(paths.private_key_path);
  EXPECT_EQ(*f.call("get_public_key"), *first);
  // Comparing the sealed bytes, and not just the public key, shows that the second call did not
  // seal the private key anew.
  EXPECT_EQ(read(paths.private_key_path), sealed);
  EXPECT_EQ(fs::status(paths.private_key_path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IdentityTest, MissingPublicFileIsDerivedFromThePrivateKey) {
  const auto first = f.call("get_public_key");
  const auto sealed = read(paths.private_key_path);
  fs::remove(paths.public_key_path);
  auto again = f.call("get_public_key");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);
  // The public key can be computed from the private one, so repairing the public file must leave
  // the private file untouched.
  EXPECT_EQ(read(paths.private_key_path), sealed);
}

TEST_F(IdentityTest, UnreadablePrivateKeyIsAnErrorAndNothingIsWritten) {
  ASSERT_TRUE(f.call("get_public_key"));
  fs::remove(paths.public_key_path);
  // The junk has the 60 bytes of a real key file, so it gets past the length check and fails in
  // decryption.
  const std::vector<std::uint8_t> junk(60, 7);
  write(paths.private_key_path, junk);
  auto reply = f.call("get_public_key");
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("decrypt: "), std::string::npos) << reply.error();
  // Writing a fresh pair over a file that cannot be opened would destroy the old identity for
  // good, so the file must survive the error.
  EXPECT_EQ(read(paths.private_key_path), junk);
  EXPECT_FALSE(fs::exists(paths.public_key_path));
}

TEST_F(IdentityTest, SigningKeyLoadErrorsAndSuccess) {
  auto device = f.keys.get_device_key();
  ASSERT_TRUE(device);
  // Seals a seed of the given size under the given key. The result is dereferenced without a check
  // because sealing is only set-up here.
  auto seal = [&](std::span<const std::uint8_t> key, std::size_t seed_size) {
    return *crypto::seal_blob(key, std::vector<std::uint8_t>(seed_size, 1));
  };
  struct Case {
    std::vector<std::uint8_t> file;
    std::string error;
  };
  const auto other_key = crypto::random_key32();
  // Each file gets one step further: 11 bytes are too short to open, the second is sealed under a
  // foreign key, and the third opens correctly but holds 31 bytes instead of 32.
  for (const Case& c : {Case{std::vector<std::uint8_t>(11, 0), "ciphertext too short"},
                        Case{seal(other_key.span(), 32), "decrypt: "},
                        Case{seal(device->span(), 31), "Invalid private key length"}}) {
    write(paths.private_key_path, c.file);
    auto reply = f.call("ensure_signing_key_loaded");
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with(c.error)) << reply.error();
    EXPECT_FALSE(f.signing_key.loaded());
  }
  EXPECT_EQ(f.signing_key.get().error(), kSigningKeyNotLoaded);

  // Removing the damaged file lets get_public_key create a new pair, which the load below then
  // reads.
  fs::remove(paths.private_key_path);
  const auto public_b64 = f.call("get_public_key")->get<std::string>();
  ASSERT_TRUE(f.call("ensure_signing_key_loaded"));
  EXPECT_TRUE(f.signing_key.loaded());
  auto key = f.signing_key.get();
  ASSERT_TRUE(key);
  EXPECT_EQ(util::base64_encode(key->public_key()), public_b64);
  // Loaded once: a second call does not read the file.
  fs::remove(paths.private_key_path);
  EXPECT_TRUE(f.call("ensure_signing_key_loaded"));
}

TEST(CredentialCommandsTest, StoreGetDeleteAndTheirErrors) {
  testing::CoreFixture f;
  // The object is left open on purpose: each call adds a closing brace, or a password member and
  // the brace.
  const char* item = R"({"service":"Quillory","account":"credentials:default_user")";
  auto missing = f.call("get_credential", std::string(item) + "}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to retrieve credential: No matching entry found in secure storage");
  ASSERT_TRUE(f.call("store_credential", std::string(item) + R"(,"password":"one"})"));
  ASSERT_TRUE(f.call("store_credential", std::string(item) + R"(,"password":"two"})"));
  // The second store replaced the first password, and the size below confirms that no second item
  // was added.
  EXPECT_EQ(*f.call("get_credential", std::string(item) + "}"), "two");
  EXPECT_EQ(f.keystore.size(), 1u);

  f.keystore.fail_next(MemoryKeystore::Fault::Locked);
  auto locked = f.call("get_credential", std::string(item) + "}");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(), "Failed to retrieve credential: keychain is locked");

  ASSERT_TRUE(f.call("delete_credential", std::string(item) + "}"));
  auto gone = f.call("delete_credential", std::string(item) + "}");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "Failed to delete credential: No matching entry found in secure storage");

  // The JSON parser turns the escape into a real NUL in the service name. The entry is refused
  // before any lookup, hence a different prefix from the other errors.
  auto nul = f.call("get_credential", R"({"service":"a\u0000b","account":"x"})");
  ASSERT_FALSE(nul);
  EXPECT_TRUE(nul.error().starts_with("Failed to create keychain entry: ")) << nul.error();
}

TEST(CredentialCommandsTest, TheProgramsKeyItemsAreRefused) {
  testing::CoreFixture f;
  // Asking for a key makes the program create its items first, so there is something that the
  // refused commands could read or damage.
  ASSERT_TRUE(f.keys.get_device_key());
  const auto before = f.keystore.peek("Quillory", "keys_bundle");
  for (const char* account : {"keys_bundle", "device_key", "db_key"}) {
    // Also left open, so that each command can add its own members and the brace.
    const std::string who = std::string(R"({"service":"Quillory","account":")") + account + "\"";
    for (auto [command, args, prefix] :
         {std::tuple{"get_credential", who + "}", "Failed to retrieve credential: "},
          std::tuple{"store_credential", who + R"(,"password":"x"})", "Failed to store credential: "},
          std::tuple{"delete_credential", who + "}", "Failed to delete credential: "}}) {
      auto reply = f.call(command, args);
      ASSERT_FALSE(reply) << command << " " << account;
      EXPECT_TRUE(reply.error().starts_with(prefix)) << reply.error();
      // The prefix alone would also fit a missing item. These words show that the command was
      // refused because of the item's name.
      EXPECT_NE(reply.error().find("encryption keys"), std::string::npos) << reply.error();
    }
  }
  EXPECT_EQ(f.keystore.peek("Quillory", "keys_bundle"), before);
  EXPECT_TRUE(f.keystore.peek("Quillory", "device_key"));
  // Another service may use the same account names.
  EXPECT_TRUE(f.call("store_credential", R"({"service":"Other","account":"db_key","password":"p"})"));
}

TEST(BiometricCommandsTest, AvailabilityAndAnswers) {
  testing::CoreFixture f;
  f.biometric.set_available(false);
  EXPECT_EQ(*f.call("check_biometric_availability"), false);
  auto refused = f.call("authenticate_biometric", R"({"message":"Unlock"})");
  ASSERT_FALSE(refused);
  // Missing hardware is an error and not the answer false, so a caller can tell it from a plain
  // reply.
  EXPECT_EQ(refused.error(), "Biometric authentication not available");

  f.biometric.set_available(true);
  EXPECT_EQ(*f.call("check_biometric_availability"), true);
  f.biometric.answer_with(BiometricReply::succeeded());
  EXPECT_EQ(*f.call("authenticate_biometric", R"({"message":"Unlock"})"), true);
  // A prompt that goes away without an answer is reported as a timeout, so the caller is not left
  // waiting.
  f.biometric.close_without_answer();
  EXPECT_EQ(f.call("authenticate_biometric", R"({"message":"Unlock"})").error(),
            "Biometric authentication timeout");
}

}  // namespace
}  // namespace quillory::security
