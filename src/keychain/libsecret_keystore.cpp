/*
 * Reads, stores and deletes password items through libsecret's blocking calls. Each operation
 * checks its input, takes the mutex, connects to the service, builds the attribute table and then
 * searches or stores, so no connection or item is kept between calls. The small owner types at the
 * top release what libsecret hands over on every return path, and GLib errors are turned into
 * plain strings before they leave. Reading and removing both start from a search, whose empty
 * result is the one case reported as a missing item.
 */
#include "keychain/libsecret_keystore.h"

#include <libsecret/secret.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include "util/utf8.h"
#include "util/result.h"

namespace quillory::keychain {

namespace {

// The schema is built on the first call and lives until the program ends, so the pointer may be
// handed to libsecret freely. Initialisation of a local static is thread-safe.
const SecretSchema* schema() {
  // SECRET_SCHEMA_NONE: libsecret adds the schema name as the attribute
  // "xdg:schema" to every search, store and removal.
  static const SecretSchema kSchema = [] {
    // The braces zero the whole struct. That matters for the attribute list, which libsecret reads
    // up to the first entry with a null name, here the third.
    SecretSchema s{};
    // The view covers a whole string literal, so its data is NUL-terminated as the C field
    // requires.
    s.name = LibsecretKeystore::kSchemaName.data();
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &kSchema;
}

constexpr std::string_view kLockedMessage = "keychain is locked";

// This and the following deleters let unique_ptr own GLib and libsecret objects. unique_ptr never
// calls a deleter on null, so none of them tests for it.
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct HashUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};

// A list of SecretItem references, released with the list.
class ItemList {
 public:
  // Takes over both the list nodes and one reference on each item; the caller must not free them
  // afterwards.
  explicit ItemList(GList* items) : items_(items) {}
  ~ItemList() { g_list_free_full(items_, g_object_unref); }
  // The source is left with a null list, which frees as nothing, so each reference is dropped
  // once. The move is what lets a list travel inside std::expected.
  ItemList(ItemList&& other) noexcept : items_(std::exchange(other.items_, nullptr)) {}
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  ItemList& operator=(ItemList&&) = delete;

  bool empty() const { return items_ == nullptr; }
  // Call only when empty() is false, because a null list has no data to read.
  SecretItem* front() const { return SECRET_ITEM(items_->data); }
  template <class F>
  void for_each(F&& f) const {
    for (GList* l = items_; l != nullptr; l = l->next) f(SECRET_ITEM(l->data));
  }

 private:
  GList* items_;
};

// The text of a GError without the D-Bus error name that GDBus puts in front
// of errors sent by the service.
std::string error_text(GError* raw, std::string_view fallback) {
  // Takes ownership of the error, which may be null; a null error or an empty message gives the
  // fallback.
  ErrorPtr error(raw);
  if (!error || error->message == nullptr || *error->message == '\0') {
    return std::string(fallback);
  }
  // Strips in place, so it must come before the message is copied: "GDBus.Error:org.example.Name:
  // text" becomes "text". The returned string is built before the error is freed.
  g_dbus_error_strip_remote_error(error.get());
  return error->message;
}

// The attributes that address one item. The table borrows the strings.
class Attributes {
 public:
  // The table is created without free functions and holds pointers into the two strings. They are
  // declared before it, so they are ready when it is filled and outlive it on destruction. Keep
  // the object where it was built: moving it can relocate short strings and leave the table
  // pointing at the old place.
  Attributes(std::string_view service, std::string_view account)
      : service_(service),
        account_(account),
        table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table_.get(), const_cast<char*>("service"), service_.data());
    g_hash_table_insert(table_.get(), const_cast<char*>("account"), account_.data());
  }
  GHashTable* get() const { return table_.get(); }

 private:
  std::string service_;
  std::string account_;
  std::unique_ptr<GHashTable, HashUnref> table_;
};

// Answers an owned reference to the service with a session already open, which is needed to
// transfer secrets.
[[nodiscard]] std::expected<ServicePtr, std::string> connect() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) {
    return std::unexpected(error_text(error, "cannot reach the Secret Service"));
  }
  if (error != nullptr) g_error_free(error);
  return ServicePtr(service);
}

[[nodiscard]] std::expected<ItemList, std::string> search(SecretService* service, const Attributes& attributes,
                                                          SecretSearchFlags flags) {
  GError* error = nullptr;
  GList* items =
      secret_service_search_sync(service, schema(), attributes.get(), flags, nullptr, &error);
  // The error decides, not the list: GLib represents an empty list as null, so null without an
  // error means that nothing matched.
  if (error != nullptr) {
    g_list_free_full(items, g_object_unref);
    return std::unexpected(error_text(error, "keychain search failed"));
  }
  return ItemList(items);
}

KeystoreError failure(std::string message) {
  return KeystoreError{KeystoreError::Failure, std::move(message)};
}

KeystoreError not_found() {
  return KeystoreError{KeystoreError::NotFound, std::string(kItemNotFoundMessage)};
}

}  // namespace

