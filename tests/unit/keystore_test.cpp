// Keystore tests. The contract suite runs against MemoryKeystore always and
// against LibsecretKeystore when a Secret Service is there to talk to: run the
// binary under scripts/with-keyring (it sets QUILLORY_KEYRING_TESTS=1).
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "keychain/keystore.h"
#include "keychain/libsecret_keystore.h"
#include "keychain/memory_keystore.h"

namespace quillory::keychain {
namespace {

using namespace std::string_literals;

// The error text of a result, or "" when it succeeded.
template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
  // Lets a test compare the outcome in one step. A failure with an empty message would look like
  // success, so tests that care about the difference check the result itself.
  return result ? std::string() : result.error();
}
template <class T>
std::string error_of(const std::expected<T, KeystoreError>& result) {
  return result ? std::string() : result.error().message;
}
// Gives nullopt on success, so comparing with an expected kind fails both for another kind and for
// a call that should have failed but did not.
template <class T>
std::optional<KeystoreError::Kind> kind_of(const std::expected<T, KeystoreError>& result) {
  if (result) return std::nullopt;
  return result.error().kind;
}

// Only the exact value 1 turns the keyring tests on; an unset variable or a value such as "true"
// leaves them skipped. The null check must come first because a string_view cannot be built from a
// null pointer.
bool keyring_tests_enabled() {
  const char* value = std::getenv("QUILLORY_KEYRING_TESTS");
  return value != nullptr && std::string_view(value) == "1";
}

constexpr const char* kNoKeyring =
    "no Secret Service for this run: run under scripts/with-keyring (QUILLORY_KEYRING_TESTS=1)";

// A service name that no other test, test process or earlier run uses: the
// keyring is shared by every test process of one run.
std::string unique_service() {
  // The counter separates calls within one process and the process id separates processes that run
  // at the same time.
  static std::atomic<int> counter{0};
  // This is null when no test is running, so the function may be called from a test body or SetUp
  // but not while global objects are built.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Names of parameterized tests contain slashes. A result could be
  // quillory-test:Backends.KeystoreContract.RemovedItemIsGone.Memory:4242:0.
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return "quillory-test:" + name + ":" + std::to_string(getpid()) + ":" +
         std::to_string(counter++);
}

// ------------------------------------------------------------ the contract

struct Backend {
  const char* name;
  // A factory and not a finished store: each test gets a fresh one, and a backend that is skipped
  // is never constructed.
  std::function<std::unique_ptr<Keystore>()> make;
  bool needs_keyring;
};

// GoogleTest finds this function by its name and argument type, and without it would print the
// parameter as raw bytes.
void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

// Holds each backend to the same behaviour, down to the error texts. This is what allows other
// tests to use the memory store in place of the real keyring. Tests must keep to service_ or names
// built from it, because the real keyring is shared.
class KeystoreContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before a store is made, and GoogleTest then leaves out the test
    // body, so no test sees a null store_.
    if (GetParam().needs_keyring && !keyring_tests_enabled()) GTEST_SKIP() << kNoKeyring;
    store_ = GetParam().make();
    service_ = unique_service();
  }

  // A failed ASSERT leaves only this helper, and the calling test goes on. The found text is read
  // only when the first check fails, which is when there is one.
  void expect_not_found(const std::expected<std::string, KeystoreError>& got) {
    ASSERT_FALSE(got.has_value()) << "read \"" << *got << "\"";
    EXPECT_EQ(got.error().kind, KeystoreError::NotFound) << got.error().message;
    EXPECT_EQ(got.error().message, kItemNotFoundMessage);
  }

  std::unique_ptr<Keystore> store_;
  std::string service_;
};

TEST_P(KeystoreContract, StoredTextReadsBackExactly) {
  // The s suffix keeps the bytes after the NUL; a plain literal would end there and the case would
  // test nothing. The empty secret must read back as an empty text and not as a missing item.
  const std::string secrets[] = {
      "s3cret",
      "",
      "p\xC3\xA4ss \xE2\x9C\x93 \xF0\x9F\x94\x91",  // pass with umlaut, check mark, key
      "nul\0inside"s,
      R"({"device_key":"AAAA","db_key":"BBBB"})",
      std::string(4096, 'x'),
      " leading and trailing space \n",
  };
  for (std::size_t i = 0; i < std::size(secrets); ++i) {
    SCOPED_TRACE(i);
    // Each secret has its own account, so a value left by an earlier round cannot hide a failed
    // store.
    std::string account = "account-" + std::to_string(i);
    auto stored = store_->set(service_, account, secrets[i]);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    auto got = store_->get(service_, account);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(*got, secrets[i]);
  }
}

TEST_P(KeystoreContract, StoringAgainReplacesTheSecret) {
  ASSERT_TRUE(store_->set(service_, "acct", "first").has_value());
  ASSERT_TRUE(store_->set(service_, "acct", "second, longer than the first").has_value());
  auto got = store_->get(service_, "acct");
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(*got, "second, longer than the first");
  // Going from a long secret to a single character shows that nothing of the old text is left
  // behind.
  ASSERT_TRUE(store_->set(service_, "acct", "3").has_value());
  // value_or turns an error into a visible mismatch; reading the result directly would be
  // undefined after a failure.
  EXPECT_EQ(store_->get(service_, "acct").value_or("<error>"), "3");
}

TEST_P(KeystoreContract, MissingItemIsNotFoundForReadAndRemove) {
  expect_not_found(store_->get(service_, "never-stored"));
  // Removing something that is not there is reported and is not a silent success, and the kind is
  // the same as for a read.
  auto removed = store_->remove(service_, "never-stored");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().kind, KeystoreError::NotFound) << removed.error().message;
  EXPECT_EQ(removed.error().message, kItemNotFoundMessage);
}

TEST_P(KeystoreContract, RemovedItemIsGone) {
  ASSERT_TRUE(store_->set(service_, "acct", "value").has_value());
  auto removed = store_->remove(service_, "acct");
  ASSERT_TRUE(removed.has_value()) << removed.error().message;
  expect_not_found(store_->get(service_, "acct"));
  // The second removal must report NotFound, which shows that the first one took effect and that
  // the store does not remember the item.
  auto again = store_->remove(service_, "acct");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, KeystoreError::NotFound);
  // The item can be stored anew afterwards.
  ASSERT_TRUE(store_->set(service_, "acct", "back").has_value());
  EXPECT_EQ(store_->get(service_, "acct").value_or("<error>"), "back");
}

TEST_P(KeystoreContract, ServiceAndAccountTogetherAddressAnItem) {
  // The other service name starts with service_, so a backend that matched on the beginning of a
  // name would mix the two up.
  const std::string other_service = service_ + ".other";
  ASSERT_TRUE(store_->set(service_, "a", "service a").has_value());
  ASSERT_TRUE(store_->set(service_, "b", "service b").has_value());
  ASSERT_TRUE(store_->set(other_service, "a", "other a").has_value());
  // An account that is a prefix of another, and the empty account.
  ASSERT_TRUE(store_->set(service_, "", "empty account").has_value());
  ASSERT_TRUE(store_->set(service_, "a.b", "dotted").has_value());

  EXPECT_EQ(store_->get(service_, "a").value_or("<error>"), "service a");
  EXPECT_EQ(store_->get(service_, "b").value_or("<error>"), "service b");
  EXPECT_EQ(store_->get(other_service, "a").value_or("<error>"), "other a");
  EXPECT_EQ(store_->get(service_, "").value_or("<error>"), "empty account");
  EXPECT_EQ(store_->get(service_, "a.b").value_or("<error>"), "dotted");

  // Removing "a" must spare "a.b" in the same service and "a" in the other one. This would fail if
  // the backend matched by prefix or by account alone.
  ASSERT_TRUE(store_->remove(service_, "a").has_value());
  expect_not_found(store_->get(service_, "a"));
  EXPECT_EQ(store_->get(service_, "b").value_or("<error>"), "service b");
  EXPECT_EQ(store_->get(other_service, "a").value_or("<error>"), "other a");
  EXPECT_EQ(store_->get(service_, "a.b").value_or("<error>"), "dotted");
}