// For "Text/Plain ; charset=utf8" the cut at ';' leaves "Text/Plain ", trimming leaves
// "Text/Plain", and the ten characters match regardless of case. Without a ';' the whole text is
// compared. The size test comes first, so "text/plainer" fails and the comparison stays within
// both views.
bool LibsecretKeystore::is_text_content_type(std::string_view content_type) {
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) {
    type.remove_suffix(1);
  }
  return type.size() == kContentType.size() &&
         g_ascii_strncasecmp(type.data(), kContentType.data(), type.size()) == 0;
}

std::expected<std::string, KeystoreError> LibsecretKeystore::get(std::string_view service,
                                                                 std::string_view account) {
  // Names are checked before the lock and the connection, so a bad name fails without waiting for
  // another call or prompting the person.
  if (auto ok = validate_entry(service, account); !ok) return std::unexpected(failure(ok.error()));
  std::lock_guard lock(mu_);
  auto connection = connect();
  if (!connection) return std::unexpected(failure(connection.error()));

  // Locked items match too: a locked item is a failure, never "missing". The
  // search lists unlocked items first, so the first one is the one to read.
  Attributes attributes(service, account);
  // Without SECRET_SEARCH_ALL the search yields at most one item. SECRET_SEARCH_LOAD_SECRETS is
  // needed for the secret to be present on the item below.
  auto items = search(connection->get(), attributes,
                      static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK |
                                                     SECRET_SEARCH_LOAD_SECRETS));
  if (!items) return std::unexpected(failure(items.error()));
  if (items->empty()) return std::unexpected(not_found());

  SecretItem* item = items->front();
  // Asking to unlock does not guarantee it, for example when the prompt is dismissed, so the state
  // is tested again before the secret is read.
  if (secret_item_get_locked(item)) return std::unexpected(failure(std::string(kLockedMessage)));
  ValuePtr value(secret_item_get_secret(item));
  if (!value) {
    return std::unexpected(failure("the keychain did not hand out the item's secret"));
  }
  const char* content_type = secret_value_get_content_type(value.get());
  if (content_type == nullptr || !is_text_content_type(content_type)) {
    return std::unexpected(failure(std::string("keychain item does not hold text (content type \"") +
                                   (content_type ? content_type : "") + "\")"));
  }
  // The length comes from the value rather than from a terminator, so a secret containing NUL is
  // read whole. The bytes belong to value and are copied into the result before it is released.
  gsize length = 0;
  const gchar* data = secret_value_get(value.get(), &length);
  std::string_view bytes = data ? std::string_view(data, length) : std::string_view();
  if (!util::is_valid_utf8(bytes)) {
    return std::unexpected(failure("keychain item does not hold valid UTF-8 text"));
  }
  return std::string(bytes);
}

std::expected<void, std::string> LibsecretKeystore::set(std::string_view service,
                                                        std::string_view account,
                                                        std::string_view secret) {
  TRY(validate_entry(service, account));
  TRY(validate_secret(secret));
  std::lock_guard lock(mu_);
  auto connection = TRY(connect());

  // libsecret copies the secret into its own memory, which it wipes on release.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                  std::string(kContentType).c_str()));
  Attributes attributes(service, account);
  // The label is for display in keyring tools; lookups go by the schema and attributes.
  std::string label = "Quillory: " + std::string(service) + "/" + std::string(account);
  GError* error = nullptr;
  // Creates the item with "replace" set: an item of this schema with the same
  // attributes in the collection gets the new secret instead of a twin.
  if (!secret_service_store_sync(connection.get(), schema(), attributes.get(),
                                 SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                 &error)) {
    return std::unexpected(error_text(error, "storing the keychain item failed"));
  }
  if (error != nullptr) g_error_free(error);
  return {};
}

std::expected<void, KeystoreError> LibsecretKeystore::remove(std::string_view service,
                                                             std::string_view account) {
  if (auto ok = validate_entry(service, account); !ok) return std::unexpected(failure(ok.error()));
  std::lock_guard lock(mu_);
  auto connection = connect();
  if (!connection) return std::unexpected(failure(connection.error()));

  Attributes attributes(service, account);
  // SECRET_SEARCH_ALL brings back every match, so duplicates with the same attributes are removed
  // together and a later get does not find a leftover.
  auto items = search(connection->get(), attributes,
                      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK));
  if (!items) return std::unexpected(failure(items.error()));
  if (items->empty()) return std::unexpected(not_found());

  // Nothing is removed unless every matching item could be unlocked.
  bool locked = false;
  items->for_each([&](SecretItem* item) { locked = locked || secret_item_get_locked(item); });
  if (locked) return std::unexpected(failure(std::string(kLockedMessage)));

  // Starts as success and keeps the first failure. Deletion is not undone: if the second of three
  // items fails, the first is already gone and the third is left alone.
  std::expected<void, KeystoreError> result;
  items->for_each([&](SecretItem* item) {
    // for_each cannot stop early, so the remaining items are skipped here.
    if (!result) return;
    GError* error = nullptr;
    if (!secret_item_delete_sync(item, nullptr, &error)) {
      result = std::unexpected(failure(error_text(error, "removing the keychain item failed")));
    } else if (error != nullptr) {
      g_error_free(error);
    }
  });
  return result;
}

}  // namespace quillory::keychain