// "svc\0x" must not quietly address the item "svc"; bytes that are not UTF-8
// cannot be attribute values at all.
TEST_P(KeystoreContract, EntryThatCannotBeFormedIsRefusedEverywhere) {
  // This item is the one that the cases with a NUL would hit if their names were cut at that byte.
  // It must still hold "kept" at the end.
  ASSERT_TRUE(store_->set(service_, "acct", "kept").has_value());
  struct Case {
    std::string service;
    std::string account;
    std::string_view message;
  };
  // The byte FF never occurs in UTF-8, and C3 starts a two-byte character whose second byte is
  // absent here.
  const Case cases[] = {
      {service_ + "\0x"s, "acct", "service contains a NUL character"},
      {service_, "acct\0x"s, "account contains a NUL character"},
      {service_ + "\xFF", "acct", "service is not valid UTF-8 text"},
      {service_, "acct\xC3", "account is not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The check is called directly and then through each operation, so a backend that skips it or
    // words its error differently is noticed.
    EXPECT_EQ(error_of(validate_entry(c.service, c.account)), c.message);
    auto got = store_->get(c.service, c.account);
    ASSERT_FALSE(got.has_value());
    // The kind matters: a caller that takes NotFound as leave to create the item would be misled
    // about a name that can never be stored.
    EXPECT_EQ(got.error().kind, KeystoreError::Failure);
    EXPECT_EQ(got.error().message, c.message);
    EXPECT_EQ(error_of(store_->set(c.service, c.account, "replaced")), c.message);
    auto removed = store_->remove(c.service, c.account);
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error().kind, KeystoreError::Failure);
    EXPECT_EQ(removed.error().message, c.message);
  }
  EXPECT_EQ(store_->get(service_, "acct").value_or("<error>"), "kept");
}

TEST_P(KeystoreContract, SecretThatIsNotUtf8IsRefused) {
  ASSERT_TRUE(store_->set(service_, "acct", "kept").has_value());
  // C0 AF is an overlong form of the slash, which UTF-8 forbids. A check that only looked for lead
  // and continuation bytes would let it through.
  EXPECT_EQ(error_of(store_->set(service_, "acct", "bad \xC0\xAF")),
            "secret is not valid UTF-8 text");
  EXPECT_EQ(store_->get(service_, "acct").value_or("<error>"), "kept");
  // Refusing must come before anything is created, so the account has no item afterwards, not even
  // an empty one.
  EXPECT_EQ(error_of(store_->set(service_, "fresh", "\xFF")), "secret is not valid UTF-8 text");
  expect_not_found(store_->get(service_, "fresh"));
}

TEST_P(KeystoreContract, ThreadsSharingTheStoreSeeTheirOwnItems) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 10;
  // One slot for each thread, sized before they start. No two threads write to the same string, so
  // no lock is needed.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while earlier threads are running.
    threads.emplace_back([&, t] {
      std::string account = "thread-" + std::to_string(t);
      // A thread stops at its first failure and keeps that message. The secret changes each round,
      // for example thread-2/7, so a stale value from the round before is noticed as well as one
      // from another thread.
      for (int r = 0; r < kRounds && failures[t].empty(); ++r) {
        std::string secret = account + "/" + std::to_string(r);
        if (auto ok = store_->set(service_, account, secret); !ok) {
          failures[t] = "set: " + ok.error();
        } else if (auto got = store_->get(service_, account); !got || *got != secret) {
          failures[t] = "get: " + (got ? *got : got.error().message);
        }
      }
    });
  }
  // The messages may be read only after all threads have ended.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

// The names given here become part of the test names. The memory backend runs everywhere, while
// the last flag makes SetUp skip the other one when no keyring is set up for the run.
INSTANTIATE_TEST_SUITE_P(
    Backends, KeystoreContract,
    ::testing::Values(Backend{"Memory", [] { return std::make_unique<MemoryKeystore>(); }, false},
                      Backend{"Libsecret", [] { return std::make_unique<LibsecretKeystore>(); },
                              true}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

// --------------------------------------------------- MemoryKeystore extras

using Op = MemoryKeystore::Operation;
using Fault = MemoryKeystore::Fault;

TEST(MemoryKeystoreTest, FaultsFailEveryOperationAndChangeNothing) {
  struct Case {
    Fault fault;
    std::string_view message;
  };
  for (const Case& c : {Case{Fault::Locked, "keychain is locked"}, Case{Fault::Denied, "access denied"}}) {
    SCOPED_TRACE(c.message);
    MemoryKeystore store;
    store.put("svc", "acct", "original");
    // Without an operation the fault applies to reads, writes and removals alike, and it lasts
    // until clear_faults.
    store.fail_always(c.fault);

    auto got = store.get("svc", "acct");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind, KeystoreError::Failure);
    EXPECT_EQ(got.error().message, c.message);
    // A faulted read of a missing item is a failure too, never "missing".
    auto missing = store.get("svc", "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, KeystoreError::Failure);

    EXPECT_EQ(error_of(store.set("svc", "acct", "changed")), c.message);
    EXPECT_EQ(error_of(store.set("svc", "new", "value")), c.message);
    auto removed = store.remove("svc", "acct");
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error().kind, KeystoreError::Failure);
    EXPECT_EQ(removed.error().message, c.message);

    // peek still sees the item while the fault is active, so the contents can be checked before
    // the fault is cleared.
    EXPECT_EQ(store.peek("svc", "acct"), "original");
    // Still one item: the refused write to "new" left nothing behind.
    EXPECT_EQ(store.size(), 1u);

    store.clear_faults();
    EXPECT_EQ(store.get("svc", "acct").value_or("<error>"), "original");
  }
}

TEST(MemoryKeystoreTest, FailNextFailsThatManyCallsOfAnyKind) {
  MemoryKeystore store;
  store.put("svc", "acct", "v");
  // The count of 2 is shared by all operations: the read uses up one failure and the write the
  // other. The next read then succeeds and still finds "v", because the failed write changed
  // nothing.
  store.fail_next(Fault::Locked, 2);
  EXPECT_FALSE(store.get("svc", "acct").has_value());
  EXPECT_FALSE(store.set("svc", "acct", "w").has_value());
  EXPECT_EQ(store.get("svc", "acct").value_or("<error>"), "v");
  EXPECT_TRUE(store.set("svc", "acct", "w").has_value());
}

TEST(MemoryKeystoreTest, OperationFaultHitsOnlyThatOperation) {
  MemoryKeystore store;
  store.put("svc", "acct", "v");
  store.fail_always(Op::Set, Fault::Denied);
  EXPECT_EQ(store.get("svc", "acct").value_or("<error>"), "v");
  // Repeated to show that this fault is not used up, unlike one set with a count.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(error_of(store.set("svc", "x", "y")), "access denied");
  EXPECT_TRUE(store.remove("svc", "acct").has_value());

  // The operation's own fault wins over one for every operation.
  store.fail_next(Fault::Locked, MemoryKeystore::kAlways);
  EXPECT_EQ(error_of(store.set("svc", "x", "y")), "access denied");
  EXPECT_EQ(error_of(store.get("svc", "x")), "keychain is locked");

  // Once the operation's fault is used up, the general one applies again.
  store.clear_faults();
  // The first read takes the single Denied fault set for reads, and the second meets the general
  // Locked one.
  store.fail_next(Op::Get, Fault::Denied, 1);
  store.fail_always(Fault::Locked);
  EXPECT_EQ(error_of(store.get("svc", "x")), "access denied");
  EXPECT_EQ(error_of(store.get("svc", "x")), "keychain is locked");
}

TEST(MemoryKeystoreTest, NonTextItemIsAFailureNotMissing) {
  MemoryKeystore store;
  // There is no item to change yet, so the call returns false and creates nothing.
  EXPECT_FALSE(store.make_non_text("svc", "acct"));
  store.put("svc", "acct", "v");
  ASSERT_TRUE(store.make_non_text("svc", "acct"));
  auto got = store.get("svc", "acct");
  ASSERT_FALSE(got.has_value());
  // The item exists, so calling it missing could lead a caller to store a new value over it.
  EXPECT_EQ(got.error().kind, KeystoreError::Failure);
  EXPECT_EQ(got.error().message, "keychain item does not hold text");

  // Storing text makes it readable again; removing it works while non-text.
  ASSERT_TRUE(store.set("svc", "acct", "text again").has_value());
  EXPECT_EQ(store.get("svc", "acct").value_or("<error>"), "text again");
  ASSERT_TRUE(store.make_non_text("svc", "acct"));
  EXPECT_TRUE(store.remove("svc", "acct").has_value());
  // The earlier failure must not outlive the item: after removal the answer is NotFound again.
  EXPECT_EQ(kind_of(store.get("svc", "acct")), KeystoreError::NotFound);
}

TEST(MemoryKeystoreTest, CountsCallsOfEachOperationIncludingFailedOnes) {
  MemoryKeystore store;
  store.put("svc", "seeded", "v");   // set-up: not a call
  (void)store.peek("svc", "seeded");  // check: not a call
  (void)store.get("svc", "seeded");
  (void)store.get("svc", "missing");
  (void)store.set("svc", "acct", "v");
  // Of the three removals below, the first meets the fault, the second removes the item and the
  // third finds nothing. All three count.
  store.fail_next(Op::Remove, Fault::Locked);
  (void)store.remove("svc", "acct");
  (void)store.remove("svc", "acct");
  (void)store.remove("svc", "acct");
  EXPECT_EQ(store.calls(Op::Get), 2);
  EXPECT_EQ(store.calls(Op::Set), 1);
  EXPECT_EQ(store.calls(Op::Remove), 3);
  store.reset_calls();
  EXPECT_EQ(store.calls(Op::Get) + store.calls(Op::Set) + store.calls(Op::Remove), 0);
}

// --------------------------------------------------- LibsecretKeystore extras

// A schema that names another program, with the same two attributes.
const SecretSchema* foreign_schema() {
  // A static local is built once and keeps its address, so the returned pointer stays valid until
  // the program ends.
  static const SecretSchema schema = [] {
    // Zeroing the struct matters: the first attribute without a name ends the list for libsecret.
    SecretSchema s{};
    s.name = "org.example.OtherProgram.Password";
    // With no flags set, libsecret matches the schema name as well as the attributes. That is what
    // keeps items with equal service and account apart.
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Our own schema, for writing items the keystore itself would never write.
const SecretSchema* our_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    // The schema keeps this pointer and reads it as a C string, so kSchemaName must view text that
    // ends in a NUL and lives as long as the program.
    s.name = LibsecretKeystore::kSchemaName.data();
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Takes over the error and frees it, so the caller must not use the pointer afterwards. Null is
// accepted and gives a fixed text.
std::string take_error(GError* error) {
  std::string text = error ? error->message : "no error text";
  if (error) g_error_free(error);
  return text;
}

// Stores raw bytes with a content type of our choosing, as another client of
// the service could.
void store_raw(const SecretSchema* schema, const std::string& service, const std::string& account,
               std::string_view bytes, const char* content_type) {
  // The length is passed along, so bytes after a NUL are stored too. libsecret copies the bytes,
  // so the view need not outlive this call.
  SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), content_type);
  GError* error = nullptr;
  // The attributes are pairs of name and value, and the final null ends the list; without it the
  // call would read past its arguments.
  gboolean ok = secret_password_store_binary_sync(schema, SECRET_COLLECTION_DEFAULT, "raw test item",
                                                  value, nullptr, &error, "service", service.c_str(),
                                                  "account", account.c_str(), nullptr);
  // Released before the check, because a failed ASSERT returns at once and would leak the value.
  secret_value_unref(value);
  // The return leaves only this helper, so callers look at HasFatalFailure before they go on.
  ASSERT_TRUE(ok) << take_error(error);
}

std::optional<std::string> lookup_raw(const SecretSchema* schema, const std::string& service,
                                      const std::string& account) {
  GError* error = nullptr;
  gchar* text = secret_password_lookup_sync(schema, nullptr, &error, "service", service.c_str(),
                                            "account", account.c_str(), nullptr);
  // An error is recorded as a test failure and then also ends in nullopt, since no text comes back
  // with it.
  if (error) ADD_FAILURE() << take_error(error);
  // Null without an error means that nothing matched.
  if (text == nullptr) return std::nullopt;
  std::string result(text);
  // The secret has been copied by now. libsecret's own function must free it, because it also
  // wipes the memory.
  secret_password_free(text);
  return result;
}

struct FoundItem {
  std::string label;
  // The D-Bus object path, whose leading part names the collection that holds the item.
  std::string path;
};

// Every item of `schema` with these attributes, in any collection, locked or not.
std::vector<FoundItem> find_items(const SecretSchema* schema, const std::string& service,
                                  const std::string& account) {
  GHashTable* attributes = secret_attributes_build(schema, "service", service.c_str(), "account",
                                                   account.c_str(), nullptr);
  GError* error = nullptr;
  // SECRET_SEARCH_ALL asks for each match; without it the search would stop at one, and a
  // duplicate item would go unnoticed. No flag asks to unlock or to load secrets, so the search
  // leaves locked items locked.
  GList* items = secret_service_search_sync(nullptr, schema, attributes, SECRET_SEARCH_ALL, nullptr,
                                            &error);
  g_hash_table_unref(attributes);
  if (error) ADD_FAILURE() << take_error(error);
  std::vector<FoundItem> found;
  for (GList* l = items; l != nullptr; l = l->next) {
    SecretItem* item = SECRET_ITEM(l->data);
    gchar* label = secret_item_get_label(item);
    // The path belongs to the item and is copied into a string here, before the list and its items
    // are released. The label is a copy of our own, so it is freed right after use.
    found.push_back({label ? label : "", g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))});
    g_free(label);
  }
  g_list_free_full(items, g_object_unref);
  return found;
}

class LibsecretKeystoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!keyring_tests_enabled()) GTEST_SKIP() << kNoKeyring;
    service_ = unique_service();
  }
  // Built together with the fixture and so before SetUp can skip. The constructor therefore runs
  // even when no keyring is available.
  LibsecretKeystore store_;
  std::string service_;
};

TEST_F(LibsecretKeystoreTest, StoresOneLabelledItemInTheDefaultCollection) {
  ASSERT_TRUE(store_.set(service_, "acct", "first").has_value());
  ASSERT_TRUE(store_.set(service_, "acct", "second").has_value());
  auto items = find_items(our_schema(), service_, "acct");
  // Two stores under the same name must leave one item. If the second had been added beside the
  // first, a later read could return either.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "Quillory: " + service_ + "/acct");
  // scripts/with-keyring's default collection is "login".
  EXPECT_EQ(items[0].path.rfind("/org/freedesktop/secrets/collection/login/", 0), 0u)
      << items[0].path;
  // Reads through libsecret directly, so the check does not depend on the keystore's own get.
  EXPECT_EQ(lookup_raw(our_schema(), service_, "acct"), "second");
}

TEST_F(LibsecretKeystoreTest, ItemsOfAnotherProgramAreNeverTouched) {
  // Same service and account as used below, so the schema name is all that separates the two
  // items.
  store_raw(foreign_schema(), service_, "acct", "theirs", "text/plain");
  // Without the foreign item the checks below would pass without showing anything.
  if (HasFatalFailure()) return;

  auto got = store_.get(service_, "acct");
  ASSERT_FALSE(got.has_value()) << "read another program's item: " << *got;
  EXPECT_EQ(got.error().kind, KeystoreError::NotFound);
  auto removed = store_.remove(service_, "acct");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().kind, KeystoreError::NotFound);

  // Our own item with the same attributes lives beside theirs.
  ASSERT_TRUE(store_.set(service_, "acct", "ours").has_value());
  EXPECT_EQ(store_.get(service_, "acct").value_or("<error>"), "ours");
  ASSERT_TRUE(store_.remove(service_, "acct").has_value());
  EXPECT_EQ(kind_of(store_.get(service_, "acct")), KeystoreError::NotFound);

  // Looked up after our own item was stored and removed, since either step could have replaced or
  // deleted theirs.
  EXPECT_EQ(lookup_raw(foreign_schema(), service_, "acct"), "theirs");
  EXPECT_EQ(find_items(foreign_schema(), service_, "acct").size(), 1u);
}

TEST_F(LibsecretKeystoreTest, SecretThatIsNotTextIsAFailureNotMissing) {
  const std::string not_utf8 = "keychain item does not hold valid UTF-8 text";
  struct Case {
    const char* name;
    std::string bytes;
    const char* content_type;
    std::vector<std::string> messages;  // any one of these
  };
  const Case cases[] = {
      // gnome-keyring drops the content type and answers "text/plain", so
      // there only the bytes tell; a service that keeps it is refused on it.
      {"binary content type", "\x00\xFF\x10\x80"s, "application/octet-stream",
       {"keychain item does not hold text (content type \"application/octet-stream\")", not_utf8}},
      {"text content type, bytes not UTF-8", "ok \xFF\xFE"s, "text/plain", {not_utf8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string account = std::string("acct ") + c.name;
    store_raw(our_schema(), service_, account, c.bytes, c.content_type);
    if (HasFatalFailure()) return;
    auto got = store_.get(service_, account);
    ASSERT_FALSE(got.has_value()) << "read \"" << *got << "\"";
    // NotFound would be wrong because an item is there. A caller could then treat it as free to
    // create.
    EXPECT_EQ(got.error().kind, KeystoreError::Failure);
    EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), got.error().message),
              c.messages.end())
        << got.error().message;
    // Such an item can still be replaced with text, or removed.
    ASSERT_TRUE(store_.set(service_, account, "text now").has_value());
    EXPECT_EQ(store_.get(service_, account).value_or("<error>"), "text now");
    EXPECT_TRUE(store_.remove(service_, account).has_value());
  }
}

// Calls a static function and needs no store, so it runs without a keyring.
TEST(LibsecretKeystoreContentTypeTest, OnlyPlainTextCountsAsText) {
  struct Case {
    std::string_view content_type;
    bool text;
  };
  // Letter case, parameters after the semicolon and a space before it make no difference.
  // "text/plainer" shows that matching the beginning is not enough, and an absent type does not
  // count as text.
  const Case cases[] = {
      {"text/plain", true},
      {"text/plain; charset=utf8", true},
      {"TEXT/Plain", true},
      {"text/plain ;charset=utf-8", true},
      {"application/octet-stream", false},
      {"text/html", false},
      {"text/plainer", false},
      {"", false},
      {"text/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LibsecretKeystore::is_text_content_type(c.content_type), c.text) << c.content_type;
  }
}

// Locking the keyring that every keyring test of a run shares would fail the
// tests running beside this one, so this test runs itself again in a keyring
// of its own (a nested scripts/with-keyring) and locks that one. No display
// is passed on: gnome-keyring's unlock prompt then fails at once instead of
// waiting for a person.
TEST(LibsecretKeystoreLockedTest, LockedCollectionIsAFailureNotMissing) {
  if (!keyring_tests_enabled()) GTEST_SKIP() << kNoKeyring;
  // The variable tells the two runs apart. The outer run has not set it and starts the inner one,
  // which carries on below with its private keyring.
  if (std::getenv("QUILLORY_PRIVATE_KEYRING") == nullptr) {
    // Links to the binary that is running now, so the inner run uses the same build wherever it
    // was started from.
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    ASSERT_NE(self, nullptr);
    std::string script = QUILLORY_SOURCE_DIR "/scripts/with-keyring";
    std::string filter = "--gtest_filter=LibsecretKeystoreLockedTest.*";
    // The argument array needs writable pointers, hence the std::string objects, which must live
    // until the process has been started. The final null ends the array.
    gchar* argv[] = {script.data(), self, filter.data(), nullptr};
    // A copy of the environment, so the outer process keeps its own. Each change may move the
    // array, which is why the result is assigned back.
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "QUILLORY_PRIVATE_KEYRING", "1", TRUE);
    env = g_environ_unsetenv(env, "DISPLAY");
    env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
    // The filter picks the one case; a shard of this run's must not narrow it.
    env = g_environ_unsetenv(env, "GTEST_TOTAL_SHARDS");
    env = g_environ_unsetenv(env, "GTEST_SHARD_INDEX");
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // Waits for the inner run to end and collects both its output streams, which are shown if a
    // check below fails.
    gboolean spawned = g_spawn_sync(nullptr, argv, env, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                    &err, &status, &error);
    // Everything is freed before the first ASSERT that follows, since that may return early. The
    // output strings are still null if the start failed, so they are tested before use.
    g_strfreev(env);
    g_free(self);
    std::string output = std::string(out ? out : "") + (err ? err : "");
    g_free(out);
    g_free(err);
    // This covers a script that could not be started; the next check covers one that ran and ended
    // with an error.
    ASSERT_TRUE(spawned) << take_error(error);
    EXPECT_TRUE(g_spawn_check_wait_status(status, &error)) << take_error(error) << "\n" << output;
    // A run that skips its test also exits with success but reports 0 tests as passed. This line
    // proves that the inner test really ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    // The outer run must stop here, or it would go on to lock the keyring that the other tests
    // share.
    return;
  }

  LibsecretKeystore store;
  // Stored while the collection is still open, so the failed read below can only be due to the
  // lock.
  ASSERT_TRUE(store.set("Quillory", "acct", "v").has_value());

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << take_error(error);
  const gchar* login[] = {"/org/freedesktop/secrets/collection/login"};
  // Lock takes an array of object paths. The keystore has no call of its own for this, so the test
  // speaks to the service directly.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "Lock", g_variant_new("(@ao)", g_variant_new_objv(login, 1)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  g_object_unref(bus);
  ASSERT_NE(reply, nullptr) << take_error(error);
  g_variant_unref(reply);

  auto got = store.get("Quillory", "acct");
  ASSERT_FALSE(got.has_value()) << "read \"" << *got << "\" from a locked collection";
  EXPECT_EQ(got.error().kind, KeystoreError::Failure);
  // Same text as the memory store gives for its Locked fault, so callers tested against that store
  // see the same message here.
  EXPECT_EQ(got.error().message, "keychain is locked");
  // An item that does not exist is still missing.
  EXPECT_EQ(kind_of(store.get("Quillory", "missing")), KeystoreError::NotFound);
  auto removed = store.remove("Quillory", "acct");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().kind, KeystoreError::Failure);
  EXPECT_EQ(removed.error().message, "keychain is locked");
  // Replacing the item needs an unlocked collection. Only a non-empty message is required, because
  // its wording is not part of what is tested.
  auto stored = store.set("Quillory", "acct", "replaced");
  ASSERT_FALSE(stored.has_value());
  EXPECT_NE(stored.error(), "");
}

// Runs in a child process of its own (the death-test machinery re-executes
// this binary) with no session bus to find: libsecret keeps its connection
// for the life of a process, so this cannot share a process with the tests
// above. Needs no Secret Service and runs everywhere.
TEST(LibsecretKeystoreNoBusTest, MissingSessionBusIsAFailureNotMissing) {
  // This style starts the binary afresh for the child instead of only forking, so no connection
  // opened by an earlier test is carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child and turns its findings into an exit code, because failures
  // recorded there would not reach the parent. Code 0 needs all three calls to fail, with kind
  // Failure for the read and the removal. Output is flushed by hand because _Exit skips the normal
  // clean-up. The expected text is a regular expression, so the dollar sign is escaped.
  EXPECT_EXIT(
      {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        unsetenv("XDG_RUNTIME_DIR");  // in the death-test child only; source-rules: allow
        LibsecretKeystore store;
        auto got = store.get("Quillory", "acct");
        auto stored = store.set("Quillory", "acct", "v");
        auto removed = store.remove("Quillory", "acct");
        bool ok = !got && got.error().kind == KeystoreError::Failure && !stored && !removed &&
                  removed.error().kind == KeystoreError::Failure;
        std::fprintf(stderr, "get: %s\nset: %s\nremove: %s\n",
                     got ? "<value>" : got.error().message.c_str(),
                     stored ? "<stored>" : stored.error().c_str(),
                     removed ? "<removed>" : removed.error().message.c_str());
        std::fflush(stderr);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "get: Cannot autolaunch D-Bus without X11 \\$DISPLAY\n"
      "set: Cannot autolaunch D-Bus without X11 \\$DISPLAY\n"
      "remove: Cannot autolaunch D-Bus without X11 \\$DISPLAY\n");
}

}  // namespace
}  // namespace quillory::keychain
